#!/usr/bin/env bash
# Installs what is missing and builds into build/: the targets named, or
# everything.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$here/build" -j"$(nproc)" "${targets[@]}"
else
  cmake --build "$here/build" -j"$(nproc)"
fi
