#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; every library of ours carries the coverage
# counters) in build/fuzz and runs each of them for a while, starting from its
# seed corpus, several at a time. Fails when a target finds a crash, a leak, a
# hang or undefined behaviour; the input that caused it is kept in
# build/fuzz/artifacts, each target's output in build/fuzz/logs and the inputs
# it added in build/fuzz/corpus. At the end it prints each target's executions
# and coverage. A run takes about seconds x targets / TRESSIL_JOBS.
#   scripts/fuzz.sh [seconds per target]   (default: 60)
# TRESSIL_JOBS sets how many targets run at once (default: the processors).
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
logs="$build/logs"
mkdir -p "$artifacts" "$logs"

targets=()
for target in "$build"/bin/*_fuzz; do
  [ -x "$target" ] && targets+=("$target")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets were built" >&2
  exit 1
fi

# Runs one target: new inputs go to a corpus of its own in the build folder
# (made afresh, so that the seeds in the tree stay as they are and nothing is
# left in /tmp); the seeds are the folders <subsystem>/fuzz/corpus/<target>
# wherever they lie.
run_target() {
  local target=$1 name work status=0
  name=$(basename "$target")
  work="$build/corpus/$name"
  rm -rf "$work"
  mkdir -p "$work"
  local seeds=()
  while IFS= read -r dir; do
    seeds+=("$dir")
  done < <(find "$top" -path "$top/build" -prune -o -type d -path "*/fuzz/corpus/$name" -print)
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work" "${seeds[@]}" \
    >"$logs/$name.log" 2>&1 || status=$?
  return "$status"
}

# A target that failed: its name and the end of its output (the report of
# the sanitizer or of the target, and the input's name).
report_failure() {
  local name
  name=$(basename "$1")
  echo "$name failed; its output is $logs/$name.log, the input in $artifacts" >&2
  grep -v '^#[0-9]' "$logs/$name.log" | tail -n 40 >&2 || true
}

status=0
declare -A running=()
for target in "${targets[@]}"; do
  while [ ${#running[@]} -ge "$jobs" ]; do
    if ! wait -n -p done_pid; then
      report_failure "${running[$done_pid]}"
      status=1
    fi
    unset "running[$done_pid]"
  done
  echo "== $(basename "$target"): ${seconds}s"
  run_target "$target" &
  running[$!]=$target
done
while [ ${#running[@]} -gt 0 ]; do
  if ! wait -n -p done_pid; then
    report_failure "${running[$done_pid]}"
    status=1
  fi
  unset "running[$done_pid]"
done

# Each target's executions and the coverage it reached (edges, features).
printf '%-28s %12s %8s %8s\n' target executions cov ft
for target in "${targets[@]}"; do
  name=$(basename "$target")
  log="$logs/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 || true)
  cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  ft=$( (grep -o 'ft: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  printf '%-28s %12s %8s %8s\n' "$name" "${runs:--}" "${cov:--}" "${ft:--}"
done
exit "$status"
