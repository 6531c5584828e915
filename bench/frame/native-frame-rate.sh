#!/usr/bin/env bash
# Frames per second of the native windowed build on level 1's first sub-level, under Xvfb with
# Mesa's software renderer, after Play and the welcome panel: the frames of `frames N` timed from
# the line printed before them to the line printed after. Prints "native fps X".
#   bench/frame/native-frame-rate.sh build/release/tumbrelix [FRAMES] [SHOT.png]
# Pin it to the cores to time on (taskset -c 2-5 ...); LP_NUM_THREADS follows the pinning.
set -euo pipefail
game=$1
frames=${2:-150}
shot=${3:-}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
cores=$(nproc)
export LP_NUM_THREADS=${LP_NUM_THREADS:-$cores}
{
    printf 'frames 30\nclick PlayButton\nframes 40\nclick Canvas/FirstTimeBonusPanel/Card/BonusButton\nframes 60\n'
    printf 'dump Canvas:ButtonCanvas.score\nframes %s\ndump Canvas:ButtonCanvas.score\n' "$frames"
    [[ -n $shot ]] && printf 'screenshot %s\n' "$shot"
    printf 'quit\n'
} | xvfb-run -a -s "-screen 0 1280x1024x24" "$game" --scene game --data-dir "$data" --seed 1 --window 540x960 \
    --script - 2>/dev/null |
    while IFS= read -r line; do
        case $line in *Canvas:ButtonCanvas.score*) date +%s.%N ;; esac
    done | {
    read -r t0
    read -r t1
    awk -v a="$t0" -v b="$t1" -v n="$frames" 'BEGIN { printf "native fps %.2f\n", n / (b - a) }'
}
