#!/usr/bin/env bash
# The daily reward as QA takes it on the game scene: open it from the menu, watch the video, and
# read both credits back from the store: the video's on the post-reward panel, then the reward's
# own when that panel closes. Then the button waits, and a clock set forward is caught.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
out=$(printf '%s\n' 'frames 30' 'dump RewardButton:Button.interactable active:Timer' 'click RewardButton' 'frames 30' \
    'dump DailyReward:DailyReward.randomRewardValue DailyReward:DailyReward.rndReward visible:RewardsPanel' \
    'ads finish' 'click VideoButton' 'frames 30' 'dump visible:PostRewardsPanel visible:RewardsPanel' 'prefs' \
    'click PostRewardButton' 'frames 30' 'prefs' 'dump RewardButton:Button.interactable active:Timer Timer:Text.text' \
    'clock +7300' 'frames 2' 'click RewardButton' 'frames 30' 'dump visible:CheatingView visible:RewardsPanel' |
      "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null)
echo "$out"
line() { sed -n "$1p" <<<"$out"; }
num() { grep -o "\"$1\":[0-9-]*" <<<"$2" | head -1 | sed 's/.*://'; }
grep -q '"RewardButton:Button.interactable":true' <<<"$(line 1)"
grep -q '"active:Timer":false' <<<"$(line 1)"
kind=$(num 'DailyReward:DailyReward.randomRewardValue' "$(line 2)")
balls=$(num 'DailyReward:DailyReward.rndReward' "$(line 2)")
grep -q '"visible:RewardsPanel":true' <<<"$(line 2)"
grep -q '"visible:PostRewardsPanel":true' <<<"$(line 3)"
grep -q '"visible:RewardsPanel":false' <<<"$(line 3)"
if [ "$kind" = 1 ]; then
    [ "$(num IAPBomb "$(line 4)")" = 2 ]  # no bomb ever stored: 1, and one more
    [ "$(num IAPBomb "$(line 5)")" = 3 ]
    ! grep -q IAPBalls <<<"$(line 5)"
else
    [ "$(num IAPBalls "$(line 4)")" = "$balls" ]
    [ "$(num IAPBalls "$(line 5)")" = "$((2 * balls))" ]
    ! grep -q IAPBomb <<<"$(line 5)"
fi
grep -q '"nextRewardTime":' <<<"$(line 5)"
grep -q '"RewardButton:Button.interactable":false' <<<"$(line 6)"
grep -q '"active:Timer":true' <<<"$(line 6)"
grep -q '"Timer:Text.text":"01:59:' <<<"$(line 6)"
grep -q '"visible:CheatingView":true' <<<"$(line 7)"
grep -q '"visible:RewardsPanel":false' <<<"$(line 7)"
echo "daily reward script: ok"
