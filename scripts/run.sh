#!/usr/bin/env bash
# Builds the program and runs it with the given arguments. With a display it
# opens its window; without one it runs in the console.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# Only the program (with its libraries and help file), not the tests; the
# build's output is shown only when it fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! TRESSIL_TARGETS=tressil "$top/scripts/build.sh" release >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
exec "$top/build/release/bin/tressil" "$@"
