// Interface text: rich-text runs, line layout with wrapping and alignment, and the Text graphic.
//
// Rich text tags, nestable: <b>bold</b>, <i>italic</i>, <color=#rrggbb>, <color=#rrggbbaa> or a
// colour name (<color=red>), <size=N> in canvas units. A tag that is unknown, malformed or left
// unbalanced shows as the plain text it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine::ui {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextStyle {
    bool bold = false;
    bool italic = false;
    std::optional<Vec4> colour;  // unset: the Text's own colour
    float size = 40.f;           // canvas units (the em size)
    bool operator==(const TextStyle&) const = default;
};

struct TextRun {
    std::string text;  // UTF-8
    TextStyle style;
    bool operator==(const TextRun&) const = default;
};

// Splits marked-up text into styled runs. Adjacent runs of the same style are merged.
std::vector<TextRun> parseRichText(std::string_view text, const TextStyle& base);
// A colour name or #rrggbb / #rrggbbaa.
std::optional<Vec4> parseColour(std::string_view s);
// Decodes UTF-8; a bad byte reads as U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view s);

struct LayoutSettings {
    Vec2 size{0.f};  // the rectangle to fill, canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.f;
};

struct PlacedGlyph {
    uint32_t codepoint = 0;
    Vec2 pen{0.f};     // left end of the glyph on its baseline, from the rectangle's bottom left
    uint32_t run = 0;  // index into the runs laid out
};

struct TextLine {
    size_t first = 0, count = 0;  // glyphs of the line (trailing spaces included)
    float width = 0.f;            // without trailing spaces
    float baseline = 0.f;         // from the rectangle's bottom
    std::string text;             // UTF-8, without the line break or trailing spaces
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    Vec2 size{0.f};  // the widest line and the height of all lines
};

// Lays runs out in a rectangle. Without a face (font missing) the result is empty.
TextLayout layoutText(const std::vector<TextRun>& runs, const LayoutSettings& settings);

class Text : public Graphic {
    TUMBRELIX_COMPONENT(Text)
  public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 40.f;  // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrapping = true;
    bool bold = false;
    bool richText = true;
    float lineSpacing = 1.f;
    // Shrinks the text, down to minFontSize, until it fits inside the rectangle less the padding.
    // A translation longer than the one a label was sized for then still stays inside its box.
    bool bestFit = false;
    float minFontSize = 10.f;  // canvas units; the text may overflow once it is this small
    Vec2 padding{0.f};         // kept clear on the left and right (x) and top and bottom (y)

    void draw(DrawContext& ctx, const UiNode& node) override;

    // Runs as written, and the layout for a rectangle of this size (cached until something
    // changes). Glyph pens are from the rectangle's bottom left, padding included.
    const std::vector<TextRun>& runs();
    const TextLayout& layout(Vec2 rectSize);
    // The size the text was laid out at by the last layout(): fontSize unless best fit shrank it.
    float shownFontSize() const { return shownScale_ * fontSize; }

    // How much room the text needs at this width (0: no wrapping), padding included.
    Vec2 preferredSize(float width = 0.f);

  private:
    struct Key {
        std::string text;
        float fontSize = 0.f;
        bool bold = false, richText = false, wrapping = false;
        float lineSpacing = 0.f;
        TextAnchor alignment = TextAnchor::UpperLeft;
        Vec2 size{-1.f};
        bool bestFit = false;
        float minFontSize = 0.f;
        Vec2 padding{0.f};
        bool operator==(const Key&) const = default;
    };
    Key runsKey_, layoutKey_;
    bool haveRuns_ = false, haveLayout_ = false;
    std::vector<TextRun> runs_;
    std::vector<TextRun> shownRuns_;  // runs_ at the fitted size
    float shownScale_ = 1.f;
    TextLayout layout_;
};

}  // namespace engine::ui
