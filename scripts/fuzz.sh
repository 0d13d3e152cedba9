#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs each of them for a while,
# starting from its seed corpus. Fails when a target finds a crash, a leak or
# undefined behaviour; the input that caused it is kept in build/fuzz/artifacts.
#   scripts/fuzz.sh [seconds per target]   (default: 60)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$top/build/fuzz"
jobs=${TRESSIL_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The project's own libraries are shared, so every one of them uses the one
# shared AddressSanitizer runtime of clang, found through the run path.
runtime=$(clang -print-file-name="libclang_rt.asan-$(uname -m).so")
if [ ! -f "$runtime" ]; then
  echo "clang's AddressSanitizer runtime is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
link="-shared-libasan -Wl,-rpath,$(dirname "$runtime")"

# Warnings are not errors here: another compiler may warn about code that
# the normal builds accept.
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRESSIL_SANITIZE=ON -DTRESSIL_FUZZ=ON \
  -DTRESSIL_TESTS=OFF -DTRESSIL_BENCHMARKS=OFF -DTRESSIL_WERROR=OFF \
  -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" >/dev/null
cmake --build "$build" --target tressil_fuzz_targets -j "$jobs"

unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
# libFuzzer puts the C++ library before the runtime in the list of needed
# libraries; neither defines what the other intercepts, so the order is safe.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}:verify_asan_link_order=0
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/lsan.supp:print_suppressions=0}
# Halting UndefinedBehaviorSanitizer aborts, so libFuzzer keeps the input.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}:abort_on_error=1

artifacts="$build/artifacts"
mkdir -p "$artifacts"
status=0
found=0
for target in "$build"/bin/*_fuzz; do
  [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  # New inputs go to a scratch corpus, so the seeds in the tree stay as they are.
  work=$(mktemp -d)
  seeds=()
  for dir in "$top"/*/fuzz/corpus/"$name"; do
    [ -d "$dir" ] && seeds+=("$dir")
  done
  echo "== $name: ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work" "${seeds[@]}"; then
    echo "$name failed; the input is in $artifacts" >&2
    status=1
  fi
  rm -rf "$work"
done
if [ "$found" -eq 0 ]; then
  echo "no fuzz targets were built" >&2
  exit 1
fi
exit "$status"
