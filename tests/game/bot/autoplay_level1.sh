#!/usr/bin/env bash
# Lets the bot play level 1 from the main menu on a fresh data folder, then checks with a script
# that the stores hold the next level and the score the bot's summary reports.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"

out=$("$game" --headless --autoplay --levels 1 --seed 1 --data-dir "$data" 2>"$data.err") || {
  echo "$out"; tail -20 "$data.err"; echo "autoplay did not clear level 1"; exit 1; }
echo "$out"
summary=$(tail -n 1 <<<"$out")
grep -q '^autoplay: levels cleared 1 of 1, sub-levels cleared [5-9]' <<<"$summary"
grep -q 'stored LevelSet 2$' <<<"$summary"
for sub in 1 2 3 4 5; do
  grep -q "^level 1, sub-level $sub: cleared, balls used " <<<"$out"
done
score=$(sed -n 's/.*, score \([0-9]*\), stored LevelSet.*/\1/p' <<<"$summary")

prefs=$(printf 'prefs\n' | "$game" --headless --data-dir "$data" --script - 2>/dev/null)
echo "$prefs"
grep -q '"LevelSet":2' <<<"$prefs"
grep -q "\"Score\":$score[,}]" <<<"$prefs"
echo "autoplay level 1: ok"
