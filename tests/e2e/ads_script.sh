#!/usr/bin/env bash
# QA's rewarded video over the real game scene: `ads show` covers the menu with the test video and
# stops the game's time; the close button skips it; forced outcomes and "not ready" come through.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
script='frames 30
ads show
frames 2
ads
dump active:AdsTestVideo
click AdsCloseButton
frames 1
ads
ads finish
ads show
frames 2
ads
ads fail
ads show
frames 1
ads
ads notready
ads show
frames 1
ads
ads ready
frames 1
ads show
wait 4.5
ads
'
out=$(printf '%s' "$script" | "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null)
echo "$out"
line() { sed -n "$1p" <<<"$out"; }
grep -q '"showing":true' <<<"$(line 1)"
grep -q '"timeScale":0.0' <<<"$(line 1)"
grep -q '"active:AdsTestVideo":true' <<<"$(line 2)"
grep -q '"lastResult":"Skipped"' <<<"$(line 3)"
grep -q '"timeScale":1.0' <<<"$(line 3)"
grep -q '"lastResult":"Finished"' <<<"$(line 4)"
grep -q '"lastResult":"Failed"' <<<"$(line 5)"
grep -q '"ready":false.*"lastResult":"Failed"\|"lastResult":"Failed".*"ready":false' <<<"$(line 6)"
grep -q '"lastResult":"Finished"' <<<"$(line 7)"
grep -q '"showing":false' <<<"$(line 7)"
echo "ads script: ok"
