/*
 * Plays simulated rewarded videos under stepped frames and checks what listeners hear, what the
 * card shows and when the next video is ready. Results reach listeners in a later frame, so a step
 * comes between Show and reading the events. Install puts a fresh service into the world and
 * connects the fixture's listener, whose text lines are what the tests compare. The delivery rules
 * are tested separately on a recording fake, and a render test reads pixels to see the card cover
 * the game.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/services/LocalRewardedVideo.h"
#include "platform/services/RecordingRewardedVideo.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "render_fixture.h"
#include "tests/support/Keys.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

using Mode = LocalRewardedVideo::Mode;

constexpr const char* kPlacement = "rewardedVideo";

const char* Name(ShowResult r) {
    switch (r) {
        case ShowResult::Failed:
            return "failed";
        case ShowResult::Skipped:
            return "skipped";
        case ShowResult::Finished:
            return "finished";
    }
    return "?";
}

/// Writes down every callback as a line: "ready ", "error <message>", "start <placement>",
/// "finished <placement> <result>".
struct Listener : RewardedVideoListener {
    void OnVideoReady(const std::string& p) override { events.push_back("ready " + p); }
    void OnVideoError(const std::string& m) override { events.push_back("error " + m); }
    void OnVideoStart(const std::string& p) override { events.push_back("start " + p); }
    void OnVideoFinished(const std::string& p, ShowResult r) override {
        events.push_back("finished " + p + " " + Name(r));
        // Removes a listener from inside a callback, to test that the list may change while a
        // result is being delivered.
        if (removeOnFinish)
            removeOnFinish->RemoveListener(*removeOnFinishListener);
    }
    /// The last "finished ..." line, or "".
    std::string Finished() const {
        // Searches from the newest event back, so an earlier video's result does not hide the
        // latest one. Calling rfind with position 0 makes it a prefix test.
        for (auto e = events.rbegin(); e != events.rend(); ++e)
            if (e->rfind("finished", 0) == 0)
                return *e;
        return "";
    }
    // Compares whole lines, so "ready " with its trailing space matches only a ready event whose
    // placement is empty.
    bool Saw(const std::string& line) const {
        return std::find(events.begin(), events.end(), line) != events.end();
    }
    std::vector<std::string> events;
    RewardedVideo* removeOnFinish = nullptr;
    RewardedVideoListener* removeOnFinishListener = nullptr;
};

class LocalRewardedVideoTest : public test::WorldTest {
protected:
    // The listener is a member and is destroyed before the base class, so it is taken off the
    // service first. A test may have removed it already, so a second removal has to be harmless.
    ~LocalRewardedVideoTest() override {
        if (ads)
            ads->RemoveListener(listener);
    }
    /// A local service in `mode`, initialised and listened to.
    LocalRewardedVideo& Install(Mode mode) {
        ads = &world.SetSystem<RewardedVideo>(std::make_unique<LocalRewardedVideo>(world, mode));
        // Added before Initialize so that no event of the start-up can be missed.
        ads->AddListener(listener);
        ads->Initialize("1234567", false);
        return static_cast<LocalRewardedVideo&>(*ads);
    }
    /// Steps frames until a video ends (at most `limit` seconds); the seconds it took.
    double UntilFinished(double limit = 10.0) {
        // Measures world time, not machine time. A result already in the listener ends the wait at
        // once with 0, so events must be cleared between videos; without any result the answer is
        // about `limit`.
        const double start = world.GetTime().time;
        while (listener.Finished().empty() && world.GetTime().time - start < limit)
            Frames(1);
        return world.GetTime().time - start;
    }
    SceneObject* Card() { return world.Find("RewardedVideo"); }

    Listener listener;
    RewardedVideo* ads = nullptr;
};

TEST_F(LocalRewardedVideoTest, EachModeEndsItsVideoAsItSays) {
    struct Case {
        Mode mode;
        const char* result;  // "": the video cannot even be asked for
        double seconds;      // until the result, about
        bool card;
        bool skipControl;
    };
    // Watch and Finish run to the end, but only Watch offers the skip control. Skip ends itself
    // early. Fail becomes ready and then fails when shown, while Never does not become ready at
    // all; neither of these two opens a card.
    const Case cases[] = {
        {Mode::Watch, "finished", LocalRewardedVideo::kVideoLength, true, true},
        {Mode::Finish, "finished", LocalRewardedVideo::kVideoLength, true, false},
        {Mode::Skip, "skipped", LocalRewardedVideo::kSkipAfter, true, true},
        {Mode::Fail, "failed", 0.0, false, false},
        {Mode::Never, "failed", 0.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        listener.events.clear();
        LocalRewardedVideo& local = Install(c.mode);
        // 0.9 and then 0.2 more seconds bracket the start-up delay: not ready at 0.9, ready at
        // 1.1.
        Seconds(0.9);
        EXPECT_FALSE(local.IsReady(kPlacement)) << "ready only a moment after initialising";
        Seconds(0.2);
        const bool ready = c.mode != Mode::Never;
        EXPECT_EQ(local.IsReady(kPlacement), ready);
        EXPECT_EQ(listener.Saw("ready "), ready);

        local.Show(kPlacement);
        Frames(1);
        EXPECT_EQ(Card() != nullptr, c.card);
        EXPECT_EQ(Card() && Card()->Child("Skip"), c.skipControl);
        EXPECT_EQ(listener.Saw("start rewardedVideo"), c.card);
        // The frame stepped above is not part of the measured time, and the tolerance absorbs it.
        // The failing modes have reported by then, which gives 0.
        EXPECT_NEAR(UntilFinished(), c.seconds, 0.05);
        EXPECT_EQ(listener.Finished(), std::string("finished rewardedVideo ") + c.result);
        // Watch, for example, has "ready ", a start and an end, three lines less one; Never has
        // just an error and an end.
        EXPECT_EQ(listener.events.size() - (ready ? 1 : 0), 2u)
            << "a start and an end, or an error and an end";
        Frames(1);
        EXPECT_EQ(Card(), nullptr) << "the card goes with its video";
        EXPECT_FALSE(local.Playing());
        if (ready) {
            Seconds(1.05);
            EXPECT_TRUE(local.IsReady(kPlacement)) << "ready again for the next one";
        }
        // The next round replaces this service, and the destructor of the fixture only reaches the
        // last one installed.
        ads->RemoveListener(listener);
    }
}

TEST_F(LocalRewardedVideoTest, SkipControlSkipsByTouch) {
    LocalRewardedVideo& local = Install(Mode::Watch);
    Seconds(1.1);
    local.Show(kPlacement);
    Frames(1);
    Seconds(2.0);
    // The position is read from the card's own layout, so the test holds wherever the control is
    // placed; the frames above give the card time to appear.
    const Vec2 at = Card()->Child("Skip")->GetComponent<RectTransform>()->ScreenRect().Center();
    Input& input = world.System<Input>();
    // Press and release go into separate frames, so the control sees a whole tap.
    input.InjectTouch(1, at, TouchPhase::Began);
    Frames(1);
    input.InjectTouch(1, at, TouchPhase::Ended);
    Frames(2);
    EXPECT_EQ(listener.Finished(), "finished rewardedVideo skipped");
    EXPECT_EQ(Card(), nullptr);
}

TEST_F(LocalRewardedVideoTest, OnlyEscapeAndGamepadBSkipAndNotWhileHeldSinceTheCardOpened) {
    LocalRewardedVideo& local = Install(Mode::Watch);
    Seconds(1.1);
    local.Show(kPlacement);
    Frames(1);
    // Space (the fire key), Enter and A operate controls elsewhere; here they do nothing.
    for (Key k : {Key::Space, Key::Enter, Key::Up})
        test::Press(world, k);
    test::Press(world, GamepadButton::A);
    EXPECT_TRUE(local.Playing());
    EXPECT_EQ(test::Focused(world), "none") << "keys leave the game under the card alone";
    test::Press(world, GamepadButton::B);
    EXPECT_EQ(listener.Finished(), "finished rewardedVideo skipped");
    EXPECT_EQ(Card(), nullptr);

    Input& input = world.System<Input>();
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "B" : "Escape");
        // Finished would otherwise still return the skipped result of the video before, and the
        // last check would pass without a new skip.
        listener.events.clear();
        // Gives the service time to become ready again after the previous video.
        Seconds(1.1);
        // Held as the card opens: nothing until it is released and pressed again.
        pad ? input.SetButton(GamepadButton::B, true) : input.SetKey(Key::Escape, true);
        local.Show(kPlacement);
        Frames(30);
        EXPECT_TRUE(local.Playing());
        pad ? input.SetButton(GamepadButton::B, false) : input.SetKey(Key::Escape, false);
        // Letting go is not a skip either; only a fresh press is.
        Frames(1);
        EXPECT_TRUE(local.Playing());
        pad ? test::Press(world, GamepadButton::B) : test::Press(world, Key::Escape);
        EXPECT_EQ(listener.Finished(), "finished rewardedVideo skipped");
    }
}

TEST_F(LocalRewardedVideoTest, VideosThatCannotPlayFailAtOnceWithAReason) {
    // Install would initialise the service, so this one is put in by hand to be shown too early.
    auto& early = static_cast<LocalRewardedVideo&>(
        world.SetSystem<RewardedVideo>(std::make_unique<LocalRewardedVideo>(world, Mode::Watch)));
    early.AddListener(listener);
    early.Show(kPlacement);  // before initialising
    Frames(1);
    EXPECT_TRUE(listener.Saw("error the service is not initialised"));
    EXPECT_EQ(listener.Finished(), "finished rewardedVideo failed");
    early.RemoveListener(listener);

    listener.events.clear();
    LocalRewardedVideo& local = Install(Mode::Watch);
    Seconds(1.1);
    local.Show(kPlacement);
    // The refusal concerns only "other": it gets the error and the failed result, and the playing
    // video is left alone.
    local.Show("other");
    Frames(1);
    EXPECT_TRUE(listener.Saw("error another video is playing"));
    EXPECT_EQ(listener.Finished(), "finished other failed");
    EXPECT_TRUE(local.Playing()) << "the first one plays on";
    UntilFinished();
    // The failed line of "other" already counts as a result, so UntilFinished returns without a
    // step and it is these seconds that play the first video to its end.
    Seconds(LocalRewardedVideo::kVideoLength);
    EXPECT_EQ(listener.Finished(), "finished rewardedVideo finished");
    // One warning for the video shown before initialising and one for "other".
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "ads: cannot show"), 2);
}

TEST_F(LocalRewardedVideoTest, CardLeavingWithItsSceneEndsTheVideoSkipped) {
    world.RegisterScene("A", [](World&) {});
    world.RegisterScene("B", [](World&) {});
    world.LoadSceneNow("A");
    LocalRewardedVideo& local = Install(Mode::Watch);
    Seconds(1.1);
    local.Show(kPlacement);
    Frames(1);
    // The card lives in scene A and leaves with it in mid video. The listener must still get a
    // result, or a game waiting for one would be stuck.
    world.LoadScene("B");
    Frames(2);
    EXPECT_EQ(listener.Finished(), "finished rewardedVideo skipped");
    EXPECT_FALSE(local.Playing());
}

TEST_F(LocalRewardedVideoTest, FrozenWorldHoldsTheCountdown) {
    LocalRewardedVideo& local = Install(Mode::Finish);
    Seconds(1.1);
    local.Show(kPlacement);
    Seconds(2.0);
    world.SetFrozen(true);
    Frames(600);
    EXPECT_TRUE(local.Playing());
    // Two seconds were played before the freeze and three are left. The 600 frozen frames take
    // nothing off, so the same three seconds remain to run afterwards.
    EXPECT_EQ(Card()->Child("Panel")->Child("Ring")->Child("Countdown")->GetComponent<Text>()->text,
              "3");
    world.SetFrozen(false);
    EXPECT_NEAR(UntilFinished(), 3.0, 0.05);
    EXPECT_EQ(listener.Finished(), "finished rewardedVideo finished");
}

TEST(RewardedVideoTest, CallbacksComeLaterToTheListenersOfThatMoment) {
    World world;
    RecordingRewardedVideo& ads = RecordingRewardedVideo::Install(world);
    Listener first, second, gone;
    ads.AddListener(first);
    ads.AddListener(first);  // once is enough
    ads.AddListener(second);
    ads.AddListener(gone);
    // The first to hear the end stops the second from hearing it.
    first.removeOnFinish = &ads;
    // The second listener is registered after the first, so its removal happens before its turn to
    // hear the end.
    first.removeOnFinishListener = &second;

    ads.Show(kPlacement);
    ads.EndVideo(ShowResult::Finished);
    // Removed after both callbacks were queued but before the frame that delivers them, so it must
    // hear neither.
    ads.RemoveListener(gone);
    EXPECT_TRUE(first.events.empty()) << "nothing inside the call that asked";
    world.Frame(1.0f / 60);
    EXPECT_EQ(first.events,
              (std::vector<std::string>{"start rewardedVideo", "finished rewardedVideo finished"}));
    // The start reached it; the end did not, as the first listener had removed it by then.
    EXPECT_EQ(second.events, (std::vector<std::string>{"start rewardedVideo"}));
    EXPECT_TRUE(gone.events.empty());
    EXPECT_EQ(ads.PendingCallbacks(), 0u);
    // The last listener still registered; it is destroyed before the world that holds the service.
    ads.RemoveListener(first);
}

// The card through the real renderer: it hides the game's own canvas while it plays.
class RewardedVideoCardRenderTest : public RenderTest {};

TEST_F(RewardedVideoCardRenderTest, CardCoversTheGameWhilePlaying) {
    world.SetScreenSize(Vec2(static_cast<float>(kWidth), static_cast<float>(kHeight)));
    SceneObject& game = world.CreateObject("Canvas");
    game.AddComponent<Canvas>();
    SceneObject& red = game.AddChild("Red");
    red.AddComponent<RectTransform>().Stretch();
    red.AddComponent<RawImage>().color = Vec4(1, 0, 0, 1);
    auto& ads = static_cast<LocalRewardedVideo&>(
        world.SetSystem<RewardedVideo>(std::make_unique<LocalRewardedVideo>(world, Mode::Skip)));
    ads.Initialize("", false);
    // 70 frames are about 1.17 seconds, enough for the service to become ready.
    world.Run(70, 1.0f / 60);
    ads.Show(kPlacement);
    world.Frame(1.0f / 60);
    Draw();
    const Vec4 corner = Pixel(2, 2);
    EXPECT_LT(corner.x, 0.2f) << "the card's backdrop hides the game";
    // The same span again is enough for Skip mode to end its video and take the card away.
    world.Run(70, 1.0f / 60);
    Draw();
    EXPECT_GT(Pixel(2, 2).x, 0.9f) << "the game shows again once the video ends";
}

}  // namespace
}  // namespace orbit
