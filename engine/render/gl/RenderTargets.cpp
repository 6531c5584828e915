// Building, resolving and reading back the frame buffers, falling back to no multisampling.
#include "engine/render/gl/RenderTargets.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/gl/ProgramBatch.h"
#include "engine/render/gl/Shaders.h"

namespace engine::render::gl {

namespace {

#ifdef __EMSCRIPTEN__
// Keeps the buffers the scene is drawn into and brings each finished frame to the window or into
// an image. init() registers the programs, chooseSamples() settles the count, and ensure() has to
// succeed before bindScene(), the scene's draws and present(). With kDrawnResolve, present() draws
// from the scene's colour texture and leaves the single-sample copy stale until read() wants it;
// otherwise present() blits through that copy. The flags hasFrame_ and resolved_ carry this state
// from present() to read().
constexpr bool kDrawnResolve = false;
#else
constexpr bool kDrawnResolve = true;
#endif

// Storage for a colour buffer of this many samples (0: one), as a texture where it is read by our
// programs.
GLuint makeColour(int samples, int w, int h) {
    // The new buffer is attached to whatever frame buffer is bound, so the caller binds the right
    // one first.
    GLuint id = 0;
#ifndef __EMSCRIPTEN__
    glGenTextures(1, &id);
    if (samples > 0) {
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, id);
        // The last argument asks for fixed sample locations, which OpenGL requires of a texture
        // that shares a frame buffer with a render buffer, as the depth buffer here is.
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA8, w, h, GL_TRUE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, id, 0);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    } else {
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps; with only level 0 present the texture
        // would be incomplete and could not be read.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
#else
    glGenRenderbuffers(1, &id);
    glBindRenderbuffer(GL_RENDERBUFFER, id);
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, id);
#endif
    return id;
}

void deleteColour(GLuint& id) {
    if (!id) return;
    if (kDrawnResolve)
        glDeleteTextures(1, &id);
    else
        glDeleteRenderbuffers(1, &id);
    id = 0;
}

}  // namespace

RenderTargets::~RenderTargets() {
    release();
    // Needs the GL context still current. Where init() made no vertex array the name is 0, which
    // GL ignores.
    glDeleteVertexArrays(1, &vao_);
}

// Only registers the programs: the batch has to be built before present() or read() draws with
// them, and this object must still be there then.
void RenderTargets::init(ProgramBatch& programs) {
    if (!kDrawnResolve) return;
    programs.add(resolve_, kFrameVS, kResolveFS, "resolve");
    programs.add(copy_, kFrameVS, kCopyFS, "copy");
    glGenVertexArrays(1, &vao_);
}

void RenderTargets::chooseSamples(int wanted) {
    int maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Asked for 8 where the driver offers 4 gives 4; a result of 1 becomes 0 below. Call this
    // before ensure(), which does not rebuild buffers of an unchanged size for a new count.
    samples_ = wanted > 1 ? std::min(wanted, maxSamples) : 0;
    if (samples_ < 2) samples_ = 0;
}

void RenderTargets::release() {
    GLuint fbos[] = {msaaFbo_, resolveFbo_};
    glDeleteFramebuffers(2, fbos);
    glDeleteRenderbuffers(1, &msaaDepth_);
    deleteColour(msaaColour_);
    deleteColour(resolveColour_);
    msaaFbo_ = resolveFbo_ = msaaDepth_ = 0;
    // Clearing the size and names makes the next ensure() build afresh, and a second release()
    // harmless.
    width_ = height_ = 0;
    hasFrame_ = false;
}

bool RenderTargets::ensure(int w, int h, std::string& error) {
    if (w == width_ && h == height_ && msaaFbo_) return true;
    release();
    auto build = [&](int s) {
        glGenFramebuffers(1, &msaaFbo_);
        glGenRenderbuffers(1, &msaaDepth_);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
        msaaColour_ = makeColour(s, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
        // Colour and depth must have the same sample count for the frame buffer to be complete; a
        // count of 0 gives ordinary storage.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    if (!build(samples_)) {
        // Some drivers refuse the sample count for this size: go on without multisampling.
        log::warn("renderer: {}x multisampling is not available at {}x{}; drawing without it", samples_, w,
                  h);
        // The failed attempt's objects go first, because build() overwrites their names. Setting
        // the count to 0 then makes present() choose the copy program over the resolving one.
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
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    resolveColour_ = makeColour(0, w, h);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        error = "the resolve frame buffer is not complete";
        release();
        return false;
    }
    // The size is recorded only when both frame buffers are complete, so a failed call is tried
    // again next time.
    width_ = w;
    height_ = h;
    return true;
}

void RenderTargets::bindScene() const {
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glViewport(0, 0, width_, height_);
}

void RenderTargets::drawOver(Program& program, GLuint source, bool multisampled) const {
#ifndef __EMSCRIPTEN__
    const GLenum target = multisampled ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    program.use();
    program.set("uFrame", 0);
    if (multisampled) program.set("uSamples", samples_);
    glActiveTexture(GL_TEXTURE0);
    // A sampler object left on unit 0 would override the texture's own filter settings.
    glBindSampler(0, 0);
    glBindTexture(target, source);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindTexture(target, 0);
#else
    (void)program, (void)source, (void)multisampled;
#endif
}

void RenderTargets::present() {
    const int w = width_, h = height_;
    if (kDrawnResolve) {
        // Straight into the window: the resolved copy is made only when a frame is read.
        prepareDrawOver();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The program must match the texture's kind: kResolveFS reads a multisampled texture,
        // kCopyFS a plain one.
        drawOver(samples_ > 0 ? resolve_ : copy_, msaaColour_, samples_ > 0);
        glBindVertexArray(0);
        resolved_ = false;
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // The window is filled from the copy just made, which stays behind for read().
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    hasFrame_ = true;
}

void RenderTargets::prepareDrawOver() const {
    // These states are left off and not restored, so later scene drawing has to set what it needs.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glViewport(0, 0, width_, height_);
    glBindVertexArray(vao_);
}

GLuint RenderTargets::frameToRead() {
    if (!kDrawnResolve) return resolveFbo_;
    if (samples_ == 0) return msaaFbo_;  // one sample a pixel: the frame as drawn
    // The frame's samples are still there until the next frame clears them: the same resolve the
    // window was given, once for however many reads.
    if (!resolved_) {
        prepareDrawOver();
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        drawOver(resolve_, msaaColour_, true);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(0);
        resolved_ = true;
    }
    return resolveFbo_;
}

bool RenderTargets::read(Image& out, std::string& error) {
    if (!hasFrame_ || !resolveFbo_) {
        error = "no frame has been drawn yet";
        return false;
    }
    const GLuint from = frameToRead();
    Image img(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "reading the frame failed (OpenGL error " + std::to_string(e) + ")";
        return false;
    }
    // Blending can leave any alpha in the frame; bytes 3, 7, 11 and so on are made opaque so the
    // image looks as the window did.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    out = std::move(img);
    return true;
}

}  // namespace engine::render::gl
