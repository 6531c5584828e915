#!/usr/bin/env bash
# Pausing in play as QA drives it: a tap on the pause panel fires nothing and the next tap after
# resuming fires; the loss countdown stands still while paused; the main menu from the pause keeps
# the level, puts the score back to the level's start, and the next play starts at sub-level 1.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
shots='dump Cannon:CannonController.NumShoots visible:PausePanel'
out=$({
    printf 'set secure:FirstTimeBonus false\nframes 30\nclick PlayButton\nframes 60\ntap 270 600\nframes 30\n%s\n' "$shots"
    # Below the card, on the panel's backdrop.
    printf 'click PauseButton\nframes 20\ntap 270 200\nframes 30\n%s\n' "$shots"
    printf 'click ResumeButton\nframes 20\ntap 270 600\nframes 30\n%s\n' "$shots"
    # Clear the first template, then send every ball of the second into the sky.
    printf 'tap 270 600\nframes 20\ntap 270 600\nframes 20\ntap 270 600\nwait 3\n'
    for _ in $(seq 14); do printf 'tap 20 500\nframes 20\n'; done
    printf 'wait 1.5\ndump Cannon:CannonController.NumShoots tag:Obstacles Canvas:ButtonCanvas.loseTimerHolder\n'
    # The countdown is read once the pause has taken hold (the tap on the button takes two frames).
    printf 'click PauseButton\ndump Canvas:ButtonCanvas.loseTimerHolder\nwait 3\ndump Canvas:ButtonCanvas.loseTimerHolder\n'
    printf 'click ResumeButton\nwait 1\ndump Canvas:ButtonCanvas.loseTimerHolder Canvas:ButtonCanvas.score\n'
    printf 'click PauseButton\nframes 20\nclick MenuButton\nframes 30\n'
    printf 'dump visible:MainMenu visible:PausePanel secure:Score secure:LevelSet\n'
    printf 'click PlayButton\nframes 30\ndump Canvas:ButtonCanvas.currentsubLevel Canvas:ButtonCanvas.score\n'
} | "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null)
echo "$out"
line() { sed -n "$1p" <<<"$out"; }
field() { grep -o "\"$2\":[^,}]*" <<<"$(line "$1")" | head -1 | sed "s/^\"$2\"://"; }
fail() {
    echo "pause script: $*" >&2
    exit 1
}
shots1=$(field 1 Cannon:CannonController.NumShoots)
[ "$(field 2 Cannon:CannonController.NumShoots)" = "$shots1" ] || fail "a tap on the pause panel fired"
[ "$(field 2 visible:PausePanel)" = true ] || fail "the pause button did not show the panel"
[ "$(field 3 Cannon:CannonController.NumShoots)" = $((shots1 - 1)) ] || fail "the first tap after resuming did not fire"
[ "$(field 3 visible:PausePanel)" = false ] || fail "resume left the panel up"
[ "$(field 4 Cannon:CannonController.NumShoots)" = 0 ] || fail "balls were left for the countdown test"
[ "$(field 4 tag:Obstacles)" != 0 ] || fail "the second template was cleared; no countdown ran"
running=$(field 4 Canvas:ButtonCanvas.loseTimerHolder)
awk -v t="$running" 'BEGIN { exit !(t > 0.5 && t < 5) }' || fail "the countdown was not running ($running)"
before=$(field 5 Canvas:ButtonCanvas.loseTimerHolder)
[ "$(field 6 Canvas:ButtonCanvas.loseTimerHolder)" = "$before" ] || fail "the countdown moved while paused"
after=$(field 7 Canvas:ButtonCanvas.loseTimerHolder)
awk -v a="$after" -v b="$before" 'BEGIN { exit !(a < b) }' || fail "the countdown did not go on after resuming"
[ "$(field 7 Canvas:ButtonCanvas.score)" -gt 0 ] || fail "nothing was scored before the main menu"
[ "$(field 8 visible:MainMenu)" = true ] || fail "the main menu did not come up"
[ "$(field 8 visible:PausePanel)" = false ] || fail "the pause panel stayed up over the menu"
[ "$(field 8 secure:Score)" = 0 ] || fail "the score stored is not the level's start"
[ "$(field 8 secure:LevelSet)" = 1 ] || fail "the level changed"
[ "$(field 9 Canvas:ButtonCanvas.currentsubLevel)" = 1 ] || fail "the next play did not start at sub-level 1"
[ "$(field 9 Canvas:ButtonCanvas.score)" = 0 ] || fail "the next play did not start from the level's score"
echo "pause script: ok"
