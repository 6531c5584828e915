// Materials: how a surface looks, shared by name between every renderer that uses it, and
// property blocks that override a few values for one renderer only.
//
// Colours are as they appear on screen (the values of "#rrggbb"); lighting works on them in linear
// light. Named properties the renderer understands:
//   "_BaseColor"     colour (multiplies the base map)
//   "_BaseMap"       texture
//   "_EmissionColor" colour added on top of the lit surface
//   "_Smoothness"    0 (matte) .. 1 (glossy highlight)
//   "GlowColor", "GlowStrength", "Icon"  (usually from a property block) a pulsing emissive rim
//                    in GlowColor, and an icon texture printed on every face
// Other names are kept and can be read back, for game code.
//
// Materials in data live in assets/materials.json:
//   {"Wood": {"colour": "#e0b080", "_BaseMap": "woodGrain", "smoothness": 0.2},
//    "Glass": {"colour": "#a0d8ff80", "transparent": true}}
// "colour" (or "color"), "emission" and "smoothness" are short for the property names above; any
// other key is a property: a colour string or array is a colour, a number a float, another string
// a texture name.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/render/Texture.h"

namespace engine::render {

namespace prop {
inline constexpr const char* kBaseColour = "_BaseColor";
inline constexpr const char* kBaseMap = "_BaseMap";
inline constexpr const char* kEmission = "_EmissionColor";
inline constexpr const char* kSmoothness = "_Smoothness";
inline constexpr const char* kGlowColour = "GlowColor";
inline constexpr const char* kGlowStrength = "GlowStrength";
inline constexpr const char* kIcon = "Icon";
}  // namespace prop

// Named colours, textures and floats.
class PropertySet {
  public:
    void setColour(std::string_view name, const Vec4& c) { colours_[std::string(name)] = c; }
    void setTexture(std::string_view name, TextureRef t) { textures_[std::string(name)] = std::move(t); }
    void setFloat(std::string_view name, float f) { floats_[std::string(name)] = f; }

    bool hasColour(std::string_view name) const { return colours_.find(name) != colours_.end(); }
    bool hasTexture(std::string_view name) const { return textures_.find(name) != textures_.end(); }
    bool hasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }
    Vec4 colour(std::string_view name, const Vec4& fallback = Vec4(0.f)) const;
    TextureRef texture(std::string_view name) const;
    float getFloat(std::string_view name, float fallback = 0.f) const;

    bool empty() const { return colours_.empty() && textures_.empty() && floats_.empty(); }
    void clear();

    const std::map<std::string, Vec4, std::less<>>& colours() const { return colours_; }
    const std::map<std::string, TextureRef, std::less<>>& textures() const { return textures_; }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

  private:
    std::map<std::string, Vec4, std::less<>> colours_;
    std::map<std::string, TextureRef, std::less<>> textures_;
    std::map<std::string, float, std::less<>> floats_;
};

// Values for one renderer on top of its shared material: renderers with different blocks still
// draw in one instanced call unless the block sets a texture.
class PropertyBlock : public PropertySet {};

class Material {
  public:
    explicit Material(std::string name = "Material");

    const std::string& name() const { return name_; }

    Vec4 colour() const { return props_.colour(prop::kBaseColour, Vec4(1.f)); }
    void setColour(const Vec4& c) { props_.setColour(prop::kBaseColour, c); }
    TextureRef baseMap() const { return props_.texture(prop::kBaseMap); }
    void setBaseMap(TextureRef t) { props_.setTexture(prop::kBaseMap, std::move(t)); }
    Vec4 emission() const { return props_.colour(prop::kEmission, Vec4(0.f, 0.f, 0.f, 1.f)); }
    void setEmission(const Vec4& c) { props_.setColour(prop::kEmission, c); }
    float smoothness() const { return props_.getFloat(prop::kSmoothness, 0.3f); }
    void setSmoothness(float s) { props_.setFloat(prop::kSmoothness, s); }
    // Drawn after the opaque scene, blended by alpha, without writing depth.
    bool transparent() const { return transparent_; }
    void setTransparent(bool on) { transparent_ = on; }

    PropertySet& properties() { return props_; }
    const PropertySet& properties() const { return props_; }

  private:
    std::string name_;
    PropertySet props_;
    bool transparent_ = false;
};

using MaterialRef = std::shared_ptr<Material>;

// A material by name: assets/materials.json first (read on first lookup, and again when the asset
// folder changes), so an entry there replaces the material of that name made in code; then those
// registered in code; then the built-in "Default". Null when unknown.
MaterialRef findMaterial(const std::string& name);
// Adds or replaces a material under its name.
void registerMaterial(const MaterialRef& m);
// The plain white material renderers without one draw with.
MaterialRef defaultMaterial();
std::vector<std::string> materialNames();

// Reads a materials file into the registry. Entries that are wrong are skipped, each with a message
// in `errors` naming the file and the entry; the good ones are still added. A file that cannot be
// read or is not a JSON object adds nothing. Returns the number of materials added.
int loadMaterials(const std::filesystem::path& file, std::vector<std::string>& errors);
// Reads one material description (the value of an entry of materials.json). Throws LoadError.
MaterialRef parseMaterial(const std::string& name, const Json& j, LoadContext& where);
// Reads one property by the rules above (the short names included). Throws LoadError.
void readProperty(const std::string& key, const Json& value, PropertySet& into, LoadContext& where);

}  // namespace engine::render

namespace engine {
// A material by name ("Wood"), or null. An unknown name is rejected when the file loads.
template <>
struct Codec<render::MaterialRef> {
    static void read(const Json& j, render::MaterialRef& v, LoadContext& c);
    static Json write(const render::MaterialRef& v) { return v ? Json(v->name()) : Json(nullptr); }
};
// A property block in data: {"GlowColor": "#ffd040", "GlowStrength": 1, "Icon": "checker"}.
template <>
struct Codec<render::PropertyBlock> {
    static void read(const Json& j, render::PropertyBlock& v, LoadContext& c);
    static Json write(const render::PropertyBlock& v);
};
}  // namespace engine
