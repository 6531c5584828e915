#!/usr/bin/env bash
# A shot writes its debug lines to the log file only; --verbose brings them to the terminal too.
set -euo pipefail
game=$1
data=$2
for mode in quiet verbose; do
    rm -rf "$data"
    flag=()
    [ "$mode" = verbose ] && flag=(--verbose)
    err=$(printf 'set secure:FirstTimeBonus false\nframes 30\nclick PlayButton\nframes 30\ntap 270 600\nframes 5\n' |
          "$game" --headless --scene game --data-dir "$data" --seed 1 "${flag[@]}" --script - 2>&1 >/dev/null)
    grep -q '^debug: Caster: ' "$data/tumbrelix.log"
    grep -q "started scene 'game'" "$data/tumbrelix.log"
    if [ "$mode" = quiet ]; then
        if [ -n "$err" ]; then echo "the terminal should stay quiet, got: $err"; exit 1; fi
    else
        grep -q '^debug: Caster: HUD' <<<"$err"
        grep -q "started scene 'game'" <<<"$err"
    fi
done
# Warnings still reach the terminal by default.
rm -rf "$data"
err=$(printf 'set pref:Nothing x\n' | "$game" --headless --scene game --data-dir "$data" --script - 2>&1 >/dev/null || true)
grep -q . <<<"$err"
echo "log levels script: ok"
