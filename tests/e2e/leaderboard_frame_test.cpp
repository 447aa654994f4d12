#include "content/Content.h"
#include "platform/audio/AudioSystem.h"
#include "platform/services/RecordingGameServices.h"
#include "platform/ui/Button.h"
#include "tests/platform/render_fixture.h"

namespace orbit {
namespace {

class LeaderboardFrameTest : public RenderTest {};

TEST_F(LeaderboardFrameTest, TheScreenIsOpaqueOverTheWholeMenu) {
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    RecordingGameServices::Install(world);
    RegisterScenes(world);
    world.SetScreenSize(Vec2(kWidth, kHeight));
    world.LoadSceneNow("Menu 1");
    world.Run(2, 1.0f / 60);
    world.Find("Leaderboard")->GetComponent<Button>()->onClick();
    world.Run(2, 1.0f / 60);
    Draw();
    // Outside the card only the backdrop: not the sky, the title or the bars' countdown. The card
    // stands over the middle of the screen (a sixth of a canvas unit a pixel here), from 33 to 127
    // across and from 8 to 112 up.
    const Vec4 backdrop = Pixel(2, 2);
    EXPECT_LT(backdrop.x + backdrop.y + backdrop.z, 0.3f);
    for (const auto& [x, y] : {std::pair{kWidth / 2, kHeight - 4},
                               std::pair{kWidth - 24, kHeight - 18}, std::pair{24, kHeight - 18},
                               std::pair{kWidth - 3, kHeight / 2}, std::pair{3, kHeight - 3}})
        EXPECT_EQ(Pixel(x, y), backdrop) << x << "," << y;
}

}  // namespace
}  // namespace orbit
