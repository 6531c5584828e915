#!/usr/bin/env bash
# On a fresh data folder: press Play the way QA would, then read the stage back.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
out=$(printf 'frames 30\nclick PlayButton\nframes 30\ndump Canvas:ButtonCanvas.currentLevel Canvas:ButtonCanvas.currentsubLevel Cannon:CannonController.NumShoots Canvas:ButtonCanvas.currentPrefab tag:Obstacles visible:HUD visible:MainMenu\n' |
      "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null)
echo "$out"
grep -q '"Canvas:ButtonCanvas.currentLevel":1' <<<"$out"
grep -q '"Canvas:ButtonCanvas.currentsubLevel":1' <<<"$out"
grep -q '"Canvas:ButtonCanvas.currentPrefab":{"ref":"Level01"}' <<<"$out"
grep -q '"visible:HUD":true' <<<"$out"
grep -q '"visible:MainMenu":false' <<<"$out"
# The first template's allowance and its blocks (one block per "blocks/..." entry).
level="$(dirname "$0")/../../assets/templates/levels/level01.json"
allowance=$(grep -o '"noOfBalls": *[0-9]*' "$level" | grep -o '[0-9]*$')
blocks=$(grep -o '"template": *"blocks/' "$level" | wc -l)
grep -q "\"Cannon:CannonController.NumShoots\":$allowance" <<<"$out"
grep -q "\"tag:Obstacles\":$blocks" <<<"$out"
echo "play script: ok"
