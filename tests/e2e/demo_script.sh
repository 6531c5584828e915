#!/usr/bin/env bash
# Runs the headless demo twice with a script; checks a reflected field, a tag count and both
# stores, which must keep their values from the first run to the second, and stay the demo's own
# (the game, given third, must not see them).
set -euo pipefail
demo=$1
data=$2
game=$3
rm -rf "$data"

script='frames 60
dump Spinner:Spinner.angle Spinner:Spinner.turns tag:Obstacles Counter:LaunchCounter.launches
wait 8
prefs'

out=$(printf '%s\n' "$script" | "$demo" --headless --data-dir "$data" --seed 1 --script - 2>/dev/null)
echo "$out"
line1=$(sed -n 1p <<<"$out")
grep -q '"Spinner:Spinner.angle":45' <<<"$line1"
grep -q '"tag:Obstacles":15' <<<"$line1"
grep -q '"Counter:LaunchCounter.launches":1' <<<"$line1"
grep -q '"plain":{"DemoLaunches":1}' <<<"$out"
grep -q '"DemoBestTurns":1' <<<"$out"

out2=$(printf 'frames 1\nprefs\n' | "$demo" --headless --data-dir "$data" --script - 2>/dev/null)
echo "$out2"
grep -q '"DemoLaunches":2' <<<"$out2"
grep -q '"DemoPlayed":true' <<<"$out2"

# The demo keeps its state in a folder of its own: the player's stores never see its keys.
test -f "$data/scenes/demo/prefs.db"
game_prefs=$(printf 'prefs\n' | "$game" --headless --scene game --data-dir "$data" --script - 2>/dev/null)
echo "$game_prefs"
if grep -q 'Demo' <<<"$game_prefs"; then echo "demo keys leaked into the player's stores"; exit 1; fi

# A bad line stops the run with an error naming it.
if printf 'frames 1\nwarp 9\n' | "$demo" --headless --data-dir "$data" --script - 2>"$data/err.txt"; then
  echo "a bad script line was accepted"; exit 1
fi
grep -q "stdin:2: unknown command 'warp'" "$data/err.txt"
test -f "$data/tumbrelix.log"
echo "demo script: ok"
