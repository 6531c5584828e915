#include "game/obstacles/GlassPieces.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

TUMBRELIX_DESCRIBE(GlassPieces) {
    t.field("noOfPieces", &GlassPieces::noOfPieces);
    t.field("piece", &GlassPieces::piece);
}

void GlassPieces::onCollisionEnter(const engine::Collision& c) {
    if (hit || !c.gameObject || !c.gameObject->compareTag("Ball")) return;
    gameObject().setTag("Untagged");
    hit = true;
    engine::Vec3 at = c.body ? c.body->transform().position() : c.gameObject->transform().position();
    engine::Vec3 scale = transform().localScale() * 0.5f;
    if (piece)
        for (int i = 0; i < noOfPieces; ++i) {
            auto& p = world().instantiate(piece, at, engine::Quat(1.f, 0.f, 0.f, 0.f));
            p.transform().setLocalScale(scale);
        }
    world().destroy(gameObject());
}

}  // namespace game
