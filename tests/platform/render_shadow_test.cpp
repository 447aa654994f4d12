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

}  // namespace
}  // namespace orbit
