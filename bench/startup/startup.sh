#!/usr/bin/env bash
# Start-up time of the whole process: `--frames 1` from exec to exit, headless and (when Xvfb is
# installed) in a window on a virtual display, run RUNS times each; prints min, median and max in ms.
# Given the floor program (a bare SDL + OpenGL window showing one frame, built beside this script as
# startup_floor), the windowed start is timed beside it, as a first launch (a fresh data folder) and
# as a later one (the folder the launch before left: shader programs kept, among others), and last
# in turns with it, a floor run then a first launch, giving the median of the pairs' ratios. Pin it
# to quiet cores for figures worth comparing (taskset -c 0,1 bench/startup/startup.sh ...).
#
#   bench/startup/startup.sh build/release/tumbrelix [RUNS] [build/release/bench/startup/startup_floor]
#
# The display server is started once beforehand, so its own start-up is not counted. Each run has a
# fresh data folder of its own, as a first launch would.
set -euo pipefail
game=${1:?usage: startup.sh GAME [RUNS] [FLOOR]}
runs=${2:-15}
floor=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"; [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null || true' EXIT

# Milliseconds one command takes, from exec to exit; the time the game reports from its start to
# its first shown frame (--verbose) goes to $work/first, and to its window's first showing (the
# launch colour, before the scene is drawn) to $work/window.
timeRun() {
    local t0=$EPOCHREALTIME
    "$@" --verbose >/dev/null 2>"$work/log" || { echo "failed: $*" >&2; exit 1; }
    local t1=$EPOCHREALTIME
    grep -o 'first frame shown [0-9.]*' "$work/log" | grep -o '[0-9.]*$' >>"$work/first" || true
    grep -o 'window shown [0-9.]*' "$work/log" | grep -o '[0-9.]*$' >>"$work/window" || true
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'
}

summary() {
    sort -n | awk -v label="$1" '
        { t[NR] = $1 }
        END { n = NR; if (!n) exit
              med = (n % 2) ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
              printf "%-32s min %7.1f  median %7.1f  max %7.1f ms  (%d runs)\n", label, t[1], med, t[n], n }'
}

report() {
    local label=$1
    shift
    local times=()
    rm -f "$work/first" "$work/window"
    for ((i = 0; i < runs; ++i)); do
        [[ ${keepData:-} ]] || rm -rf "$work/data"
        times+=("$(timeRun "$@" --data-dir "$work/data")")
    done
    printf '%s\n' "${times[@]}" | summary "$label, whole process"
    [[ -s $work/window ]] && summary "$label, to window shown" <"$work/window"
    [[ -s $work/first ]] && summary "$label, to first frame" <"$work/first"
    return 0
}

"$game" --headless --scene game --frames 1 --data-dir "$work/warm" >/dev/null 2>&1 || true  # page cache
report "headless --frames 1" "$game" --headless --scene game --frames 1

if command -v Xvfb >/dev/null; then
    display=:$((90 + RANDOM % 400))
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for ((i = 0; i < 50; ++i)); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
    DISPLAY=$display "$game" --scene game --frames 1 --data-dir "$work/warm" >/dev/null 2>&1 || true
    DISPLAY=$display report "window (Xvfb) --frames 1" "$game" --scene game --frames 1
    rm -rf "$work/data"
    DISPLAY=$display "$game" --scene game --frames 1 --data-dir "$work/data" >/dev/null 2>&1 || true
    DISPLAY=$display keepData=1 report "window (Xvfb), later launch" "$game" --scene game --frames 1
    if [[ -n $floor ]]; then
        DISPLAY=$display "$floor" >/dev/null 2>&1 || true
        DISPLAY=$display report "floor: bare SDL + OpenGL" "$floor"
        # The floor and a first launch in turns, so that a load that comes and goes weighs on both
        # alike: each pair's ratio, then their median.
        rm -f "$work/pairs"
        for ((i = 0; i < runs; ++i)); do
            rm -rf "$work/data" "$work/first" "$work/window"
            DISPLAY=$display timeRun "$floor" --data-dir "$work/data" >/dev/null
            DISPLAY=$display timeRun "$game" --scene game --frames 1 --data-dir "$work/data" >/dev/null
            paste -d' ' "$work/window" "$work/first" | tr '\n' ' ' >>"$work/pairs"
            echo >>"$work/pairs"
        done
        # Each line: floor window, floor first frame, game window, game first frame.
        labels=("" "in turns, floor: to window shown" "in turns, floor: to first frame"
                      "in turns, game: to window shown" "in turns, game: to first frame")
        for col in 1 2 3 4; do
            awk -v c=$col '{ print $c }' "$work/pairs" | summary "${labels[$col]}"
        done
        awk '{ print $3 / $1 }' "$work/pairs" | sort -n |
            awk '{ t[NR] = $1 } END { printf "window shown vs the floor, median of %d pairs: %.2f x (%.2f-%.2f)\n", NR,
                 (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2, t[1], t[NR] }'
        awk '{ print $4 / $2 }' "$work/pairs" | sort -n |
            awk '{ t[NR] = $1 } END { printf "first frame vs the floor, median of %d pairs: %.2f x (%.2f-%.2f)\n", NR,
                 (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2, t[1], t[NR] }'
    fi
else
    echo "window (Xvfb) --frames 1: skipped, no Xvfb"
fi
