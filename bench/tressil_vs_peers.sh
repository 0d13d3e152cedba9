#!/usr/bin/env bash
# The whole program `tressil` beside the Debian programs it stands in for, on
# the same inputs, in one run:
#   UU encode      tressil -n -eu   against GNU uuencode (sharutils), uuenview -u
#   UU decode      tressil -n       against GNU uudecode, uudeview
#   XX encode      tressil -n -ex   against uuenview -x (GNU uuencode writes no XX)
#   XX decode      tressil -n       against uudeview
#   MIME encode    tressil -n -em   against coreutils base64 -w 76
#   MIME decode    tressil -n       against coreutils base64 -d
#   BinHex encode  tressil -n -eb   against macutils binhex -d
#   BinHex decode  tressil -n       against macutils hexbin -d
# The encoded inputs of the decodes are the peers' own output (uuencode,
# uuenview -x, base64 -w 76 behind a MIME part header, binhex -d), so both
# sides read the same text. Every program writes its output to a file on a
# tmpfs, removed before each run outside the timing.
#
# The script builds nothing: it runs BUILD_DIR/bin/tressil as built. It pins
# itself (and so every program it starts) to one processor with taskset and
# runs each comparison as PAIRS alternating pairs: ours, the peer, ours, the
# peer... A pair's ratio is peer time / our time (above 1: we are faster);
# the table shows the median ratio of the pairs and their smallest and
# largest, the median throughput of each side (bytes of the binary file per
# second) and the peak resident memory of one more run of each. At sizes
# below 16 MiB one timing is the sum of REPEAT runs. The decoded outputs are
# compared with the original once per size.
#
# Usage: bench/tressil_vs_peers.sh [BUILD_DIR] [MIB...]
#   BUILD_DIR  the build with bin/tressil (default: build/release)
#   MIB        sizes of the random input in MiB (default: 1 128)
# Environment:
#   CPU=N      the processor to run on (default: the last one)
#   PAIRS=N    pairs per comparison (default: 7)
#   REPEAT=N   runs per timing below 16 MiB (default: 20)
#   ONLY=RE    run only the comparisons whose label matches RE (grep -E)
#   CALLGRIND=MIB  instead of timing, count the instructions of each program
#              with valgrind --tool=callgrind on an input of MIB MiB (stable
#              on a busy machine; slow): per byte for the whole run, and for
#              the part that grows with the input (the run less a run on a
#              file of one byte)
#   TMPFS=DIR  a directory on a tmpfs for the inputs and outputs
#              (default: /dev/shm)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 128)
ours=$build/bin/tressil
[ -x "$ours" ] || { echo "no $ours: build the release first (scripts/build.sh release)" >&2; exit 1; }
for tool in uuencode uudecode uuenview uudeview base64 binhex hexbin taskset cmp; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
pairs=${PAIRS:-7}
repeat=${REPEAT:-20}
only=${ONLY:-.}
callgrind=${CALLGRIND:-}
[ -z "$callgrind" ] || command -v valgrind >/dev/null || { echo "missing valgrind" >&2; exit 1; }

# One processor for the script and everything it starts.
if [ -z "${TRESSIL_BENCH_PINNED:-}" ]; then
  cpu=${CPU:-$(($(nproc --all) - 1))}
  export TRESSIL_BENCH_PINNED=$cpu
  exec taskset -c "$cpu" bash "$0" "$build" "${sizes[@]}"
fi

