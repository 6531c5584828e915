// Fonts for interface text: TrueType faces read with stb_truetype, and glyph atlases rasterized on
// demand at the pixel size text is shown at on the real screen (so it stays crisp whatever the
// canvas scale). Atlases are kept per face and pixel size; glyphs are packed on shelves into
// fixed-size pages, a new page opening when one is full.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine::ui {

enum class FontStyle { Regular, Bold };

// One TrueType face. Metrics are in the units of the size asked for (canvas units for layout).
class FontFace {
  public:
    // Reads a .ttf file; returns null with `error` set when it cannot be read or is not a font.
    static std::unique_ptr<FontFace> load(const std::string& path, std::string& error);
    static std::unique_ptr<FontFace> fromBytes(std::vector<unsigned char> bytes, std::string& error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int glyphIndex(uint32_t codepoint) const;  // 0 (the missing-glyph box) when the face has none
    float advance(uint32_t codepoint, float size) const;
    float kerning(uint32_t left, uint32_t right, float size) const;
    float ascent(float size) const;   // above the baseline, positive
    float descent(float size) const;  // below the baseline, positive
    float lineHeight(float size) const;

    // A glyph's coverage at `pixelSize` (pixels per em): w * h bytes, rows from the top; (left,
    // top) is the bitmap's top-left corner from the pen on the baseline, y up.
    struct Bitmap {
        int width = 0, height = 0;
        int left = 0, top = 0;
        std::vector<uint8_t> coverage;
    };
    Bitmap rasterize(uint32_t codepoint, int pixelSize) const;

  private:
    FontFace();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct AtlasGlyph {
    int page = -1;     // -1: nothing to draw (a space)
    int x = 0, y = 0;  // top-left in the page, pixels, rows from the top
    int width = 0, height = 0;
    int left = 0, top = 0;  // bitmap corner from the pen, pixels, y up
};

// Glyphs of one face at one pixel size.
class FontAtlas {
  public:
    FontAtlas(const FontFace& face, int pixelSize, std::string name);

    int pixelSize() const { return pixelSize_; }
    const AtlasGlyph& glyph(uint32_t codepoint);
    const render::TextureRef& page(int i) const { return pages_[size_t(i)].texture; }
    size_t pageCount() const { return pages_.size(); }
    int pageSize() const { return pageSize_; }
    // (u0, v0, u1, v1) of a glyph, v up as the texture's rows go.
    Vec4 uv(const AtlasGlyph& g) const;
    // Sends pages that gained glyphs to their textures.
    void flush();

  private:
    struct Page {
        render::Image image;
        render::TextureRef texture;
        int cursorX = 0, cursorY = 0, shelfHeight = 0;
        bool dirty = false;
    };
    bool place(int w, int h, int& page, int& x, int& y);

    const FontFace& face_;
    int pixelSize_;
    int pageSize_;
    std::string name_;
    std::vector<Page> pages_;
    std::unordered_map<uint32_t, AtlasGlyph> glyphs_;
};

// The faces and atlases text draws with.
class Fonts {
  public:
    static Fonts& get();

    // Points the styles at other font files (tests, a game font); drops loaded faces and atlases.
    void setFontFiles(std::string regular, std::string bold);
    // Null when the face cannot be loaded (logged once).
    const FontFace* face(FontStyle style);
    // Null when the face cannot be loaded. The size is clamped to 1..kMaxPixelSize.
    FontAtlas* atlas(FontStyle style, int pixelSize);
    // Uploads every atlas page that changed.
    void flush();
    size_t atlasCount() const { return atlases_.size(); }

    static constexpr int kMaxPixelSize = 256;
    static constexpr size_t kMaxAtlases = 32;

  private:
    Fonts();
    struct Slot {
        std::unique_ptr<FontFace> face;
        bool tried = false;
        std::string path;
    };
    struct Kept {
        std::unique_ptr<FontAtlas> atlas;
        uint64_t lastUse = 0;
    };
    Slot slots_[2];
    std::map<std::pair<int, int>, Kept> atlases_;
    uint64_t useCounter_ = 0;
};

}  // namespace engine::ui
