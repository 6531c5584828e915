#!/usr/bin/env bash
# In a real window frames come at whatever rate the machine draws them; `wait 2` must still run two
# seconds of game time. The demo's spinner turns 45 degrees a second of game time.
set -euo pipefail
demo=$1
data=$2
if ! command -v xvfb-run >/dev/null; then echo "no xvfb-run: skipped"; exit 0; fi
rm -rf "$data"
# Under the sanitizers the window's system libraries (the GL driver, D-Bus) leave allocations the
# leak checker reports; our own code is leak-checked by the headless runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
out=$(printf 'wait 2\ndump Spinner:Spinner.angle\n' |
      xvfb-run -a -s "-screen 0 1280x1024x24" "$demo" --data-dir "$data" --script - 2>/dev/null)
echo "$out"
angle=$(grep -o '"Spinner:Spinner.angle":[0-9.]*' <<<"$out" | grep -o '[0-9.]*$')
# Within a long frame (0.1 s, the longest the game takes) of 90 degrees.
awk -v a="$angle" 'BEGIN { exit !(a > 85 && a < 95) }'
echo "window wait script: ok"
