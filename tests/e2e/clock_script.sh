#!/usr/bin/env bash
# QA's clock in the game: --clock-offset starts the run with the wall clock moved, `clock` prints
# it, `clock +N` and `clock -N` move it, and a bad move stops the script naming its line.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
run() { "$game" --headless --scene game --data-dir "$data" --seed 1 "$@"; }

out=$(printf 'frames 2\nclock\nclock +90\nclock -7290\nclock\n' | TZ=IST-5:30 run --clock-offset 7200 --script - 2>/dev/null)
echo "$out"
grep -q '"offset":7200' <<<"$(sed -n 1p <<<"$out")"
grep -q '"zone":"+05:30"' <<<"$(sed -n 1p <<<"$out")"
grep -q '"offset":0' <<<"$(sed -n 2p <<<"$out")"

if err=$(printf 'clock\nclock 5\n' | run --script - 2>&1 >/dev/null); then
    echo "clock 5 (no sign) was taken"; exit 1
fi
grep -q 'stdin:2: usage: clock' <<<"$err"
if err=$(run --clock-offset 1e3 --frames 1 2>&1); then
    echo "--clock-offset 1e3 was taken"; exit 1
fi
grep -q -- '--clock-offset needs a whole number' <<<"$err"
run --help | grep -q -- '--clock-offset SECONDS'
echo "clock script: ok"
