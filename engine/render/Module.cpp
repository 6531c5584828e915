// Registering the render module's component types and window backend, in one call.
#include "engine/render/Module.h"

#include "engine/app/Console.h"

#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SdlPlatform.h"
#include "engine/render/SpriteRenderer.h"

namespace engine::render {

void registerModule() {
    // A type enters the registry on the first call of staticType(); later calls return it.
    Camera::staticType();
    Light::staticType();
    MeshRenderer::staticType();
    SpriteRenderer::staticType();
    ParticleSystem::staticType();
    Animator::staticType();
    registerSdlWindow();
    // The console locates scene objects where the main camera shows them.
    app::Console::addSetup("render", [](app::Console& console, app::App&) {
        console.setProjector([](World& world, Vec3 point) -> std::optional<Vec3> {
            const Camera* cam = Camera::main(world);
            if (!cam) return std::nullopt;
            return cam->worldToScreenPoint(point);
        });
    });
}

}  // namespace engine::render
