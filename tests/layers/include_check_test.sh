#!/usr/bin/env bash
# The include check itself: each small tree below holds one offending include, which the check must
# fail on and name; the tree without any passes.
set -uo pipefail
check=$(cd "$(dirname "$0")" && pwd)/include_check.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree of engine/core, engine/render, engine/ui and engine/app (ui and app including render, as
# they may), platform/ and game/ (its folders in one direction: stage over cannon over shared), plus
# each FILE LINE pair given.
tree() {  # dir, [file, line]...
    local dir=$1
    shift
    mkdir -p "$dir"/engine/{core,render,ui,app} "$dir"/platform "$dir"/game/{stage,cannon,shared}
    echo '#include "engine/core/World.h"' >"$dir/engine/render/Camera.h"
    echo '#include "engine/render/Camera.h"' >"$dir/engine/ui/Canvas.h"
    echo '#include "engine/render/Camera.h"' >"$dir/engine/app/Window.cpp"
    echo '#include "engine/app/App.h"' >"$dir/game/Stage.cpp"
    printf '#include "game/cannon/CannonController.h"\n#include "game/shared/StageState.h"\n' \
        >"$dir/game/stage/ButtonCanvas.h"
    echo '#include "game/shared/StageState.h"' >"$dir/game/cannon/CannonController.cpp"
    while [ $# -ge 2 ]; do
        mkdir -p "$(dirname "$dir/$1")" && echo "$2" >>"$dir/$1"
        shift 2
    done
}

expect() {  # name, text the failure names, [file, line]...
    local name=$1 text=$2 dir=$work/$1 out
    shift 2
    tree "$dir" "$@"
    if out=$("$check" "$dir" 2>&1); then
        echo "FAIL $name: the check passed"
        failures=$((failures + 1))
    elif ! grep -qF "$text" <<<"$out"; then
        echo "FAIL $name: the failure does not name '$text':"
        echo "$out"
        failures=$((failures + 1))
    fi
}

expect game-tool game/main.cpp:1 game/main.cpp '#include "tools/validator/Validator.h"'
expect game-bench game/Stage.cpp:2 game/Stage.cpp '#include "bench/physics/StressTower.h"'
expect engine-root engine/app/Run.cpp:1 engine/app/Run.cpp '#include "app/Main.h"'
expect loop 'engine/app and engine/render include each other' \
    engine/render/Window.h '#include "engine/app/Platform.h"'
# Round through a third module: app -> render -> ui -> app.
expect loop-of-three 'engine/app and engine/ui include each other' \
    engine/render/Text.h '#include "engine/ui/Font.h"' engine/ui/Canvas.h '#include "engine/app/App.h"'
expect console-camera 'the console includes the render module' \
    engine/app/Console.cpp '#include "engine/render/Camera.h"'
expect folders-both-ways 'cannon <-> stage' game/cannon/Panel.cpp '#include "game/stage/ButtonCanvas.h"'
# Round through three folders: stage -> cannon -> abilities -> stage.
expect folders-in-a-loop 'in a loop through' game/cannon/Shot.cpp '#include "game/abilities/Plan.h"' \
    game/abilities/Badge.cpp '#include "game/stage/Stars.h"'
expect hub-header 'game/obstacles/Shrink.cpp' game/obstacles/Shrink.cpp '#include "game/stage/ButtonCanvas.h"'
expect hub-header-in-stage 'game/stage/LevelMap.cpp' game/stage/LevelMap.cpp '#include "game/stage/ButtonCanvas.h"'

tree "$work/clean"
if ! out=$("$check" "$work/clean" 2>&1); then
    echo "FAIL clean: the check failed on a tree whose arrows point down:"
    echo "$out"
    failures=$((failures + 1))
fi
exit $((failures > 0))
