/*
 * Drives two score label motions frame by frame: a scale pop that answers a jump in the shared
 * score but not its steady one-point clock, and a pop-up that drifts upwards at about 60 units per
 * second.
 */
#include "content/ScoreMotion.h"
#include "core/Planet.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

class ScoreMotionTest : public test::WorldTest {
protected:
    /// Steps a frame in which the clock adds its point and `points` more are added.
    float Frame(float points = 0.0f) {
        Planet::Score() += 1.0f + points;
        Frames(1);
        return label.GetTransform().LocalScale().x;
    }
    SceneObject& label = world.CreateObject("Score");
};

TEST_F(ScoreMotionTest, TheScorePopsWhenPointsAreAddedAndNotForTheClock) {
    label.AddComponent<RectTransform>();
    label.AddComponent<ScorePop>();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(Frame(), 1.0f);
    EXPECT_GT(Frame(1000.0f), 1.0f);
    float most = 1.0f;
    // The peak can come some frames after the jump, so the largest scale over 30 quiet frames is
    // compared; the frame after them must read exactly 1 again.
    for (int i = 0; i < 30; ++i)
        most = std::max(most, Frame());
    EXPECT_NEAR(most, 1.3f, 0.02f);
    EXPECT_EQ(Frame(), 1.0f) << "settled";
}

TEST_F(ScoreMotionTest, ThePopUpRisesSteadily) {
    auto& rect = label.AddComponent<RectTransform>();
    label.AddComponent<RiseOnScreen>();
    Seconds(1.0);
    EXPECT_NEAR(rect.anchoredPosition.y, 60.0f, 2.0f);
    EXPECT_EQ(rect.anchoredPosition.x, 0.0f);
}

}  // namespace
}  // namespace orbit