# The console run: no display, so no window.
unset DISPLAY WAYLAND_DISPLAY
tmpfs=${TMPFS:-/dev/shm}
[ "$(stat -f -c %T "$tmpfs")" = tmpfs ] || echo "note: $tmpfs is no tmpfs" >&2
work=$(mktemp -d "$tmpfs/tressil-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# Seconds since the epoch in microseconds.
now() { local t=${EPOCHREALTIME/./}; echo "${t#0}"; }

# Runs a command line `times` times, removing `output` (a file or the
# contents of a directory) before each run; prints the microseconds that the
# runs took together. A failing run ends the script.
timed() {
  local output=$1 times=$2 command=$3 total=0 start end
  for ((run = 0; run < times; ++run)); do
    rm -rf "$output"
    [[ "$output" == */ ]] && mkdir -p "$output"
    start=$(now)
    if ! eval "$command" >/dev/null 2>"$work/stderr"; then
      echo "failed: $command" >&2
      cat "$work/stderr" >&2
      exit 1
    fi
    end=$(now)
    total=$((total + end - start))
  done
  echo "$total"
}

# Instructions that callgrind counts for a command line (which starts with
# the program).
instructions() {
  local output=$1 command=$2
  rm -rf "$output"
  [[ "$output" == */ ]] && mkdir -p "$output"
  eval "valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file=$work/callgrind.log \
    $command" >/dev/null 2>&1
  awk '/Collected/ { n = $NF } END { print n }' "$work/callgrind.log"
}

# Peak resident memory of a command line, in KiB.
peak() {
  local output=$1 command=$2
  rm -rf "$output"
  [[ "$output" == */ ]] && mkdir -p "$output"
  eval "/usr/bin/time -f %M -o $work/peak.txt $command" >/dev/null 2>&1
  tail -1 "$work/peak.txt"
}

# Median, smallest and largest of a list of numbers.
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'; }

# The inputs of one size: the random file and what the peers make of it.
# Decodes read from dec/ and write beside their input there (tressil names
# its output after the encoded text: data.bin).
make_inputs() {
  local bytes=$1
  rm -rf in dec
  mkdir -p in dec out
  head -c "$bytes" /dev/urandom > in/data.bin
  (cd in && uuencode data.bin data.bin > ../dec/data.uue \
    && uuenview -x data.bin > ../dec/data.xxe \
    && base64 -w 76 data.bin > ../dec/data.b64 \
    && binhex -d data.bin > ../dec/data.hqx)
  { printf 'Content-Type: application/octet-stream; name="data.bin"\n'
    printf 'Content-Transfer-Encoding: base64\n\n'
    cat dec/data.b64; printf '\n'; } > dec/data.mme
}

# Each comparison: label | our command | our output | peer | peer command |
# peer output. Outputs ending in / are directories.
comparisons=(
  "UU encode|$ours -n -eu -o $work/out/ours.uue in/data.bin|out/ours.uue|uuencode|uuencode in/data.bin data.bin > out/peer.uue|out/peer.uue"
  "UU encode|$ours -n -eu -o $work/out/ours.uue in/data.bin|out/ours.uue|uuenview -u|uuenview -u in/data.bin > out/peer.uue|out/peer.uue"
  "UU decode|$ours -n dec/data.uue|dec/data.bin|uudecode|uudecode -o out/peer.bin dec/data.uue|out/peer.bin"
  "UU decode|$ours -n dec/data.uue|dec/data.bin|uudeview|uudeview -i -q -o -p out/peer/ dec/data.uue|out/peer/"
  "XX encode|$ours -n -ex -o $work/out/ours.xxe in/data.bin|out/ours.xxe|uuenview -x|uuenview -x in/data.bin > out/peer.xxe|out/peer.xxe"
  "XX decode|$ours -n dec/data.xxe|dec/data.bin|uudeview|uudeview -i -q -o -p out/peer/ dec/data.xxe|out/peer/"
  "MIME encode|$ours -n -em -o $work/out/ours.mme in/data.bin|out/ours.mme|base64 -w 76|base64 -w 76 in/data.bin > out/peer.b64|out/peer.b64"
  "MIME decode|$ours -n dec/data.mme|dec/data.bin|base64 -d|base64 -d dec/data.b64 > out/peer.bin|out/peer.bin"
  "BinHex encode|$ours -n -eb -o $work/out/ours.hqx in/data.bin|out/ours.hqx|binhex -d|binhex -d in/data.bin > out/peer.hqx|out/peer.hqx"
  "BinHex decode|$ours -n dec/data.hqx|dec/data.bin|hexbin -d|hexbin -d dec/data.hqx|data.bin.data"
)

# Every decode, ours and the peer's, gives the original back.
check_decodes() {
  local label command output peer peer_command peer_output made
  for comparison in "${comparisons[@]}"; do
    IFS='|' read -r label command output peer peer_command peer_output <<<"$comparison"
    [[ "$label" == *decode ]] || continue
    echo "$label" | grep -Eq -- "$only" || continue
    timed "$output" 1 "$command" >/dev/null
    cmp -s "$output" in/data.bin || { echo "tressil's $label differs from the original" >&2; exit 1; }
    timed "$peer_output" 1 "$peer_command" >/dev/null
    made=$peer_output
    [[ "$made" == */ ]] && made=$(find "$made" -type f | head -1)
    cmp -s "$made" in/data.bin || { echo "$peer's $label differs from the original" >&2; exit 1; }
  done
}

echo "tressil: $ours"
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); processor $TRESSIL_BENCH_PINNED of $(nproc --all); load $(cut -d' ' -f1-3 /proc/loadavg); $(uname -r)"
echo "Outputs on $(stat -f -c %T "$tmpfs") ($tmpfs)"
if [ -n "$callgrind" ]; then
  bytes=$((callgrind << 20))
  declare -A tiny_ours tiny_peer
  make_inputs 1
  for comparison in "${comparisons[@]}"; do
    IFS='|' read -r label command output peer peer_command peer_output <<<"$comparison"
    echo "$label $peer" | grep -Eq -- "$only" || continue
    tiny_ours[$label $peer]=$(instructions "$output" "$command")
    tiny_peer[$label $peer]=$(instructions "$peer_output" "$peer_command")
  done
  make_inputs "$bytes"
  echo
  echo "Instructions per byte of the binary file (callgrind, $callgrind MiB; the whole run, and the part"
  echo "that grows with the input: the run less a run on a file of one byte):"
  printf '%-14s %-14s %14s %14s %14s %14s\n' "" "peer" "tressil whole" "peer whole" "tressil grows" "peer grows"
  for comparison in "${comparisons[@]}"; do
    IFS='|' read -r label command output peer peer_command peer_output <<<"$comparison"
    echo "$label $peer" | grep -Eq -- "$only" || continue
    i_ours=$(instructions "$output" "$command")
    i_peer=$(instructions "$peer_output" "$peer_command")
    awk -v l="$label" -v p="$peer" -v a="$i_ours" -v b="$i_peer" -v ta="${tiny_ours[$label $peer]}" \
      -v tb="${tiny_peer[$label $peer]}" -v n="$bytes" \
      'BEGIN { printf "%-14s %-14s %14.2f %14.2f %14.2f %14.2f\n", l, p, a / n, b / n, (a - ta) / n, (b - tb) / n }'
  done
  exit 0
