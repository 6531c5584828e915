#!/usr/bin/env bash
# The level-won card offers to watch the level's best run again. The bot wins level 1; the card
# shows WATCH AGAIN; pressed, the kept run plays at two recorded frames a frame under a SKIP button,
# on its own copy of the stores. SKIP brings back the card as it was (the same texts, stores and
# buttons; NEXT LEVEL still goes on). A second watch plays to its end by itself, reaches the digest
# the won run ended with, and brings the card back too. The session's own recording replays to
# its digest: nothing of the playbacks leaked into the session's world, stores or random source.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
mkdir -p "$data"
fail() {
    echo "watch again script: $*" >&2
    exit 1
}
card='dump visible:WinPanel active:WatchButton Canvas:ButtonCanvas.currentsubLevel Canvas/WinPanel/Card/Score:Text.text'
out=$({
    printf 'set secure:FirstTimeBonus false\nframes 10\nautoplay 1\nframes 30\n'
    printf '%s\nprefs\n' "$card"
    printf 'click WatchButton\nframes 1\nplayback\nframes 50\nplayback\ndump active:SkipButton tag:Obstacles\n'
    printf 'click SkipButton\nplayback\n%s\nprefs\n' "$card"
    printf 'click WatchButton\nframes 3000\nplayback\n%s\nprefs\n' "$card"
    printf 'click NextButton\nframes 30\ndump Canvas:ButtonCanvas.currentLevel Canvas:ButtonCanvas.currentsubLevel\n'
} | "$game" --headless --data-dir "$data/p" --seed 3 --record "$data/session.rec" --script - 2>"$data/err")
echo "$out"
lines() { grep "$1" <<<"$out"; }
nth() { lines "$1" | sed -n "$2p"; }

# The card, with the button, three times alike; the stores three times alike.
[ "$(lines '"visible:WinPanel"' | sort -u | wc -l)" = 1 ] || fail "the card came back otherwise"
grep -q '"active:WatchButton":true' <<<"$(nth '"visible:WinPanel"' 1)" || fail "no WATCH AGAIN on the card"
grep -q '"visible:WinPanel":true' <<<"$(nth '"visible:WinPanel"' 1)" || fail "no card"
[ "$(lines '^{"plain"' | wc -l)" = 3 ] && [ "$(lines '^{"plain"' | sort -u | wc -l)" = 1 ] ||
    fail "a playback changed the stores"

# Double speed: 50 frames shown are 100 recorded frames; the playback's scene has the SKIP button.
f1=$(nth '"playback"' 1 | grep -o '"frame":[0-9]*' | cut -d: -f2)
f2=$(nth '"playback"' 2 | grep -o '"frame":[0-9]*' | cut -d: -f2)
grep -q '"playing":true' <<<"$(nth '"playback"' 2)" || fail "the playback is not running"
[ $((f2 - f1)) = 100 ] || fail "50 frames played $((f2 - f1)) recorded frames, not 100"
grep -q '"active:SkipButton":true' <<<"$out" || fail "no SKIP over the playback"
# SKIP, and the end, leave no playback running.
[ "$(lines '"playing":false' | wc -l)" = 2 ] || fail "a playback did not end"
# The one that played to its end ended where the won run did.
d=$(grep -o 'digest [0-9a-f]* after [0-9]* frames (recorded [0-9a-f]* after [0-9]*' <<<"$out" | head -1)
[ -n "$d" ] && awk '{ exit !($2 == $7 && $4 == $9) }' <<<"$d" || fail "the playback parted from the run: $d"
grep -q 'the playback stopped at frame' "$data/p/tumbrelix.log" || fail "SKIP did not stop the playback"
grep -q 'the playback ended at frame' "$data/p/tumbrelix.log" || fail "the playback did not end by itself"
# The card still goes on, and the playback left nothing behind.
grep -q '"Canvas:ButtonCanvas.currentLevel":2,"Canvas:ButtonCanvas.currentsubLevel":1' <<<"$out" ||
    fail "NEXT LEVEL does not go on after watching"
[ ! -e "$data/p/playback" ] || fail "the playback's stores were left behind"

# The session, playbacks and all, replays to the digest it ended with.
play=$("$game" --headless --data-dir "$data/r" --replay "$data/session.rec" 2>/dev/null | tail -1)
awk '{ exit !($2 == $7 && $4 == $9) }' <<<"$play" || fail "the session does not replay: $play"
echo "watch again script: passed"
