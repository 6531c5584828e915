#!/usr/bin/env bash
# The daily reward's wait is two hours of real time across a change of the clocks: opened in New
# York at 00:59 on the night they go forward (03:00 comes an hour after 01:59), the reward is
# still waiting 61 minutes later, when the local clock already reads past 02:59, and is due
# after 120 minutes.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
[ -e /usr/share/zoneinfo/America/New_York ] || { echo "no zone database: skipped"; exit 77; }
offset=$(($(date -u -d '2027-03-14 05:59:00' +%s) - $(date -u +%s)))
out=$(printf '%s\n' 'frames 10' 'clock' 'click RewardButton' 'frames 30' 'clock +3660' 'frames 2' 'clock' \
    'dump RewardButton:Button.interactable Timer:Text.text' 'clock +3541' 'frames 2' \
    'dump RewardButton:Button.interactable active:Timer' |
      TZ=America/New_York "$game" --headless --scene game --data-dir "$data" --seed 1 --clock-offset "$offset" \
          --script - 2>/dev/null)
echo "$out"
line() { sed -n "$1p" <<<"$out"; }
grep -q '"local":"2027-03-14 00:59:0[01]".*"zone":"-05:00"' <<<"$(line 1)"
grep -q '"local":"2027-03-14 03:00:0[01]".*"zone":"-04:00"' <<<"$(line 2)"
grep -q '"RewardButton:Button.interactable":false' <<<"$(line 3)"
grep -q '"Timer:Text.text":"00:5[89]:' <<<"$(line 3)"
grep -q '"RewardButton:Button.interactable":true' <<<"$(line 4)"
grep -q '"active:Timer":false' <<<"$(line 4)"
echo "reward wait script: ok"
