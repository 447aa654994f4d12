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
    textsize::Set(world, textsize::kLarge);
    EXPECT_EQ(world.Store().GetInt("TextSize"), 2);
    EXPECT_FLOAT_EQ(label->PreferredSize().y, 30.0f * textsize::Scale(textsize::kLarge));
    EXPECT_NEAR(label->PreferredSize().x, normal.x * textsize::Scale(textsize::kLarge), 2.0f);
    EXPECT_FLOAT_EQ(label->fontSize, 30.0f) << "the label's own size stays as the screen set it";
    textsize::Set(world, textsize::kSmall);
    EXPECT_LT(label->PreferredSize().x, normal.x);
}

TEST_F(TextSizeTest, TheStoredSizeAppliesInTheNextRunAndAnUnknownOneIsNormal) {
    world.Store().SetInt("TextSize", 2);
    textsize::Apply(world);
    EXPECT_FLOAT_EQ(world.System<FontLibrary>().TextScale(), textsize::Scale(textsize::kLarge));
    world.Store().SetInt("TextSize", 7);
    textsize::Apply(world);
    EXPECT_FLOAT_EQ(world.System<FontLibrary>().TextScale(), 1.0f);
}

}  // namespace
}  // namespace orbit
