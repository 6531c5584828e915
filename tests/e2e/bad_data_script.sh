#!/usr/bin/env bash
# Bad data through the real executable. A broken data file stops the launch with exit status 2 and a
# message naming the file and the field; a translation with a gap shows English; a damaged file in
# the data folder keeps the game running, with a warning that names the file.
set -euo pipefail
game=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
assets=$(cd "$here/../../assets" && pwd)
rm -rf "$work"
mkdir -p "$work"
fails=0
fail() {
    echo "FAIL: $*"
    fails=$((fails + 1))
}

# A copy of the assets made of real folders with every file a link to the shipped one, so a case
# replaces just the file it breaks. The broken level templates of the stage tests come along.
root=$work/assets
fresh_assets() {
    rm -rf "$root"
    mkdir -p "$root"
    cp -rs "$assets/." "$root/"
    cp -r "$here/../game/stage/data/templates/bad" "$root/templates/bad"
}
# The file, and a GNU sed expression run on the whole file at once (FOLDER: a folder in its place);
# the cases' expressions use # as their delimiter, since | parts the table's columns.
break_file() {
    rm "$root/$1"
    if [ "$2" = FOLDER ]; then
        mkdir "$root/$1"
    else
        sed -z "$2" "$assets/$1" >"$root/$1"
        ! cmp -s "$assets/$1" "$root/$1" || fail "$1: '$2' changed nothing"
    fi
}

# Each case: the file | how it is broken | what the message must say, parts separated by ';'.
while IFS='|' read -r file change says; do
    [ -z "$file" ] && continue
    fresh_assets
    break_file "$file" "$change"
    set +e
    # A level that hangs its first frame must fail here, not stall the suite.
    err=$(TUMBRELIX_ASSETS=$root timeout 60 "$game" --headless --data-dir "$work/data" --frames 5 2>&1 >/dev/null)
    rc=$?
    set -e
    [ "$rc" -eq 2 ] || fail "$file ($change): status $rc, said: ${err:0:400}"
    IFS=';' read -ra parts <<<"$says"
    for s in "${parts[@]}"; do
        grep -qF -- "$s" <<<"$err" || fail "$file ($change): the message lacks '$s': ${err:0:600}"
    done
done <<'EOF_CASES'
scenes/game.json|s#"levels/level01"#"bad/five"#|scenes/game.json;component 'ButtonCanvas';field 'levelPrefabs[0]';bad template 'bad/five';templates/bad/five.json;field 'noOfBalls';expected a whole number from 1 to 1000, found "five"
templates/levels/level07.json|s#"threeStarBalls": 5#"threeStarBalls": 50#|templates/levels/level07.json: object 'Level07': component 'NoOfBalls': field 'threeStarBalls': is 50, more than the allowance 'noOfBalls' 9
templates/levels/level07.json|s#"twoStarBalls": 6#"twoStarBalls": 4#|templates/levels/level07.json: object 'Level07': component 'NoOfBalls': field 'twoStarBalls': is 4, fewer than 'threeStarBalls' 5
abilities/Blaster.json|s#.*#{}\n#|abilities/Blaster.json: object 'Blaster': field 'Name': missing
abilities/Blaster.json|s#abilities/blastBall#levels/level01#|abilities/Blaster.json: object 'Blaster': field 'AlternativeProjectile': 'levels/level01' is a level template
abilities/Blaster.json|s#"ExtraForce": 0#"ExtraForce": 1e400#|abilities/Blaster.json: line 12, column 17: field 'ExtraForce': the number 1e400 is out of range
abilities/Blaster.json|FOLDER|abilities/Blaster.json: a folder, not a file
templates/props/slider.json|s#"moveTime": 2.2#"moveTime": 1e-30#|bad template 'levels/level15';templates/props/slider.json: object 'Slider': component 'MovementScript': field 'moveTime': expected 0 or a number of seconds from 0.01 up, found 1e-30
EOF_CASES

