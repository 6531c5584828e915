#!/usr/bin/env bash
# A run recorded and played back: the bot's levels 1 to 3 replayed headless end in the digest the
# recorded run printed, and a recording replayed in a window does too (and one played in a window
# replays headless); a run of the menu's daily
# reward with its video, a pause, a lost sub-level continued after a video and the window left and
# regained, recorded from the console, replays exactly. A recording edited by hand says at which
# frame the replay parted and what differed; a cut one or one from another version is refused. The
# validator keeps its failed runs as recordings that replay too.
set -euo pipefail
game=$1
data=$2
edit=$3
rm -rf "$data"
mkdir -p "$data"
digest() { grep -o 'digest [0-9a-f]*' <<<"$1" | head -1; }

# The bot's levels 1 to 3, recorded and replayed headless.
rec=$("$game" --headless --data-dir "$data/bot" --seed 5 --autoplay --levels 3 --record "$data/bot.rec" 2>/dev/null)
grep -q 'levels cleared 3 of 3' <<<"$rec"
start=$(date +%s.%N)
play=$("$game" --headless --data-dir "$data/replay" --replay "$data/bot.rec" 2>/dev/null)
end=$(date +%s.%N)
echo "$play"
[ -n "$(digest "$rec")" ] && [ "$(digest "$rec")" = "$(digest "$play")" ]
frames=$(grep -o 'after [0-9]*' <<<"$play" | head -1 | grep -o '[0-9]*')
bytes=$(stat -c %s "$data/bot.rec")
awk -v b="$bytes" -v f="$frames" -v s="$(echo "$end - $start" | bc)" 'BEGIN {
    printf "replay script: %d bytes for %.1f s of play (%.0f bytes a minute); replayed headless at %.0f frames/s, %.0f times the recorded 60\n",
           b, f / 60, b / (f / 60) * 60, f / s, f / s / 60 }'
# The player's own stores are left alone: the replay plays on a copy of the recorded ones.
[ ! -e "$data/replay/prefs.db" ] && [ -e "$data/replay/replay/secure.db" ]

# In a window: the bot's level 1, recorded headless at a small window, replayed under Xvfb.
if command -v xvfb-run >/dev/null; then
    # The window's driver and desktop libraries keep what they allocate to the exit, out of our hands.
    asan_options=${ASAN_OPTIONS:-}
    export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
    rec=$("$game" --headless --window 200x356 --data-dir "$data/small" --seed 3 --autoplay --levels 1 \
        --record "$data/small.rec" 2>/dev/null)
    play=$(xvfb-run -a -s "-screen 0 1280x1024x24" "$game" --data-dir "$data/window" --replay "$data/small.rec" \
        2>/dev/null)
    echo "$play"
    [ "$(digest "$rec")" = "$(digest "$play")" ]
    # And the other way: played in a window (frames as long as the machine takes to draw them, the
    # window left and regained), replayed headless.
    rec=$(printf '%s\n' 'set secure:FirstTimeBonus false' 'wait 1' 'click PlayButton' 'wait 0.5' 'tap 135 250' \
        'wait 1' 'tap 125 260' 'wait 1' 'focus out' 'wait 0.2' 'focus in' 'wait 1' |
        xvfb-run -a -s "-screen 0 1280x1024x24" "$game" --window 270x480 --data-dir "$data/played" \
        --seed 2 --record "$data/played.rec" --script - 2>/dev/null)
    play=$("$game" --headless --data-dir "$data/played-replay" --replay "$data/played.rec" 2>/dev/null)
    echo "$play"
    [ -n "$(digest "$rec")" ]
    [ "$(digest "$rec")" = "$(digest "$play")" ]
    export ASAN_OPTIONS=$asan_options
else
    echo "replay script: no xvfb-run, the windowed replay is skipped"
fi

