#!/usr/bin/env bash
# The leaderboard and the share as QA drives them with no server set up (as `make play` runs): the
# view opens from the main menu on the device's own board with the offline note, a new name typed
# into the field is kept for the next start, and the share panel opens with the message and the
# best score in it; values another writer stores show on the menu and reach the board.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
card=Canvas/LeaderboardPanel/Card
out=$({
    printf 'set secure:BestScore 42\nframes 30\nclick LeaderboardButton\nwait 1\nservices drain\nframes 2\n'
    printf 'dump active:Canvas/LeaderboardPanel active:%s/Offline %s/Row1/Name:Text.text %s/Row1/Score:Text.text %s/OwnRank:Text.text\n' \
        "$card" "$card" "$card" "$card"
    printf 'click %s/NameField\n' "$card"
    for _ in $(seq 8); do printf 'key Backspace\n'; done
    # The rename and the board's refresh are done off the main thread: wait for both.
    printf 'type "Ana Lú"\ndump %s/NameField/Text:Text.text\nkey Return\nservices drain\nframes 2\nservices drain\nframes 2\n' "$card"
    printf 'dump %s/Row1/Name:Text.text\nservices\n' "$card"
    printf 'click %s/CloseButton\nwait 0.5\nclick Canvas/MainMenu/ShareButton\nwait 0.5\n' "$card"
    printf 'dump active:Canvas/SharePanel Canvas/SharePanel/Card/Message:Text.text\n'
} | "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null)
echo "$out"
grep -q '"active:Canvas/LeaderboardPanel":true' <<<"$out"
grep -q "\"active:$card/Offline\":true" <<<"$out"
grep -q "\"$card/Row1/Name:Text.text\":\"Player\"" <<<"$out"
grep -q "\"$card/Row1/Score:Text.text\":\"42\"" <<<"$out"
grep -q "\"$card/OwnRank:Text.text\":\"Your rank: 1\"" <<<"$out"
grep -q "\"$card/NameField/Text:Text.text\":\"Ana Lú|\"" <<<"$out"
grep -q "\"$card/Row1/Name:Text.text\":\"Ana Lú\"" <<<"$out"
grep -q '"name":"Ana Lú"' <<<"$out"
grep -q '"active:Canvas/SharePanel":true' <<<"$out"
grep -q '"Canvas/SharePanel/Card/Message:Text.text":"Ana Lú got a new Highscore of 42"' <<<"$out"
# The name is kept for the next start.
again=$(printf 'frames 5\nservices\n' | "$game" --headless --scene game --data-dir "$data" --script - 2>/dev/null)
grep -q '"name":"Ana Lú"' <<<"$again"
# Values stored while the menu shows, by another writer than the stage (the console here), show on the
# menu in the next frame, and the new best reaches the board. (A third start: the second forces the
# rating prompt over the menu.)
menu=Canvas/MainMenu
third=$({
    printf 'frames 5\nset secure:BestScore 57\nset secure:LevelSet 7\nframes 1\n'
    printf 'dump %s/BestBadge/Best:Text.text %s/LevelBadge/Level:Text.text\n' "$menu" "$menu"
    printf 'click LeaderboardButton\nservices drain\nframes 1\ndump %s/Row1/Score:Text.text\n' "$card"
} | "$game" --headless --scene game --data-dir "$data" --script - 2>/dev/null)
echo "$third"
grep -q "\"$menu/BestBadge/Best:Text.text\":\"BEST: 57\"" <<<"$third"
grep -q "\"$menu/LevelBadge/Level:Text.text\":\"LEVEL 7\"" <<<"$third"
grep -q "\"$card/Row1/Score:Text.text\":\"57\"" <<<"$third"
echo "leaderboard script: ok"
