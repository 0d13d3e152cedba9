#!/usr/bin/env bash
# The encode job beside the programs it stands in for, in one run, each
# writing its output to a file in the same directory:
#   Single File UU   against GNU uuencode
#   MIME             against coreutils base64 -w 76
#   BinHex           against macutils binhex -d
# and UU once more with its checksum lines, for which the job keeps the two
# sum -r chains that it leaves out when nothing prints them.
# Prints the best of three wall times, the throughput and the ratios, the
# peak memory at two input sizes, and the instructions per input byte counted
# by valgrind --tool=callgrind on a smaller file (the whole run, and the part
# that grows with the input: the run less a run on an empty file).
#
# Usage: bench/encode_vs_peers.sh [BUILD_DIR] [MIB]
#   BUILD_DIR  the build with bin/encode_job_bench (default: build/release)
#   MIB        the size of the random input in MiB (default: 128)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
mib=${2:-128}
ours=$build/bin/encode_job_bench
callgrind_mib=8
[ -x "$ours" ] || { echo "no $ours: build the target encode_job_bench first" >&2; exit 1; }
for peer in uuencode base64 binhex valgrind; do
  command -v "$peer" >/dev/null || { echo "missing $peer" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d "${TMPDIR:-/tmp}/encode-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c $((mib << 20)) /dev/urandom > input.bin
head -c $((callgrind_mib << 20)) input.bin > small.bin
: > empty.bin
bytes=$((mib << 20))

# Best wall time of three runs of a command line (run by bash), in seconds;
# the output file is removed before each run, so no run pays for another's.
best() {
  local output=$1 command=$2 best="" t
  for _ in 1 2 3; do
    rm -f "$output"
    /usr/bin/time -f %e -o time.txt bash -c "$command" >/dev/null 2>&1
    t=$(tail -1 time.txt)
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

# Peak resident memory of a command line (the largest of its processes), in KiB.
peak() {
  /usr/bin/time -f %M -o time.txt bash -c "exec $1" >/dev/null 2>&1
  tail -1 time.txt
}

# Instructions that callgrind counts for a command line (one program, whose
# standard output the line may redirect).
instructions() {
  valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=/dev/null \
    bash -c "exec $1" 2>&1 >/dev/null | awk '/Collected/ { n = $NF } END { print n }'
}

rate() { awk -v b="$bytes" -v t="$1" 'BEGIN { printf "%8.1f MB/s", b / t / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
per_byte() { awk -v i="$1" -v n="$2" 'BEGIN { printf "%.2f", i / n }'; }

echo "Input: $mib MiB of random bytes; $(nproc) processors; $(uname -r)"
echo
printf '%-34s %8s %16s %10s\n' "command" "seconds" "throughput" "peak KiB"
pairs=(
  "uu|uuencode input.bin input.bin > peer.uue|peer.uue|UU Single File vs uuencode"
  "uu+sums|uuencode input.bin input.bin > peer.uue|peer.uue|UU with checksum lines vs uuencode"
  "mime|base64 -w 76 input.bin > peer.b64|peer.b64|MIME vs base64 -w 76"
  "binhex|binhex -d input.bin > peer.hqx|peer.hqx|BinHex vs binhex -d"
)
summary=()
for pair in "${pairs[@]}"; do
  IFS='|' read -r method peer_command peer_output title <<<"$pair"
  ours_command="$ours $method input.bin out.$method"
  t_ours=$(best "out.$method" "$ours_command")
  t_ours_32k=$(best "out.$method" "KAVRIL3_STARTUP=32768 $ours_command")
  t_peer=$(best "$peer_output" "$peer_command")
  printf '%-34s %8s %16s %10s\n' "tressil $method" "$t_ours" "$(rate "$t_ours")" \
    "$(peak "$ours_command")"
  printf '%-34s %8s %16s %10s\n' "tressil $method, 32 KiB I/O buffers" "$t_ours_32k" \
    "$(rate "$t_ours_32k")" "-"
  printf '%-34s %8s %16s %10s\n' "${peer_command%% >*}" "$t_peer" "$(rate "$t_peer")" \
    "$(peak "$peer_command")"
  summary+=("$title: $(ratio "$t_peer" "$t_ours")x the peer's throughput ($(ratio "$t_peer" "$t_ours_32k")x with 32 KiB I/O buffers)")
done
echo
printf '%s\n' "${summary[@]}"

echo
echo "Peak memory of the job at $callgrind_mib MiB and at $mib MiB (KiB):"
for method in uu mime binhex; do
  echo "  $method: $(peak "$ours $method small.bin out.small") / $(peak "$ours $method input.bin out.$method")"
done

echo
small=$((callgrind_mib << 20))
echo "Instructions per input byte (callgrind, $callgrind_mib MiB input):"
printf '  %-22s %10s %16s\n' "" "whole run" "growing part"
for method in uu uu+sums mime binhex; do
  whole=$(instructions "$ours $method small.bin out.small")
  fixed=$(instructions "$ours $method empty.bin out.empty")
  printf '  %-22s %10s %16s\n' "tressil $method" "$(per_byte "$whole" "$small")" \
    "$(per_byte "$((whole - fixed))" "$small")"
done
for peer in "uuencode small.bin small.bin" "base64 -w 76 small.bin" "binhex -d small.bin"; do
  whole=$(instructions "$peer > peer.small")
  printf '  %-22s %10s\n' "${peer%% small*}" "$(per_byte "$whole" "$small")"
done