# No game scene: say so, and start nothing else in its place; another scene runs when asked for.
fresh_assets
mv "$root/scenes/game.json" "$root/scenes/other.json"
set +e
err=$(TUMBRELIX_ASSETS=$root "$game" --headless --data-dir "$work/data2" --frames 5 2>&1 >/dev/null)
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "no game scene: status $rc"
grep -qF "scenes/game.json is missing" <<<"$err" || fail "no game scene: $err"
grep -qF -- "--scene" <<<"$err" || fail "no game scene: $err"
TUMBRELIX_ASSETS=$root "$game" --headless --data-dir "$work/data3" --scene other --frames 5 2>/dev/null ||
    fail "another scene does not run"

# A translator's file without the German "LEVEL" and with Spanish listed first: in German the menu's
# level badge reads in English, with its number, and the start names the gap.
fresh_assets
break_file localization/terms.json 's#"English",\(\s*\)"Spanish",#"Spanish",\1"English",#;s#\s*"German": "LEVEL {\[level\]}",##'
title=Canvas/SettingsPanel/Card/Title
out=$({
    printf 'frames 30\nclick Canvas/MainMenu/SettingsButton\nframes 30\nclick %s\nclick %s\nclick %s\n' $title $title $title
    printf 'frames 30\nclick Canvas/LanguagePanel/Card/GermanButton\nframes 30\n'
    printf 'dump Canvas/MainMenu/LevelBadge/Level:Text.text Canvas/MainMenu/BestBadge/Best:Text.text\n'
} | TUMBRELIX_ASSETS=$root "$game" --headless --data-dir "$work/data4" --script - 2>"$work/terms.txt")
grep -qF '"Canvas/MainMenu/LevelBadge/Level:Text.text":"LEVEL 1"' <<<"$out" || fail "the German badge: $out"
grep -qF '"Canvas/MainMenu/BestBadge/Best:Text.text":"BESTWERT: 0"' <<<"$out" || fail "not in German: $out"
grep -qF "terms.json: term 'LEVEL': no translation in German" "$work/terms.txt" ||
    fail "the gap is not named: $(cat "$work/terms.txt")"

# The data folder: a leaderboard.db that cannot be written. The game plays on with the scores it
# holds, this run's in memory, and the warning names the file (a stored value that is no date and a
# board of another shape are the daily reward's and the board's own tests).
data=$work/folder
fresh_assets
run() { TUMBRELIX_ASSETS=$root "$game" --headless --data-dir "$data" --seed 1 --script - "$@"; }
printf 'set secure:BestScore 42\nframes 30\nclick LeaderboardButton\nwait 1\nservices drain\nquit\n' | run >/dev/null 2>&1
[ -f "$data/leaderboard.db" ] || fail "no leaderboard.db was made"
# Root writes through permissions: a read-only bind mount of the file, in a mount namespace of its
# own, stands in for chmod there. Without either the case is left out.
readonly_run() {
    if [ "$(id -u)" != 0 ]; then
        chmod a-w "$data/leaderboard.db"
        run || true
        chmod u+w "$data/leaderboard.db"
    else
        TUMBRELIX_ASSETS=$root unshare -m sh -c \
            'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' \
            sh "$data/leaderboard.db" "$game" --headless --data-dir "$data" --seed 1 --script -
    fi
}
if [ "$(id -u)" != 0 ] || unshare -m sh -c 'mount --bind / /mnt 2>/dev/null' 2>/dev/null; then
    # By this launch in the folder the rating prompt is up over the menu: put it off first.
    out=$(printf 'set secure:BestScore 50\nframes 30\nclick LaterButton\nframes 30\nclick LeaderboardButton\nwait 1\nservices drain\nframes 2\n%s\nquit\n' \
        'dump Canvas/LeaderboardPanel/Card/Row1/Score:Text.text' | readonly_run 2>"$work/readonly.txt")
    said=$(cat "$work/readonly.txt")
    grep -qF "leaderboard: $data/leaderboard.db cannot be written (the file is read-only)" <<<"$said" ||
        fail "read-only leaderboard.db: $said"
    ! grep -qF "attempt to write" <<<"$said" || fail "read-only leaderboard.db: $said"
    grep -qF '"Canvas/LeaderboardPanel/Card/Row1/Score:Text.text":"50"' <<<"$out" || fail "read-only board: $out"
else
    echo "read-only leaderboard.db left out: running as root without mount namespaces"
fi

[ "$fails" -eq 0 ] || exit 1
echo "bad data script: ok"
