/*
 * Gives rendering tests a small hidden window, a renderer and a world, with helpers that fill the
 * world, draw one frame and look at its pixels. A test adds its objects first and then calls Draw,
 * which copies the frame into a shared buffer. The pixel and sky helpers need a completed Draw,
 * because the buffer is empty and its size is zero until then. Without a GL context the tests are
 * skipped rather than failed.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/store/KeyValueStore.h"

namespace orbit {

/// A world drawn into a small offscreen window (SDL's offscreen driver, llvmpipe).
class RenderTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    void SetUp() override {
        // The final 0 keeps a driver already set in the environment, so offscreen is only the
        // default.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowSettings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.hidden = true;
        settings.vsync = false;
        std::string error;
        window = Window::Open(settings, error);
        if (!window)
            GTEST_SKIP() << "no GL context: " << error;
        renderer = std::make_unique<Renderer>(*window);
        world.GetLog().SetEcho(false);
    }

    /// A camera at the origin looking along +Z, tagged "MainCamera".
    Camera& AddCamera(Vec3 position = Vec3(0), Quat rotation = Identity()) {
        SceneObject& o = world.CreateObject("Main Camera");
        o.SetTag("MainCamera");
        o.GetTransform().SetPositionAndRotation(position, rotation);
        return o.AddComponent<Camera>();
    }

    /// A white sun shining along +Z (from behind the default camera).
    Light& AddSun() {
        SceneObject& o = world.CreateObject("Sun");
        Light& l = o.AddComponent<Light>(Light::Type::Directional);
        return l;
    }

    MeshRenderer& AddRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                              Vec3 position) {
        SceneObject& o = world.CreateObject("Shape");
        o.GetTransform().SetPosition(position);
        return o.AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
    }

    void Draw() {
        renderer->Render(world);
        // A failed assertion here returns from Draw alone; the calling test carries on with
        // whatever the buffer holds.
        ASSERT_TRUE(window->ReadPixels(pixels, width, height));
    }

    /// Pixel at (x, y) from the bottom-left, channels 0..1.
    Vec4 Pixel(int x, int y) const {
        // Four bytes per pixel, bottom row first: in a frame 160 wide, (2, 1) starts at byte (1 *
        // 160 + 2) * 4 = 648.
        const size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return Vec4(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]) / 255.0f;
    }

    /// Sky colour the gradient gives row y.
    Vec3 SkyAt(int y) {
        const Environment& e = world.GetEnvironment();
        // The half samples the row at its pixel centres: of 120 rows, row 0 gives about 0.004 and
        // row 119 about 0.996.
        return glm::mix(e.skyBottom, e.skyTop,
                        (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
    }

    World world;
    // Declared before the renderer so that it is destroyed after it: the renderer is built on this
    // window.
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
};

inline void ExpectColorNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& where) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << where;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << where;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << where;
}

}  // namespace orbit
