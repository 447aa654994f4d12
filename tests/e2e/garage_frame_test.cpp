#include <algorithm>

#include "content/Content.h"
#include "platform/audio/AudioSystem.h"
#include "platform/ui/Text.h"
#include "tests/platform/render_fixture.h"

namespace orbit {
namespace {

class GarageFrameTest : public RenderTest {};

TEST_F(GarageFrameTest, TheStandShowsAVehicleAndItsPrice) {
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    RegisterScenes(world);
    world.Store().SetInt("Vehicle", 1);
    world.LoadSceneNow("Garage");
    world.Run(2, 1.0f / 60);
    renderer->Render(world);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(window->ReadPixels(rgba, w, h));

    // The vehicle stands where the camera projects the stand: its colours, not the grey stand.
    const Camera* cam = world.FindWithTag("MainCamera")->GetComponent<Camera>();
    // Half a unit up: the vehicle's origin is on the stand, between its wheels.
    const Vec3 p =
        cam->WorldToScreenPoint(world.Find("Stand")->GetTransform().Position() + Vec3(0, 0.5f, 0));
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    ASSERT_TRUE(x > 0 && x < w && y > 0 && y < h);
    int colourful = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const uint8_t* px = &rgba[(static_cast<size_t>(y + dy) * w + (x + dx)) * 4];
            const int hi = std::max({px[0], px[1], px[2]}), lo = std::min({px[0], px[1], px[2]});
            colourful += hi - lo > 60 ? 1 : 0;
        }
    EXPECT_GT(colourful, 10);
    EXPECT_NE(world.Find("Rover(Clone)"), nullptr);

    // The second vehicle is not owned: its price and the buy control show.
    const SceneObject* price = world.Find("Price");
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->GetComponent<Text>()->text, "150");
    EXPECT_EQ(world.Find("Name")->GetComponent<Text>()->text, "Rover");
    EXPECT_NE(world.Find("Buy"), nullptr);
    EXPECT_EQ(world.Find("Fit"), nullptr);
}

}  // namespace
}  // namespace orbit
