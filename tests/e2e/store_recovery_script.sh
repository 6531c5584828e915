#!/usr/bin/env bash
# Through the real game: progress survives a key file that was changed (one byte flipped, then zero-filled),
# coming back from the last good copy with a warning that says so; and a data folder the game may not write
# still shows the stored level on the menu.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
mkdir -p "$data"
run() { "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>"$data/../stderr.txt"; }
show='frames 10\ndump secure:LevelSet secure:Score Canvas:ButtonCanvas.currentLevel\nquit\n'

# Progress, then a clean exit, which takes the last good copy.
printf 'frames 5\nset secure:LevelSet 4\nset secure:Score 35\nquit\n' | run >/dev/null
test -f "$data/secure.db.lastgood"

check_restored() {
    local out=$1 err
    err=$(cat "$data/../stderr.txt")
    echo "$out"
    echo "$err"
    grep -q '"secure:LevelSet":4' <<<"$out"
    grep -q '"secure:Score":35' <<<"$out"
    grep -q '"Canvas:ButtonCanvas.currentLevel":4' <<<"$out"
    grep -q "secure.key does not match .*secure.db" <<<"$err"
    grep -q "restored secure.db and secure.key from the last good copy of [0-9-]* [0-9:]*: .*LevelSet.*Score" <<<"$err"
}

# One byte of the key flipped.
byte=$(od -An -tu1 -j7 -N1 "$data/secure.key" | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 1)))" | dd of="$data/secure.key" bs=1 seek=7 conv=notrunc status=none
check_restored "$(printf "$show" | run)"
# The key and the database went aside together, under one suffix.
db_aside=$(cd "$data" && ls secure.db.damaged-* | grep -v -- '-wal$\|-shm$')
key_aside=$(cd "$data" && ls secure.key.damaged-*)
[ "${db_aside#secure.db}" = "${key_aside#secure.key}" ]

# The key zero-filled: the copy taken at the last clean exit brings the progress back again.
head -c 32 /dev/zero >"$data/secure.key"
check_restored "$(printf "$show" | run)"

# A data folder the game may not write. Root writes through permissions, so there a read-only bind mount in
# a mount namespace of its own stands in for chmod; without either the case is skipped.
readonly_run() {
    if [ "$(id -u)" != 0 ]; then
        chmod -R a-w "$data"
        printf "$show" | run || true
        chmod -R u+w "$data"
    else
        unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' \
            sh "$data" "$game" --headless --scene game --data-dir "$data" --seed 1 --script - \
            2>"$data/../stderr.txt" < <(printf "$show")
    fi
}
if [ "$(id -u)" = 0 ] && ! unshare -m sh -c 'mount --bind / /mnt 2>/dev/null' 2>/dev/null; then
    echo "store recovery script: ok; read-only folder skipped: running as root without mount namespaces"
    exit 77
fi
before=$(cd "$data" && ls -l --time-style=+%s secure.db prefs.db secure.key)
out=$(readonly_run)
err=$(cat "$data/../stderr.txt")
echo "$out"
echo "$err"
grep -q '"Canvas:ButtonCanvas.currentLevel":4' <<<"$out"
grep -q '"secure:LevelSet":4' <<<"$out"
grep -q "secure.db cannot be written (.*); read .*LevelSet.* into memory: changes made in this run will not be saved" <<<"$err"
[ "$before" = "$(cd "$data" && ls -l --time-style=+%s secure.db prefs.db secure.key)" ]
echo "store recovery script: ok"
