#!/usr/bin/env bash
# What the stores cost the game's main thread in headless play, as perf and strace see it:
#   - the share of the main thread's processor time spent in the stores (engine::storage, SQLite,
#     libsodium, anywhere in the call stack) while the bot plays level 1, start-up and exit included,
#     and without the opening and closing of the two stores (what the play itself costs);
#   - the disk syncs (fsync, fdatasync) on the main thread at a first launch (a fresh data folder, the
#     menu shown for 30 frames, then quit), for a level played (the syncs of a two-level run less those
#     of a one-level run, so start-up cancels out; the exit of the longer run folds in what its last
#     level won left), and on the other threads beside them; and on the main thread while the bot
#     plays, from the scene's start to its last level won.
#
#   bench/storage/storage_play.sh build/release/tumbrelix
#
# Needs perf and strace. The data folders are fresh temporary ones.
set -euo pipefail
game=${1:?usage: storage_play.sh GAME}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Syncs in an strace -f -y log: "main main-on-the-stores'-files other" (the main thread is the one
# that runs the program, the first line; the stores' files are prefs.db* and secure.*, the rest is the
# data folder itself and the leaderboard's own database).
syncs() {
    awk 'NR == 1 { main = $1 }
         /f(data)?sync\(/ { if ($1 == main) { m++; if ($0 ~ /\/(prefs\.db|secure\.)/) s++ } else o++ }
         END { printf "%d %d %d\n", m, s, o }' "$1"
}
traced() {
    local log=$1
    shift
    strace -f -y -qq -e trace=execve,fsync,fdatasync -o "$log" "$game" --headless --seed 1 "$@" >/dev/null 2>&1
}

printf 'frames 30\nquit\n' >"$work/menu"
traced "$work/first.log" --data-dir "$work/first" --script "$work/menu"
read -r first_main first_stores first_other < <(syncs "$work/first.log")
echo "first launch: $first_main syncs on the main thread ($first_stores on the stores' files), $first_other on others"

for levels in 1 2; do
    traced "$work/play$levels.log" --data-dir "$work/play$levels" --autoplay --levels "$levels"
done
read -r one_main one_stores one_other < <(syncs "$work/play1.log")
read -r two_main two_stores two_other < <(syncs "$work/play2.log")
echo "a level played: $((two_main - one_main)) syncs on the main thread ($((two_stores - one_stores)) on the" \
    "stores' files), $((two_other - one_other)) on others"
echo "  (a one-level run in all: $one_main on the main thread ($one_stores on the stores' files), $one_other on others)"
# The same two levels with the log's lines as the process writes them marking the moments: the main
# thread's syncs from the scene's start to the bot's last level won (its summary on standard output).
strace -f -y -qq -s 4096 -e trace=execve,fsync,fdatasync,write -o "$work/marked.log" \
    "$game" --headless --seed 1 --data-dir "$work/marked" --autoplay --levels 2 >/dev/null 2>&1
in_play=$(awk 'NR == 1 { main = $1 }
               /tumbrelix\.log>.*started scene/ { play = 1 }
               /write\(.*autoplay: levels cleared/ { play = 0 }
               play && $1 == main && /f(data)?sync\(/ { n++ }
               END { print n + 0 }' "$work/marked.log")
echo "  while the bot plays the two levels (the scene's start to the last level won): $in_play on the main thread"

perf record -q -F 4000 --call-graph dwarf -o "$work/perf.data" \
    "$game" --headless --seed 1 --data-dir "$work/perf" --autoplay --levels 1 >/dev/null 2>&1
perf script -i "$work/perf.data" -F tid,ip,sym 2>/dev/null | awk '
    function done() { if (!open) return; if (main == "") main = tid;
                      if (tid == main) { all++; if (hit) mine++; if (hit && !openClose) play++ } open = 0 }
    /^ *[0-9]+ *$/ { done(); tid = $1 + 0; hit = 0; openClose = 0; open = 1; next }
    /^$/ { done(); next }
    /engine::storage|sqlite3|sodium|crypto_/ { hit = 1 }
    /engine::storage::Stores::(~)?Stores/ { openClose = 1 }
    END { done(); if (!all) exit
          printf "storage: %.1f %% of the main thread (%d of %d samples)\n", 100 * mine / all, mine, all
          printf "  of which outside opening and closing the stores: %.1f %%\n", 100 * play / all }'
