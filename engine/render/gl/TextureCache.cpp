// Uploading textures with their mipmaps, choosing samplers, and freeing the textures gone.
#include "engine/render/gl/TextureCache.h"

#include <algorithm>

#include "engine/render/Mipmaps.h"

namespace engine::render::gl {

// Keeps one GPU copy per texture and pairs it with shared sampler objects. bind selects a unit,
// has upload refresh the pixels if their version has moved on, then attaches one of the four
// samplers that init made. The handle and version sit on the texture itself, while uploaded_ keeps
// the GL name beside a weak reference, so sweep can free a name after its texture has gone. init
// needs a current context and must run before the first bind, as must the destructor's GL calls
// before the context goes.
TextureCache::~TextureCache() {
    for (auto& [weak, handle] : uploaded_) {
        if (auto t = weak.lock()) {
            t->gpuHandle = 0;
            t->gpuVersion = 0;
        }
        glDeleteTextures(1, &handle);
    }
    GLuint samplers[] = {samplerRepeat_, samplerRepeatNearest_, samplerClamp_, samplerClampNearest_};
    glDeleteSamplers(4, samplers);
}

void TextureCache::init() {
    auto makeSampler = [](GLuint& s, GLint wrap, bool linear) {
        glGenSamplers(1, &s);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    };
    makeSampler(samplerRepeat_, GL_REPEAT, true);
    makeSampler(samplerRepeatNearest_, GL_REPEAT, false);
    makeSampler(samplerClamp_, GL_CLAMP_TO_EDGE, true);
    makeSampler(samplerClampNearest_, GL_CLAMP_TO_EDGE, false);
    white_ = findTexture("white");
}

void TextureCache::upload(const TextureRef& tex) {
    // Null and empty images both fall back to white_, which init must have set. The reference
    // avoids touching the shared count on each bind.
    const TextureRef& t = tex && !tex->image().empty() ? tex : white_;
    if (t->gpuHandle == 0) {
        glGenTextures(1, &t->gpuHandle);
        t->gpuVersion = 0;
        uploaded_.emplace_back(t, t->gpuHandle);
    }
    glBindTexture(GL_TEXTURE_2D, t->gpuHandle);
    // Equal versions mean the GPU copy is current, so an unchanged texture costs one bind.
    if (t->gpuVersion != t->version()) {
        const Image& img = t->image();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     img.rgba.data());
        // The whole chain down to one pixel, so that the texture is complete for mipmapped sampling.
        Image level;
        const Image* above = &img;
        for (int i = 1; above->width > 1 || above->height > 1; ++i) {
            // From the second round on, above points at level itself: the smaller image is built
            // in full before the assignment replaces its source.
            level = halfSize(*above);
            glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.rgba.data());
            above = &level;
        }
        t->gpuVersion = t->version();
    }
}

void TextureCache::bind(int unit, const TextureRef& t, bool clamp) {
    // The unit must be active before upload, because glBindTexture acts on the active unit.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    upload(t);
    bool smooth = !t || t->smooth();
    glBindSampler(GLuint(unit), clamp ? (smooth ? samplerClamp_ : samplerClampNearest_)
                                      : (smooth ? samplerRepeat_ : samplerRepeatNearest_));
}

void TextureCache::sweep() {
    // remove_if applies the predicate exactly once to each entry, so no name is deleted twice.
    auto dead = std::remove_if(uploaded_.begin(), uploaded_.end(), [](auto& e) {
        if (!e.first.expired()) return false;
        glDeleteTextures(1, &e.second);
        return true;
    });
    uploaded_.erase(dead, uploaded_.end());
}

}  // namespace engine::render::gl
