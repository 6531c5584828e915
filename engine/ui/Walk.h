// Walking a canvas's tree in hierarchy (draw) order with each object's node and the CanvasGroup
// state from above. Used by drawing and by the raycaster.
#pragma once

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui::detail {

struct WalkState {
    float alpha = 1.f;
    bool blocksRaycasts = true;
    bool interactable = true;
};

inline WalkState groupState(const GameObject& o, WalkState s) {
    for (auto& c : o.components()) {
        auto* g = dynamic_cast<const CanvasGroup*>(c.get());
        if (!g || c->destroyed() || !g->enabled()) continue;
        s.alpha *= std::clamp(g->alpha, 0.f, 1.f);
        s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
        s.interactable = s.interactable && g->interactable;
    }
    return s;
}

inline UiNode childNode(const GameObject& child, const UiNode& parent) {
    auto* rt = child.getComponent<RectTransform>();
    return rt ? rt->place(parent) : parent;
}

// visit(object, node, state) returns false to skip the object's children.
template <class Visit>
void walk(const GameObject& o, const UiNode& node, WalkState state, Visit& visit) {
    if (!o.activeInHierarchy()) return;
    state = groupState(o, state);
    if (!visit(o, node, state)) return;
    for (const GameObject* child : o.children()) {
        if (!child->activeInHierarchy()) continue;
        walk(*child, childNode(*child, node), state, visit);
    }
}

}  // namespace engine::ui::detail
