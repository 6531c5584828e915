/*
 * Holds pictures as RGBA bytes, bottom row first, and shares them by name. findTexture() looks in
 * the registry, then through the folders in order, and makes a Texture that at first knows just
 * its file. The pixels are decoded at the first image() call, while width() and height() can
 * answer from the file's header. Each texture guards its state with its own mutex, so the
 * DecodeAhead worker can decode while another thread asks for the same picture. The folder list
 * starts empty, so setTextureFolders() must run before files can be found.
 */
#include "engine/render/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Threads.h"

namespace engine::render {

Image::Image(int w, int h, uint32_t fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    // One empty side empties both, so 5 x 0 becomes 0 x 0 and the size always matches the byte
    // count.
    if (width == 0 || height == 0) width = height = 0;
    // The fill reads as 0xRRGGBBAA: 0xff0000ff is opaque red.
    const uint8_t px[4] = {uint8_t(fill >> 24), uint8_t(fill >> 16), uint8_t(fill >> 8), uint8_t(fill)};
    // One byte repeated (clear, white) is one pass; glyph pages are megabytes each.
    if (px[0] == px[1] && px[1] == px[2] && px[2] == px[3]) {
        rgba.assign(size_t(width) * size_t(height) * 4, px[0]);
        return;
    }
    rgba.resize(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) std::copy(px, px + 4, rgba.begin() + long(i));
}

void Image::set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Writes outside the picture are dropped, so drawing code may run over the edges.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

Vec4 Image::at(int x, int y) const {
    if (empty()) return Vec4(0.f);
    // Reads outside take the nearest edge pixel: x = -3 reads column 0.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return Vec4(p[0], p[1], p[2], p[3]) / 255.f;
}

std::shared_ptr<Texture> Texture::fromFile(std::string name, std::filesystem::path file, bool smooth) {
    return std::make_shared<Texture>(FromFile{}, std::move(name), std::move(file), smooth);
}

namespace {
// Atomic because decoding can happen on the worker thread as well.
std::atomic<size_t> g_decoded{0};
}  // namespace

size_t texturesDecoded() {
    return g_decoded.load();
}

// Fills both sizes in one go without decoding pixels. The caller must hold mutex_, as width() and
// height() do.
void Texture::readHeader() const {
    int w = 0, h = 0, n = 0;
    if (stbi_info(file_.c_str(), &w, &h, &n)) {
        headerWidth_ = w;
        headerHeight_ = h;
    } else {
        headerWidth_ = headerHeight_ = 0;
    }
}

const Image& Texture::image() const {
    std::lock_guard lock(mutex_);
    if (loaded_) return image_;
    // Set before decoding, so a file that cannot be read is reported once and then stays an empty
    // picture instead of being tried at every call.
    loaded_ = true;
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(file_.c_str(), &w, &h, &n, 4);
    if (!px) {
        log::error("texture '{}': cannot read {}: {}", name_, file_.string(), stbi_failure_reason());
        return image_;
    }
    ++g_decoded;
    // PNG rows run from the top; ours from the bottom.
    Image img(w, h, 0u);
    // The source row is h - 1 - y: in a picture 3 high, our row 0 comes from PNG row 2.
    const size_t row = size_t(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy(px + size_t(h - 1 - y) * row, px + size_t(h - y) * row,
                  img.rgba.begin() + long(size_t(y) * row));
    stbi_image_free(px);
    image_ = std::move(img);
    log::debug("texture '{}' read from {}", name_, file_.string());
    return image_;
}

int Texture::width() const {
    std::lock_guard lock(mutex_);
    if (loaded_) return image_.width;
    // Negative means not looked at yet. A failed read stores 0, so a bad file is not opened again
    // for its size.
    if (headerWidth_ < 0) readHeader();
    return headerWidth_;
}

int Texture::height() const {
    std::lock_guard lock(mutex_);
    if (loaded_) return image_.height;
    if (headerHeight_ < 0) readHeader();
    return headerHeight_;
}

void Texture::update(Image image) {
    std::lock_guard lock(mutex_);
    image_ = std::move(image);
    loaded_ = true;
    // The new version number lets whoever keeps a copy of the pixels see that it is out of date.
    ++version_;
}

namespace {
std::map<std::string, TextureRef, std::less<>>& registry() {
    // A local static is built on first use, so lookups work even during static initialisation.
    static std::map<std::string, TextureRef, std::less<>> r;
    return r;
}
std::vector<std::filesystem::path>& folders() {
    static std::vector<std::filesystem::path> f;
    return f;
}

// The names a folder's filtering.json lists under "nearest"; a bad file is reported and ignored.
std::set<std::string> nearestIn(const std::filesystem::path& folder) {
    std::set<std::string> out;
    const auto file = folder / "filtering.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return out;
    std::ifstream in(file);
    // With exceptions turned off, broken JSON comes back as a discarded value, which the next line
    // catches.
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || (j.contains("nearest") && !j["nearest"].is_array())) {
        log::error("{}: expected {{\"nearest\": [texture names]}}", file.string());
        return out;
    }
    for (auto& n : j.value("nearest", nlohmann::json::array()))
        if (n.is_string()) out.insert(n.get<std::string>());
    return out;
}

// Whether `name` is drawn with filtering: the first folder whose filtering.json names it says not.
bool smoothFor(const std::string& name) {
    // Each folder's filtering.json is read once per run, so later edits to it are not seen.
    static std::map<std::filesystem::path, std::set<std::string>> cache;
    for (auto& f : folders()) {
        auto it = cache.find(f);
        if (it == cache.end()) it = cache.emplace(f, nearestIn(f)).first;
        if (it->second.count(name)) return false;
    }
    return true;
}

// A texture name is a plain file name: no folders, no dots leading out of the folder.
bool plainName(const std::string& name) {
    // Without separators and the two dot names, folder / (name + ".png") stays directly inside the
    // folder.
    return name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}
}  // namespace

void setTextureFolders(std::vector<std::filesystem::path> f) {
    folders() = std::move(f);
}
const std::vector<std::filesystem::path>& textureFolders() {
    return folders();
}

void registerTexture(const TextureRef& t) {
    if (!t) {
        log::warn("registerTexture: a null texture was ignored");
        return;
    }
    if (t->name().empty()) {
        log::warn("registerTexture: a texture without a name was ignored");
        return;
    }
    // Replaces an earlier entry of the same name; whoever already holds the old texture keeps it.
    registry()[t->name()] = t;
}

TextureRef findTexture(const std::string& name) {
    if (name.empty()) return nullptr;
    auto& r = registry();
    // Registered names win over files, and may contain characters that plainName() refuses.
    if (auto it = r.find(name); it != r.end()) return it->second;
    TextureRef made;
    if (plainName(name)) {
        for (auto& f : folders()) {
            std::error_code ec;
            auto file = f / (name + ".png");
            if (std::filesystem::is_regular_file(file, ec)) {
                made = Texture::fromFile(name, file, smoothFor(name));
                // The first folder holding the file wins, so earlier folders override later ones.
                break;
            }
        }
    }
    // Untextured materials draw with white; it needs no file.
    if (!made && name == "white") made = std::make_shared<Texture>(name, Image(1, 1));
    // Misses are not stored, so a name that fails now can succeed once its file or folder is
    // there.
    if (made) r[name] = made;
    return made;
}

std::vector<TextureRef> registeredTextures() {
    std::vector<TextureRef> out;
    out.reserve(registry().size());
    for (auto& [n, t] : registry()) out.push_back(t);
    return out;
}

DecodeAhead::DecodeAhead(std::vector<TextureRef> textures) : textures_(std::move(textures)) {
    // Without thread support nothing is decoded ahead and each picture waits for its first image()
    // call. The worker uses this object's members, so the object must stay in place until the
    // thread is joined.
    if constexpr (kHasThreads)
        worker_ = std::thread([this] {
            for (auto& t : textures_) {
                if (stop_.load()) return;
                if (t) t->image();
            }
        });
}

DecodeAhead::~DecodeAhead() {
    // The flag is checked between pictures, so the join waits for at most the one being decoded.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

std::vector<std::string> textureNames() {
    // The set sorts the names and merges those found both in the registry and in folders. No
    // texture is loaded for this.
    std::set<std::string> out;
    for (auto& [n, t] : registry()) out.insert(n);
    for (auto& f : folders()) {
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(f, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".png") out.insert(it->path().stem().string());
    }
    out.insert("white");
    return {out.begin(), out.end()};
}

}  // namespace engine::render

namespace engine {
void Codec<render::TextureRef>::read(const Json& j, render::TextureRef& v, LoadContext& c) {
    // An explicit null is valid and means no texture, unlike an unknown name, which fails the
    // load.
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
