#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: in
# the plain build (build/), then in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), where a test and every program it
# starts stop at the first fault of memory or undefined behaviour.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
bash "$here/scripts/build.sh"
(cd "$here/build" && ctest --output-on-failure -j"$jobs")
TOLVANER_SANITIZE=1 bash "$here/scripts/build.sh"
(cd "$here/build-asan" && ctest --output-on-failure -j"$jobs")
