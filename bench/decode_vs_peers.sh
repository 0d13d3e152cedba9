#!/usr/bin/env bash
# The decode job beside the programs it stands in for, in one run, each
# writing the decoded file in a directory of its own:
#   Single File UU   (GNU uuencode's output)   against GNU uudecode
#   MIME base64      (a MIME part, base64 -w 76) against coreutils base64 -d
#   BinHex           (macutils binhex -d)       against macutils hexbin -d
# Prints the best of three wall times, the throughput of decoded bytes and
# the ratios, the peak memory at two input sizes, and the instructions per
# decoded byte counted by valgrind --tool=callgrind on a smaller file (the
# run less a run on a file of one byte, so the part that grows with the
# input). Ours runs with KAVRIL3's default buffer of 8192 bytes and once more
# with the largest, KAVRIL3_STARTUP=32768 (one system call per buffer, so
# the buffer size sets how many calls the job makes).
#
# Usage: bench/decode_vs_peers.sh [BUILD_DIR] [MIB]
#   BUILD_DIR  the build with bin/decode_job_bench (default: build/release)
#   MIB        the size of the random file in MiB (default: 128)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
mib=${2:-128}
ours=$build/bin/decode_job_bench
callgrind_mib=4
[ -x "$ours" ] || { echo "no $ours: build the target decode_job_bench first" >&2; exit 1; }
for tool in uuencode uudecode base64 binhex hexbin valgrind; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d "${TMPDIR:-/tmp}/decode-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p ours peer

# The encoded inputs of a file of random bytes: make_inputs NAME MIB.
make_inputs() {
  local name=$1 size=$2
  head -c $((size << 20)) /dev/urandom > "$name.bin"
  uuencode "$name.bin" "$name.bin" > "$name.uue"
  base64 -w 76 "$name.bin" > "$name.b64"
  { printf 'Content-Type: application/octet-stream; name="%s.bin"\n' "$name"
    printf 'Content-Transfer-Encoding: base64\n\n'
    cat "$name.b64"; printf '\n'; } > "$name.mme"
  binhex -d "$name.bin" > "$name.hqx"
}
make_inputs big "$mib"
make_inputs small "$callgrind_mib"
# The baseline of the instruction counts: a file of one byte (a MIME part
# without data is no file to decode).
head -c 1 small.bin > empty.bin
uuencode empty.bin empty.bin > empty.uue
base64 -w 76 empty.bin > empty.b64
{ printf 'Content-Type: application/octet-stream; name="empty.bin"\n'
  printf 'Content-Transfer-Encoding: base64\n\n'; cat empty.b64; printf '\n'; } > empty.mme
binhex -d empty.bin > empty.hqx
bytes=$((mib << 20))

# Best wall time of three runs of a command line in a directory (run by
# bash), in seconds; the directory is emptied before each run.
best() {
  local dir=$1 command=$2 best="" t
  for _ in 1 2 3; do
    rm -rf "${dir:?}"/*
    (cd "$dir" && /usr/bin/time -f %e -o ../time.txt bash -c "$command" >/dev/null 2>&1)
    t=$(tail -1 time.txt)
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

# Peak resident memory of a command line in a directory, in KiB.
peak() {
  rm -rf "${1:?}"/*
  (cd "$1" && /usr/bin/time -f %M -o ../time.txt bash -c "exec $2" >/dev/null 2>&1)
  tail -1 time.txt
}

instructions() {
  rm -rf "${1:?}"/*
  (cd "$1" && valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=/dev/null \
    bash -c "exec $2" 2>&1 >/dev/null | awk '/Collected/ { n = $NF } END { print n }') || true
}

rate() { awk -v b="$bytes" -v t="$1" 'BEGIN { printf "%8.1f MB/s", b / t / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
per_byte() { awk -v i="$1" -v n="$2" 'BEGIN { printf "%.2f", i / n }'; }

echo "Decoded file: $mib MiB of random bytes; $(nproc) processors; $(uname -r)"
echo
printf '%-44s %8s %16s %10s\n' "command" "seconds" "throughput" "peak KiB"
runs=(
  "UU Single File vs uudecode|uue|uudecode -o big.bin ../big.uue|uudecode -o small.bin ../small.uue|uudecode -o empty.bin ../empty.uue"
  "MIME base64 vs base64 -d|mme|base64 -d ../big.b64 > big.bin|base64 -d ../small.b64 > small.bin|base64 -d ../empty.b64 > empty.bin"
  "BinHex vs hexbin -d|hqx|hexbin -d ../big.hqx|hexbin -d ../small.hqx|hexbin -d ../empty.hqx"
)
summary=()
for run in "${runs[@]}"; do
  IFS='|' read -r title ext peer_big peer_small peer_empty <<<"$run"
  ours_big="$ours ../big.$ext"
  t_ours=$(best ours "$ours_big")
  cmp -s ours/big.bin big.bin || { echo "our output of big.$ext differs" >&2; exit 1; }
  t_large=$(best ours "KAVRIL3_STARTUP=32768 $ours_big")
  cmp -s ours/big.bin big.bin || { echo "our output of big.$ext differs" >&2; exit 1; }
  t_peer=$(best peer "$peer_big")
  m_ours=$(peak ours "$ours_big")
  m_ours_small=$(peak ours "$ours ../small.$ext")
  m_peer=$(peak peer "$peer_big")
  printf '%-44s %8s %16s %10s\n' "ours: decode_job_bench big.$ext" "$t_ours" "$(rate "$t_ours")" "$m_ours"
  printf '%-44s %8s %16s\n' "ours: the same, KAVRIL3_STARTUP=32768" "$t_large" "$(rate "$t_large")"
  printf '%-44s %8s %16s %10s\n' "peer: ${peer_big%% *}" "$t_peer" "$(rate "$t_peer")" "$m_peer"
  i_ours=$(( $(instructions ours "$ours ../small.$ext") - $(instructions ours "$ours ../empty.$ext") ))
  i_peer=$(( $(instructions peer "$peer_small") - $(instructions peer "$peer_empty") ))
  small_bytes=$((callgrind_mib << 20))
  summary+=("$(printf '%-30s %6sx (%sx with 32 KiB buffers)  %6s vs %6s instructions per byte  memory %s KiB at %s MiB, %s KiB at %s MiB' \
    "$title" "$(ratio "$t_peer" "$t_ours")" "$(ratio "$t_peer" "$t_large")" "$(per_byte "$i_ours" "$small_bytes")" \
    "$(per_byte "$i_peer" "$small_bytes")" "$m_ours_small" "$callgrind_mib" "$m_ours" "$mib")")
done
echo
echo "Ratios (peer time / our time), instructions per decoded byte (ours vs peer):"
printf '%s\n' "${summary[@]}"
