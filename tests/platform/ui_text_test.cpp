/*
 * Checks text from parsing through measuring to the quads that are drawn, and how fonts are found,
 * replaced or missed. The fixture has a single label on its canvas, so the whole draw list belongs
 * to that label and its length counts glyphs. Tests that need a real font are skipped without one,
 * while the missing-font test points at paths that do not exist. The parser tests need neither a
 * world nor a font.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/store/KeyValueStore.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui_fixture.h"

namespace orbit {
namespace {

class TextTest : public test::UiTest {
protected:
    TextTest() {
        label = &Element("Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 200})
                     .Object()
                     .AddComponent<Text>();
        label->fontSize = 40.0f;
    }
    void SetUp() override {
        if (!world.System<FontLibrary>().Get())
            GTEST_SKIP() << "no system font (install fonts-dejavu-core)";
    }
    size_t QuadsFor(const std::string& s) {
        label->text = s;
        return Draw().size();
    }
    Text* label;
};

TEST_F(TextTest, WidthGrowsWithTheTextAndLinesStack) {
    label->text = "1";
    const Vec2 one = label->PreferredSize();
    label->text = "12345";
    const Vec2 five = label->PreferredSize();
    EXPECT_GT(one.x, 0.0f);
    EXPECT_NEAR(five.x, 5 * one.x, 1.0f) << "digits share one advance";
    EXPECT_FLOAT_EQ(five.y, 40.0f);
    // The widest line sets the width, and two lines of 40 make the height 80.
    label->text = "12345\n1";
    EXPECT_FLOAT_EQ(label->PreferredSize().x, five.x);
    EXPECT_FLOAT_EQ(label->PreferredSize().y, 80.0f);
}

TEST_F(TextTest, RichTagsStyleButAreNotDrawn) {
    Font* font = world.System<FontLibrary>().Get();
    const size_t plain = QuadsFor("Score : 1,234");
    // Five letters, the colon and the five characters of "1,234" make 11.
    EXPECT_EQ(plain, 11u) << "spaces draw nothing";
    // Bold made up from a lighter face draws each glyph twice, which adds five quads for "1,234";
    // a real bold face adds none.
    const size_t boldDigits = font->SynthesizedBold(kStyleBold | kStyleItalic) ? 5 : 0;
    EXPECT_EQ(QuadsFor("Score : <i><b>1,234</b></i>"), plain + boldDigits);
    EXPECT_GT(QuadsFor("<x>"), 0u) << "an unknown tag is text";
    label->richText = false;
    // With rich text off the tags are plain characters: 3 + 1 + 4 = 8.
    EXPECT_EQ(QuadsFor("<b>1</b>"), 8u);
}

TEST_F(TextTest, ColourTagsAndLabelColour) {
    label->color = Vec4(0.5f, 0.5f, 0.5f, 1.0f);
    // The tag replaces the label's colour for b alone, and its closing tag brings the grey back
    // for c.
    label->text = "a<color=#ff0000>b</color>c";
    const std::vector<Quad2D>& quads = Draw();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].color, Vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(quads[1].color, Vec4(1, 0, 0, 1));
    EXPECT_EQ(quads[2].color, Vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_LT(quads[0].center.x, quads[1].center.x);
    EXPECT_LT(quads[1].center.x, quads[2].center.x);
    for (const Quad2D& q : quads) {
        ASSERT_NE(q.texture, nullptr);
        EXPECT_GE(q.uvMin.x, 0.0f);
        EXPECT_LE(q.uvMax.y, 1.0f);
        EXPECT_LT(q.uvMin.y, q.uvMax.y);
    }
}

TEST_F(TextTest, AlignmentPlacesTheBlockInTheRect) {
    label->text = "HHHH";
    const float width = label->PreferredSize().x;
    // Returns the left edge, right edge and top of all drawn glyphs as x, y and z. These are edges
    // of the ink, which need not touch the edges of the measured block, so the checks allow a few
    // units.
    const auto span = [&] {
        const std::vector<Quad2D>& q = Draw();
        float lo = 1e9f, hi = -1e9f, top = -1e9f;
        for (const Quad2D& g : q) {
            lo = std::min(lo, g.center.x - g.size.x / 2);
            hi = std::max(hi, g.center.x + g.size.x / 2);
            top = std::max(top, g.center.y + g.size.y / 2);
        }
        return Vec3(lo, hi, top);
    };
    label->alignment = TextAlignment::UpperLeft;
    const Vec3 left = span();
    EXPECT_NEAR(left.x, 340.0f, 6.0f);  // the rect spans x 340..940, y 260..460
    EXPECT_LT(left.z, 460.0f);
    EXPECT_GT(left.z, 420.0f);
    label->alignment = TextAlignment::MiddleCenter;
    const Vec3 centre = span();
    EXPECT_NEAR((centre.x + centre.y) / 2, 640.0f, 3.0f);
    label->alignment = TextAlignment::LowerRight;
    const Vec3 right = span();
    EXPECT_NEAR(right.y, 940.0f, 6.0f);
    // Going from left to right alignment moves the same ink by the room left over, so glyph
    // margins cancel out and the tolerance can be small.
    EXPECT_NEAR(right.x - left.x, 600.0f - width, 0.5f);
}

TEST_F(TextTest, GlyphsFollowTheCanvasScale) {
    label->text = "H";
    // The size is copied before the next Draw refills the list. Twice the reference resolution is
    // scale 2, and quad sizes are in screen pixels, so they double.
    const Vec2 small = Draw()[0].size;
    world.SetScreenSize({2560, 1440});
    const Vec2 big = Draw()[0].size;
    EXPECT_NEAR(big.x, 2 * small.x, 2.0f);
    EXPECT_NEAR(big.y, 2 * small.y, 2.0f);
}

TEST(FontTest, MissingStylesAreSynthesized) {
    Font::Files files{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "", "", ""};
    std::unique_ptr<Font> font = Font::Load(files);
    if (!font)
        GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_FALSE(font->SynthesizedBold(0));
    EXPECT_TRUE(font->SynthesizedBold(kStyleBold));
    // An upright l is narrow, so any lean shows clearly in its width.
    const Glyph upright = font->Atlas(0, 40, 1).Find(U'l');
    const Glyph slanted = font->Atlas(kStyleItalic, 40, 1).Find(U'l');
    EXPECT_GT(slanted.max.x - slanted.min.x, upright.max.x - upright.min.x + 4)
        << "italic is baked leaning";
    // Equal corners in the atlas mean that both characters use the same baked glyph.
    EXPECT_EQ(font->Atlas(0, 40, 1).Find(U'\u4e2d').uvMin, font->Atlas(0, 40, 1).Find(U'?').uvMin)
        << "a character the font lacks draws as '?'";
}

TEST_F(TextTest, ADisplayLabelUsesTheRoundedFaceOrTheBodyFontWithoutIt) {
    label->text = "ORBIT RUSH";
    const Vec2 body = label->PreferredSize();
    label->font = Font::Use::Display;
    FontLibrary& fonts = world.System<FontLibrary>();
    ASSERT_NE(fonts.Get(Font::Use::Display), nullptr);
    // The same pointer for both uses means that the body font is standing in, so there is no
    // second face to compare.
    if (fonts.Get(Font::Use::Display) == fonts.Get())
        GTEST_SKIP() << "no display font (install fonts-comfortaa)";
    const Vec2 display = label->PreferredSize();
    EXPECT_NE(display.x, body.x) << "laid out again in the other face";
    EXPECT_FLOAT_EQ(display.y, body.y);

    world.GetLog().SetEcho(false);
    // A failed load also drops the display font that was in use, so the label falls back to the
    // body font and measures as it did at first.
    EXPECT_FALSE(fonts.LoadDisplayFont({{"/nowhere/round.ttf", "", "", ""}}).ok);
    EXPECT_EQ(fonts.Get(Font::Use::Display), fonts.Get());
    EXPECT_FLOAT_EQ(label->PreferredSize().x, body.x);
    Draw();
    Draw();
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "ui: no display font"), 1)
        << "logged once, not per frame";
}

TEST(FontLibraryTest, NoFontNamesEveryPathTriedAndTextDrawsNothing) {
    World world;
    world.GetLog().SetEcho(false);
    FontLibrary& fonts = world.System<FontLibrary>();
    const FontLoadResult r = fonts.LoadFont(
        {{"/nowhere/a.ttf", "", "", ""}, {"/nowhere/b.ttf", "/nowhere/b-bold.ttf", "", ""}});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("ui: "), std::string::npos);
    EXPECT_NE(r.error.find("/nowhere/a.ttf"), std::string::npos);
    EXPECT_NE(r.error.find("/nowhere/b.ttf"), std::string::npos);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Error, "/nowhere/a.ttf"), 1);

    SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& label = world.CreateObject("Label", &canvas);
    label.AddComponent<RectTransform>();
    Text& text = label.AddComponent<Text>();
    text.text = "123";
    Overlay2D& overlay = world.System<Overlay2D>();
    // Filled twice to act as two frames. The final count of one is the error from the failed load,
    // so measuring and drawing add no more.
    overlay.Fill(world);
    overlay.Fill(world);
    EXPECT_TRUE(overlay.Quads().empty());
    EXPECT_EQ(text.PreferredSize(), Vec2(0.0f));
    EXPECT_EQ(world.GetLog().Count(LogLevel::Error, "ui: "), 1) << "logged once, not per frame";
}

TEST(FontLibraryTest, EnvironmentOverrideComesFirst) {
    setenv("ORBIT_FONT", "/custom/font.ttf", 1);
    const std::vector<Font::Files> c = FontLibrary::DefaultCandidates();
    // The result is already copied, so the variable is removed before the first check; a failing
    // assertion then cannot leave it set for later tests.
    unsetenv("ORBIT_FONT");
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0].regular, "/custom/font.ttf");
    EXPECT_EQ(c[1].regular, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

TEST(RichTextTest, ParsesStylesAndKeepsWhatIsNotATag) {
    std::vector<StyledChar> out;
    ParseRichText("a<b>b<i>c</b>d</i>e", true, out);
    ASSERT_EQ(out.size(), 5u);
    // One entry for each letter from a to e. Bold and italic are bits that add up, so c has both,
    // and closing bold leaves d italic.
    const uint8_t expected[] = {0, kStyleBold, kStyleBold | kStyleItalic, kStyleItalic, 0};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(out[i].style, expected[i]) << i;

    // Each call replaces the contents of out. Neither bracket here forms a complete tag, so all
    // eight characters remain.
    ParseRichText("1 < 2 <b", true, out);
    EXPECT_EQ(out.size(), 8u);
    ParseRichText("</b>x<color=#zz0000>", true, out);
    // The stray tag has 4 characters, the x is 1 and the colour tag 15, all kept as text.
    EXPECT_EQ(out.size(), 4u + 1u + 15u) << "a stray closing tag and a bad colour are text";

    // The bytes are a two-byte character, a three-byte one and a byte that is not valid UTF-8,
    // which becomes the replacement character instead of being dropped.
    ParseRichText("\xC3\xA9\xE2\x80\xAF\xFF", false, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].codepoint, U'\u00e9');
    EXPECT_EQ(out[1].codepoint, U'\u202f');
    EXPECT_EQ(out[2].codepoint, U'\ufffd');
}

}  // namespace
}  // namespace orbit
