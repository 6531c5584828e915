#include "engine/render/DrawList2D.h"

#include <algorithm>
#include <memory>

namespace engine::render {

void DrawList2D::quad(Vec2 min, Vec2 max, Vec4 colour, const TextureRef& texture, Vec4 uv,
                      bool alphaTexture) {
    const Vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
    quad(corners, colour, texture, uv, alphaTexture);
}

void DrawList2D::quad(const Vec2 corners[4], Vec4 colour, const TextureRef& texture, Vec4 uv,
                      bool alphaTexture) {
    const auto base = uint32_t(vertices_.size());
    const Vec2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
    for (int i = 0; i < 4; ++i) vertices_.push_back(Vertex2D{corners[i], uvs[i], colour});
    const auto first = uint32_t(indices_.size());
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
    // Quads in a row with the same texture share one command (and one draw call).
    bool plain = !texture;
    if (!commands_.empty()) {
        DrawCommand2D& last = commands_.back();
        bool same = last.texture == texture && (plain || last.alphaTexture == alphaTexture);
        if (same && last.firstIndex + last.indexCount == first) {
            last.indexCount += 6;
            return;
        }
    }
    commands_.push_back(DrawCommand2D{texture, first, 6, plain ? false : alphaTexture});
}

void DrawList2D::clear() {
    vertices_.clear();
    indices_.clear();
    commands_.clear();
}

namespace {
struct Overlay {
    int order;
    int id;
    std::shared_ptr<OverlayDrawer> drawer;
};
// Never freed: interface objects torn down at exit may still remove theirs.
std::vector<Overlay>& overlays() {
    static auto* list = new std::vector<Overlay>();
    return *list;
}
int g_nextOverlay = 1;
}  // namespace

int addOverlay(int order, OverlayDrawer drawer) {
    auto& list = overlays();
    const int id = g_nextOverlay++;
    Overlay o{order, id, std::make_shared<OverlayDrawer>(std::move(drawer))};
    // Stable: equal orders keep the order they were added in.
    auto at = std::upper_bound(list.begin(), list.end(), order,
                               [](int ord, const Overlay& e) { return ord < e.order; });
    list.insert(at, std::move(o));
    return id;
}

void removeOverlay(int id) {
    auto& list = overlays();
    list.erase(std::remove_if(list.begin(), list.end(), [id](const Overlay& o) { return o.id == id; }),
               list.end());
}

void drawOverlays(DrawList2D& list, Vec2 screenSize) {
    // A drawer may add or remove overlays while it runs; work from a copy and skip any removed meanwhile.
    std::vector<Overlay> now = overlays();
    for (auto& o : now) {
        auto& live = overlays();
        bool still = std::any_of(live.begin(), live.end(), [&](const Overlay& e) { return e.id == o.id; });
        if (still && o.drawer && *o.drawer) (*o.drawer)(list, screenSize);
    }
}

}  // namespace engine::render