fi

for mib in "${sizes[@]}"; do
  bytes=$((mib << 20))
  make_inputs "$bytes"
  check_decodes
  times=1
  [ "$mib" -ge 16 ] || times=$repeat
  echo
  echo "$mib MiB of random bytes; $pairs pairs per line$([ "$times" -gt 1 ] && echo ", each timing $times runs")"
  printf '%-14s %-14s %12s %12s %10s %10s   %s\n' "" "peer" "tressil MB/s" "peer MB/s" \
    "tressil KiB" "peer KiB" "peer time / tressil time: median (min - max)"
  for comparison in "${comparisons[@]}"; do
    IFS='|' read -r label command output peer peer_command peer_output <<<"$comparison"
    echo "$label $peer" | grep -Eq -- "$only" || continue
    t_ours=() t_peer=() ratios=()
    for ((pair = 0; pair < pairs; ++pair)); do
      a=$(timed "$output" "$times" "$command")
      b=$(timed "$peer_output" "$times" "$peer_command")
      t_ours+=("$a") t_peer+=("$b")
      ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print b / a }')")
    done
    m_ours_kib=$(peak "$output" "$command")
    m_peer_kib=$(peak "$peer_output" "$peer_command")
    read -r m_ours _ _ <<<"$(stats "${t_ours[@]}")"
    read -r m_peer _ _ <<<"$(stats "${t_peer[@]}")"
    read -r r_med r_min r_max <<<"$(stats "${ratios[@]}")"
    awk -v l="$label" -v p="$peer" -v a="$m_ours" -v b="$m_peer" -v n=$((bytes * times)) \
      -v m="$r_med" -v lo="$r_min" -v hi="$r_max" -v ka="$m_ours_kib" -v kb="$m_peer_kib" \
      'BEGIN { printf "%-14s %-14s %12.0f %12.0f %10d %10d   %5.2f (%.2f - %.2f)\n", l, p, n / a, n / b, ka, kb, m, lo, hi }'
  done
done
