#!/usr/bin/env bash
# Command lines that make no sense are refused with status 2 and a message that says why, without
# echoing more of the input than a reader needs.
set -uo pipefail
game=$1
data=$2
rm -rf "$data"
mkdir -p "$data"
long=$(head -c 100000 /dev/zero | tr '\0' 'x')
fails=0
# Each case: the message it must print | the arguments.
while IFS='|' read -r says args; do
    [ -z "$says" ] && continue
    eval "set -- $args"
    err=$("$game" --headless --data-dir "$data/run" "$@" 2>&1 >/dev/null)
    rc=$?
    if [ "$rc" -ne 2 ] || ! grep -qF -- "$says" <<<"$err"; then
        echo "FAIL: $args -> status $rc, said: ${err:0:300}"
        fails=$((fails + 1))
    fi
    if [ "${#err}" -gt 400 ]; then
        echo "FAIL: $args -> a message of ${#err} bytes"
        fails=$((fails + 1))
    fi
done <<EOF_CASES
--levels needs a whole number from 1 to 10000, not '4294967297'|--autoplay --levels 4294967297
--levels needs a whole number from 1 to 10000, not '2147483648'|--autoplay --levels 2147483648
--levels goes with --autoplay|--levels 3
--boxes goes with --bench|--boxes 30
--runs goes with --validate|--runs 3
--screenshot needs --frames N|--screenshot $data/shot.png
--autoplay runs on its own; it does not take --frames|--autoplay --frames 10
--validate runs on its own; it does not take --frames|--validate --frames 5
--autoplay runs on its own; it does not take --script|--autoplay --script -
--validate runs on its own; it does not take --script|--validate --script -
--script needs a file, not the folder|--script $data
--window needs a size from 64x64 to 8192x8192|--window 10x10
--templates needs template names separated by commas|--validate --templates ""
--templates needs template names separated by commas|--validate --templates level01,,level02
--templates needs template names separated by commas|--validate --templates level01,
no assets folder at|--assets $data/none
unknown option '\x1b[31m'|--window 540x960 $'\e[31m'
(cut, 100002 bytes in all)|--$long
EOF_CASES
[ "$fails" -eq 0 ] || exit 1
echo "command line script: ok"
