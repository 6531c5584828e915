/*
 * Feeds the stage's outcome into the digest of the app's run tape. A console setup adds one source
 * to the tape, and each call of that source adds the tagged obstacles' poses under their scene
 * paths, then the score.
 */
#include "game/stage/RunDigest.h"

#include <map>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/app/RunTape.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/shared/StageState.h"

namespace game {

namespace {

// Collects names from the object up to its root, then joins them in reverse, as in
// Root/Tower/Block.
std::string pathOf(const engine::GameObject& o) {
    std::vector<const std::string*> names{&o.name()};
    for (const engine::Transform* p = o.transform().parent(); p; p = p->parent())
        names.push_back(&p->gameObject().name());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += **it;
    }
    return path;
}

}  // namespace

void registerRunDigest() {
    engine::app::Console::addSetup("run-digest", [](engine::app::Console&, engine::app::App& app) {
        app.tape().addDigestSource([&app](engine::app::StateDigest& d) {
            std::map<std::string, int> seen;
            for (const engine::GameObject* o : app.world().findAllWithTag("Obstacles")) {
                std::string name = pathOf(*o);
                // Objects may share a path: the first keeps it plain and the next become path#2
                // and path#3, so the numbering follows the order findAllWithTag gives.
                if (int n = seen[name]++) {
                    name += '#';
                    name += std::to_string(n + 1);
                }
                const engine::Vec3 p = o->transform().position();
                const engine::Quat q = o->transform().rotation();
                const float pose[] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
                // The floats go in as raw bytes, with no rounding or tolerance.
                d.add(name, pose, sizeof pose);
            }
            const int32_t score = StageState::score;
            d.add("score", &score, sizeof score);
        });
    });
}

}  // namespace game
