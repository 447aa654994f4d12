/*
 * Checks how a chosen text size reaches the labels. The first test changes the size through
 * textsize::Set and measures a label's preferred size; the second writes the stored number itself
 * and calls textsize::Apply, as a new run would, then reads the font library's scale.
 */
#include <gtest/gtest.h>

#include "platform/store/KeyValueStore.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/Text.h"
#include "services/TextSize.h"
#include "tests/platform/ui_fixture.h"

namespace orbit {
namespace {

class TextSizeTest : public test::UiTest {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test's body from running, so `label` is not used while it
        // is still null.
        if (!world.System<FontLibrary>().Get())
            GTEST_SKIP() << "no system font (install fonts-dejavu-core)";
        label = &Element("Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 100})
                     .Object()
                     .AddComponent<Text>();
        label->fontSize = 30.0f;
        label->text = "BEST 12,345";
    }
    Text* label = nullptr;
};

TEST_F(TextSizeTest, EachSizeIsStoredAndScalesTheLabelsLayout) {
    const Vec2 normal = label->PreferredSize();
    EXPECT_FLOAT_EQ(normal.y, 30.0f);
    struct Case {
        int size;
        float scale;
    };
    // Normal comes last, which shows that the scale also goes back. Large makes the height 30 x
    // 1.3 = 39.
    for (const Case c : {Case{textsize::kLarge, 1.3f}, Case{textsize::kSmall, 0.85f},
                         Case{textsize::kNormal, 1.0f}}) {
        SCOPED_TRACE(c.size);
        textsize::Set(world, c.size);
        EXPECT_EQ(world.Store().GetInt("TextSize"), c.size);
        EXPECT_FLOAT_EQ(label->PreferredSize().y, 30.0f * c.scale);
        EXPECT_NEAR(label->PreferredSize().x, normal.x * c.scale, 2.0f);
        EXPECT_FLOAT_EQ(label->fontSize, 30.0f)
            << "the label's own size stays as the screen set it";
    }
}

TEST_F(TextSizeTest, TheStoredSizeAppliesInTheNextRunAndAnUnknownOneIsNormal) {
    world.Store().SetInt("TextSize", 2);
    textsize::Apply(world);
    EXPECT_FLOAT_EQ(world.System<FontLibrary>().TextScale(), 1.3f);
    // Applied straight after 2, so the 1.0 below cannot be a scale that was simply never changed.
    world.Store().SetInt("TextSize", 7);
    textsize::Apply(world);
    EXPECT_FLOAT_EQ(world.System<FontLibrary>().TextScale(), 1.0f);
}

}  // namespace
}  // namespace orbit
