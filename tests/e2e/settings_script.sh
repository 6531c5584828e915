#!/usr/bin/env bash
# The settings view as QA drives it: from the main menu, mute the music, then the sounds, and bring
# the music back, reading the stored levels after each press; from the pause panel as well; then
# three presses on the title open the language panel and one of its buttons switches the language.
set -euo pipefail
game=$1
data=$2
rm -rf "$data"
music=Canvas/SettingsPanel/Card/Music/MusicButton
sound=Canvas/SettingsPanel/Card/Sound/SoundButton
title=Canvas/SettingsPanel/Card/Title
out=$({
    # The welcome bonus's panel would cover the pause button: it was given long ago.
    printf 'set secure:FirstTimeBonus false\nframes 30\nclick Canvas/MainMenu/SettingsButton\nframes 30\nprefs\n'
    printf 'click %s\nprefs\nclick %s\nprefs\nclick %s\nprefs\n' $music $sound $music
    printf 'dump active:%s/Muted active:%s/Playing\n' $sound $sound
    printf 'click Canvas/SettingsPanel/Card/BackButton\nframes 30\nclick PlayButton\nframes 60\n'
    printf 'click PauseButton\nframes 30\nclick Canvas/HUD/PausePanel/Card/SettingsButton\nframes 30\n'
    printf 'click %s\nprefs\ndump visible:SettingsPanel visible:PausePanel\n' $sound
    printf 'click %s\nclick %s\ndump visible:LanguagePanel\nclick %s\nframes 30\n' $title $title $title
    printf 'dump visible:LanguagePanel\nclick Canvas/LanguagePanel/Card/GermanButton\nframes 30\n'
    printf 'dump visible:LanguagePanel %s:Text.text Canvas/HUD/PausePanel/Card/Title:Text.text\nprefs\n' $title
} | "$game" --headless --scene game --data-dir "$data" --seed 1 --script - 2>/dev/null)
echo "$out"
line() { sed -n "$1p" <<<"$out"; }
fail() {
    echo "settings script: $*" >&2
    exit 1
}
has() { grep -q -- "$2" <<<"$(line "$1")" || fail "line $1 lacks $2: $(line "$1")"; }
lacks() { ! grep -q -- "$2" <<<"$(line "$1")" || fail "line $1 has $2: $(line "$1")"; }
lacks 1 Volume
has 2 '"MusicVolume":-80'
lacks 2 SoundsVolume
has 3 '"MusicVolume":-80'
has 3 '"SoundsVolume":-80'
has 4 '"MusicVolume":0'
has 4 '"SoundsVolume":-80'
has 5 '"active:Canvas/SettingsPanel/Card/Sound/SoundButton/Muted":true'
has 5 '"active:Canvas/SettingsPanel/Card/Sound/SoundButton/Playing":false'
has 6 '"SoundsVolume":0'
has 7 '"visible:SettingsPanel":true'
has 7 '"visible:PausePanel":true'
has 8 '"visible:LanguagePanel":false'
has 9 '"visible:LanguagePanel":true'
has 10 '"visible:LanguagePanel":false'
has 10 '"Canvas/SettingsPanel/Card/Title:Text.text":"EINSTELLUNGEN"'
has 10 '"Canvas/HUD/PausePanel/Card/Title:Text.text":"PAUSE"'
has 11 '"LocalizationLanguage":"German"'
echo "settings script: ok"
