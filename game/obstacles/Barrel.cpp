/*
 * Bursts a barrel in one pass: shatter throws the pieces, tagged obstacles and other barrels with
 * a rigid body get an outward impulse, and the barrel is then destroyed. Neighbouring barrels are
 * only pushed here, not burst in turn. The position is read once and serves as centre for both the
 * pieces and the blast.
 */
#include "game/obstacles/Barrel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "game/obstacles/Shatter.h"

namespace game {

using engine::physics::RigidBody;

TUMBRELIX_DESCRIBE(Barrel) {
    t.field("piece", &Barrel::piece);
    t.field("noOfPieces", &Barrel::noOfPieces);
    t.field("pieceSpeed", &Barrel::pieceSpeed);
    t.field("blastRadius", &Barrel::blastRadius);
    t.field("blastImpulse", &Barrel::blastImpulse);
    t.field("upwardModifier", &Barrel::upwardModifier);
    t.method("Burst", &Barrel::Burst);
}

void Barrel::Burst() {
    // The barrel lives on until the frame's end, so a second hit before then must not throw the
    // pieces again.
    if (burst_) return;
    burst_ = true;
    const engine::Vec3 centre = transform().position();
    ShatterThrow how;
    how.centre = centre;
    how.spread = transform().localScale() * 0.3f;
    how.speed = pieceSpeed;
    how.lift = 0.5f;
    // The pieces inherit 30% of the barrel's motion: a barrel moving at 10 m/s hands on 3 m/s.
    if (auto* body = gameObject().getComponent<RigidBody>()) how.carry = body->velocity() * 0.3f;
    shatter(world(), piece, noOfPieces, how);

    int pushed = 0;
    // A radius of 0 or less turns the push off; the pieces still fly.
    if (blastRadius > 0.f)
        for (const char* tag : {"Obstacles", "barrel"})
            for (auto* o : world().findAllWithTag(tag)) {
                if (o == &gameObject()) continue;
                if (auto* body = o->getComponent<RigidBody>()) {
                    body->addExplosionForce(blastImpulse, centre, blastRadius, upwardModifier,
                                            engine::physics::ForceMode::Impulse);
                    ++pushed;
                }
            }
    engine::log::debug("Barrel '{}' burst; {} bodies in reach of its blast", gameObject().name(), pushed);
    world().destroy(gameObject());
}

}  // namespace game
