// Building, resolving and reading back the frame buffers, falling back to no multisampling.
#include "engine/render/gl/RenderTargets.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine::render::gl {

RenderTargets::~RenderTargets() {
    release();
}

void RenderTargets::chooseSamples(int wanted) {
    int maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples_ = wanted > 1 ? std::min(wanted, maxSamples) : 0;
    if (samples_ < 2) samples_ = 0;
}

void RenderTargets::release() {
    GLuint fbos[] = {msaaFbo_, resolveFbo_};
    glDeleteFramebuffers(2, fbos);
    GLuint rbs[] = {msaaColour_, msaaDepth_, resolveColour_};
    glDeleteRenderbuffers(3, rbs);
    msaaFbo_ = resolveFbo_ = msaaColour_ = msaaDepth_ = resolveColour_ = 0;
    width_ = height_ = 0;
    hasFrame_ = false;
}

bool RenderTargets::ensure(int w, int h, std::string& error) {
    if (w == width_ && h == height_ && msaaFbo_) return true;
    release();
    auto build = [&](int s) {
        glGenFramebuffers(1, &msaaFbo_);
        glGenRenderbuffers(1, &msaaColour_);
        glGenRenderbuffers(1, &msaaDepth_);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColour_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColour_);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    if (!build(samples_)) {
        // Some drivers refuse the sample count for this size: go on without multisampling.
        log::warn("renderer: {}x multisampling is not available at {}x{}; drawing without it", samples_, w,
                  h);
        release();
        samples_ = 0;
        if (!build(0)) {
            error = "the frame buffer is not complete";
            release();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
    }
    glGenFramebuffers(1, &resolveFbo_);
    glGenRenderbuffers(1, &resolveColour_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColour_);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        error = "the resolve frame buffer is not complete";
        release();
        return false;
    }
    width_ = w;
    height_ = h;
    return true;
}

void RenderTargets::bindScene() const {
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glViewport(0, 0, width_, height_);
}

void RenderTargets::present() {
    const int w = width_, h = height_;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    hasFrame_ = true;
}

bool RenderTargets::read(Image& out, std::string& error) const {
    if (!hasFrame_ || !resolveFbo_) {
        error = "no frame has been drawn yet";
        return false;
    }
    Image img(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "reading the frame failed (OpenGL error " + std::to_string(e) + ")";
        return false;
    }
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    out = std::move(img);
    return true;
}

}  // namespace engine::render::gl
