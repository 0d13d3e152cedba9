#!/usr/bin/env bash
# Builds the project twice (a normal build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both.
#   scripts/test.sh [release|sanitize]...   (default: both)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
variants=("$@")
[ ${#variants[@]} -gt 0 ] || variants=(release sanitize)
jobs=${TRESSIL_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Tests never use the display of whoever runs them.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The test of label large encodes and decodes a real file beyond 4 GiB: it
# needs some 10 GB in the temporary folder, and runs in the release build
# only, when the folder has room for it.
large_room_kb=$((16 * 1024 * 1024))
scratch=${TMPDIR:-/tmp}
free_kb=$(df -Pk "$scratch" 2>/dev/null | awk 'NR == 2 { print $4 }')

for variant in "${variants[@]}"; do
  echo "== $variant build"
  "$top/scripts/build.sh" "$variant"
  echo "== $variant tests"
  exclude=()
  if [ "$variant" != release ]; then
    exclude=(-LE large)
  elif [ "${free_kb:-0}" -lt "$large_room_kb" ]; then
    echo "(the test of label large is left out: $scratch has less than 16 GiB free)"
    exclude=(-LE large)
  fi
  ctest --test-dir "$top/build/$variant" --output-on-failure -j "$jobs" --timeout 900 "${exclude[@]}"
done
# Every fuzz target for 40 seconds: some 6 minutes on two processors.
"$top/scripts/fuzz.sh" 40
