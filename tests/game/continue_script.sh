#!/usr/bin/env bash
# The continue after a loss, as QA plays it on the game scene: fire every ball into the sky, let
# the countdown run out, press "+5 BALLS" with the video forced to finish, and the next taps fire
# again. (That the pause button waits for the video is seen in the services tests.)
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
level="$(dirname "$0")/../../assets/templates/levels/level01.json"
allowance=$(grep -o '"noOfBalls": *[0-9]*' "$level" | grep -o '[0-9]*$')
out=$({
    printf 'set secure:FirstTimeBonus false\nframes 30\nads\nclick PlayButton\nframes 30\n'
    # Far up and to the left: the balls miss the blocks.
    for _ in $(seq "$allowance"); do printf 'tap 20 940\nframes 15\n'; done
    printf 'wait 8\ndump visible:LosePanel Cannon:CannonController.NumShoots\n'
    printf 'ads finish\nclick ContinueButton\nframes 5\n'
    printf 'dump visible:LosePanel visible:HUD Cannon:CannonController.NumShoots PauseButton:Button.interactable active:Countdown\n'
    printf 'tap 20 940\nframes 5\ntap 20 940\nframes 5\ndump Cannon:CannonController.NumShoots\n'
} | "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null)
echo "$out"
line() { sed -n "$1p" <<<"$out"; }
grep -q '"initialized":true' <<<"$(line 1)"  # the game initialised the service at start
grep -q '"visible:LosePanel":true' <<<"$(line 2)"
grep -q '"Cannon:CannonController.NumShoots":0' <<<"$(line 2)"
grep -q '"visible:LosePanel":false' <<<"$(line 3)"
grep -q '"visible:HUD":true' <<<"$(line 3)"
grep -q '"Cannon:CannonController.NumShoots":5' <<<"$(line 3)"
grep -q '"PauseButton:Button.interactable":true' <<<"$(line 3)"
grep -q '"active:Countdown":false' <<<"$(line 3)"
grep -q '"Cannon:CannonController.NumShoots":3' <<<"$(line 4)"
echo "continue script: ok"
