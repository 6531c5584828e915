#!/usr/bin/env bash
# The heads-up display through play, as QA drives it: clear sub-level 1 by taps, then read the
# level bar's marks against the stage controller's colours; fire every ball left and read the
# ball badge.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
taps() { for _ in $(seq "$1"); do printf 'tap 270 600\nframes 20\n'; done; }
out=$({
    printf 'set secure:FirstTimeBonus false\nframes 30\nclick PlayButton\nframes 60\n'
    taps 5
    printf 'wait 3\n'
    printf 'dump Canvas:ButtonCanvas.currentsubLevel Canvas:ButtonCanvas.yellow Canvas:ButtonCanvas.red Canvas:ButtonCanvas.grey\n'
    printf 'dump Step1:Image.colour Step2:Image.colour Step3:Image.colour Step4:Image.colour Step5:Image.colour\n'
    taps 12
    printf 'wait 1\ndump Cannon:CannonController.NumShoots Balls:Text.text active:BossBanner\n'
} | "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null)
echo "$out"
# The value of one dumped path: a number, a string or a list.
field() { grep -o "\"$1\":\(\[[^]]*\]\|[^,}]*\)" <<<"$out" | head -1 | sed "s/^\"$1\"://"; }
if [ "$(field 'Canvas:ButtonCanvas.currentsubLevel')" != 2 ]; then
    echo "hud script: five taps at the first template no longer clear it; the marks were not checked" >&2
    exit 1
fi
yellow=$(field 'Canvas:ButtonCanvas.yellow')
red=$(field 'Canvas:ButtonCanvas.red')
grey=$(field 'Canvas:ButtonCanvas.grey')
[ "$(field 'Step1:Image.colour')" = "$yellow" ]
[ "$(field 'Step2:Image.colour')" = "$red" ]
for n in 3 4 5; do [ "$(field "Step$n:Image.colour")" = "$grey" ]; done
grep -q '"Cannon:CannonController.NumShoots":0' <<<"$out"
grep -q '"Balls:Text.text":"NO BALLS"' <<<"$out"
grep -q '"active:BossBanner":false' <<<"$out"
echo "hud script: ok"
