#!/usr/bin/env bash
# The best run of each level is kept beside the stores: the bot's levels 1 and 2 leave runs/level1.run
# and runs/level2.run, each a few kilobytes, and each replays to the digest of the run it kept,
# without touching the player's stores. A kept run that is damaged is set aside with a warning
# naming it when the level is won again, and the new run is kept in its place.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
mkdir -p "$data"
digest() { grep -o 'digest [0-9a-f]* after [0-9]* frames (recorded [0-9a-f]* after [0-9]*' <<<"$1" | head -1; }
same() { awk '{ exit !($2 == $7 && $4 == $9) }' <<<"$1"; }

"$game" --headless --data-dir "$data/p" --seed 4 --autoplay --levels 2 >/dev/null 2>&1
before=$(cd "$data/p" && md5sum prefs.db secure.db)
for level in 1 2; do
    run="$data/p/runs/level$level.run"
    bytes=$(stat -c %s "$run")
    play=$("$game" --headless --data-dir "$data/p" --replay "$run" 2>/dev/null)
    echo "level $level: $bytes bytes; $play"
    d=$(digest "$play")
    [ -n "$d" ] && same "$d"
done
grep -q 'the best run of level 2 (. stars, [0-9]* points) is kept' "$data/p/tumbrelix.log"
[ "$before" = "$(cd "$data/p" && md5sum prefs.db secure.db)" ]

# Damaged: cut short. The stores start afresh, so the bot wins level 1 again.
head -c 100 "$data/p/runs/level1.run" >"$data/p/runs/cut" && mv "$data/p/runs/cut" "$data/p/runs/level1.run"
rm -f "$data/p"/*.db "$data/p"/*.lastgood "$data/p/secure.key"
"$game" --headless --data-dir "$data/p" --seed 4 --autoplay --levels 1 >/dev/null 2>"$data/err"
grep -q "the kept run $data/p/runs/level1.run is damaged.*moved aside as level1.run.damaged-" "$data/err" ||
    { cat "$data/err"; exit 1; }
ls "$data/p/runs/"level1.run.damaged-* >/dev/null
play=$("$game" --headless --data-dir "$data/p" --replay "$data/p/runs/level1.run" 2>/dev/null)
same "$(digest "$play")"

# The session's own recording is the game's: a script's record still starts before the first frame
# only, and a stop with nothing asked for ends nothing.
for late in 'frames 3\nrecord x.rec\n' 'frames 3\nstop\n'; do
    if printf "$late" | "$game" --headless --data-dir "$data/late" --script - 2>"$data/err"; then exit 1; fi
    grep -Eq 'before the first frame|nothing is being recorded' "$data/err"
done
echo "best run script: passed"
