#!/usr/bin/env bash
# The bot plays level 1 and is killed (SIGKILL, as a phone ends an app) at one moment of the play after
# another: just before every few writes to a store, and at a few moments picked by the clock. Each time
# the game is started again, and what it finds must be sound and hold every bit of progress stored
# before the kill: the level reached, the best score and the stars never go back as the kill comes
# later, and once the won level is stored it is there after every later kill. No kill falls on a
# moment where the stores sync their files, so this holds on a kill without any sync at all.
set -euo pipefail
game=$1
data=$2
play() { "$game" --headless --data-dir "$data" --seed 1 --autoplay --levels 1 "$@" >/dev/null 2>&1; }
value() { grep -o "\"$1\":[a-z0-9-]*" <<<"$2" | sed 's/.*://' || true; }

# What a restart finds; fails on any sign of a damaged store.
reopened() {
    local out
    out=$(printf 'frames 3\nprefs\nquit\n' | "$game" --headless --scene game --data-dir "$data" --seed 1 \
        --script - 2>"$data.err")
    if grep -Ei 'damaged|moved aside|cannot' "$data.err" >&2; then return 1; fi
    grep -o '"secure":{[^}]*}' <<<"$out"
}

last_level=1 last_best=0 last_stars=0
check() {
    local what=$1 s=$2 level best stars
    level=$(value LevelSet "$s")
    best=$(value BestScore "$s")
    stars=$(value LevelStars1 "$s")
    echo "$what: LevelSet=${level:-} BestScore=${best:-} LevelStars1=${stars:-}"
    level=${level:-1} best=${best:-0} stars=${stars:-0}
    [ "$level" -ge "$last_level" ] && [ "$best" -ge "$last_best" ] && [ "$stars" -ge "$last_stars" ]
    last_level=$level last_best=$best last_stars=$stars
}

# Kills before every 4th write until the level runs to its end, then before each write of the last
# stretch, where the won level is stored.
# (Called as a condition, where the shell does not stop on errors by itself: it exits on them.)
kill_at() {
    local n=$1 rc=0 found
    rm -rf "$data"
    { play --kill-at-write "$n"; } 2>/dev/null || rc=$?
    found=$(reopened) || exit 1
    check "kill before write $n (exit $rc)" "$found" || exit 1
    [ "$rc" = 0 ] || [ "$rc" = 137 ] || exit 1
    if [ "$rc" = 137 ] && [ "$last_level" = 2 ]; then won_at=$n; fi
    return $((rc == 0 ? 0 : 1))
}
done_at= won_at= saved="1 0 0"
for n in $(seq 1 4 400); do
    if kill_at "$n"; then done_at=$n && break; fi
    saved="$last_level $last_best $last_stars"
done
[ -n "$done_at" ] || { echo "the level never finished" >&2; exit 1; }
read -r last_level last_best last_stars <<<"$saved"
for n in $(seq $((done_at - 3)) $((done_at - 1))); do kill_at "$n" || true; done
# The won level was stored by a write that a later kill came after: it survived the kill.
[ -n "$won_at" ] || { echo "no kill came after the won level was stored" >&2; exit 1; }

# Kills at moments the clock picks, anywhere in a write or between frames: still sound and never
# behind a kill that came earlier.
last_level=1 last_best=0 last_stars=0
for t in 0.08 0.12 0.16 0.2 0.24; do
    rm -rf "$data"
    timeout -s KILL "$t" "$game" --headless --data-dir "$data" --seed 1 --autoplay --levels 1 \
        >/dev/null 2>&1 || true
    check "kill at ${t} s" "$(reopened)"
done
echo "store kill play script: ok"
