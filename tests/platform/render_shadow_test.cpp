#include "platform/render/ContactShadow.h"
#include "tests/platform/render_fixture.h"

namespace orbit {
namespace {

/// A camera above a white ground sphere of radius 10 at the origin, looking straight down at the
/// point where an object with a contact shadow stands or hovers.
class ShadowTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (!window)
            return;
        AddCamera(Vec3(0, 16, 0), AngleAxis(90, Vec3(1, 0, 0)));
        AddSun().GetTransform().SetRotation(AngleAxis(90, Vec3(1, 0, 0)));
        AddRenderer(Mesh::Icosphere(3, 10.0f), Material::Create(Vec4(1)), Vec3(0));
        Environment& env = world.GetEnvironment();
        env.groundCentre = Vec3(0);
        env.groundRadius = 10.0f;
        caster = &world.CreateObject("Caster");
        caster->AddComponent<ContactShadow>(1.5f, 3.0f);
    }

    float CentreBrightness(float above) {
        caster->GetTransform().SetPosition(Vec3(0, 10.0f + above, 0));
        Draw();
        return Pixel(kWidth / 2, kHeight / 2).x;
    }

    SceneObject* caster = nullptr;
};

TEST_F(ShadowTest, DarkOnTheGroundUnderItsObjectFadingAsItRisesAndGoneAboveItsReach) {
    const float onGround = CentreBrightness(0.0f);
    const float halfway = CentreBrightness(1.5f);
    const float above = CentreBrightness(3.5f);
    caster->SetActive(false);
    const float none = CentreBrightness(0.0f);
    EXPECT_LT(onGround, none - 0.2f);
    EXPECT_GT(halfway, onGround + 0.05f);
    EXPECT_LT(halfway, none - 0.05f);
    EXPECT_NEAR(above, none, 1.0f / 255.0f);
}

TEST_F(ShadowTest, ThePlainLookDrawsNone) {
    renderer->SetPlainLook(true);
    const float withCaster = CentreBrightness(0.0f);
    caster->SetActive(false);
    EXPECT_EQ(CentreBrightness(0.0f), withCaster);
}

TEST_F(RenderTest, OnFlatGroundTheShadowLiesStraightBelow) {
    AddCamera(Vec3(0, 6, 0), AngleAxis(90, Vec3(1, 0, 0)));
    AddSun().GetTransform().SetRotation(AngleAxis(90, Vec3(1, 0, 0)));
    AddRenderer(Mesh::Plane(Vec2(40)), Material::Create(Vec4(1)), Vec3(0));
    SceneObject& caster = world.CreateObject("Caster");
    caster.GetTransform().SetPosition(Vec3(0, 0.2f, 0));
    caster.AddComponent<ContactShadow>(1.0f);
    Draw();
    const float centre = Pixel(kWidth / 2, kHeight / 2).x;
    const float edge = Pixel(2, kHeight / 2).x;
    EXPECT_LT(centre, edge - 0.2f);
    // Symmetric about the point below (between pixels 79 and 80, 59 and 60): as dark a little
    // left as a little right, a little up as a little down.
    EXPECT_NEAR(Pixel(kWidth / 2 - 11, kHeight / 2).x, Pixel(kWidth / 2 + 10, kHeight / 2).x,
                0.02f);
    EXPECT_NEAR(Pixel(kWidth / 2, kHeight / 2 - 11).x, Pixel(kWidth / 2, kHeight / 2 + 10).x,
                0.02f);
}

}  // namespace
}  // namespace orbit
