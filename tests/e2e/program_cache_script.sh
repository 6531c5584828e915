#!/usr/bin/env bash
# A window keeps its linked shader programs in the data folder when the driver offers their
# binaries. A later launch starts from them and shows the same first frame; kept files that are
# cut short, damaged, foreign or of a format the driver refuses are compiled afresh, the frame
# still the same, and written again for the launch after. The window shows before any compile.
set -euo pipefail
game=$1
data=$2
if ! command -v xvfb-run >/dev/null; then echo "no xvfb-run: skipped"; exit 0; fi
rm -rf "$data"
mkdir -p "$data"
# Under the sanitizers the window's system libraries leave allocations the leak checker reports.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"

# Each launch has a data folder of its own (the stores left by a launch change the next one's
# screen); only the kept programs are carried over.
launch() {
    xvfb-run -a -s "-screen 0 1280x1024x24" "$game" --scene game --frames 1 --seed 7 --verbose \
        --data-dir "$1" --screenshot "$1/shot.png" 2>&1
}
expect() {
    grep -q "$2" <<<"$1" || { echo "expected '$2' in:"; echo "$1"; exit 1; }
}

out=$(launch "$data/first")
expect "$out" "8 programs compiled, 0 kept from the last launch"
# The window shows in the launch colour first; the programs compile behind it.
shown=$(grep -n 'window shown' <<<"$out" | head -1 | cut -d: -f1)
compiled=$(grep -n 'programs compiled' <<<"$out" | head -1 | cut -d: -f1)
[[ -n $shown && $shown -lt $compiled ]] || { echo "the window showed only after the programs compiled:"; echo "$out"; exit 1; }
if ! ls "$data/first/programs/"*.glprogram >/dev/null 2>&1; then
    echo "the driver hands back no program binaries: skipped"
    exit 0
fi

mkdir "$data/kept"
cp -r "$data/first/programs" "$data/kept/"
out=$(launch "$data/kept")
# Every program, the frame's resolve and its copy into the window among them: a first frame here
# asks the driver to build none of its own.
expect "$out" "0 programs compiled, 8 kept from the last launch"
cmp "$data/first/shot.png" "$data/kept/shot.png"

mkdir "$data/damaged"
cp -r "$data/first/programs" "$data/damaged/"
p=$data/damaged/programs
head -c 100 "$p/mesh.glprogram" >"$p/cut" && mv "$p/cut" "$p/mesh.glprogram"
printf '\x5a' | dd of="$p/overlay.glprogram" bs=1 seek=200 conv=notrunc status=none
printf 'not a program at all' >"$p/shadow.glprogram"
: >"$p/particle.glprogram"
printf '\xff\xff' | dd of="$p/sprite.glprogram" bs=1 seek=16 conv=notrunc status=none  # its format
out=$(launch "$data/damaged")
expect "$out" "5 programs compiled, 3 kept from the last launch"
expect "$out" "the driver refuses the kept sprite program"
cmp "$data/first/shot.png" "$data/damaged/shot.png"
rm "$data/damaged/shot.png"
out=$(launch "$data/damaged")
expect "$out" "0 programs compiled, 8 kept from the last launch"
echo "program cache script: ok"
