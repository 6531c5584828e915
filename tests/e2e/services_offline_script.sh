#!/usr/bin/env bash
# The game with a server it cannot use or that never finishes an answer, as QA drives it: an
# address the client cannot use is refused by the name of its setting and the game plays on with
# the board on this device; bytes that are not UTF-8 in the stores print as valid JSON lines; and
# with a server trickling every answer, quitting is prompt and still writes the stores' last good
# copies.
set -euo pipefail
game=$1
data=$2
hostile=$3
rm -rf "$data"
mkdir -p "$data"
card=Canvas/LeaderboardPanel/Card
board() {
    printf 'frames 5\nclick LeaderboardButton\nwait 1\nservices drain\nframes 2\n'
    printf 'dump active:%s/Offline %s/Row1/Score:Text.text\nservices\nquit\n' "$card" "$card"
}

# A stored address the client cannot use: named by its setting, the game plays on offline.
for url in ftp://x ws://x http://127.0.0.1:99999999999; do
    # Launches past the ones that force the rating prompt, which would cover the menu's buttons.
    printf 'services url %s\nset secure:BestScore 42\nset pref:TimesLaunched 10\nquit\n' "$url" |
        timeout 20 "$game" --headless --scene game --data-dir "$data/stored" --script - 2>/dev/null
    out=$(board | timeout 20 "$game" --headless --scene game --data-dir "$data/stored" --script - 2>"$data/err")
    grep -q "GameServicesURL" "$data/err" || { echo "no message naming GameServicesURL for $url"; exit 1; }
    grep -q "\"active:$card/Offline\":true" <<<"$out"
    grep -q "\"$card/Row1/Score:Text.text\":\"42\"" <<<"$out"
done
# One given on the command line is named by its option.
out=$(board | timeout 20 "$game" --headless --scene game --data-dir "$data/given" --services ws://x --script - 2>"$data/err")
grep -q -- "--services" "$data/err"
grep -q "\"active:$card/Offline\":true" <<<"$out"

# Bytes that are not UTF-8 in a stored string and in a script's line: every line printed is whole
# and valid UTF-8.
out=$(printf 'services url http://\xff\xfe:80\nprefs\nservices\ndump tag:\xfe\nquit\n' |
    timeout 20 "$game" --headless --scene game --data-dir "$data/bytes" --script - 2>/dev/null)
echo "$out"
[ "$(grep -c '^{.*}$' <<<"$out")" -eq 3 ]
iconv -f UTF-8 -t UTF-8 <<<"$out" >/dev/null
out=$(printf 'frames 3\nservices\nprefs\nquit\n' |
    timeout 20 "$game" --headless --scene game --data-dir "$data/bytes" --script - 2>"$data/err")
[ "$(grep -c '^{.*}$' <<<"$out")" -eq 2 ]
iconv -f UTF-8 -t UTF-8 <<<"$out" >/dev/null
grep -q "GameServicesURL" "$data/err"

# A server that trickles every answer a byte at a time: the game signs in and posts against it,
# and quit still ends the run within a few seconds with both last good copies written.
coproc HOSTILE { exec "$hostile"; }
trap 'kill "$HOSTILE_PID" 2>/dev/null || true' EXIT
read -r -t 10 line <&"${HOSTILE[0]}"
port=${line##* }
start=$(date +%s%N)
printf 'set secure:BestScore 7\nframes 120\nservices\nquit\n' |
    timeout 20 "$game" --headless --scene game --data-dir "$data/trickle" --services "http://127.0.0.1:$port" \
        --script - >"$data/trickle.out" 2>/dev/null
took=$(( ($(date +%s%N) - start) / 1000000 ))
cat "$data/trickle.out"
echo "the run with a trickling server took $took ms"
grep -q '"pendingReport":true' "$data/trickle.out"
[ "$took" -lt 3000 ]
[ -s "$data/trickle/prefs.db.lastgood" ] && [ -s "$data/trickle/secure.db.lastgood" ]
echo "services offline script: ok"
