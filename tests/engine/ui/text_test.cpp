// Text: rich-text runs, UTF-8, and line layout with wrapping and alignment.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Checks text on its way from string to placed glyphs: tags split into styled runs, bytes decoded
// into code points, runs laid out as lines, and fonts loaded from files. The tag cases are a table
// of inputs and expected runs, fed to one parameterised test. Layout expectations are worked out
// from the metrics of the loaded font rather than from fixed pixel numbers. The font store is
// shared by the whole process, so the last test, which points it at absent files, has to set
// usable ones again before it ends.
struct RunCase {
    std::string input;
    std::vector<TextRun> runs;
};

TextStyle base() {
    return TextStyle{};
}
// The default size has to equal that of a default TextStyle: a bold tag leaves the size alone, and
// the expected runs mix styles from here with those from base().
TextStyle with(bool bold, bool italic, std::optional<Vec4> colour = std::nullopt, float size = 40.f) {
    return TextStyle{bold, italic, colour, size};
}

const Vec4 kRed{1, 0, 0, 1};

class RichText : public ::testing::TestWithParam<RunCase> {};

}  // namespace

// Readable runs in failure messages (found by argument lookup).
namespace engine::ui {
void PrintTo(const TextRun& r, std::ostream* os) {
    *os << "{\"" << r.text << "\" b" << r.style.bold << " i" << r.style.italic << " size " << r.style.size
        << (r.style.colour ? " coloured" : "") << "}";
}
}  // namespace engine::ui

// Whole lists are compared, so where the text is split counts as much as its styles: neighbours of
// equal style must come out merged.
TEST_P(RichText, ParsesIntoRuns) {
    EXPECT_EQ(parseRichText(GetParam().input, base()), GetParam().runs);
}

// Closing a nested tag returns to the enclosing style, as with the red "c" after the blue "b". The
// eight-digit colour carries alpha in its last pair: 80 in hex is 128, so 128/255. Where tags
// cross, as in "<b><i>x</b></i>", the italic pair is honoured and both bold tags stay as text.
INSTANTIATE_TEST_SUITE_P(
    Tags, RichText,
    ::testing::Values(
        RunCase{"plain", {{"plain", base()}}}, RunCase{"", {}},
        RunCase{"a<b>b</b>c", {{"a", base()}, {"b", with(true, false)}, {"c", base()}}},
        RunCase{"<i>x</i><I>y</I>", {{"xy", with(false, true)}}},  // same style: one run
        RunCase{"<color=#ff0000>r</color><color=red>r</color><color=#00ff0080>g</color>",
                {{"rr", with(false, false, kRed)}, {"g", with(false, false, Vec4(0, 1, 0, 128.f / 255))}}},
        RunCase{"<b>B<i>BI<size=60>big</size></i></b>",
                {{"B", with(true, false)}, {"BI", with(true, true)}, {"big", with(true, true, {}, 60.f)}}},
        RunCase{"<color=red>a<color=#0000ff>b</color>c</color>",
                {{"a", with(false, false, kRed)},
                 {"b", with(false, false, Vec4(0, 0, 1, 1))},
                 {"c", with(false, false, kRed)}}},
        // Unknown, malformed and unbalanced tags are plain text.
        RunCase{"<foo>x</foo>", {{"<foo>x</foo>", base()}}}, RunCase{"<b>open", {{"<b>open", base()}}},
        RunCase{"stray</b>", {{"stray</b>", base()}}},
        RunCase{"<color=#zzzzzz>x</color>", {{"<color=#zzzzzz>x</color>", base()}}},
        RunCase{"<size=-3>x</size><size=big>y</size>", {{"<size=-3>x</size><size=big>y</size>", base()}}},
        RunCase{"a < b > c <<b>d</b>", {{"a < b > c <", base()}, {"d", with(true, false)}}},
        RunCase{"<b><i>x</b></i>", {{"<b>", base()}, {"x</b>", with(false, true)}}},
        RunCase{"<b=1>x", {{"<b=1>x", base()}}}));

