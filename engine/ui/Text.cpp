/*
 * Turns a string into styled runs, places their glyphs in lines inside a rectangle, and draws one
 * textured quad per visible glyph. Markup is split into tokens, its tags are paired, and a stack
 * of styles yields the runs; layout flattens these to code points, chooses line ranges, then
 * places and aligns them. The Text component caches runs and layout under separate keys, and best
 * fit repeats the layout at smaller scales. Drawing needs the layout and the scaled runs from the
 * same layout call, since each glyph refers to its run by index.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include "engine/render/DrawList2D.h"
#include "engine/ui/Font.h"

TUMBRELIX_ENUM_NAMES(engine::ui::TextAnchor, {engine::ui::TextAnchor::UpperLeft, "UpperLeft"},
                     {engine::ui::TextAnchor::UpperCenter, "UpperCenter"},
                     {engine::ui::TextAnchor::UpperRight, "UpperRight"},
                     {engine::ui::TextAnchor::MiddleLeft, "MiddleLeft"},
                     {engine::ui::TextAnchor::MiddleCenter, "MiddleCenter"},
                     {engine::ui::TextAnchor::MiddleRight, "MiddleRight"},
                     {engine::ui::TextAnchor::LowerLeft, "LowerLeft"},
                     {engine::ui::TextAnchor::LowerCenter, "LowerCenter"},
                     {engine::ui::TextAnchor::LowerRight, "LowerRight"})

namespace engine::ui {

TUMBRELIX_DESCRIBE(Text) {
    t.base(Graphic::staticType());
    t.field("text", &Text::text);
    t.field("fontSize", &Text::fontSize);
    t.field("alignment", &Text::alignment);
    t.field("wrapping", &Text::wrapping);
    t.field("bold", &Text::bold);
    t.field("richText", &Text::richText);
    t.field("lineSpacing", &Text::lineSpacing);
    t.field("bestFit", &Text::bestFit);
    t.field("minFontSize", &Text::minFontSize);
    t.field("padding", &Text::padding);
}

// ---- UTF-8 ----------------------------------------------------------------------------------

std::vector<uint32_t> decodeUtf8(std::string_view s) {
    // Smallest code point that needs 0, 1, 2 or 3 continuation bytes; anything lower in that form
    // is overlong. The bytes C0 80 decode to 0, below 0x80, so they are rejected.
    static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = uint8_t(s[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // The lead byte's high bits give the number of continuation bytes, and the mask below
        // keeps its payload. E2 82 AC has two extra bytes: E2 leaves 2, then 0x82, then 0x20AC. A
        // stray continuation byte gives 0 and fails the check.
        size_t extra = (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xe ? 2 : (b >> 3) == 0x1e ? 3 : 0;
        bool ok = extra > 0 && i + extra < s.size();
        uint32_t cp = b & (0x3fu >> extra);
        for (size_t k = 1; ok && k <= extra; ++k) {
            auto c = uint8_t(s[i + k]);
            ok = (c & 0xc0) == 0x80;
            cp = (cp << 6) | (c & 0x3fu);
        }
        // Overlong forms, surrogates and values past Unicode are as bad as a stray byte.
        if (!ok || cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out.push_back(0xfffd);
            // Only one byte is skipped after an error, so a valid character right behind a broken
            // sequence is still read. Each remaining bad byte yields its own U+FFFD.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

namespace {

// The inverse of decodeUtf8 for the code points it returns. It does no range check of its own;
// U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xc0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        s += char(0xe0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3f));
        s += char(0x80 | (cp & 0x3f));
    } else {
        s += char(0xf0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3f));
        s += char(0x80 | ((cp >> 6) & 0x3f));
        s += char(0x80 | (cp & 0x3f));
    }
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative values, which a plain char holding a
    // UTF-8 byte can be.
    for (char& c : out) c = char(std::tolower(uint8_t(c)));
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// ---- Rich text ------------------------------------------------------------------------------

std::optional<Vec4> parseColour(std::string_view s) {
    if (!s.empty() && s[0] == '#') {
        s.remove_prefix(1);
        if (s.size() != 6 && s.size() != 8) return std::nullopt;
        // Alpha starts at 1 and is overwritten only by the eight-digit form. "#ff8000" fills three
        // channels with 1, 128/255 and 0, and stays opaque.
        float v[4] = {1.f, 1.f, 1.f, 1.f};
        for (size_t k = 0; k < s.size() / 2; ++k) {
            int hi = hexDigit(s[2 * k]), lo = hexDigit(s[2 * k + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            v[k] = float(hi * 16 + lo) / 255.f;
        }
        return Vec4(v[0], v[1], v[2], v[3]);
    }
    static const std::pair<const char*, uint32_t> kNames[] = {
        {"black", 0x000000}, {"white", 0xffffff},     {"red", 0xff0000},      {"green", 0x008000},
        {"lime", 0x00ff00},  {"blue", 0x0000ff},      {"yellow", 0xffff00},   {"cyan", 0x00ffff},
        {"aqua", 0x00ffff},  {"magenta", 0xff00ff},   {"fuchsia", 0xff00ff},  {"grey", 0x808080},
        {"gray", 0x808080},  {"silver", 0xc0c0c0},    {"orange", 0xffa500},   {"purple", 0x800080},
        {"brown", 0xa52a2a}, {"maroon", 0x800000},    {"navy", 0x000080},     {"olive", 0x808000},
        {"teal", 0x008080},  {"lightblue", 0xadd8e6}, {"darkblue", 0x0000a0}, {"pink", 0xffc0cb},
        {"gold", 0xffd700}};
    std::string name = lower(s);
    for (auto& [n, rgb] : kNames)
        if (name == n)
            return Vec4(float((rgb >> 16) & 0xff) / 255.f, float((rgb >> 8) & 0xff) / 255.f,
                        float(rgb & 0xff) / 255.f, 1.f);
    return std::nullopt;
}

namespace {

enum class TagKind { Bold, Italic, Colour, Size };

// A tag keeps its source spelling in text, because until parseRichText sets matched it has to be
// shown as literal text. The colour and size are filled only for opening tags of those kinds.
struct Token {
    bool isTag = false;
    bool closing = false;
    bool matched = false;
    TagKind kind = TagKind::Bold;
    Vec4 colour{1.f};
    float size = 0.f;
    std::string text;  // literal text, or the tag as written
};

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Reads the inside of <...>; false when it is no tag we know.
bool readTag(std::string_view body, Token& t) {
    t.closing = !body.empty() && body[0] == '/';
    if (t.closing) body.remove_prefix(1);
    size_t eq = body.find('=');
    std::string name = lower(body.substr(0, eq));
    std::string_view value = eq == std::string_view::npos ? std::string_view{} : unquote(body.substr(eq + 1));
    bool hasValue = eq != std::string_view::npos;
    if (t.closing && hasValue) return false;
    if (name == "b" && !hasValue) {
        t.kind = TagKind::Bold;
    } else if (name == "i" && !hasValue) {
        t.kind = TagKind::Italic;
    } else if (name == "color" || name == "colour") {
        t.kind = TagKind::Colour;
        if (!t.closing) {
            auto c = parseColour(value);
            if (!c) return false;
            t.colour = *c;
        }
    } else if (name == "size") {
        t.kind = TagKind::Size;
        if (!t.closing) {
            float v = 0.f;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
            // The whole value must be a number, so "12px" fails. Writing the test as !(v > 0) also
            // turns away NaN, and the upper bound turns away infinity.
            if (ec != std::errc() || end != value.data() + value.size() || !(v > 0.f) || v > 1000.f)
                return false;
            t.size = v;
        }
    } else {
        return false;
    }
    return true;
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    // Joins neighbouring pieces of plain text into one token, so a rejected tag merges with the
    // words around it.
    auto literal = [&](std::string_view text) {
        if (text.empty()) return;
        if (out.empty() || out.back().isTag) out.push_back(Token{});
        out.back().text += text;
    };
    size_t i = 0;
    while (i < s.size()) {
        size_t lt = s.find('<', i);
        if (lt == std::string_view::npos) {
            literal(s.substr(i));
            break;
        }
        literal(s.substr(i, lt - i));
        size_t gt = s.find('>', lt + 1);
        size_t nextLt = s.find('<', lt + 1);
        // A '<' with no '>' before the next '<' cannot open a tag, so just that one character is
        // taken as text and scanning resumes behind it. In "a < b <i>c</i>" the first '<' stays
        // literal and the italic tags still work.
        if (gt == std::string_view::npos || (nextLt != std::string_view::npos && nextLt < gt)) {
            literal(s.substr(lt, 1));
            i = lt + 1;
            continue;
        }
        Token t;
        t.isTag = true;
        t.text = std::string(s.substr(lt, gt - lt + 1));
        if (readTag(s.substr(lt + 1, gt - lt - 1), t))
            out.push_back(std::move(t));
        else
            literal(t.text);
        i = gt + 1;
    }
    return out;
}

}  // namespace

std::vector<TextRun> parseRichText(std::string_view text, const TextStyle& base) {
    std::vector<Token> tokens = tokenize(text);
    // Pairs each closing tag with the innermost open one; whatever stays unpaired is plain text.
    std::vector<size_t> open;
    for (size_t i = 0; i < tokens.size(); ++i) {
        Token& t = tokens[i];
        if (!t.isTag) continue;
        if (!t.closing) {
            open.push_back(i);
        } else if (!open.empty() && tokens[open.back()].kind == t.kind) {
            tokens[open.back()].matched = true;
            t.matched = true;
            open.pop_back();
        }
    }

    std::vector<TextRun> runs;
    std::vector<TextStyle> styles{base};
    // Merging by style means tags that change nothing leave no split: "a<b></b>b" becomes a single
    // run.
    auto emit = [&](const std::string& s) {
        if (s.empty()) return;
        if (!runs.empty() && runs.back().style == styles.back())
            runs.back().text += s;
        else
            runs.push_back({s, styles.back()});
    };
    for (const Token& t : tokens) {
        if (!t.isTag || !t.matched) {
            emit(t.text);
            continue;
        }
        if (t.closing) {
            styles.pop_back();
            continue;
        }
        // Each tag copies the style around it and changes one property, so nested tags add up and
        // closing one restores the former style in full.
        TextStyle s = styles.back();
        switch (t.kind) {
            case TagKind::Bold:
                s.bold = true;
                break;
            case TagKind::Italic:
                s.italic = true;
                break;
            case TagKind::Colour:
                s.colour = t.colour;
                break;
            case TagKind::Size:
                s.size = t.size;
                break;
        }
        styles.push_back(s);
    }
    return runs;
}

// ---- Layout ---------------------------------------------------------------------------------

namespace {

// One code point with the face and size of its run resolved, so that breaking and placing need not
// look at the runs again. The run index goes on into PlacedGlyph.
struct Item {
    uint32_t cp;
    uint32_t run;
    float size;
    const FontFace* face;
};

const FontFace* faceFor(const TextStyle& s) {
    return Fonts::get().face(s.bold ? FontStyle::Bold : FontStyle::Regular);
}

}  // namespace

TextLayout layoutText(const std::vector<TextRun>& runs, const LayoutSettings& settings) {
    TextLayout out;
    if (!Fonts::get().face(FontStyle::Regular)) return out;

    std::vector<Item> items;
    for (size_t r = 0; r < runs.size(); ++r) {
        const FontFace* face = faceFor(runs[r].style);
        float size = std::max(runs[r].style.size, 0.f);
        for (uint32_t cp : decodeUtf8(runs[r].text)) {
            // Dropping the carriage return makes "\r\n" a single break. A tab counts as one space,
            // and other control characters below 0x20 vanish before anything is measured.
            if (cp == '\r') continue;
            if (cp == '\t') cp = ' ';
            if (cp < 0x20 && cp != '\n') continue;
            items.push_back({cp, uint32_t(r), size, face});
        }
    }
    // Needs i of at least 1; both callers also make sure that i is not the first item of its line.
    // Runs that differ only in colour still kern across their border, but a change of face or size
    // gives 0.
    auto kern = [&](size_t i) {
        const Item& a = items[i - 1];
        const Item& b = items[i];
        return a.face == b.face && a.size == b.size ? b.face->kerning(a.cp, b.cp, b.size) : 0.f;
    };

    // Line breaks: at new lines, and when wrapping, after the last space that keeps the line
    // within the width (or inside a word too long for a line of its own).
    std::vector<std::pair<size_t, size_t>> ranges;
    const float maxWidth = settings.size.x;
    const bool wrap = settings.wrap && maxWidth > 0.f;
    size_t start = 0, lastBreak = 0;
    float x = 0.f;
    for (size_t i = 0; i < items.size();) {
        const Item& it = items[i];
        if (it.cp == '\n') {
            ranges.emplace_back(start, i);
            start = lastBreak = ++i;
            x = 0.f;
            continue;
        }
        float w = (i > start ? kern(i) : 0.f) + it.face->advance(it.cp, it.size);
        // Spaces may hang past the edge and never start a wrap, and i > start guarantees at least
        // one glyph per line, so the loop always advances. With glyphs 30 wide and a width of 100,
        // "ab cd" reaches 90 after the space; 'c' would make 120, so the line ends at index 3 and
        // 'c' is measured again from zero.
        if (wrap && it.cp != ' ' && i > start && x + w > maxWidth + 1e-3f) {
            size_t at = lastBreak > start ? lastBreak : i;
            ranges.emplace_back(start, at);
            start = lastBreak = i = at;
            x = 0.f;
            continue;
        }
        x += w;
        ++i;
        if (it.cp == ' ') lastBreak = i;
    }
    // The last line has no break behind it and is added here. Text ending in a new line thus gets
    // an empty final line, and empty input gives one empty line.
    ranges.emplace_back(start, items.size());

    // Lines top to bottom, each as tall as its largest text.
    float fallbackSize = runs.empty() ? 0.f : runs.front().style.size;
    const FontFace* fallbackFace = Fonts::get().face(FontStyle::Regular);
    float top = 0.f;
    for (auto [a, b] : ranges) {
        TextLine line;
        line.first = out.glyphs.size();
        line.count = b - a;
        float ascent = 0.f, height = 0.f;
        float pen = 0.f;
        for (size_t i = a; i < b; ++i) {
            const Item& it = items[i];
            if (i > a) pen += kern(i);
            out.glyphs.push_back({it.cp, {pen, 0.f}, it.run});
            float adv = it.face->advance(it.cp, it.size);
            pen += adv;
            // Recording the pen only at visible glyphs leaves trailing spaces out of the width, so
            // they don't shift centred or right-aligned lines.
            if (it.cp != ' ') line.width = pen;
            appendUtf8(line.text, it.cp);
            ascent = std::max(ascent, it.face->ascent(it.size));
            height = std::max(height, it.face->lineHeight(it.size));
            // Remembered so that a blank line takes the size of the glyph before it; blank lines
            // at the very start use the first run's size.
            fallbackSize = it.size;
        }
        // The line's own text stops at its last visible glyph.
        while (!line.text.empty() && line.text.back() == ' ') line.text.pop_back();
        if (height == 0.f) {  // an empty line keeps the height of the text around it
            ascent = fallbackFace->ascent(fallbackSize);
            height = fallbackFace->lineHeight(fallbackSize);
        }
        float spaced = height * std::max(settings.lineSpacing, 0.f);
        // Here y starts at 0 and goes down, so baselines are negative until the alignment step
        // adds blockTop. Line spacing scales the advance to the next line, not the ascent.
        line.baseline = top - ascent;
        top -= spaced;
        out.lines.push_back(std::move(line));
    }
    float blockHeight = -top;

    // Alignment inside the rectangle.
    int column = int(settings.alignment) % 3, row = int(settings.alignment) / 3;
    float blockTop = row == 0   ? settings.size.y
                     : row == 1 ? (settings.size.y + blockHeight) * 0.5f
                                : blockHeight;
    float widest = 0.f;
    for (auto& line : out.lines) {
        widest = std::max(widest, line.width);
        float dx = column == 0   ? 0.f
                   : column == 1 ? (settings.size.x - line.width) * 0.5f
                                 : settings.size.x - line.width;
        line.baseline += blockTop;
        for (size_t g = line.first; g < line.first + line.count; ++g) {
            out.glyphs[g].pen.x += dx;
            out.glyphs[g].pen.y = line.baseline;
        }
    }
    out.size = {widest, blockHeight};
    return out;
}

// ---- The graphic ----------------------------------------------------------------------------

const std::vector<TextRun>& Text::runs() {
    Key k;
    k.text = text;
    k.fontSize = fontSize;
    k.bold = bold;
    k.richText = richText;
    if (!haveRuns_ || !(k == runsKey_)) {
        TextStyle base;
        base.bold = bold;
        base.size = fontSize;
        if (richText)
            runs_ = parseRichText(text, base);
        else
            runs_ = text.empty() ? std::vector<TextRun>{} : std::vector<TextRun>{{text, base}};
        runsKey_ = std::move(k);
        haveRuns_ = true;
        haveLayout_ = false;
    }
    return runs_;
}

namespace {

// The slack absorbs float rounding, so text that exactly fills the room is not shrunk.
bool fitsIn(const TextLayout& l, Vec2 room) {
    constexpr float kSlack = 1e-3f;
    return l.size.x <= room.x + kSlack && l.size.y <= room.y + kSlack;
}

std::vector<TextRun> scaledRuns(const std::vector<TextRun>& runs, float k) {
    std::vector<TextRun> out = runs;
    for (auto& r : out) r.style.size *= k;
    return out;
}

}  // namespace

// Starts from the runs key and adds what affects placement, so a change to either is noticed. The
// returned reference is to the cached member, and a later call with other inputs overwrites its
// contents.
const TextLayout& Text::layout(Vec2 rectSize) {
    const auto& r = runs();
    Key k = runsKey_;
    k.wrapping = wrapping;
    k.lineSpacing = lineSpacing;
    k.alignment = alignment;
    k.size = rectSize;
    k.bestFit = bestFit;
    k.minFontSize = minFontSize;
    k.padding = padding;
    if (haveLayout_ && k == layoutKey_) return layout_;

    const Vec2 room = glm::max(rectSize - 2.f * padding, Vec2(0.f));
    const LayoutSettings settings{room, alignment, wrapping, lineSpacing};
    float scale = 1.f;
    TextLayout lay = layoutText(r, settings);
    if (bestFit && fontSize > 0.f && !fitsIn(lay, room)) {
        // The lowest scale allowed: a minimum of 10 for a font size of 40 gives 0.25. A minimum
        // above fontSize is clamped to 1, so best fit never enlarges text.
        const float smallest = std::clamp(minFontSize / fontSize, 0.f, 1.f);
        auto at = [&](float s) { return layoutText(scaledRuns(r, s), settings); };
        // Every metric grows in proportion to the size, so one step fits a single line; text
        // that wraps breaks anew as it shrinks, and a bisection finds the largest size that fits.
        float guess = 1.f;
        if (lay.size.x > room.x) guess = std::min(guess, room.x / lay.size.x);
        if (lay.size.y > room.y) guess = std::min(guess, room.y / lay.size.y);
        scale = std::clamp(guess * 0.999f, smallest, 1.f);
        lay = at(scale);
        // lo fits (or is the smallest allowed), hi does not.
        float lo = scale, hi = 1.f;
        // Without wrapping a guess that fits is already close to the best, so only wrapping text
        // searches on upwards. If the guess fails, the smallest scale is tried, and when that
        // overflows too it is kept without a search.
        bool search = wrapping;
        if (!fitsIn(lay, room)) {
            lo = smallest;
            hi = scale;
            lay = at(lo);
            search = fitsIn(lay, room);
        }
        // Keeps lay in step with lo, so the layout stored is the one for the final scale. Twelve
        // halvings narrow the gap to 1/4096 of its start.
        for (int i = 0; search && i < 12; ++i) {
            float mid = 0.5f * (lo + hi);
            TextLayout m = at(mid);
            if (fitsIn(m, room)) {
                lo = mid;
                lay = std::move(m);
            } else {
                hi = mid;
            }
        }
        scale = lo;
    }
    // Layout ran inside the padded room, so its origin is moved back to the corner of the full
    // rectangle.
    for (auto& g : lay.glyphs) g.pen += padding;
    for (auto& line : lay.lines) line.baseline += padding.y;

    shownScale_ = scale;
    shownRuns_ = scale == 1.f ? r : scaledRuns(r, scale);
    layout_ = std::move(lay);
    layoutKey_ = std::move(k);
    haveLayout_ = true;
    return layout_;
}

Vec2 Text::preferredSize(float width) {
    // The floor of 1e-3 keeps wrapping on when padding uses up the whole width, since layoutText
    // wraps only for a width above zero. Best fit plays no part: the size is measured at fontSize.
    float inner = width > 0.f ? std::max(width - 2.f * padding.x, 1e-3f) : 0.f;
    return layoutText(runs(), {{inner, 0.f}, TextAnchor::UpperLeft, wrapping && width > 0.f, lineSpacing})
               .size +
           2.f * padding;
}

void Text::draw(DrawContext& ctx, const UiNode& node) {
    if (text.empty()) return;
    const TextLayout& lay = layout(node.size());
    if (lay.glyphs.empty()) return;

    const float sf = ctx.scaleFactor;
    const Affine2& m = node.toScreen;
    // Unrotated and unscaled: glyphs land on whole pixels and stay sharp.
    const bool snap = std::fabs(m.x.x - sf) < 1e-4f && std::fabs(m.y.y - sf) < 1e-4f &&
                      std::fabs(m.x.y) < 1e-6f && std::fabs(m.y.x) < 1e-6f;
    constexpr float kItalicShear = 0.2f;
    Fonts& fonts = Fonts::get();

    for (const PlacedGlyph& g : lay.glyphs) {
        if (g.codepoint == ' ') continue;
        const TextStyle& style = shownRuns_[g.run].style;
        int px = std::clamp(int(std::lround(style.size * sf)), 1, Fonts::kMaxPixelSize);
        FontAtlas* atlas = fonts.atlas(style.bold ? FontStyle::Bold : FontStyle::Regular, px);
        if (!atlas) return;
        const AtlasGlyph& ag = atlas->glyph(g.codepoint);
        if (ag.page < 0) continue;

        // A colour from markup replaces the component's own instead of multiplying it, while tint
        // and group alpha still apply to both.
        Vec4 c = style.colour ? *style.colour : colour;
        c *= tint;
        c.w *= ctx.alpha;
        if (c.w <= 0.f) continue;

        // Canvas units per atlas texel: one texel to a screen pixel unless the size was clamped.
        float exact = style.size * sf;
        // At size 40 and scale factor 1.5, px is 60 and a texel is 1/1.5 units, so 60 texels span
        // 40 units. Had the clamp halved px, the second form would give 2/sf and stretch the glyph
        // to its proper size.
        float unit = std::fabs(exact - float(px)) <= 0.5f ? 1.f / sf : style.size / float(px);
        Vec2 origin = node.rectMin + g.pen;
        float x0 = origin.x + float(ag.left) * unit, x1 = x0 + float(ag.width) * unit;
        float yTop = origin.y + float(ag.top) * unit, yBottom = yTop - float(ag.height) * unit;
        // The slant is measured from the baseline, which stays put: a point 10 units above moves
        // right by 2, and one below moves left.
        float shearTop = style.italic ? kItalicShear * (yTop - origin.y) : 0.f;
        float shearBottom = style.italic ? kItalicShear * (yBottom - origin.y) : 0.f;
        Vec2 corners[4] = {m.apply({x0 + shearBottom, yBottom}), m.apply({x1 + shearBottom, yBottom}),
                           m.apply({x1 + shearTop, yTop}), m.apply({x0 + shearTop, yTop})};
        if (snap) {
            // Rounds the pen position and moves all four corners by the same amount, so the quad
            // keeps its size. Rounding each corner alone could stretch it.
            Vec2 at = m.apply(origin);
            Vec2 d = glm::round(at) - at;
            for (auto& p : corners) p += d;
        }
        ctx.list.quad(corners, c, atlas->page(ag.page), atlas->uv(ag), true);
    }
    fonts.flush();
}

}  // namespace engine::ui
