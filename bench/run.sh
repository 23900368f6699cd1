#!/usr/bin/env bash
# Builds and runs every side-by-side measurement; each prints its ratio last.
# A measurement that fails is reported, and the others still run.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh" >/dev/null || exit 1
# Without a display, the programs measured run offscreen.
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
failed=0
for b in "$here"/build/bench/bench_*; do
  # Only the programs: the build keeps folders of its own beside them.
  [ -f "$b" ] && [ -x "$b" ] || continue
  case "$(basename "$b")" in bench_peer_*) continue ;; esac
  echo "== $(basename "$b")"
  if ! "$b"; then
    echo "!! $(basename "$b") failed"
    failed=1
  fi
done
exit $failed
