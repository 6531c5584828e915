#!/usr/bin/env bash
# The second launch forces the rating prompt: after Play it must be on screen, each of its three
# buttons must close it, and the next tap must fire a ball.
set -euo pipefail
game=$1
data=$2
for button in RateButton LaterButton NeverButton; do
    rm -rf "$data"
    "$game" --headless --scene game --data-dir "$data" --seed 1 --frames 5 2>/dev/null  # launch 1
    out=$(printf 'set secure:FirstTimeBonus false\nframes 30\nclick PlayButton\nframes 30\ndump visible:RatePanel active:RatePanel Cannon:CannonController.NumShoots\nclick %s\nframes 30\ntap 270 600\nframes 5\ndump visible:RatePanel Cannon:CannonController.NumShoots\n' "$button" |
          "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null)
    echo "$button: $out"
    shown=$(sed -n 1p <<<"$out")
    after=$(sed -n 2p <<<"$out")
    grep -q '"visible:RatePanel":true' <<<"$shown"
    grep -q '"active:RatePanel":true' <<<"$shown"
    before=$(grep -o '"Cannon:CannonController.NumShoots":[0-9]*' <<<"$shown" | grep -o '[0-9]*$')
    grep -q '"visible:RatePanel":false' <<<"$after"
    grep -q "\"Cannon:CannonController.NumShoots\":$((before - 1))" <<<"$after"
done
echo "rate prompt script: ok"
