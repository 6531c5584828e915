#!/usr/bin/env bash
# Replaying a layout scores it once per attempt, as a player sees it: a shot that knocks two of the
# first sub-level's three blocks off scores 2; the pause panel's RESTART puts the score back to the
# sub-level's start, so the same shot scores 2 again, never 4. After sub-level 1 is cleared,
# RESTART on sub-level 2 goes back to the score it began with; MAIN MENU then PLAY starts the level
# again from the score it began with. The best score never passes what one attempt scored.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
d='dump Canvas:ButtonCanvas.score Canvas:ButtonCanvas.currentsubLevel secure:Score secure:BestScore'
restart='click PauseButton\nframes 20\nclick RestartButton\nframes 30\n'
out=$({
    printf 'set secure:FirstTimeBonus false\nframes 30\nclick PlayButton\nframes 60\n'
    printf "tap 250 560\nwait 5\n$d\n$restart$d\n"  # two blocks, then back to the start
    printf "tap 250 560\nwait 5\n$d\n$restart$d\n"  # the same again
    printf "tap 270 540\nwait 5\n$d\n"              # all three: sub-level 2
    printf "tap 270 540\nwait 5\n$d\n$restart$d\n"
    printf "click PauseButton\nframes 20\nclick MenuButton\nframes 30\n$d\n"
    printf "click PlayButton\nframes 30\n$d\n"
} | "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null)
echo "$out"
field() { grep -o "\"$2\":[^,}]*" <<<"$(sed -n "$1p" <<<"$out")" | head -1 | sed "s/^\"$2\"://"; }
fail() {
    echo "replay score script: $*" >&2
    exit 1
}
expect() {  # line, score, sub-level, stored score, best score
    [ "$(field "$1" Canvas:ButtonCanvas.score)" = "$2" ] &&
        [ "$(field "$1" Canvas:ButtonCanvas.currentsubLevel)" = "$3" ] &&
        [ "$(field "$1" secure:Score)" = "$4" ] &&
        [ "$(field "$1" secure:BestScore)" = "$5" ] ||
        fail "line $1: expected score $2, sub-level $3, stored score $4, best $5"
}
expect 1 2 1 null 2
expect 2 0 1 0 2
expect 3 2 1 0 2
expect 4 0 1 0 2
expect 5 3 2 0 3
sub2=$(field 6 Canvas:ButtonCanvas.score)
[ "$sub2" -gt 3 ] || fail "the shot on sub-level 2 scored nothing; the test shows nothing"
expect 7 3 2 3 "$sub2"
expect 8 0 1 0 "$sub2"
expect 9 0 1 0 "$sub2"
echo "replay score script: ok"
