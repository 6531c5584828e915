#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <stb_truetype.h>

#include "engine/core/Log.h"

namespace engine::ui {

// ---- Face -----------------------------------------------------------------------------------

struct FontFace::Impl {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;  // font units
    float unitsPerEm = 2048.f;
    mutable std::unordered_map<uint32_t, int> glyphs;   // codepoint -> glyph index
    mutable std::unordered_map<uint64_t, int> kerning;  // pair -> font units
    mutable std::unordered_map<int, int> advances;      // glyph -> font units
};

FontFace::FontFace() : impl_(std::make_unique<Impl>()) {}
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open font file '" + path + "'";
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto face = fromBytes(std::move(bytes), error);
    if (!face) error = "font file '" + path + "': " + error;
    return face;
}

std::unique_ptr<FontFace> FontFace::fromBytes(std::vector<unsigned char> bytes, std::string& error) {
    // The smallest table directory a TrueType file can have; stb_truetype trusts its input, so
    // files too short to hold one are turned away here.
    if (bytes.size() < 12) {
        error = "not a TrueType font";
        return nullptr;
    }
    std::unique_ptr<FontFace> face(new FontFace());
    Impl& f = *face->impl_;
    f.bytes = std::move(bytes);
    int offset = stbtt_GetFontOffsetForIndex(f.bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&f.info, f.bytes.data(), offset)) {
        error = "not a TrueType font";
        return nullptr;
    }
    stbtt_GetFontVMetrics(&f.info, &f.ascent, &f.descent, &f.lineGap);
    float s = stbtt_ScaleForMappingEmToPixels(&f.info, 1.f);
    if (!(s > 0.f)) {
        error = "the font has no em size";
        return nullptr;
    }
    f.unitsPerEm = 1.f / s;
    return face;
}

int FontFace::glyphIndex(uint32_t codepoint) const {
    auto it = impl_->glyphs.find(codepoint);
    if (it != impl_->glyphs.end()) return it->second;
    int g = stbtt_FindGlyphIndex(&impl_->info, int(codepoint));
    impl_->glyphs.emplace(codepoint, g);
    return g;
}

float FontFace::advance(uint32_t codepoint, float size) const {
    int g = glyphIndex(codepoint);
    auto it = impl_->advances.find(g);
    if (it == impl_->advances.end()) {
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&impl_->info, g, &adv, &lsb);
        it = impl_->advances.emplace(g, adv).first;
    }
    return float(it->second) * size / impl_->unitsPerEm;
}

float FontFace::kerning(uint32_t left, uint32_t right, float size) const {
    uint64_t key = (uint64_t(left) << 32) | right;
    auto it = impl_->kerning.find(key);
    if (it == impl_->kerning.end())
        it = impl_->kerning
                 .emplace(key, stbtt_GetGlyphKernAdvance(&impl_->info, glyphIndex(left), glyphIndex(right)))
                 .first;
    return float(it->second) * size / impl_->unitsPerEm;
}

float FontFace::ascent(float size) const {
    return float(impl_->ascent) * size / impl_->unitsPerEm;
}
float FontFace::descent(float size) const {
    return float(-impl_->descent) * size / impl_->unitsPerEm;
}
float FontFace::lineHeight(float size) const {
    return float(impl_->ascent - impl_->descent + impl_->lineGap) * size / impl_->unitsPerEm;
}

FontFace::Bitmap FontFace::rasterize(uint32_t codepoint, int pixelSize) const {
    Bitmap b;
    int g = glyphIndex(codepoint);
    float s = stbtt_ScaleForMappingEmToPixels(&impl_->info, float(pixelSize));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&impl_->info, g, s, s, &x0, &y0, &x1, &y1);
    b.width = std::max(0, x1 - x0);
    b.height = std::max(0, y1 - y0);
    b.left = x0;
    b.top = -y0;
    if (b.width == 0 || b.height == 0) {
        b.width = b.height = 0;
        return b;
    }
    b.coverage.assign(size_t(b.width) * size_t(b.height), 0);
    stbtt_MakeGlyphBitmap(&impl_->info, b.coverage.data(), b.width, b.height, b.width, s, s, g);
    return b;
}

// ---- Atlas ----------------------------------------------------------------------------------

namespace {
constexpr int kPadding = 1;

// Room for a few dozen glyphs a page (six glyph heights square, 256 to 2048 pixels), about what one
// screen's texts use of a size; more pages come when needed. Every page is uploaded whole with its
// mipmaps before the frame that first uses it, so room for a hundred cost the first frame four
// times the memory to clear, copy and upload, for glyphs no screen yet needed.
int pageSizeFor(int pixelSize) {
    int want = pixelSize * 6;
    int s = 256;
    while (s < want && s < 2048) s *= 2;
    return s;
}
}  // namespace

FontAtlas::FontAtlas(const FontFace& face, int pixelSize, std::string name)
    : face_(face), pixelSize_(pixelSize), pageSize_(pageSizeFor(pixelSize)), name_(std::move(name)) {}

