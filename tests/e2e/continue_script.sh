#!/usr/bin/env bash
# The continue after a loss, as QA plays it on the game scene: fire every ball into the sky, let
# the countdown run out, press "+5 BALLS" with the video forced to finish, and the next taps fire
# again. (That the pause button waits for the video is seen in the services tests.) Then a video
# watched to its end while the window is left and regained: the game comes back paused, and stays
# still behind the pause panel until the player resumes.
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

rm -rf "$data"
out=$({
    printf 'set secure:FirstTimeBonus false\nframes 30\nclick PlayButton\nframes 30\n'
    for _ in $(seq "$allowance"); do printf 'tap 20 940\nframes 15\n'; done
    printf 'wait 8\nclick ContinueButton\nframes 30\nfocus out\nframes 30\nfocus in\nframes 30\nads\n'
    printf 'wait 6\nads\ndump visible:PausePanel Cannon:CannonController.NumShoots\n'
    printf 'click ResumeButton\nframes 30\nads\ndump visible:PausePanel\n'
} | "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null)
echo "$out"
grep -q '"showing":true' <<<"$(line 1)"
grep -q '"lastResult":"Finished"' <<<"$(line 2)"
grep -q '"timeScale":0.0' <<<"$(line 2)" || { echo "continue script: time runs behind the pause panel" >&2; exit 1; }
grep -q '"visible:PausePanel":true' <<<"$(line 3)"
grep -q '"Cannon:CannonController.NumShoots":5' <<<"$(line 3)"
grep -q '"timeScale":1.0' <<<"$(line 4)"
grep -q '"visible:PausePanel":false' <<<"$(line 5)"
echo "continue script: ok"