TEST(RichTextFlag, OffShowsTagsAsWritten) {
    Text t;
    t.text = "<b>bold</b>";
    t.richText = false;
    // A fatal check, because the next line indexes the first run.
    ASSERT_EQ(t.runs().size(), 1u);
    EXPECT_EQ(t.runs()[0].text, "<b>bold</b>");
    t.richText = true;  // the cache follows the flag
    ASSERT_EQ(t.runs().size(), 1u);
    EXPECT_EQ(t.runs()[0].text, "bold");
    EXPECT_TRUE(t.runs()[0].style.bold);
}

TEST(Utf8, DecodesAndReplacesBadBytes) {
    // One character of each encoded length, from one byte to four; c3 a9, for example, gives 3 *
    // 64 + 0x29 = 0xe9.
    EXPECT_EQ(decodeUtf8("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"),
              (std::vector<uint32_t>{'a', 0xe9, 0x20ac, 0x1f600}));
    // The literal is split because a hex escape takes every hex digit that follows, and the "a"
    // would be read as part of it. The letter between the bad byte and the cut-off sequence must
    // survive.
    EXPECT_EQ(decodeUtf8("\xff"
                         "a\xc3"),
              (std::vector<uint32_t>{0xfffd, 'a', 0xfffd}));
    EXPECT_EQ(decodeUtf8("\xc0\xaf"), (std::vector<uint32_t>{0xfffd, 0xfffd}));  // overlong '/'
    // These bytes would decode to 0xd800. Only the first result is checked, which leaves open how
    // many replacements follow.
    EXPECT_EQ(decodeUtf8("\xed\xa0\x80").front(), 0xfffdu);                      // a surrogate
}

namespace {
const std::string kPangram = "the quick brown fox jumps over the lazy dog";
std::vector<TextRun> plain(const std::string& s, float size = 40.f) {
    return {{s, with(false, false, {}, size)}};
}
}  // namespace

TEST(TextLayout, WrapsAtSpacesWithinTheWidth) {
    // The settings are the rectangle, the anchor, whether to wrap, and the line spacing factor.
    TextLayout l = layoutText(plain(kPangram), {{300, 500}, TextAnchor::UpperLeft, true, 1.f});
    ASSERT_GT(l.lines.size(), 1u);
    std::string joined;
    for (auto& line : l.lines) {
        EXPECT_LE(line.width, 300.f + 1e-3f) << line.text;
        EXPECT_FALSE(line.text.empty());
        EXPECT_NE(line.text.front(), ' ');
        // The space at a break belongs to neither line, so joining the lines with single spaces
        // must give back the input.
        joined += (joined.empty() ? "" : " ") + line.text;
    }
    EXPECT_EQ(joined, kPangram);  // whole words only
    // Lines go down the rectangle from its top.
    EXPECT_LT(l.lines[0].baseline, 500.f);
    // y grows upwards, so each further line has a smaller baseline.
    for (size_t i = 1; i < l.lines.size(); ++i) EXPECT_LT(l.lines[i].baseline, l.lines[i - 1].baseline);

    // Off: one line, wider than the rectangle. A new line still breaks.
    TextLayout one = layoutText(plain(kPangram), {{300, 500}, TextAnchor::UpperLeft, false, 1.f});
    ASSERT_EQ(one.lines.size(), 1u);
    EXPECT_GT(one.lines[0].width, 300.f);
    // The empty line between the two breaks counts too: "a", "b", "" and "c".
    EXPECT_EQ(layoutText(plain("a\nb\n\nc"), {{300, 500}, TextAnchor::UpperLeft, false, 1.f}).lines.size(),
              4u);
}

TEST(TextLayout, WordLongerThanALineBreaksInside) {
    std::string word(40, 'm');
    TextLayout l = layoutText(plain(word), {{200, 500}, TextAnchor::UpperLeft, true, 1.f});
    ASSERT_GT(l.lines.size(), 1u);
    size_t total = 0;
    for (auto& line : l.lines) {
        EXPECT_LE(line.width, 200.f + 1e-3f);
        total += line.text.size();
    }
    // With no spaces to drop, every one of the 40 letters must turn up in some line.
    EXPECT_EQ(total, word.size());
    // A rectangle narrower than one letter still makes progress, a letter a line.
    EXPECT_EQ(layoutText(plain("mmm"), {{1, 500}, TextAnchor::UpperLeft, true, 1.f}).lines.size(), 3u);
}

