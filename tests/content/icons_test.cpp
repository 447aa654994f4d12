/*
 * Samples the alpha of each icon at one point its shape should cover, one that should be open, and
 * the top right corner. Points are given in the -1..1 coordinates that At turns into pixels, so
 * the table holds for a texture of another size.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/Textures.h"
#include "platform/scene/Math.h"

namespace orbit {
namespace {

/// Coverage 0..1 at (x, y) in -1..1 (y up) of a square icon.
float At(const Texture& t, float x, float y) {
    // With 64 columns, x = 0 gives 0.5 * 63 = 31.5, which is cut to column 31.
    const int px = static_cast<int>((x * 0.5f + 0.5f) * static_cast<float>(t.Width() - 1));
    // The sign of y is turned because rows count downwards: y = 1 reads row 0.
    const int row = static_cast<int>((0.5f - y * 0.5f) * static_cast<float>(t.Height() - 1));
    return static_cast<float>(t.Pixels()[(static_cast<size_t>(row * t.Width() + px)) * 4 + 3]) /
           255.0f;
}

TEST(IconsTest, EachIconShowsItsShapeWhereItShouldAndLeavesItsHolesOpen) {
    struct Case {
        std::string name;
        const std::shared_ptr<Texture>& icon;
        Vec2 filled, empty;
    };
    const Case cases[] = {
        {"pause: two bars, a gap between", textures::PauseIcon(), {-0.32f, 0.3f}, {0, 0}},
        {"coin: a rim round a stamped star", textures::CoinIcon(), {0.85f, 0}, {0, 0}},
        {"invisible: a ghost with open eyes", textures::InvisibleIcon(), {0, 0.6f}, {0.22f, 0.2f}},
        {"target: a dot inside a ring", textures::TargetIcon(), {0, 0}, {0.3f, 0.3f}},
        {"double: chevrons", textures::DoubleIcon(), {0, 0.5f}, {0, 0.2f}},
        {"sound: a speaker", textures::SoundIcon(), {-0.6f, 0}, {0.1f, 0.0f}},
        {"text: a capital A", textures::TextIcon(), {0, -0.18f}, {0, -0.6f}},
        {"keys: a key cap", textures::KeysIcon(), {0.7f, 0}, {0.4f, -0.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In alpha bytes, covered means at least 230 and open at most 25.
        EXPECT_GT(At(*c.icon, c.filled.x, c.filled.y), 0.9f);
        EXPECT_LT(At(*c.icon, c.empty.x, c.empty.y), 0.1f);
        EXPECT_LT(At(*c.icon, 0.99f, 0.99f), 0.1f) << "a corner stays clear";
    }
}

}  // namespace
}  // namespace orbit
