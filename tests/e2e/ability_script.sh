#!/usr/bin/env bash
# Through the real game scene, as a player: a sub-level starts with an ability on a block; a ball
# that hits that block arms the cannon, the next press fires three balls, and the armed shots count
# down.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
run() { "$game" --headless --scene game --data-dir "$data" --seed "$seed" --script - 2>/dev/null; }
# The first seed whose opening sub-level carries the spread shot (about one in twenty does).
at=
for seed in $(seq 1 400); do
    at=$(printf 'set secure:FirstTimeBonus false\nframes 5\nclick PlayButton\nframes 30\nlocate Level01/SpreadShot\n' |
         run | grep -o '\[[0-9.]*,[0-9.]*\]' || true)
    rm -rf "$data"
    [ -n "$at" ] && break
done
[ -n "$at" ] || { echo "ability script: no seed up to 400 puts the spread shot on level 1" >&2; exit 1; }
x=$(tr -d '[]' <<<"$at" | cut -d, -f1)
y=$(tr -d '[]' <<<"$at" | cut -d, -f2)
out=$(printf 'set secure:FirstTimeBonus false\nframes 5\nclick PlayButton\nframes 30\ndump Cannon:CannonController.NumShoots\ntap %s %s\nwait 1.5\ndump Cannon:CannonController.currentAbility\ntap %s %s\nframes 3\ndump tag:Ball Cannon:CannonController.currentAbility Cannon:CannonController.NumShoots\n' \
      "$x" "$y" "$x" "$((${y%.*} + 30))" | run)
echo "$out"
grep -q '{"Cannon:CannonController.currentAbility":{"ability":"SpreadShot","shotsLeft":3}}' <<<"$out"
grep -q '"tag:Ball":3' <<<"$(tail -1 <<<"$out")"
grep -q '"shotsLeft":2' <<<"$(tail -1 <<<"$out")"
before=$(head -1 <<<"$out" | grep -o '[0-9]*}' | tr -d '}')
grep -q "\"Cannon:CannonController.NumShoots\":$((before - 2))" <<<"$(tail -1 <<<"$out")"  # one ball a press
echo "ability script: ok"
