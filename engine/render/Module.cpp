// Registering the render module's component types, in one call.
#include "engine/render/Module.h"

#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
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
}

}  // namespace engine::render
