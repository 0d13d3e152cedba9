#!/usr/bin/env bash
# Takes screenshots of the program as a person meets it: under a virtual X
# server with a window manager (Xvfb and openbox), driven by xdotool, each
# picture made with ImageMagick's import. One PNG per scene goes to OUT_DIR:
# the main window idle, busy and at its smallest, each dialog, the help
# window beside a dialog, the decoder's questions, the report and the
# messages.
#
#   scripts/screenshots.sh [OUT_DIR] [DPI]
#
# OUT_DIR defaults to build/screenshots, DPI to 96 (144 shows the program at
# the scale of a high-resolution desktop). The release build is made first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$top/build/screenshots}")
dpi=${2:-96}

for tool in Xvfb openbox xdotool import xprop uuencode; do
  command -v "$tool" >/dev/null || {
    echo "screenshots: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  }
done

TRESSIL_TARGETS="tressil tressil_demo" "$top/scripts/build.sh" release >/dev/null
bin=$top/build/release/bin
mkdir -p "$out"
work=$(mktemp -d)
pids=()

cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  mkdir -p "$out/logs"
  cp "$work"/*.log "$out/logs/" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A display number that no X server uses.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
export DISPLAY=:$display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# -noreset: the server keeps the root window's properties when its last
# client leaves.
Xvfb "$DISPLAY" -screen 0 1024x768x24 -dpi "$dpi" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
# Qt takes the desktop's scale from the Xft.dpi resource, as on a desktop
# (xrdb writes a tab after the colon, and Qt reads it so).
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$dpi")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep window >/dev/null && break
  sleep 0.1
done

# The program, its help file and settings of its own, and the files a person
# would drop on it.
mkdir "$work/prog" "$work/simtel" "$work/files"
cp "$bin"/tressil "$bin"/tressil_demo "$bin"/TRESSIL.HLP "$bin"/*.so "$work/prog/"
cp "$work/prog/"* "$work/simtel/"
printf '[TRESSIL]\nencodetype=5\nencodeoutputsize=4500\nencodechecksum=1\n' >"$work/simtel/TRESSIL.INI"
cd "$work/files"
head -c 3000000 /dev/urandom >photos.zip
uuencode photos.zip photos.zip >photos.uue
sed '700s/^M\(.........\)./M\1~/' photos.uue >bad.uue
head -c 5000 /dev/urandom >noise.bin
head -c 9000 /dev/urandom >data.bin
"$work/simtel/tressil" -n -eu data.bin 2>/dev/null </dev/null
head -n 2 data1.uue >head.uue
cp data2.uue data3.uue "$work/"
sed -i 's|/9000 entire|/9010 entire|' data3.uue
mkdir "$work/missing"
mv "$work/data2.uue" "$work/data3.uue" "$work/missing/"

# Waits for a window whose title is $1; answers its id.
window() {
  local id="" title
  title=$(printf '%s' "$1" | sed 's/[][\.*^$?+(){}|]/\\&/g')
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "screenshots: no window \"$1\"" >&2; return 1; }
  echo "$id"
}

# Gives the keyboard to the window titled $1 and presses the keys that follow.
keys() {
  local id
  id=$(window "$1")
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  shift
  xdotool key --clearmodifiers "$@"
}

started=""
start() {
  "$@" >>"$work/program.log" 2>&1 </dev/null &
  started=$!
  pids+=("$started")
}

stop() {
  kill "$started" 2>/dev/null || true
  wait "$started" 2>/dev/null || true
  started=""
}

shot() {
  sleep "${2:-1}"
  import -window root "$out/$1.png"
  echo "$out/$1.png"
}

cd "$work/files"

start "$work/prog/tressil"
window Tressil >/dev/null && shot main-idle
stop

# Dragged down to the smallest it goes, while a job runs.
start "$work/prog/tressil_demo" job photos.uue
id=$(window Tressil)
sleep 2
shot main-busy 0.5
xdotool windowsize "$id" 100 50
shot main-busy-smallest
stop

for dialog in about general encode decode open help; do
  start "$work/prog/tressil_demo" "$dialog"
  sleep 2
  shot "$dialog" 0.5
  stop
done

# Help asked for from a dialog: F1, then the Help button (Alt+H).
start "$work/prog/tressil_demo" decode
keys "Decode Configuration" F1
shot help-beside-decode
stop
start "$work/prog/tressil_demo" encode
keys "Encode Configuration" alt+h
shot help-beside-encode
keys "Tressil Help" Escape
shot help-closed-by-escape
stop

# A dialog over a window low on the screen stays on it.
start "$work/prog/tressil"
id=$(window Tressil)
xdotool windowmove "$id" 150 600
sleep 0.5
keys Tressil F7
shot decode-over-low-window
stop

start "$work/prog/tressil" -o out.bin bad.uue
window "Decode Error" >/dev/null
shot decode-error
keys "Decode Error" F1
shot help-beside-decode-error
stop
rm -f out.bin

start "$work/prog/tressil_demo" drop photos.uue
window Tressil >/dev/null
shot report 2
stop
rm -f photos.zip.*

start "$work/prog/tressil_demo" drop noise.bin
window "Encode or Decode?" >/dev/null
shot encode-or-decode
stop

start "$work/simtel/tressil" -o x.bin head.uue
window "Retry Decoding" >/dev/null
shot retry-decoding
stop

start "$work/simtel/tressil_demo" drop data1.uue data2.uue data3.uue
window "TRESSIL Checksum Error Details" >/dev/null
shot checksum-details
stop

# A set whose first part is missing.
start "$work/simtel/tressil_demo" drop "$work/missing/data2.uue" "$work/missing/data3.uue"
window Tressil >/dev/null
shot missing-first-part 3
stop

start "$work/prog/tressil" nosuch.uue
shot cant-read 2
stop

# Opened from the file manager: the decode ends "Apparently", which is told
# before the window closes.
start "$work/prog/tressil" -n bad.uue
shot command-line-apparently 3
stop
