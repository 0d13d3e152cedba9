#!/usr/bin/env bash
# Builds the program and runs it with the given arguments. With a display it
# opens its window; without one it runs in the console.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" release >&2
exec "$top/build/release/bin/tressil" "$@"
