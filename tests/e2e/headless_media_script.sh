#!/usr/bin/env bash
# A headless run reads no picture and no sound: it plays a level and fires, and the log (every
# line, --verbose) names no texture or clip read from a file. A window run of the same build does.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
log=$(printf 'frames 30\nclick PlayButton\nframes 60\ntap 270 300\nframes 60\n' |
      "$game" --headless --scene game --data-dir "$data" --seed 1 --verbose --script - 2>&1 >/dev/null)
grep -q "started scene 'game'" <<<"$log"
if grep -E "texture '.*' read from|audio: clip '.*' read from" <<<"$log"; then
    echo "a headless run read the files above"
    exit 1
fi
if command -v xvfb-run >/dev/null; then
    export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
    rm -rf "$data"
    log=$(xvfb-run -a -s "-screen 0 1280x1024x24" "$game" --scene game --data-dir "$data" --frames 2 --verbose 2>&1)
    grep -q "texture 'bg1' read from" <<<"$log"
fi
echo "headless media script: ok"
