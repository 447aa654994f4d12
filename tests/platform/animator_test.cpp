/*
 * Drives an Animator inside a small test world: each test builds clips in code, puts them in
 * states, steps time with Frames or Seconds, and reads the result back from transforms, colours,
 * event counters or the world's log. The first state added is the one that plays, unless
 * SetDefaultState names another. Conditions and clip time move on only when a frame runs, while
 * Play switches at once, so the tests count frames exactly and the order of setting a parameter
 * and stepping matters.
 */
#include <memory>

#include "platform/render/Animator.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/RawImage.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

// Expected clip times are counted in steps of this length, so it must equal the step that Frames
// takes when no other is given.
constexpr float kDt = 1.0f / 60.0f;

class AnimatorTest : public test::WorldTest {
protected:
    /// A non-looping 0.3 s clip shrinking its object from 1 to 0, as a crater vanishes.
    static std::shared_ptr<AnimationClip> Shrink(bool looping = false) {
        auto clip = std::make_shared<AnimationClip>("Shrink", 0.3f, looping);
        // The empty path addresses the animator's own object rather than a child, which is why
        // ScaleX can read the result from obj.
        clip->Scale("", {{0, Vec3(1)}, {0.3f, Vec3(0)}});
        return clip;
    }
    float ScaleX() const { return obj.GetTransform().LocalScale().x; }

    // Must stay above animator, because members are initialised in order of declaration and the
    // component is added to this object.
    SceneObject& obj = world.CreateObject("Crater");
    Animator& animator = obj.AddComponent<Animator>();
};

TEST_F(AnimatorTest, ScaleCurveReachesItsKeysAtTheirTimes) {
    auto clip = std::make_shared<AnimationClip>("Pulse", 0.4f);
    clip->Scale("", {{0, Vec3(1)}, {0.2f, Vec3(2, 3, 4)}, {0.4f, Vec3(1)}});
    animator.AddState("Pulse", clip);
    Seconds(0.1);
    EXPECT_NEAR(ScaleX(), 1.5f, 1e-3f);  // halfway between the first two keys
    Seconds(0.1);
    EXPECT_NEAR(obj.GetTransform().LocalScale().y, 3.0f, 1e-3f);
    EXPECT_NEAR(obj.GetTransform().LocalScale().z, 4.0f, 1e-3f);
    // Brings the total to 0.5 s on a 0.4 s clip. The pose stays at the last key, but the
    // normalized time runs on to about 1.25 instead of stopping at 1.
    Seconds(0.3);
    EXPECT_EQ(obj.GetTransform().LocalScale(), Vec3(1));  // held at the last key
    EXPECT_GT(animator.NormalizedTime(), 1.0f);
}

TEST_F(AnimatorTest, CurvesReachChildrenByPathAndEaseAndSlerp) {
    // Lid sits under Box, which sits under obj, so its path from the animator is "Box/Lid".
    SceneObject& lid = world.CreateObject("Lid", &world.CreateObject("Box", &obj));
    auto clip = std::make_shared<AnimationClip>("Open", 1.0f);
    // The easing belongs to the position curve alone. The rotation beside it stays linear, so a
    // quarter of the way to 90 degrees is 22.5, while the position at the same moment is at 3 *
    // 0.25^2 - 2 * 0.25^3 = 0.15625.
    clip->Position("Box/Lid", {{0, Vec3(0)}, {1, Vec3(0, 2, 0)}}, Ease::InOut)
        .Rotation("Box/Lid", {{0, Identity()}, {1, AngleAxis(90, Vec3(1, 0, 0))}})
        .EulerAngles("", {{0, Vec3(0)}, {1, Vec3(0, 360, 0)}});
    animator.AddState("Open", clip);
    Seconds(0.25);
    // Smoothstep at a quarter: 0.15625 of the way.
    EXPECT_NEAR(lid.GetTransform().LocalPosition().y, 2 * 0.15625f, 1e-3f);
    EXPECT_NEAR(Angle(lid.GetTransform().LocalRotation(), AngleAxis(22.5f, Vec3(1, 0, 0))), 0,
                0.1f);
    // Euler keys turn the whole way round instead of collapsing to no turn.
    EXPECT_NEAR(obj.GetTransform().LocalEulerAngles().y, 90, 0.1f);
    // A path that found no object would show up here as a warning.
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "animator:"), 0);
}

