#!/usr/bin/env bash
# The layers' arrows point down, and each engine module keeps its library to itself:
#   engine/ includes neither platform/ nor game/;
#   platform/ includes no game/;
#   game/ and platform/ include no library header that an engine module wraps;
#   game/ and platform/ include no engine detail/ header;
#   only platform/gameservices includes the HTTP library;
#   engine/, platform/ and game/ include nothing of tools/, bench/ or the program's root app/
#   (only that root brings the game, its tools and its benches together);
#   no two engine modules include each other, however indirectly the pair is reached;
#   the automation console includes nothing of render;
#   the folders of game/ include each other in one direction only, with no loop through several;
#   outside the stage's own folder only the registration, the pause menu's two components and the
#   bot's one window on the stage include the stage controller's header (the rest reach the stage's
#   class-wide state through game/shared/StageState.h).
# Prints every offending include and fails when there is one.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
libs='(btBulletDynamicsCommon|BulletCollision/|BulletDynamics/|LinearMath/|bullet/|SDL2?/|SDL[_.a-z]*\.h|epoxy/|GL/|GLES|sqlite3|sodium|stb_|fontconfig/|ft2build)'
found=0
check() {  # description, folders, pattern
    local what=$1 pattern=$3
    local hits
    hits=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.inc' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]$pattern" $2 2>/dev/null)
    if [ -n "$hits" ]; then
        echo "$what:"
        echo "$hits" | sed 's/^/  /'
        found=1
    fi
}
check "engine/ includes an upper layer" "engine" '(platform|game)/'
check "platform/ includes the game" "platform" 'game/'
check "game/ or platform/ includes a library an engine module wraps" "game platform" "$libs"
check "game/ or platform/ includes an engine module's internals" "game platform" 'engine/[a-z]+/detail/'
# The console sees the scene's camera through the projector the app declares, not render's camera.
check "the console includes the render module" "engine/app/Console.h engine/app/Console.cpp" 'engine/render/'
# The HTTP client library stays inside the game-services client.
check "the HTTP library outside platform/gameservices" \
    "engine game platform/*.cpp $(find platform -mindepth 1 -maxdepth 1 -type d ! -name gameservices)" 'httplib'

# The arrows between game/'s folders, one "from to" line each, with the files that make them.
folder_arrows() {
    grep -rnoE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"game/[A-Za-z_]+/' game/*/ 2>/dev/null |
        sed -E 's|^game/([A-Za-z_]+)/([^:]*):[0-9]+:.*"game/([A-Za-z_]+)/$|\1 \3 game/\1/\2|' |
        awk '$1 != $2'
}
arrows=$(folder_arrows)
# A pair of folders that include each other.
mutual=$(echo "$arrows" | awk 'NF { seen[$1 " " $2] = seen[$1 " " $2] " " $3 }
    END { for (k in seen) { split(k, p, " "); r = p[2] " " p[1]; if (r in seen && p[1] < p[2])
        print "  " p[1] " <-> " p[2] ":" seen[k] " /" seen[r] } }')
if [ -n "$mutual" ]; then
    echo "two folders of game/ include each other:"
    echo "$mutual"
    found=1
else
    # A loop through three or more: take away, again and again, every folder that includes none of
    # those left or that none of those left includes; whatever remains lies on a loop.
    loop=$(echo "$arrows" | awk 'NF { e[$1 " " $2] = 1; n[$1] = 1; n[$2] = 1 }
        END { do { gone = 0
                   for (a in n) { out = 0; in_ = 0
                       for (k in e) { split(k, p, " ")
                           if (p[1] == a && (p[2] in n)) out = 1
                           if (p[2] == a && (p[1] in n)) in_ = 1 }
                       if (!out || !in_) { delete n[a]; gone = 1 } } } while (gone)
              for (a in n) printf " %s", a }')
    if [ -n "$loop" ]; then
        echo "game/'s folders include each other in a loop through:$loop"
        found=1
    fi
fi
hub=$(grep -rlE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"game/stage/ButtonCanvas\.h"' game |
    grep -vE '^game/stage/ButtonCanvas(Presentation)?\.cpp$|^game/Module\.cpp$|^game/bot/StageLookup\.cpp$')
if [ -n "$hub" ]; then
    echo "the stage controller's header beyond its own files, the registration and the bot's StageLookup (use game/shared/StageState.h or game/shared/StageControls.h):"
    echo "$hub" | sed 's/^/  /'
    found=1
fi
check "engine/, platform/ or game/ includes a tool, a bench or the program's root" \
    "engine platform game" '(tools|bench|app)/'

# The engine modules each include: "module: module module ...", one line per module.
rooms() {
    local dir deps
    for dir in engine/*/; do
        dir=${dir%/}
        deps=$(grep -rhoE --include='*.h' --include='*.cpp' --include='*.inc' \
            '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]engine/[a-z]+/' "$dir" 2>/dev/null |
            sed -E 's|.*engine/([a-z]+)/$|\1|' | sort -u | grep -vx "${dir#engine/}" | tr '\n' ' ')
        echo "${dir#engine/}: ${deps% }"
    done
}
graph=$(rooms)
reaches() {  # from, to: whether `from` includes `to`, directly or through other modules
    local seen=" $1 " todo=$1 next m
    while [ -n "$todo" ]; do
        next=""
        for m in $todo; do
            for d in $(echo "$graph" | sed -n "s/^$m: //p"); do
                [ "$d" = "$2" ] && return 0
                case "$seen" in *" $d "*) ;; *) seen="$seen$d "; next="$next $d" ;; esac
            done
        done
        todo=$next
    done
    return 1
}
modules=$(echo "$graph" | cut -d: -f1)
loops=0
for a in $modules; do
    for b in $modules; do
        [[ "$a" < "$b" ]] || continue
        if reaches "$a" "$b" && reaches "$b" "$a"; then
            # Each side's own includes of the other; a side that reaches it through a third module
            # shows none here, and the modules' list below shows the way round.
            echo "engine/$a and engine/$b include each other:"
            check "engine/$a's includes of engine/$b" "engine/$a" "engine/$b/"
            check "engine/$b's includes of engine/$a" "engine/$b" "engine/$a/"
            found=1
            loops=1
        fi
    done
done
if [ "$loops" -ne 0 ]; then
    echo "the engine modules and the modules they include:"
    echo "$graph" | sed 's/^/  /'
fi

if [ "$found" -ne 0 ]; then exit 1; fi
echo "include check: every arrow points down ($(find engine platform game -name '*.h' -o -name '*.cpp' | wc -l) files)"
echo "the engine modules and the modules they include, no two in a loop:"
echo "$graph" | sed 's/^/  /'
