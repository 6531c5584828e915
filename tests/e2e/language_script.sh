#!/usr/bin/env bash
# The language at launch, as QA sees it on the game scene: a fresh install follows the device's
# language (German for de_DE.UTF-8, English for one the game has no words in), and once the player
# has chosen another on the language panel, that choice wins over the device's.
set -euo pipefail
game=$1
data=$2
fail() {
    echo "language script: $*" >&2
    exit 1
}
label=Canvas/MainMenu/PlayButton/Label
title=Canvas/SettingsPanel/Card/Title
run() { env -u LC_ALL -u LC_MESSAGES LANG="$1" "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null; }

rm -rf "$data"
out=$(printf 'frames 5\ndump %s:Text.text\n' $label | run ja_JP.UTF-8)
echo "$out"
grep -q "\"$label:Text.text\":\"PLAY\"" <<<"$out" || fail "a device in Japanese did not get English"

rm -rf "$data"
out=$({
    printf 'frames 30\ndump %s:Text.text\n' $label
    printf 'click Canvas/MainMenu/SettingsButton\nframes 30\nclick %s\nframes 5\nclick %s\nframes 5\nclick %s\nframes 30\n' \
        $title $title $title
    printf 'click Canvas/LanguagePanel/Card/SpanishButton\nframes 30\ndump %s:Text.text\n' $label
} | run de_DE.UTF-8)
echo "$out"
grep -q "\"$label:Text.text\":\"SPIELEN\"" <<<"$(sed -n 1p <<<"$out")" || fail "a device in German did not get German"
grep -q "\"$label:Text.text\":\"JUGAR\"" <<<"$(sed -n 2p <<<"$out")" || fail "the panel did not switch to Spanish"

out=$(printf 'frames 5\ndump %s:Text.text\n' $label | run de_DE.UTF-8)
echo "$out"
grep -q "\"$label:Text.text\":\"JUGAR\"" <<<"$out" || fail "the device's language won over the player's choice"
echo "language script: ok"