TEST_F(AnimatorTest, TriggerFiresOnceAndIsConsumed) {
    animator.AddState("Idle");
    animator.AddState("Vanish", Shrink());
    animator.AddTransition("Idle", "Vanish").WhenTrigger("Vanish");
    animator.AddTransition("Vanish", "Idle").AtExitTime();
    Frames(3);
    EXPECT_TRUE(animator.IsInState("Idle"));
    EXPECT_EQ(ScaleX(), 1.0f);  // the empty state applies nothing

    animator.SetTrigger("Vanish");
    // A trigger that no transition has taken yet reads as a true bool, and taking it sets it back
    // to false.
    EXPECT_TRUE(animator.GetBool("Vanish"));
    // The frame that takes the transition also advances the new state by its full step. That is
    // why one more frame gives two steps of clip time, 2 / 60 / 0.3 = 0.111, and not one.
    Frames(1);
    EXPECT_TRUE(animator.IsInState("Vanish"));
    EXPECT_FALSE(animator.GetBool("Vanish"));
    Frames(1);
    EXPECT_NEAR(animator.NormalizedTime(), 2 * kDt / 0.3f, 1e-4f);  // not restarted

    // Back in Idle after the clip: the consumed trigger does not send it round again.
    Seconds(0.4);
    EXPECT_TRUE(animator.IsInState("Idle"));
    // Idle has no clip and writes nothing, so the scale stays where Vanish left it instead of
    // going back to 1.
    EXPECT_NEAR(ScaleX(), 0.0f, 1e-6f);
}

TEST_F(AnimatorTest, TriggerWaitsUntilATransitionTakesItOrItIsReset) {
    animator.AddState("Idle");
    animator.AddState("Ready");
    animator.AddState("Gone");
    animator.AddTransition("Idle", "Ready").WhenBool("armed", true);
    animator.AddTransition("Ready", "Gone").WhenTrigger("Go");

    // No transition out of Idle asks for this trigger, so it stays pending while the animator
    // waits there.
    animator.SetTrigger("Go");
    Frames(2);
    EXPECT_TRUE(animator.IsInState("Idle"));
    animator.SetBool("armed", true);
    // Only one transition is taken per frame: although "Go" is already set, the animator stops in
    // Ready and reaches Gone a frame later.
    Frames(1);
    EXPECT_TRUE(animator.IsInState("Ready"));
    Frames(1);
    EXPECT_TRUE(animator.IsInState("Gone"));

    animator.Play("Ready");
    animator.SetTrigger("Go");
    animator.ResetTrigger("Go");
    Frames(1);
    EXPECT_TRUE(animator.IsInState("Ready"));
}

TEST_F(AnimatorTest, AnyStateTriggerDoesNotRestartTheStateItLeadsTo) {
    animator.AddState("Idle");
    animator.AddState("Start", Shrink());
    animator.AddAnyStateTransition("Start").WhenTrigger("Start");
    animator.SetTrigger("Start");
    Frames(2);
    // Set while Start is already playing. A restart would put the clip back to one step, but the
    // check below expects all three, 3 / 60 / 0.3 = 0.167.
    animator.SetTrigger("Start");
    Frames(1);
    EXPECT_TRUE(animator.IsInState("Start"));
    EXPECT_NEAR(animator.NormalizedTime(), 3 * kDt / 0.3f, 1e-4f);
}

TEST_F(AnimatorTest, BoolSwitchesStatesBothWays) {
    animator.AddState("Idle");
    animator.AddState("Walk", Shrink(true));
    animator.AddTransition("Idle", "Walk").WhenBool("isWalking", true);
    animator.AddTransition("Walk", "Idle").WhenBool("isWalking", false);
    // "isWalking" has not been set yet and counts as false, so the transition to Walk is not
    // taken.
    Frames(2);
    EXPECT_TRUE(animator.IsInState("Idle"));
    animator.SetBool("isWalking", true);
    Frames(2);
    EXPECT_TRUE(animator.IsInState("Walk"));
    EXPECT_TRUE(animator.GetBool("isWalking"));
    animator.SetBool("isWalking", false);
    Frames(1);
    EXPECT_TRUE(animator.IsInState("Idle"));
}