# The daily reward with its video, a pause, a continue after a video, the clock set forward while the
# window is left (caught as it comes back): from the console.
level="$(dirname "$0")/../../assets/templates/levels/level01.json"
allowance=$(grep -o '"noOfBalls": *[0-9]*' "$level" | grep -o '[0-9]*$')
rec=$({
    printf 'set secure:FirstTimeBonus false\nrecord run.rec\nframes 30\n'
    printf 'click RewardButton\nframes 30\nads finish\nclick VideoButton\nframes 30\nclick PostRewardButton\nframes 30\n'
    printf 'click PlayButton\nframes 30\ntap 270 500\nframes 30\nclick PauseButton\nframes 30\nclick ResumeButton\nframes 30\n'
    for _ in $(seq "$allowance"); do printf 'tap 20 940\nframes 15\n'; done
    printf 'wait 8\nads finish\nclick ContinueButton\nframes 30\nclock +7300\nfocus out\nframes 30\nfocus in\nframes 30\n'
    printf 'dump visible:PausePanel visible:CheatingView\nclick CheatingOkButton\nframes 30\nclick ResumeButton\nframes 30\ntap 270 500\nframes 120\n'
    printf 'dump Cannon:CannonController.NumShoots\nprefs\nstop\n'
} | "$game" --headless --scene game --data-dir "$data/console" --seed 1 --script - 2>/dev/null)
echo "$rec"
grep -q '"visible:PausePanel":true' <<<"$rec"           # the focus loss paused the continued sub-level
grep -q '"visible:CheatingView":true' <<<"$rec"         # and coming back caught the clock set forward
grep -q '"Cannon:CannonController.NumShoots":4' <<<"$rec"  # five balls from the video, one fired
grep -q '"IAPBalls":\|"IAPBomb":' <<<"$rec"                # the reward was credited
play=$("$game" --headless --data-dir "$data/console-replay" --replay "$data/console/run.rec" 2>/dev/null)
echo "$play"
[ "$(digest "$rec")" = "$(digest "$play")" ]

# The validator keeps the runs that fail (here: two balls for a level that needs more) and each replays.
out=$("$game" --headless --validate --templates levels/level01 --runs 3 --balls 1 --jobs 2 --data-dir "$data/validate" 2>/dev/null)
grep -q "kept in $data/validate/validator-runs" <<<"$out"
kept=$(ls "$data"/validate/validator-runs/levels-level01-seed*.rec | wc -l)
[ "$kept" -ge 1 ]
for f in "$data"/validate/validator-runs/*.rec; do
    play=$("$game" --headless --data-dir "$data/validate-replay" --replay "$f" 2>/dev/null)
    grep -q 'digest \([0-9a-f]*\) after \([0-9]*\) frames (recorded \1 after \2 frames)$' <<<"$play"
done

# Edited: the bot's fourth shot moved 40 pixels. The replay parts after that frame, naming suspects.
shot=$("$edit" "$data/bot.rec" "$data/edited.rec" 3 40)
set +e
play=$("$game" --headless --data-dir "$data/edited" --replay "$data/edited.rec" 2>/dev/null)
rc=$?
set -e
echo "$play"
[ "$rc" = 3 ]
at=$(grep -o 'parted from the recording at frame [0-9]*' <<<"$play" | grep -o '[0-9]*$')
[ "$at" -gt "$shot" ] && [ "$at" -le $((shot + 600)) ]
grep -q 'what differs is among .*Block' <<<"$play"

# Cut short, or made by another version: refused, naming the file and what is wrong.
head -c 200 "$data/bot.rec" >"$data/cut.rec"
"$edit" "$data/bot.rec" "$data/old.rec" version 0.9
for f in cut old; do
    set +e
    err=$("$game" --headless --data-dir "$data/$f" --replay "$data/$f.rec" 2>&1 >/dev/null)
    rc=$?
    set -e
    echo "$err"
    [ "$rc" = 2 ]
    grep -q "$f.rec" <<<"$err"
    case $f in
        cut) grep -q 'damaged or cut short' <<<"$err" ;;
        old) grep -q 'version 0.9 of the game; this is version' <<<"$err" ;;
    esac
done
echo "replay script: ok"
