#include "engine/render/Texture.h"

#include <algorithm>
#include <map>

#include "engine/core/Log.h"
#include "engine/render/TextureGen.h"

namespace engine::render {

Image::Image(int w, int h, uint32_t fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    if (width == 0 || height == 0) width = height = 0;
    rgba.resize(size_t(width) * size_t(height) * 4);
    const uint8_t px[4] = {uint8_t(fill >> 24), uint8_t(fill >> 16), uint8_t(fill >> 8), uint8_t(fill)};
    for (size_t i = 0; i < rgba.size(); i += 4) std::copy(px, px + 4, rgba.begin() + long(i));
}

void Image::set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

Vec4 Image::at(int x, int y) const {
    if (empty()) return Vec4(0.f);
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return Vec4(p[0], p[1], p[2], p[3]) / 255.f;
}

namespace {
std::map<std::string, TextureRef, std::less<>>& registry() {
    static std::map<std::string, TextureRef, std::less<>> r;
    return r;
}
}  // namespace

void registerTexture(const TextureRef& t) {
    if (!t) {
        log::warn("registerTexture: a null texture was ignored");
        return;
    }
    if (t->name().empty()) {
        log::warn("registerTexture: a texture without a name was ignored");
        return;
    }
    registry()[t->name()] = t;
}

TextureRef findTexture(const std::string& name) {
    if (name.empty()) return nullptr;
    auto& r = registry();
    if (auto it = r.find(name); it != r.end()) return it->second;
    TextureRef made = gen::builtin(name);
    if (made) r[name] = made;
    return made;
}

std::vector<std::string> textureNames() {
    std::vector<std::string> out;
    for (auto& [n, t] : registry()) out.push_back(n);
    for (const char* const* n = gen::builtinNames(); *n; ++n)
        if (!registry().count(*n)) out.push_back(*n);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine::render

namespace engine {
void Codec<render::TextureRef>::read(const Json& j, render::TextureRef& v, LoadContext& c) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) c.fail(std::string("expected a texture name, found ") + j.type_name());
    auto t = render::findTexture(j.get<std::string>());
    if (!t) c.fail("unknown texture '" + j.get<std::string>() + "'");
    v = t;
}
}  // namespace engine
