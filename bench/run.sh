#!/usr/bin/env bash
# Builds and runs every side-by-side measurement; each prints its ratio.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh" >/dev/null
# Without a display, the programs measured run offscreen.
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for b in "$here"/build/bench/bench_*; do
  case "$(basename "$b")" in bench_peer_*) continue ;; esac
  echo "== $(basename "$b")"
  "$b"
done
