#!/usr/bin/env bash
# A kill at any moment of a change that touches several stored keys leaves all of it or none, through
# the real game: the welcome bonus (the balls, the bomb and the flag that it was given), the daily
# reward's credit and its restarted timer, and the second helping after a video. The game is killed
# at each of the writes in turn (the console's kill-at-write), then started again to read what is there.
set -euo pipefail
game=$1
data=$2
run() { "$game" --headless --scene game --data-dir "$data" --seed "$seed" --script - 2>/dev/null; }
secure() { grep -o '"secure":{[^}]*}' <<<"$1"; }
value() { grep -o "\"$1\":[a-z0-9-]*" <<<"$2" | sed 's/.*://' || true; }

# Runs `prepare`, arms the kill at each write in turn before `act`, and gives every state that a
# restart finds to `check`, until the change goes through without a kill.
each_kill() {
    local prepare=$1 act=$2 check=$3 n rc after
    for n in $(seq 1 20); do
        rm -rf "$data"
        rc=0
        # (braces: the shell's own note of the killed job goes nowhere)
        { printf '%s\nkill-at-write %s\n%s\nframes 30\nquit\n' "$prepare" "$n" "$act" | run >/dev/null; } 2>/dev/null ||
            rc=$?
        after=$(printf 'frames 3\nprefs\nquit\n' | run)
        echo "kill at write $n (exit $rc): $(secure "$after")"
        "$check" "$(secure "$after")"
        if [ "$rc" = 0 ]; then return 0; fi
        [ "$rc" = 137 ]
    done
    echo "the change never went through" >&2
    return 1
}

# The welcome bonus: none of it, or the balls, the bomb and the flag together; and a second play
# after the restart never pays it again.
bonus_whole_or_none() {
    local s=$1
    if [ "$(value FirstTimeBonus "$s")" = false ]; then
        [ "$(value IAPBalls "$s")" = 100 ] && [ "$(value IAPBomb "$s")" = 1 ]
    else
        [ -z "$(value IAPBalls "$s")" ] && [ -z "$(value IAPBomb "$s")" ]
    fi
    local again
    again=$(printf 'frames 3\nclick PlayButton\nframes 30\nprefs\nquit\n' | run)
    [ "$(value IAPBalls "$(secure "$again")")" = 100 ]
    [ "$(value FirstTimeBonus "$(secure "$again")")" = false ]
}
seed=1
each_kill 'frames 30' 'click PlayButton' bonus_whole_or_none

# A daily reward: the timer untouched and nothing credited (the reward still due), or the restarted
# timer with exactly one helping (3 to 9 balls, or a bomb, which on a device that never stored one
# makes 2).
reward_whole_or_none() {
    local s=$1 balls bomb
    balls=$(value IAPBalls "$s")
    bomb=$(value IAPBomb "$s")
    if [ -n "$(value nextRewardTime "$s")" ]; then
        if [ -n "$balls" ]; then
            [ -z "$bomb" ] && [ "$balls" -ge 3 ] && [ "$balls" -le 9 ]
        else
            [ "$bomb" = 2 ]
        fi
    else
        [ -z "$balls" ] && [ -z "$bomb" ]
    fi
}
for seed in 1 3; do  # a ball reward, then a bomb
    each_kill $'frames 30\nclick RewardButton\nframes 30' 'click CollectButton' reward_whole_or_none
    each_kill $'frames 30\nclick RewardButton\nframes 30\nads finish' $'click VideoButton\nframes 30' \
        reward_whole_or_none
done
echo "store kill script: ok"
