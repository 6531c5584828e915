/*
 * Breaks the pane on contact with an object tagged "Ball", replacing it with pieces. With a
 * positive scatter speed the pieces come from shatter, which throws them; otherwise they are plain
 * copies at the ball's position.
 */
#include "game/obstacles/GlassPieces.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "game/obstacles/Shatter.h"

namespace game {

TUMBRELIX_DESCRIBE(GlassPieces) {
    t.field("noOfPieces", &GlassPieces::noOfPieces);
    t.field("piece", &GlassPieces::piece);
    t.field("scatterSpeed", &GlassPieces::scatterSpeed);
    t.field("carry", &GlassPieces::carry);
}

void GlassPieces::onCollisionEnter(const engine::Collision& c) {
    if (hit || !c.gameObject || !c.gameObject->compareTag("Ball")) return;
    gameObject().setTag("Untagged");
    // Set before anything is spawned, so a further contact returns at the top and the pane breaks
    // only once.
    hit = true;
    // The tag is read from the object touched, but position and velocity come from the body it
    // belongs to, when there is one.
    engine::GameObject& ball = c.body ? *c.body : *c.gameObject;
    engine::Vec3 at = ball.transform().position();
    engine::Vec3 scale = transform().localScale() * 0.5f;
    if (piece && scatterSpeed > 0.f) {
        ShatterThrow how;
        how.centre = at;
        // A pane scale of 4 gives pieces of scale 2 and a spread of 1.
        how.spread = scale * 0.5f;
        how.speed = scatterSpeed;
        how.lift = 0.25f;
        how.spin = 10.f;
        if (auto* body = ball.getComponent<engine::physics::RigidBody>())
            how.carry = body->velocity() * carry;
        for (auto* p : shatter(world(), piece, noOfPieces, how)) p->transform().setLocalScale(scale);
    } else if (piece) {
        for (int i = 0; i < noOfPieces; ++i) {
            auto& p = world().instantiate(piece, at, engine::Quat(1.f, 0.f, 0.f, 0.f));
            p.transform().setLocalScale(scale);
        }
    }
    world().destroy(gameObject());
}

}  // namespace game
