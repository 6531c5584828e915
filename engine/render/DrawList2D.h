// Flat drawing on top of the 3D scene, in screen pixels with the origin at the bottom left: the
// interface layer fills a list each frame and the renderer draws it in order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine::render {

struct Vertex2D {
    Vec2 position;
    Vec2 uv;
    Vec4 colour;
};

struct DrawCommand2D {
    TextureRef texture;  // null draws plain colour
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool alphaTexture = false;  // the texture is coverage only (glyphs): colour comes from vertices
};

class DrawList2D {
  public:
    // An axis-aligned quad; uv = (u0, v0, u1, v1).
    void quad(Vec2 min, Vec2 max, Vec4 colour, const TextureRef& texture = {}, Vec4 uv = {0, 0, 1, 1},
              bool alphaTexture = false);
    // Any four corners, counter-clockwise from the bottom left (for rotated or scaled views).
    void quad(const Vec2 corners[4], Vec4 colour, const TextureRef& texture = {}, Vec4 uv = {0, 0, 1, 1},
              bool alphaTexture = false);
    void clear();

    const std::vector<Vertex2D>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<DrawCommand2D>& commands() const { return commands_; }

  private:
    std::vector<Vertex2D> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<DrawCommand2D> commands_;
};

// Something that draws 2D on top of the scene every frame (the interface layer). Drawers run in
// the order of `order`, lower first, after the 3D scene of the frame.
using OverlayDrawer = std::function<void(DrawList2D& list, Vec2 screenSize)>;
// Returns an id for removeOverlay.
int addOverlay(int order, OverlayDrawer drawer);
void removeOverlay(int id);
// Runs every drawer into `list` (the renderer calls this; tests may too).
void drawOverlays(DrawList2D& list, Vec2 screenSize);

}  // namespace engine::render
