#!/usr/bin/env bash
# Installs what is missing and builds into build/: the targets named, or
# everything. With TOLVANER_SANITIZE=1 it builds into build-asan/ instead,
# with AddressSanitizer and UndefinedBehaviorSanitizer. With TOLVANER_WERROR=1
# (as CI builds) compiler warnings are errors; without it a newer compiler's
# new warnings never stop a build.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
dir="$here/build"
options=(-DTOLVANER_SANITIZE=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF)
if [ "${TOLVANER_SANITIZE:-0}" = 1 ]; then
  dir="$here/build-asan"
  options[0]=-DTOLVANER_SANITIZE=ON
fi
[ "${TOLVANER_WERROR:-0}" = 1 ] && options[1]=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
