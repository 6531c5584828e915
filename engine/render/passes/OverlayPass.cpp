// Uploading the interface's vertices each frame and drawing its commands, blended, without depth.
#include "engine/render/passes/OverlayPass.h"

#include <algorithm>

#include "engine/render/gl/Shaders.h"

namespace engine::render {

// Draws the 2D interface over the scene from one vertex and one index buffer that are refilled on
// each draw. draw empties the list, lets drawOverlays fill it for the given screen size, uploads
// it and walks the commands in order, so later ones cover earlier ones. init must come first, as
// it creates the vertex array whose layout draw relies on.
OverlayPass::~OverlayPass() {
    GLuint buffers[] = {vbo_, ebo_};
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao_);
}

void OverlayPass::init(gl::ProgramBatch& programs) {
    programs.add(program_, gl::kOverlayVS, gl::kOverlayFS, "overlay");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array records this element buffer binding, so it has to be bound first and stay
    // bound until the layout is complete.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    const auto vstride = GLsizei(sizeof(Vertex2D));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, vstride,
                          reinterpret_cast<void*>(offsetof(Vertex2D, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, vstride, reinterpret_cast<void*>(offsetof(Vertex2D, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, vstride,
                          reinterpret_cast<void*>(offsetof(Vertex2D, colour)));
    glBindVertexArray(0);
}

void OverlayPass::draw(const Frame& frame, Vec2 pixels) {
    list_.clear();
    drawOverlays(list_, pixels);
    // With nothing to draw, the framebuffer and GL state stay untouched.
    if (list_.commands().empty()) return;
    targets_.bindScene();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.use();
    program_.set("uScreen", pixels);
    program_.set("uTexture", 0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list_.vertices().size() * sizeof(Vertex2D)),
                 list_.vertices().data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list_.indices().size() * sizeof(uint32_t)),
                 list_.indices().data(), GL_STREAM_DRAW);
    const auto indexCount = uint32_t(list_.indices().size());
    for (const DrawCommand2D& c : list_.commands()) {
        // Skips empty commands and those starting past the end, which also keeps the subtraction
        // below from wrapping. With 90 indices, a command for 12 from index 84 is cut to 6.
        if (c.indexCount == 0 || c.firstIndex >= indexCount) continue;
        uint32_t count = std::min(c.indexCount, indexCount - c.firstIndex);
        // Mode 0 has no texture, 1 takes an ordinary texture and 2 one flagged as alphaTexture.
        program_.set("uMode", !c.texture ? 0 : (c.alphaTexture ? 2 : 1));
        if (c.texture) textures_.bind(0, c.texture, true);
        // With an element buffer bound, the last argument is an offset in bytes: first index 6
        // gives 24.
        glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(c.firstIndex) * sizeof(uint32_t)));
        ++frame.stats.drawCalls;
        ++frame.stats.overlayDrawCalls;
        frame.stats.triangles += count / 3;
    }
    glDisable(GL_BLEND);
}

}  // namespace engine::render
