/*
 * On a new press that is not over the interface, casts a ray from the main camera through the
 * pressed point and instantiates the burst there.
 */
#include "tests/game/demo/TapBurst.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/Raycaster.h"

namespace game {

TUMBRELIX_DESCRIBE(TapBurst) {
    t.field("burst", &TapBurst::burst);
    t.field("missDepth", &TapBurst::missDepth);
}

void TapBurst::update() {
    auto& in = engine::input::current();
    if (!in.pointerDown() || !burst) return;
    engine::Vec2 at = in.pointerPosition();
    if (engine::ui::GraphicRaycaster::isPointerOverUI(at)) return;
    auto* cam = engine::render::Camera::main();
    if (!cam) return;
    auto ray = cam->screenPointToRay(at);
    // Stands only if the ray hits nothing; a hit replaces it with the contact point.
    engine::Vec3 where = ray.origin + ray.direction * missDepth;
    engine::physics::RaycastHit hit;
    if (engine::physics::PhysicsWorld::of(world()).raycast(ray.origin, ray.direction, hit)) where = hit.point;
    // Quat takes w first, so this is no rotation.
    world().instantiate(burst, where, engine::Quat(1.f, 0.f, 0.f, 0.f));
}

}  // namespace game