TEST_F(AnimatorTest, PlayStartsAStateAtAGivenTime) {
    animator.AddState("Idle");
    animator.AddState("Vanish", Shrink(), 2.0f);
    Frames(1);
    // The last argument is a fraction of the clip, not seconds, and it can be read back before a
    // frame has run.
    animator.Play("Vanish", 0, 0.5f);
    EXPECT_EQ(animator.CurrentStateName(), "Vanish");
    EXPECT_FLOAT_EQ(animator.NormalizedTime(), 0.5f);
    Frames(1);
    // Half of 0.3 s plus one frame at double speed.
    EXPECT_NEAR(ScaleX(), 1.0f - (0.15f + 2 * kDt) / 0.3f, 1e-4f);

    // An unknown name is logged as an error and leaves the current state playing.
    animator.Play("Missing");
    EXPECT_TRUE(animator.IsInState("Vanish"));
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Error, "animator: 'Crater' has no state 'Missing'"));
}

TEST_F(AnimatorTest, EndEventFiresOnceOrEveryCycle) {
    int once = 0;
    int looped = 0;
    auto bind = [this](bool looping, int& calls) {
        Animator& a = world.CreateObject("Notice").AddComponent<Animator>();
        auto clip = Shrink(looping);
        clip->AddEndEvent("Done");
        a.AddState("In", clip);
        // Capturing the reference parameter by reference reaches the caller's counter itself, so
        // the handler stays valid after bind returns. The counters have to outlive the frames run
        // below.
        a.BindEvent("Done", [&calls] { ++calls; });
    };
    bind(false, once);
    bind(true, looped);
    Seconds(1.0);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(looped, 3);  // at 0.3, 0.6 and 0.9 s
}

TEST_F(AnimatorTest, EventsAtTheStartAndInsideAClipFireOncePerPlay) {
    auto clip = std::make_shared<AnimationClip>("In", 1.0f);
    clip->AddEvent(0, "Begin").AddEvent(0.5f, "Mid");
    animator.AddState("In", clip);
    int begin = 0;
    int mid = 0;
    animator.BindEvent("Begin", [&begin] { ++begin; });
    animator.BindEvent("Mid", [&mid] { ++mid; });
    // Quarter-second frames land exactly on the event: it ends one frame and starts the next.
    Frames(1, 0.25f);
    EXPECT_EQ(begin, 1);
    EXPECT_EQ(mid, 0);
    Frames(1, 0.25f);
    EXPECT_EQ(mid, 1);
    // Runs on to 1.5 s, past the end of the 1 s clip. Neither the frame starting on 0.5 s nor the
    // held end may fire "Mid" again.
    Frames(4, 0.25f);
    EXPECT_EQ(mid, 1);
    // Play on the state that is already current starts it from the beginning, and its events can
    // fire again.
    animator.Play("In");
    Frames(4, 0.25f);
    EXPECT_EQ(begin, 2);
    EXPECT_EQ(mid, 2);
}

TEST_F(AnimatorTest, EventHandlerThatPlaysAnotherStateEndsTheOldClipsEvents) {
    auto clip = std::make_shared<AnimationClip>("In", 0.1f);
    // Both events fall on the same moment and are delivered in the order they were added. The
    // handler of the first leaves the state, so the second must be dropped.
    clip->AddEndEvent("Hide").AddEndEvent("After");
    animator.AddState("In", clip);
    animator.AddState("Idle");
    bool after = false;
    animator.BindEvent("Hide", [this] { animator.Play("Idle"); });
    animator.BindEvent("After", [&after] { after = true; });
    Seconds(0.2);
    EXPECT_TRUE(animator.IsInState("Idle"));
    EXPECT_FALSE(after);
}

TEST_F(AnimatorTest, UnboundEventIsLoggedOnce) {
    auto clip = std::make_shared<AnimationClip>("Blink", 0.1f, true);
    clip->AddEndEvent("Blinked");
    animator.AddState("Blink", clip);
    // The 0.1 s loop ends several times in this span, yet the missing handler is reported once.
    Seconds(0.5);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "no handler for event 'Blinked'"), 1);
}

