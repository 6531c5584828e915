#!/usr/bin/env bash
# What a finger can reach, as QA taps it on the game scene: `locate` finds interface objects where
# they are drawn; three taps on the settings' title open the language panel and a tap on a
# language switches it; taps on the heads-up display's pills fire no ball; and `click`, a tap at
# the button's centre, is refused with what lies on top when the video's backdrop covers it.
set -euo pipefail
game=$1
data=$2
fail() {
    echo "touch script: $*" >&2
    exit 1
}
run() { "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null; }
title=Canvas/SettingsPanel/Card/Title
pills="Canvas/HUD/ScorePanel Canvas/HUD/BallPanel Canvas/HUD/LevelBar/Track Canvas/HUD/LevelBar/FromBadge
       Canvas/HUD/LevelBar/ToBadge Canvas/HUD/ScorePanel/Score Canvas/HUD/BallPanel/Balls"

# Where things are: the layout follows the window, so a run of its own finds every point.
rm -rf "$data"
where=$({ printf 'locate %s\n' PlayButton PauseButton $title Canvas/LanguagePanel/Card/GermanButton $pills; } | run)
echo "$where"
at() { grep -o "\"locate:$1\":\[[^]]*\]" <<<"$where" | sed 's/.*\[\(.*\),\(.*\)\]/\1 \2/'; }
read -r px py <<<"$(at PauseButton)"
awk -v x="$px" -v y="$py" 'BEGIN { exit !(x > 405 && y > 720) }' || fail "the pause button is not top right: $px $py"
read -r lx ly <<<"$(at PlayButton)"
[ "$px $py" != "$lx $ly" ] || fail "the play and pause buttons are located at one point"

# The language panel, by taps on the title of the settings.
rm -rf "$data"
out=$({
    printf 'frames 30\nclick Canvas/MainMenu/SettingsButton\nframes 30\n'
    printf 'tap %s\nframes 5\ntap %s\nframes 30\ndump visible:LanguagePanel\n' "$(at $title)" "$(at $title)"
    printf 'tap %s\nframes 30\ndump visible:LanguagePanel\n' "$(at $title)"
    printf 'tap %s\nframes 30\ndump visible:LanguagePanel %s:Text.text\n' "$(at Canvas/LanguagePanel/Card/GermanButton)" $title
} | run)
echo "$out"
line() { sed -n "$1p" <<<"$out"; }
grep -q '"visible:LanguagePanel":false' <<<"$(line 1)" || fail "two taps opened the language panel"
grep -q '"visible:LanguagePanel":true' <<<"$(line 2)" || fail "three taps on the title did not open the language panel"
grep -q '"visible:LanguagePanel":false' <<<"$(line 3)" || fail "the language button left its panel up"
grep -q "\"$title:Text.text\":\"EINSTELLUNGEN\"" <<<"$(line 3)" || fail "a tap on German did not switch the language"

# Taps on the heads-up display's pills are the display's: no ball leaves. A tap in the open fires.
rm -rf "$data"
out=$({
    printf 'set secure:FirstTimeBonus false\nframes 30\nclick PlayButton\nframes 60\n'
    printf 'dump Cannon:CannonController.NumShoots\n'
    for p in $pills; do printf 'tap %s\nframes 5\ndump Cannon:CannonController.NumShoots tag:Ball\n' "$(at "$p")"; done
    printf 'tap 270 600\nframes 5\ndump Cannon:CannonController.NumShoots tag:Ball\n'
} | run)
echo "$out"
shots=$(grep -o '"Cannon:CannonController.NumShoots":[0-9]*' <<<"$(line 1)" | grep -o '[0-9]*$')
n=2
for p in $pills; do
    grep -q "\"Cannon:CannonController.NumShoots\":$shots,\"tag:Ball\":0" <<<"$(line $n)" ||
        fail "a tap on $p fired: $(line $n)"
    n=$((n + 1))
done
grep -q "\"Cannon:CannonController.NumShoots\":$((shots - 1))" <<<"$(line $n)" || fail "a tap in the open did not fire"

# Under the video's backdrop no finger reaches COLLECT, and neither does `click`.
rm -rf "$data"
refused=$(printf 'frames 30\nclick RewardButton\nframes 30\nads show\nframes 2\nclick CollectButton\nprefs\n' |
          "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>&1 || true)
echo "$refused"
grep -q "CollectButton' is covered at .* by 'AdsTestVideo/Backdrop'" <<<"$refused" ||
    fail "click pressed COLLECT under the video"
! grep -q IAPBalls <<<"$refused" || fail "COLLECT paid under the video"
echo "touch script: ok"
