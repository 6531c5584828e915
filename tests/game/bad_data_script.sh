#!/usr/bin/env bash
# Bad data through the real executable: a game scene naming a broken level template, and a missing
# game scene, each stop the launch with exit status 2 and a message saying where and what.
set -euo pipefail
game=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
assets=$here/../../assets
rm -rf "$work"
mkdir -p "$work"

# A copy of the assets whose game scene starts level 1 with a template granting "five" balls.
root=$work/assets
mkdir -p "$root/scenes" "$root/templates"
ln -s "$assets/localization" "$root/localization"
ln -s "$assets/materials.json" "$root/materials.json"
ln -s "$assets/abilities" "$root/abilities"
for t in "$assets"/templates/*; do ln -s "$t" "$root/templates/"; done
cp -r "$here/stage/data/templates/bad" "$root/templates/bad"
sed '0,/"levels\/level01"/s//"bad\/five"/' "$assets/scenes/game.json" >"$root/scenes/game.json"
grep -q '"bad/five"' "$root/scenes/game.json"

set +e
TUMBRELIX_ASSETS=$root "$game" --headless --data-dir "$work/data" --frames 5 2>"$work/err.txt" >/dev/null
rc=$?
set -e
cat "$work/err.txt"
test "$rc" -eq 2
for s in "scenes/game.json" "component 'ButtonCanvas'" "field 'levelPrefabs[0]'" "bad template 'bad/five'" \
         "templates/bad/five.json" "field 'noOfBalls'" 'expected a whole number from 1 to 1000, found "five"'; do
    grep -qF "$s" "$work/err.txt" || { echo "the message lacks: $s"; exit 1; }
done

# No game scene: say so, and start nothing else in its place; another scene runs when asked for.
bare=$work/bare
mkdir -p "$bare/scenes"
cp "$assets/scenes/game.json" "$bare/scenes/other.json"
for d in localization materials.json templates abilities; do ln -s "$assets/$d" "$bare/$d"; done
set +e
TUMBRELIX_ASSETS=$bare "$game" --headless --data-dir "$work/data2" --frames 5 2>"$work/err2.txt" >/dev/null
rc=$?
set -e
cat "$work/err2.txt"
test "$rc" -eq 2
grep -qF "scenes/game.json is missing" "$work/err2.txt"
grep -qF -- "--scene" "$work/err2.txt"
TUMBRELIX_ASSETS=$bare "$game" --headless --data-dir "$work/data3" --scene other --frames 5 2>/dev/null
echo "bad data script: ok"