TEST(TextLayout, AlignmentAndLineSpacing) {
    LayoutSettings s{{600, 400}, TextAnchor::MiddleCenter, true, 1.f};
    TextLayout l = layoutText(plain("short\na longer line"), s);
    ASSERT_EQ(l.lines.size(), 2u);
    for (auto& line : l.lines) {
        // A line's "first" is an index into the layout's shared glyph list.
        float left = l.glyphs[line.first].pen.x;
        EXPECT_NEAR(left, (600 - line.width) / 2, 1e-3f) << line.text;
    }
    // Vertically centred: as much room above the block as below it.
    float top = l.lines[0].baseline + Fonts::get().face(FontStyle::Regular)->ascent(40);
    EXPECT_NEAR(400 - top, top - l.size.y, 1e-3f);

    s.alignment = TextAnchor::LowerRight;
    TextLayout r = layoutText(plain("end"), s);
    EXPECT_NEAR(r.glyphs[0].pen.x + r.lines[0].width, 600, 1e-3f);
    const FontFace& face = *Fonts::get().face(FontStyle::Regular);
    // The line's box reaches from 0 up to the line height, and the baseline lies one ascent below
    // its top.
    EXPECT_NEAR(r.lines[0].baseline, face.lineHeight(40) - face.ascent(40),
                1e-3f);  // one line from the bottom

    s.alignment = TextAnchor::UpperLeft;
    s.lineSpacing = 2.f;
    TextLayout spaced = layoutText(plain("a\nb"), s);
    // The factor stays at 1 for the mixed-size layout further down as well.
    s.lineSpacing = 1.f;
    TextLayout tight = layoutText(plain("a\nb"), s);
    float gap2 = spaced.lines[0].baseline - spaced.lines[1].baseline;
    float gap1 = tight.lines[0].baseline - tight.lines[1].baseline;
    EXPECT_NEAR(gap2, 2 * gap1, 1e-3f);

    // Bigger text in a line makes the line taller.
    TextLayout mixed = layoutText({{"a", with(false, false)}, {"B\nc", with(false, false, {}, 80.f)}}, s);
    // Both letters share one baseline, set by the larger ascent, that of size 80 rather than 40.
    EXPECT_NEAR(mixed.lines[0].baseline, 400 - face.ascent(80), 1e-3f);
}

TEST(Fonts, BadFontFilesAreReportedAndTextDrawsNothing) {
    std::string error;
    EXPECT_EQ(FontFace::fromBytes({1, 2, 3}, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(FontFace::fromBytes(std::vector<unsigned char>(64, 0), error), nullptr);
    EXPECT_EQ(FontFace::load("/no/such/font.ttf", error), nullptr);
    EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos);

    std::vector<std::string> errors;
    // The sink holds a reference to the local list, so it must be taken off before the test
    // returns.
    log::setSink([&](LogLevel l, std::string_view s) {
        if (l == LogLevel::Error) errors.emplace_back(s);
    });
    Fonts::get().setFontFiles("/no/such/regular.ttf", "/no/such/bold.ttf");
    EXPECT_TRUE(layoutText(plain("hello"), {{300, 100}, TextAnchor::UpperLeft, true, 1.f}).glyphs.empty());
    // The layout above asked for the regular face; this asks for the bold one, so both absent
    // files have been tried before the errors are counted.
    EXPECT_EQ(Fonts::get().atlas(FontStyle::Bold, 30), nullptr);
    log::setSink(nullptr);
    EXPECT_EQ(errors.size(), 2u);  // once per file, not per use
    Fonts::get().setFontFiles("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    // Shows that an earlier failure is not remembered once new files are set.
    EXPECT_FALSE(layoutText(plain("hello"), {{300, 100}, TextAnchor::UpperLeft, true, 1.f}).glyphs.empty());
}
