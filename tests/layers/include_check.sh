#!/usr/bin/env bash
# The layers' arrows point down, and each engine module keeps its library to itself:
#   engine/ includes neither platform/ nor game/;
#   platform/ includes no game/;
#   game/ and platform/ include no library header that an engine module wraps;
#   game/ and platform/ include no engine detail/ header;
#   only platform/gameservices includes the HTTP library;
#   the automation console includes nothing of render.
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
if [ "$found" -ne 0 ]; then exit 1; fi
echo "include check: every arrow points down ($(find engine platform game -name '*.h' -o -name '*.cpp' | wc -l) files)"