bool FontAtlas::place(int w, int h, int& page, int& x, int& y) {
    if (w + 2 * kPadding > pageSize_ || h + 2 * kPadding > pageSize_) return false;
    auto fits = [&](Page& p) {
        if (p.cursorX + w + kPadding > pageSize_) {  // next shelf
            p.cursorY += p.shelfHeight + kPadding;
            p.cursorX = kPadding;
            p.shelfHeight = 0;
        }
        return p.cursorY + h + kPadding <= pageSize_;
    };
    if (pages_.empty() || !fits(pages_.back())) {
        Page p;
        p.image = render::Image(pageSize_, pageSize_, 0u);
        p.cursorX = p.cursorY = kPadding;
        // Empty until the glyph placed now is flushed to it, before any draw can use it: a copy of
        // a blank page would be megabytes made only to be replaced.
        p.texture =
            std::make_shared<render::Texture>(name_ + "/" + std::to_string(pages_.size()), render::Image());
        pages_.push_back(std::move(p));
    }
    Page& p = pages_.back();
    page = int(pages_.size()) - 1;
    x = p.cursorX;
    y = p.cursorY;
    p.cursorX += w + kPadding;
    p.shelfHeight = std::max(p.shelfHeight, h);
    return true;
}

const AtlasGlyph& FontAtlas::glyph(uint32_t codepoint) {
    auto it = glyphs_.find(codepoint);
    if (it != glyphs_.end()) return it->second;
    AtlasGlyph g;
    FontFace::Bitmap b = face_.rasterize(codepoint, pixelSize_);
    g.left = b.left;
    g.top = b.top;
    if (b.width > 0 && place(b.width, b.height, g.page, g.x, g.y)) {
        g.width = b.width;
        g.height = b.height;
        Page& p = pages_[size_t(g.page)];
        // Image rows go from the bottom up; bitmap and packing rows from the top down.
        for (int row = 0; row < b.height; ++row) {
            int imageRow = pageSize_ - 1 - (g.y + row);
            for (int col = 0; col < b.width; ++col) {
                uint8_t a = b.coverage[size_t(row) * size_t(b.width) + size_t(col)];
                // Coverage in every channel: right whichever channel the renderer reads.
                p.image.set(g.x + col, imageRow, a, a, a, a);
            }
        }
        p.dirty = true;
    }
    return glyphs_.emplace(codepoint, g).first->second;
}

Vec4 FontAtlas::uv(const AtlasGlyph& g) const {
    float s = float(pageSize_);
    float u0 = float(g.x) / s, u1 = float(g.x + g.width) / s;
    float v0 = float(pageSize_ - g.y - g.height) / s, v1 = float(pageSize_ - g.y) / s;
    return {u0, v0, u1, v1};
}

void FontAtlas::flush() {
    for (auto& p : pages_)
        if (p.dirty) {
            p.dirty = false;
            p.texture->update(p.image);
        }
}

// ---- Library --------------------------------------------------------------------------------

#ifndef TUMBRELIX_UI_FONT_DIR
#define TUMBRELIX_UI_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

Fonts::Fonts() {
    slots_[0].path = std::string(TUMBRELIX_UI_FONT_DIR) + "/DejaVuSans.ttf";
    slots_[1].path = std::string(TUMBRELIX_UI_FONT_DIR) + "/DejaVuSans-Bold.ttf";
}

Fonts& Fonts::get() {
    static Fonts fonts;
    return fonts;
}

void Fonts::setFontFiles(std::string regular, std::string bold) {
    atlases_.clear();
    slots_[0] = Slot{nullptr, false, std::move(regular)};
    slots_[1] = Slot{nullptr, false, std::move(bold)};
}

const FontFace* Fonts::face(FontStyle style) {
    Slot& s = slots_[style == FontStyle::Bold ? 1 : 0];
    if (!s.tried) {
        s.tried = true;
        std::string error;
        s.face = FontFace::load(s.path, error);
        if (!s.face) log::error("interface text: {}", error);
    }
    if (!s.face && style == FontStyle::Bold) return face(FontStyle::Regular);  // bold falls back
    return s.face.get();
}

FontAtlas* Fonts::atlas(FontStyle style, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    const FontFace* f = face(style);
    if (!f) return nullptr;
    auto key = std::make_pair(int(style), pixelSize);
    auto it = atlases_.find(key);
    if (it == atlases_.end()) {
        if (atlases_.size() >= kMaxAtlases) {
            // Drops the size used longest ago. Quads already listed keep their textures alive.
            auto old = std::min_element(atlases_.begin(), atlases_.end(),
                                        [](auto& a, auto& b) { return a.second.lastUse < b.second.lastUse; });
            atlases_.erase(old);
        }
        std::string name = std::string("ui/font/") + (style == FontStyle::Bold ? "bold/" : "regular/") +
                           std::to_string(pixelSize);
        it = atlases_.emplace(key, Kept{std::make_unique<FontAtlas>(*f, pixelSize, name), 0}).first;
    }
    it->second.lastUse = ++useCounter_;
    return it->second.atlas.get();
}

void Fonts::flush() {
    for (auto& [key, kept] : atlases_) kept.atlas->flush();
}

}  // namespace engine::ui
