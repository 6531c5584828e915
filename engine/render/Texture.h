// Images in memory and the textures made from them. A texture keeps its pixels on the CPU side;
// the GPU backend uploads it on first use and again whenever its version changes. Textures of the
// texture folders are read from PNG files only when their pixels are first asked for, so a run that
// draws nothing decodes no picture.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
        : name_(std::move(name)), image_(std::move(image)), smooth_(smooth), loaded_(true) {}
    // A texture whose pixels come from a PNG file when first asked for; its size comes from the
    // file's header. A file that cannot be read leaves it empty, logged with the file's name.
    static std::shared_ptr<Texture> fromFile(std::string name, std::filesystem::path file,
                                             bool smooth = true);

    const std::string& name() const { return name_; }
    const Image& image() const;
    int width() const;
    int height() const;
    bool smooth() const { return smooth_; }
    // The PNG file it was read from; empty for one made in code.
    const std::filesystem::path& file() const { return file_; }
    // Replaces the pixels; the backend uploads them again before the next draw.
    void update(Image image);
    uint64_t version() const { return version_; }

    // Owned by the GPU backend.
    mutable uint32_t gpuHandle = 0;
    mutable uint64_t gpuVersion = 0;

  private:
    struct FromFile {};  // fromFile's key: the constructor below is public for make_shared only

  public:
    Texture(FromFile, std::string name, std::filesystem::path file, bool smooth)
        : name_(std::move(name)), file_(std::move(file)), smooth_(smooth) {}

  private:
    void readHeader() const;

    std::string name_;
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable Image image_;
    mutable int headerWidth_ = -1, headerHeight_ = -1;  // from the file, before it is decoded
    bool smooth_;
    mutable bool loaded_ = false;
    uint64_t version_ = 1;
};

using TextureRef = std::shared_ptr<Texture>;

// Textures by name, for data files ("_BaseMap": "wood") and code.
// Registering a name again replaces the texture under it; renderers already holding the old one
// keep drawing it.
void registerTexture(const TextureRef& t);
// A registered texture, else <name>.png from the first texture folder that holds one (kept under
// its name from then on), else for "white" a 1 x 1 white made in code; null for an unknown or empty
// name. A folder may hold a filtering.json naming the textures drawn without filtering:
// {"nearest": ["checker"]}.
TextureRef findTexture(const std::string& name);
// Registered names and the names of the folders' PNG files, sorted.
std::vector<std::string> textureNames();
// The folders findTexture reads PNG files from, first match wins (an artist's folder goes before
// the generated one). Textures already read stay as they are.
void setTextureFolders(std::vector<std::filesystem::path> folders);
const std::vector<std::filesystem::path>& textureFolders();
// Pictures decoded from files so far in this process.
size_t texturesDecoded();

// Every texture known by name so far (a scene's are known once it is built).
std::vector<TextureRef> registeredTextures();

// Decodes textures' files ahead of their first drawing, on a thread of its own, in the order given.
// A drawing that comes first waits for the one being decoded, or decodes one not begun itself; the
// picture is the same. Where there are no threads it does nothing: each is decoded when first drawn.
class DecodeAhead {
  public:
    explicit DecodeAhead(std::vector<TextureRef> textures);
    ~DecodeAhead();  // finishes the one being decoded and leaves the rest
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

  private:
    std::vector<TextureRef> textures_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace engine::render

namespace engine {
// A texture by name ("wood"), or null for none. An unknown name is rejected when the file loads.
template <>
struct Codec<render::TextureRef> {
    static void read(const Json& j, render::TextureRef& v, LoadContext& c);
    static Json write(const render::TextureRef& v) { return v ? Json(v->name()) : Json(nullptr); }
};
}  // namespace engine
