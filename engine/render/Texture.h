// Images in memory and the textures made from them. A texture keeps its pixels on the CPU side;
// the GPU backend uploads it on first use and again whenever its version changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine::render {

// 8-bit RGBA pixels, rows from the bottom up (OpenGL's order).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes

    Image() = default;
    // `fill` is 0xRRGGBBAA (0xff0000ff is opaque red). A negative size makes an empty image.
    Image(int w, int h, uint32_t fill = 0xffffffffu);
    // Pixels outside the image are ignored.
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    // The pixel as 0..1 values, edges clamped; transparent black for an empty image.
    Vec4 at(int x, int y) const;
    bool empty() const { return width <= 0 || height <= 0; }
};

class Texture {
  public:
    Texture(std::string name, Image image, bool smooth = true)
        : name_(std::move(name)), image_(std::move(image)), smooth_(smooth) {}
    const std::string& name() const { return name_; }
    const Image& image() const { return image_; }
    int width() const { return image_.width; }
    int height() const { return image_.height; }
    bool smooth() const { return smooth_; }
    // Replaces the pixels; the backend uploads them again before the next draw.
    void update(Image image) {
        image_ = std::move(image);
        ++version_;
    }
    uint64_t version() const { return version_; }

    // Owned by the GPU backend.
    mutable uint32_t gpuHandle = 0;
    mutable uint64_t gpuVersion = 0;

  private:
    std::string name_;
    Image image_;
    bool smooth_;
    uint64_t version_ = 1;
};

using TextureRef = std::shared_ptr<Texture>;

// Textures by name, for data files ("_BaseMap": "wood") and code. Generated textures register
// themselves here.
// Registering a name again replaces the texture under it; renderers already holding the old one
// keep drawing it.
void registerTexture(const TextureRef& t);
// A registered texture, or one of the generated ones (see TextureGen.h), made on first use; null
// for an unknown or empty name.
TextureRef findTexture(const std::string& name);
// Registered and generated names, sorted.
std::vector<std::string> textureNames();

}  // namespace engine::render

namespace engine {
// A texture by name ("wood"), or null for none. An unknown name is rejected when the file loads.
template <>
struct Codec<render::TextureRef> {
    static void read(const Json& j, render::TextureRef& v, LoadContext& c);
    static Json write(const render::TextureRef& v) { return v ? Json(v->name()) : Json(nullptr); }
};
}  // namespace engine
