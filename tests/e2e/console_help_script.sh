#!/usr/bin/env bash
# The game's --help lists the automation commands from the console's own table (every module's
# included), and the README's list of console commands is that same list, word for word.
set -uo pipefail
game=$1
data=$2
readme=$(cd "$(dirname "$0")/../.." && pwd)/README.md
rm -rf "$data"
mkdir -p "$data"
"$game" --help >"$data/help.txt" 2>&1 || { echo "FAIL: --help ended with status $?"; exit 1; }
# The help's list: the lines after its heading and the blank line under it.
sed -n '/^Automation commands/,$p' "$data/help.txt" | tail -n +3 >"$data/from-help.txt"
# The README's: the indented block under "one command per line:", up to its first blank line.
awk '/command per line:$/ { start = 1; next } start && /^$/ { if (inside) exit; next }
     start { inside = 1; print }' "$readme" >"$data/from-readme.txt"
if [ ! -s "$data/from-help.txt" ]; then
    echo "FAIL: --help lists no automation commands"
    exit 1
fi
if ! diff -u "$data/from-readme.txt" "$data/from-help.txt"; then
    echo "FAIL: the README's console commands (-) differ from --help's (+)"
    exit 1
fi
echo "console help: $(grep -c '^    [^ ]' "$data/from-help.txt") commands, README and --help agree"