TEST_F(AnimatorTest, ColourAndAlphaCurvesDriveAGraphic) {
    SceneObject& image = world.CreateObject("Image", &obj);
    RawImage& raw = image.AddComponent<RawImage>();
    auto fade = std::make_shared<AnimationClip>("Fade", 1.0f);
    fade->Alpha("Image", {{0, 1.0f}, {1, 0.0f}});
    auto tint = std::make_shared<AnimationClip>("Tint", 1.0f);
    tint->Color("Image", {{0, Vec4(1, 0, 0, 1)}, {1, Vec4(0, 0, 1, 0.5f)}});
    animator.AddState("Fade", fade);
    animator.AddState("Tint", tint);

    raw.color = Vec4(0.2f, 0.4f, 0.6f, 1.0f);
    Seconds(0.5);
    EXPECT_NEAR(raw.color.w, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(raw.color.y, 0.4f);  // alpha alone leaves the tint

    animator.Play("Tint");
    // Halfway from (1, 0, 0, 1) to (0, 0, 1, 0.5) is (0.5, 0, 0.5, 0.75): a colour curve drives
    // alpha too.
    Seconds(0.5);
    EXPECT_NEAR(raw.color.x, 0.5f, 1e-3f);
    EXPECT_NEAR(raw.color.z, 0.5f, 1e-3f);
    EXPECT_NEAR(raw.color.w, 0.75f, 1e-3f);
}

TEST_F(AnimatorTest, MissingTargetIsLoggedOnceAndTheRestStillApplies) {
    auto clip = std::make_shared<AnimationClip>("Broken", 1.0f);
    // The object has no graphic for the alpha curve to drive, and that must not keep the scale
    // curve after it from being applied. A curve with a single key is a constant.
    clip->Alpha("", {{0, 0.0f}}).Scale("", {{0, Vec3(2)}});
    animator.AddState("Broken", clip);
    Frames(3);
    EXPECT_EQ(ScaleX(), 2.0f);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "misses a target"), 1);
}

TEST_F(AnimatorTest, ATargetReplacedOrAddedLaterIsAnimated) {
    auto clip = std::make_shared<AnimationClip>("Wag", 1.0f, true);
    clip->EulerAngles("Tail", {{0, Vec3(0, 30, 0)}});
    animator.AddState("Wag", clip);
    Frames(2);  // no tail yet
    SceneObject* tail = &world.CreateObject("Tail", &obj);
    Frames(1);
    EXPECT_NEAR(tail->GetTransform().LocalEulerAngles().y, 30, 0.01f);
    // The new Tail has the same path but is another object, so a target found earlier cannot be
    // kept for good: the path has to be looked up again once its object is gone.
    world.Destroy(*tail);
    Frames(1);
    tail = &world.CreateObject("Tail", &obj);
    Frames(1);
    EXPECT_NEAR(tail->GetTransform().LocalEulerAngles().y, 30, 0.01f);
    // A held key turned by hand is turned back every frame.
    tail->GetTransform().SetLocalRotation(Identity());
    Frames(1);
    EXPECT_NEAR(tail->GetTransform().LocalEulerAngles().y, 30, 0.01f);
}

TEST_F(AnimatorTest, ExitTimeMovesToTheNextState) {
    auto open = std::make_shared<AnimationClip>("Open", 0.5f);
    open->Scale("", {{0, Vec3(0)}, {0.5f, Vec3(1)}});
    animator.AddState("Closed");
    animator.AddState("Opening", open);
    animator.AddState("Open");
    // Without this the animator would begin in Closed, the first state added.
    animator.SetDefaultState("Opening");
    animator.AddTransition("Opening", "Open").AtExitTime();
    Frames(27);
    EXPECT_TRUE(animator.IsInState("Opening"));
    // Frame 30 is 0.5 s, the exact end of the clip. The last key is applied in that frame and the
    // exit follows in the next, so the object is fully open before the state changes.
    Frames(3);  // reaches the end of the clip
    EXPECT_TRUE(animator.IsInState("Opening"));
    EXPECT_NEAR(ScaleX(), 1.0f, 1e-6f);
    Frames(1);
    EXPECT_TRUE(animator.IsInState("Open"));
    EXPECT_NEAR(ScaleX(), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace orbit
