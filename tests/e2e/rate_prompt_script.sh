#!/usr/bin/env bash
# The second launch forces the rating prompt: it comes up over the main menu, where it covers the
# play button from a finger; each of its three buttons must close it, and after Play the next tap
# must fire a ball.
set -euo pipefail
game=$1
data=$2
for button in RateButton LaterButton NeverButton; do
    rm -rf "$data"
    "$game" --headless --scene game --data-dir "$data" --seed 1 --frames 5 2>/dev/null  # launch 1
    # The first click must be refused: the prompt is on top of the play button.
    refused=$(printf 'set secure:FirstTimeBonus false\nframes 30\nclick PlayButton\n' |
              "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>&1 >/dev/null || true)
    grep -q "PlayButton' is covered at .* by 'Canvas/RatePanel" <<<"$refused" ||
        { echo "rate prompt script: the play button was not covered: $refused" >&2; exit 1; }
    rm -rf "$data"
    "$game" --headless --scene game --data-dir "$data" --seed 1 --frames 5 2>/dev/null
    out=$(printf 'set secure:FirstTimeBonus false\nframes 30\ndump visible:RatePanel active:RatePanel\nclick %s\nframes 30\nclick PlayButton\nframes 30\ndump visible:RatePanel Cannon:CannonController.NumShoots\ntap 270 600\nframes 5\ndump visible:RatePanel Cannon:CannonController.NumShoots\n' "$button" |
          "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null)
    echo "$button: $out"
    shown=$(sed -n 1p <<<"$out")
    played=$(sed -n 2p <<<"$out")
    after=$(sed -n 3p <<<"$out")
    grep -q '"visible:RatePanel":true' <<<"$shown"
    grep -q '"active:RatePanel":true' <<<"$shown"
    grep -q '"visible:RatePanel":false' <<<"$played"
    before=$(grep -o '"Cannon:CannonController.NumShoots":[0-9]*' <<<"$played" | grep -o '[0-9]*$')
    grep -q '"visible:RatePanel":false' <<<"$after"
    grep -q "\"Cannon:CannonController.NumShoots\":$((before - 1))" <<<"$after"
done
echo "rate prompt script: ok"
