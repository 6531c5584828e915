// GPU copies of textures, uploaded on first use and again when their pixels change, and samplers.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/render/gl/Api.h"

#include "engine/render/Texture.h"

namespace engine::render::gl {

class TextureCache {
  public:
    TextureCache() = default;
    // Textures that outlive the context upload again in the next one.
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    void init();
    // Binds the texture (white for none or an empty one) and its sampler to a unit; `clamp` for
    // sprites and icons, repeat for surfaces.
    void bind(int unit, const TextureRef& t, bool clamp);
    // Frees the GL names of textures that no longer exist anywhere.
    void sweep();

  private:
    void upload(const TextureRef& t);

    std::vector<std::pair<std::weak_ptr<const Texture>, GLuint>> uploaded_;
    TextureRef white_;
    GLuint samplerRepeat_ = 0, samplerRepeatNearest_ = 0, samplerClamp_ = 0, samplerClampNearest_ = 0;
};

}  // namespace engine::render::gl
