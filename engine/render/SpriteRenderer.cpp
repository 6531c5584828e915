/*
 * Names a sprite's fields for scene data and works out from its place in the hierarchy whether it
 * is a camera's background.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace engine::render {

TUMBRELIX_DESCRIBE(SpriteRenderer) {
    t.field("sprite", &SpriteRenderer::sprite);
    t.field("colour", &SpriteRenderer::colour);
    t.field("sortingOrder", &SpriteRenderer::sortingOrder);
}

SpriteRenderer::~SpriteRenderer() {
    EnabledList<SpriteRenderer>::remove(this);
}

Camera* SpriteRenderer::backgroundOf() const {
    GameObject* parent = gameObject().parent();
    // Sibling order decides: the same sprite as second child is no background.
    if (!parent || parent->children().empty() || parent->children().front() != &gameObject()) return nullptr;
    return parent->getComponent<Camera>();
}

}  // namespace engine::render
