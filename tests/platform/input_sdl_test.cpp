/*
 * Pushes real events onto SDL's queue and checks how SdlInput translates them into the world's
 * Input. Push queues an event; Poll drains the queue, feeds Input and begins its frame, so results
 * can be read straight after it without running a world frame. What concerns the application
 * rather than the game, such as quit, resize and lost focus, comes back in the PollResult. SDL's
 * queue is shared by the whole process, which is why the fixture starts, empties and shuts down
 * SDL around each test.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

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
        // Starting SDL can queue events of its own; they are dropped so that a test sees just what
        // it pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        world.SetScreenSize({1000, 500});
        sdl = std::make_unique<SdlInput>();
    }
    ~SdlInputTest() override {
        // Members are destroyed after the destructor's body, so without this reset SdlInput would
        // be torn down after SDL_Quit.
        sdl.reset();
        SDL_Quit();
    }

    PollResult Poll() { return sdl->Poll(world); }
    // SDL copies the event into its queue, so callers may change theirs and push it again.
    // SDL_PushEvent returns 1 on success; a failed ASSERT leaves this helper but does not stop the
    // calling test.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // The coordinates are fractions of the window from its top left corner, as SDL reports
    // fingers, not pixels.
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
    // SDL's finger ids can be large, so they are mapped to small ones counting from 1; 0 belongs
    // to the mouse. With a 1000 x 500 screen, x is 0.25 * 1000 = 250 and y is (1 - 0.2) * 500 =
    // 400.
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
    // This extra poll removes the ended touch and frees id 1, while finger 42 still holds id 2.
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
    // Same place, other button: the touch count of 1 below shows that the right button makes no
    // touch.
    SDL_Event right = down;
    right.button.button = SDL_BUTTON_RIGHT;
    Push(right);
    Poll();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).id, 0);
    EXPECT_EQ(input.PointerPosition(), Vec2(100, 400));

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // The mask says that the left button is down during the motion. The y axis flips, so moving
    // from 100 up to 90 gives a delta of +10.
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
    // A single poll takes in both keys and the resize, so they share one frame and one result.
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
    // No key event came in this poll, so the edge has passed, but without a key-up the key stays
    // held.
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
        // Has no initial value, so it must be set before the hooks are installed.
        SdlInput* sdl;
        void PollInput(World& w) override { sdl->Poll(w); }
    } hooks;
    hooks.sdl = sdl.get();
    world.SetHooks(&hooks);
    // Sixty frames give the easing time to settle at 0.5 on x; the vector keeps length 1, so the
    // other axes shrink to match.
    Frames(60);
    world.SetHooks(nullptr);
    EXPECT_NEAR(input.Acceleration().x, 0.5f, 1e-4f);
    EXPECT_NEAR(glm::length(input.Acceleration()), 1.0f, 1e-4f);
}

TEST_F(SdlInputTest, LeavingTheWindowIsReportedOnceAndLastsUntilTheReturn) {
    auto window = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    };
    struct Case {
        Uint8 leave;
        Uint8 back;
    };
    // Both cases use the same SdlInput, so each must end with the return, or the next leave would
    // not start from presence.
    for (const Case& c : {Case{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
                          Case{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}}) {
        Push(window(c.leave));
        // focusLost is an event of one poll, while Away() is a state that lasts until the matching
        // return.
        EXPECT_TRUE(Poll().focusLost);
        EXPECT_TRUE(sdl->Away());
        EXPECT_FALSE(Poll().focusLost) << "reported in the frame it happens only";
        EXPECT_TRUE(sdl->Away());
        Push(window(c.back));
        Poll();
        EXPECT_FALSE(sdl->Away());
    }
    SDL_Event background{};
    // Mobile systems report leaving through application events instead of window events; the
    // outcome must be the same.
    background.type = SDL_APP_DIDENTERBACKGROUND;
    Push(background);
    EXPECT_TRUE(Poll().focusLost);
    SDL_Event foreground{};
    foreground.type = SDL_APP_DIDENTERFOREGROUND;
    Push(foreground);
    Poll();
    EXPECT_FALSE(sdl->Away());
}

TEST_F(SdlInputTest, GamepadMappingsComeFromTheFileWhenThereIsOne) {
    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "/gamecontrollerdb.txt";
    {
        // The enclosing block closes the stream, which writes the file out before the loader opens
        // it.
        std::ofstream f(path);
        f << "# a community mapping file\n"
             "03000000aabb0000ccdd000000000000,Test Pad,a:b0,b:b1,x:b2,y:b3,start:b7,"
             "leftx:a0,lefty:a1,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,platform:Linux,\n";
    }
    // One mapping is counted: the comment line does not add to it.
    EXPECT_EQ(sdl->LoadGamepadMappings(path, world.GetLog()), 1);
    SDL_JoystickGUID guid = SDL_JoystickGetGUIDFromString("03000000aabb0000ccdd000000000000");
    // SDL allocates this string and the caller has to release it with SDL_free; an unknown GUID
    // gives null.
    char* mapping = SDL_GameControllerMappingForGUID(guid);
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Test Pad"), std::string::npos);
    SDL_free(mapping);
    std::remove(path.c_str());
    EXPECT_EQ(sdl->LoadGamepadMappings(path, world.GetLog()), 0) << "no file: none, quietly";
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "gamepad"), 0);
}

}  // namespace
}  // namespace orbit
