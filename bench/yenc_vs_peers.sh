#!/usr/bin/env bash
# yEnc encode and decode of one random file, whole programs side by side,
# each pinned to one processor and writing its output to a file:
#   tressil -n -ey FILE, tressil -n FILE.yenc      (ours)
#   uuenview -y, uudeview -i                       (uudeview)
#   python3-yenc through testsupport/peers/yenc_peer.py
#   cat FILE > COPY                                (the floor: the same bytes
#                                                   read and written, nothing
#                                                   coded)
# Every decoded file is compared with the input; prints the best of three
# wall times, the throughput of binary data (MB/s, 10^6 bytes a second) and
# the ratios of the peers' times to ours. The goal is 1000 MB/s each way.
# Inputs and outputs live on a tmpfs, as in bench/tressil_vs_peers.sh: on a
# disk our wall time would also hold the flush to the disk that comes
# before the output is renamed into place (the peers flush nothing).
#
# Usage: bench/yenc_vs_peers.sh [BUILD_DIR] [MIB] [CPU]
#   BUILD_DIR  the build with bin/tressil (default: build/release)
#   MIB        the size of the random file in MiB (default: 128)
#   CPU        the processor the programs run on (default: the last one)
#   TMPFS=DIR  a directory on a tmpfs for the inputs and outputs
#              (default: /dev/shm)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
mib=${2:-128}
cpu_id=${3:-$(($(nproc) - 1))}
tressil=$build/bin/tressil
peer=$root/testsupport/peers/yenc_peer.py
[ -x "$tressil" ] || { echo "no $tressil: build the program first" >&2; exit 1; }
for tool in uuenview uudeview taskset /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import yenc' 2>/dev/null || { echo "missing python3-yenc" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

tmpfs=${TMPFS:-/dev/shm}
[ "$(stat -f -c %T "$tmpfs")" = tmpfs ] || echo "note: $tmpfs is no tmpfs: our wall times hold a flush to the disk" >&2
work=$(mktemp -d "$tmpfs/yenc-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c $((mib << 20)) /dev/urandom > data.bin
bytes=$((mib << 20))

# Best wall time of three runs of a command line in a fresh directory `dir`
# (the inputs are linked into it first): "WALL CPU" in seconds, CPU being the
# user and system time of that run. Ours writes its output under a temporary
# name, flushes it and renames it into place (so that a crash never leaves
# half a file): on a disk its wall time holds that wait, its CPU time not.
best() {
  local dir=$1 command=$2 best="" cpu="" t c
  for _ in 1 2 3; do
    rm -rf "$dir" && mkdir "$dir"
    for input in "${@:3}"; do ln -s "$work/$input" "$dir/$input"; done
    # Milliseconds: at 128 MiB a run takes a few hundredths of a second.
    (cd "$dir" && TIMEFORMAT='%3R %3U %3S' &&
      { time taskset -c "$cpu_id" bash -c "$command" >/dev/null 2>&1; } 2>"$work/time.txt") || {
      echo "failed: $command" >&2; exit 1; }
    read -r t u s < <(tail -1 "$work/time.txt")
    c=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.3f", u + s }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$t; cpu=$c
    fi
  done
  echo "$best $cpu"
}

same() {
  cmp -s "$1" data.bin || { echo "$1 differs from the input" >&2; exit 1; }
}

rate() {
  awk -v b="$bytes" -v t="$1" 'BEGIN { printf "%6.0f MB/s", (t > 0 ? b / t / 1e6 : 0) }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%6.2f", (b > 0 ? a / b : 0) }'
}

# The encoded inputs that each decoder reads: ours, uuenview's and python's.
rm -rf enc && mkdir enc && cp data.bin enc/ && (cd enc && "$tressil" -n -ey data.bin) &&
  mv enc/data.yenc ours.yenc
uuenview -y data.bin > uuenview.yenc 2>/dev/null
"$peer" encode data.bin python.yenc data.bin

echo "yEnc of $mib MiB of random bytes, on processor $cpu_id (best of three wall times)," \
  "outputs on $(stat -f -c %T "$tmpfs") ($tmpfs)"
row() {  # NAME "WALL CPU" OURS_WALL
  local wall cpu
  read -r wall cpu <<<"$2"
  printf '%-16s %7s %7s %13s %13s %9s\n' "$1" "$wall" "$cpu" "$(rate "$wall")" \
    "$(rate "$cpu")" "$(ratio "$wall" "$3")"
}
head() {
  printf '%-16s %7s %7s %13s %13s %9s\n' "$1" "wall s" "cpu s" "wall rate" "cpu rate" \
    "peer/ours"
}
head encode
e_ours=$(best e_ours "\"$tressil\" -n -ey data.bin" data.bin)
e_uu=$(best e_uu "uuenview -y data.bin > out.yenc" data.bin)
e_py=$(best e_py "\"$peer\" encode data.bin out.yenc data.bin" data.bin)
e_cat=$(best e_cat "cat data.bin > out.bin" data.bin)
row "tressil -ey" "$e_ours" "${e_ours% *}"
row "uuenview -y" "$e_uu" "${e_ours% *}"
row "python3-yenc" "$e_py" "${e_ours% *}"
row "cat (no coding)" "$e_cat" "${e_ours% *}"

head decode
d_ours=$(best d_ours "\"$tressil\" -n ours.yenc" ours.yenc)
same d_ours/data.bin
d_uu=$(best d_uu "uudeview -i -q ours.yenc" ours.yenc)
same d_uu/data.bin
d_py=$(best d_py "\"$peer\" decode ours.yenc data.bin" ours.yenc)
same d_py/data.bin
d_cat=$(best d_cat "cat ours.yenc > out.yenc" ours.yenc)
row "tressil" "$d_ours" "${d_ours% *}"
row "uudeview -i" "$d_uu" "${d_ours% *}"
row "python3-yenc" "$d_py" "${d_ours% *}"
row "cat (no coding)" "$d_cat" "${d_ours% *}"

# Ours reads what the peers wrote.
for peer_file in uuenview.yenc python.yenc; do
  rm -rf check && mkdir check && cp "$peer_file" check/ &&
    (cd check && "$tressil" -n "$peer_file" >/dev/null 2>&1)
  same check/data.bin
done
echo "ours reads uuenview's and python3-yenc's output; uudeview and python3-yenc read ours"
