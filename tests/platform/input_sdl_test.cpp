#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/store/KeyValueStore.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

// Real SDL events through SDL's own queue; no window, so pixels follow the world's screen size.
class SdlInputTest : public test::WorldTest {
protected:
    SdlInputTest() {
        SDL_Init(SDL_INIT_EVENTS);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        world.SetScreenSize({1000, 500});
        sdl = std::make_unique<SdlInput>();
    }
    ~SdlInputTest() override {
        sdl.reset();
        SDL_Quit();
    }

    PollResult Poll() { return sdl->Poll(world); }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    std::unique_ptr<SdlInput> sdl;
    Input& input = world.System<Input>();
};

TEST_F(SdlInputTest, FingersArePixelsFromTheBottomLeftWithSmallIds) {
    Push(Finger(SDL_FINGERDOWN, 987654321, 0.25f, 0.2f));
    Push(Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
    Poll();
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).id, 1);
    EXPECT_EQ(input.GetTouch(1).id, 2);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.x, 250.0f);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.y, 400.0f)
        << "0.2 from the top is 400 px from the bottom";
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(input.PointerDown());

    Push(Finger(SDL_FINGERUP, 987654321, 0.25f, 0.2f));
    Poll();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    Poll();
    Push(Finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f));
    Poll();
    EXPECT_NE(input.FindTouch(1), nullptr) << "a freed id is given out again";
}

TEST_F(SdlInputTest, LeftMouseButtonIsTouchZero) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 100;
    Push(down);
    SDL_Event right = down;
    right.button.button = SDL_BUTTON_RIGHT;
    Push(right);
    Poll();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).id, 0);
    EXPECT_EQ(input.PointerPosition(), Vec2(100, 400));

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.state = SDL_BUTTON_LMASK;
    motion.motion.x = 130;
    motion.motion.y = 90;
    Push(motion);
    Poll();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, Vec2(30, 10));
}

TEST_F(SdlInputTest, KeysQuitAndResize) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_LEFT;
    Push(key);
    key.key.keysym.scancode = SDL_SCANCODE_7;
    Push(key);
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 800;
    resize.window.data2 = 600;
    Push(resize);
    PollResult r = Poll();
    EXPECT_FALSE(r.quit);
    EXPECT_TRUE(r.resized);
    EXPECT_EQ(world.ScreenSize(), Vec2(800, 600));
    EXPECT_TRUE(input.KeyDown(Key::Left));
    EXPECT_TRUE(input.KeyHeld(Key::Digit7));
    EXPECT_FLOAT_EQ(input.HorizontalAxis(), -1.0f);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_TRUE(Poll().quit);
    EXPECT_FALSE(input.KeyDown(Key::Left));
    EXPECT_TRUE(input.KeyHeld(Key::Left));
}

TEST_F(SdlInputTest, WithoutASensorQAndETiltTheSimulatedOne) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_E;
    Push(key);
    // Poll from inside frames so that the tilt eases with the frame time.
    struct Hooks : FrameHooks {
        SdlInput* sdl;
        void PollInput(World& w) override { sdl->Poll(w); }
    } hooks;
    hooks.sdl = sdl.get();
    world.SetHooks(&hooks);
    Frames(60);
    world.SetHooks(nullptr);
    EXPECT_NEAR(input.Acceleration().x, 0.5f, 1e-4f);
    EXPECT_NEAR(glm::length(input.Acceleration()), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace orbit
