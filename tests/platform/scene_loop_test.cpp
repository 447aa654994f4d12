/*
 * Drives a test world by hand, frame by frame, and checks what its objects observe: callback
 * order, fixed steps, finds, parenting, routines, deferred calls, scene loads and freezing.
 * Recorder components append their callbacks to the log of the running fixture through one global
 * pointer, and tests clear that log before the stretch they want to compare. Changes such as
 * destruction or a queued scene load finish only when a frame runs, so many checks come in pairs,
 * before and after a frame. The random and math tests at plain TEST level need no world.
 */
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

using test::WorldTest;

// Points at the running fixture's log and is null otherwise, in which case a Recorder drops its
// note.
std::vector<std::string>* journal = nullptr;

/// Writes each callback it gets into the journal, prefixed with its object's name.
class Recorder : public Behaviour {
public:
    void OnCreate() override { Note("create"); }
    void OnEnabled() override { Note("enabled"); }
    void OnFirstFrame() override { Note("first"); }
    void OnPhysicsStep() override { Note("physics"); }
    void OnFrame() override { Note("frame"); }
    void OnDestroyed() override { Note("destroyed"); }
    void Note(const std::string& what) {
        if (journal)
            journal->push_back(Object().Name() + ":" + what);
    }
};

class SceneLoopTest : public WorldTest {
protected:
    SceneLoopTest() { journal = &log; }
    // This body runs before `log` and then the base with its world are torn down, so a Recorder
    // called during that teardown finds null instead of a dead vector.
    ~SceneLoopTest() override { journal = nullptr; }
    std::vector<std::string> log;
};

TEST_F(SceneLoopTest, FrameRunsCallbacksInOrder) {
    SceneObject& a = world.CreateObject("a");
    a.AddComponent<Recorder>();
    EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enabled"}));
    log.clear();
    // The fixed step is 0.02 s, so this frame holds exactly one: the first-frame callback comes
    // before it and the frame callback after.
    world.Frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"a:first", "a:physics", "a:frame"}));
    log.clear();
    // 1/60 s frames: no fixed step in some frames, never two.
    world.Frame(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"a:frame"}));
    log.clear();
    world.Frame(0.03f);  // 0.01 left over + 0.03: two steps
    EXPECT_EQ(log, (std::vector<std::string>{"a:physics", "a:physics", "a:frame"}));
}

// The same deltaTime field has two readings in one frame. A frame of 1/30 s (0.0333) holds one
// step, which reads 0.02, and the full frame time must be back before OnFrame.
TEST_F(SceneLoopTest, FrameTimeReadsFixedStepInsidePhysicsStep) {
    struct Probe : Behaviour {
        float inStep = 0, inFrame = 0;
        void OnPhysicsStep() override { inStep = GetWorld().GetTime().deltaTime; }
        void OnFrame() override { inFrame = GetWorld().GetTime().deltaTime; }
    };
    auto& p = world.CreateObject("p").AddComponent<Probe>();
    world.Frame(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(p.inStep, 0.02f);
    EXPECT_FLOAT_EQ(p.inFrame, 1.0f / 30.0f);
}

// The builder describes the object once, and Instantiate returns with creation already done. Only
// the root gets the "(Clone)" suffix, and both its callbacks run before those of its child.
TEST_F(SceneLoopTest, TemplateCopyIsNamedAndCreatedInsideTheCall) {
    Template t("Rock", [](SceneObject& root) {
        root.SetTag("Obstacle");
        root.AddComponent<Recorder>();
        root.AddChild("Foliage").AddComponent<Recorder>();
    });
    SceneObject& copy = world.Instantiate(t, Vec3(1, 2, 3), Identity());
    EXPECT_EQ(copy.Name(), "Rock(Clone)");
    EXPECT_EQ(copy.Tag(), "Obstacle");
    EXPECT_EQ(copy.GetTransform().Position(), Vec3(1, 2, 3));
    EXPECT_EQ(log, (std::vector<std::string>{"Rock(Clone):create", "Rock(Clone):enabled",
                                             "Foliage:create", "Foliage:enabled"}));
    // The prototype is readable and never joins the scene.
    EXPECT_EQ(t.Prototype().Tag(), "Obstacle");
    EXPECT_NE(t.PrototypeComponent<Recorder>(), nullptr);
    // Prototype and copy carry the same tag, so a count of one means that only the copy is in the
    // scene.
    EXPECT_EQ(world.FindAllWithTag("Obstacle").size(), 1u);
}

TEST_F(SceneLoopTest, DestroyRemovesAtEndOfFrameAndEmptiesHandles) {
    SceneObject& a = world.CreateObject("a");
    a.AddComponent<Recorder>();
    SceneObject& child = a.AddChild("child");
    Ref<SceneObject> ha = a.Handle();
    Ref<SceneObject> hc = child.Handle();
    world.Frame(0.02f);
    log.clear();
    // Destroy takes the object out of the finds at once but frees it at the end of the frame, so
    // until then a handle still holds while Find gives null.
    world.Destroy(a);
    EXPECT_TRUE(ha);  // still there until the frame ends
    EXPECT_EQ(world.Find("a"), nullptr);
    world.Frame(0.02f);
    EXPECT_FALSE(ha);
    EXPECT_FALSE(hc);
    // No "a:physics" or "a:frame" comes first: an object waiting for its removal gets no more of
    // them. The child has no Recorder; its emptied handle shows that it went with its parent.
    EXPECT_EQ(log, (std::vector<std::string>{"a:destroyed"}));
    EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST_F(SceneLoopTest, DelayedDestroyIsDue) {
    SceneObject& a = world.CreateObject("a");
    Ref<SceneObject> h = a.Handle();
    world.Destroy(a, 1.0f);
    // The checks stand on either side of the one-second mark, at 0.9 s and about 1.05 s, leaving
    // room for the length of a frame.
    Seconds(0.9);
    EXPECT_TRUE(h);
    Seconds(0.15);
    EXPECT_FALSE(h);
}

// World-wide finds skip inactive objects and, among equal names, give the oldest. Looking up a
// direct child ignores activity, but a component search through children does not.
TEST_F(SceneLoopTest, FindRules) {
    SceneObject& a = world.CreateObject("x");
    a.SetTag("T");
    SceneObject& b = world.CreateObject("x");
    b.SetTag("T");
    SceneObject& hiddenChild = b.AddChild("inner");
    hiddenChild.SetActive(false);
    EXPECT_EQ(world.Find("x"), &a);
    a.SetActive(false);
    EXPECT_EQ(world.Find("x"), &b);
    EXPECT_EQ(world.FindAllWithTag("T"), (std::vector<SceneObject*>{&b}));
    EXPECT_EQ(world.Find("inner"), nullptr);
    EXPECT_EQ(b.Child("inner"), &hiddenChild);  // children by name see inactive ones
    // The index type is spelled out because a bare 0 is also a null pointer constant, and Child
    // takes names too.
    EXPECT_EQ(b.Child(size_t{0}), &hiddenChild);
    hiddenChild.AddComponent<Recorder>();
    EXPECT_EQ(b.GetComponentInChildren<Recorder>(), nullptr);
    hiddenChild.SetActive(true);
    EXPECT_EQ(b.GetComponentInChildren<Recorder>(), hiddenChild.GetComponent<Recorder>());
    EXPECT_EQ(world.FindObjectOfType<Recorder>(), hiddenChild.GetComponent<Recorder>());
}

TEST_F(SceneLoopTest, TheTagIndexFollowsRetaggingDeactivationAndDestructionInOneFrame) {
    SceneObject& first = world.CreateObject("first");
    SceneObject& second = world.CreateObject("second");
    SceneObject& third = world.CreateObject("third");
    SceneObject& parent = world.CreateObject("parent");
    SceneObject& child = parent.AddChild("child");
    // Results come in the order of creation, not of tagging: tagged third, child, second, they are
    // found as second, third, child.
    for (SceneObject* o : {&third, &child, &second})  // tagged out of creation order
        o->SetTag("Tree");
    std::vector<SceneObject*> found;
    world.FindAllWithTag("Tree", found);
    EXPECT_EQ(found, (std::vector<SceneObject*>{&second, &third, &child}));

    first.SetTag("Tree");       // joins ahead of the others: it is older
    second.SetTag("Obstacle");  // leaves for another tag
    second.SetName("renamed");  // a name is no tag
    parent.SetActive(false);    // its child is hidden with it
    world.Destroy(third);       // gone from the finds at once
    // The call replaces what `found` held from the previous search instead of adding to it, so the
    // three older entries are gone.
    world.FindAllWithTag("Tree", found);
    EXPECT_EQ(found, (std::vector<SceneObject*>{&first}));
    EXPECT_EQ(world.FindWithTag("Obstacle"), &second);
    EXPECT_EQ(world.FindWithTag("Nothing"), nullptr);
    // Lets the destruction of `third` finish, so that the checks below run after it has really
    // left the world.
    Frames(1);

    // The child kept its tag while hidden and is found again without being retagged.
    parent.SetActive(true);
    first.SetTag("Untagged");
    world.FindAllWithTag("Tree", found);
    EXPECT_EQ(found, (std::vector<SceneObject*>{&child}));
    child.SetTag("Obstacle");
    world.FindAllWithTag("Obstacle", found);
    // `child` took this tag later and is also the younger object, so it follows `second`.
    EXPECT_EQ(found, (std::vector<SceneObject*>{&second, &child}));
}

TEST_F(SceneLoopTest, FindObjectsOfTypeFollowsComponentsJoiningLeavingAndHiding) {
    std::vector<Recorder*> found;
    world.FindObjectsOfType(found);
    // Later sizes are compared with this starting count, so the test does not depend on the world
    // being empty of Recorders.
    const size_t before = found.size();
    SceneObject& a = world.CreateObject("a");
    Recorder& first = a.AddComponent<Recorder>();
    world.FindObjectsOfType(found);
    ASSERT_EQ(found.size(), before + 1);
    SceneObject& b = world.CreateObject("b");
    Recorder& second = b.AddComponent<Recorder>();
    a.SetActive(false);
    world.FindObjectsOfType(found);
    EXPECT_EQ(found.back(), &second);
    EXPECT_EQ(std::count(found.begin(), found.end(), &first), 0) << "hidden";
    a.SetActive(true);
    world.Destroy(b);
    // `b` is destroyed but not yet freed here; it must already be missing, while `a`, shown again,
    // is back.
    world.FindObjectsOfType(found);
    EXPECT_EQ(found.back(), &first) << "destroyed ones are not found";
    Frames(1);
    world.FindObjectsOfType(found);
    EXPECT_EQ(found.size(), before + 1);
    EXPECT_EQ(found.back(), &first);
}

// The order is by age of the object first, then by age of the component within it.
TEST_F(SceneLoopTest, FindObjectsOfTypeKeepsCreationOrderForComponentsAddedLater) {
    std::vector<Recorder*> found;
    world.FindObjectsOfType(found);
    const size_t before = found.size();
    SceneObject& a = world.CreateObject("a");
    Recorder& first = a.AddComponent<Recorder>();
    SceneObject& b = world.CreateObject("b");
    Recorder& second = b.AddComponent<Recorder>();
    // This search comes before the third Recorder on purpose: a list already put together once
    // must still take the newcomer in the middle, not at its end.
    world.FindObjectsOfType(found);
    // Added after b's, but on the older object: after a's first, before b's.
    Recorder& third = a.AddComponent<Recorder>();
    world.FindObjectsOfType(found);
    // `before` is unsigned while iterator offsets are signed, hence the cast; the range skips
    // whatever was there at the start.
    EXPECT_EQ(std::vector<Recorder*>(found.begin() + static_cast<long>(before), found.end()),
              (std::vector<Recorder*>{&first, &third, &second}));
    // Takes two Recorders out at once, `first` and `third`, and the next one made must land behind
    // `second`.
    world.Destroy(a);
    Frames(1);
    SceneObject& c = world.CreateObject("c");
    Recorder& fourth = c.AddComponent<Recorder>();
    world.FindObjectsOfType(found);
    EXPECT_EQ(std::vector<Recorder*>(found.begin() + static_cast<long>(before), found.end()),
              (std::vector<Recorder*>{&second, &fourth}));
}

// The second argument of SetParent chooses what stays fixed: true keeps the place in the world,
// false keeps the local numbers and lets the object move with its new parent.
TEST_F(SceneLoopTest, ParentingKeepsWorldOrLocalPlacement) {
    SceneObject& parent = world.CreateObject("p");
    parent.GetTransform().SetPosition(Vec3(10, 0, 0));
    parent.GetTransform().SetRotation(AngleAxis(90, Vec3(0, 1, 0)));
    SceneObject& c = world.CreateObject("c");
    c.GetTransform().SetPosition(Vec3(0, 0, 5));
    // The parent is both shifted and turned, so staying at (0,0,5) requires a new local position
    // and not just a copied one.
    c.SetParent(&parent, true);
    EXPECT_NEAR(glm::distance(c.GetTransform().Position(), Vec3(0, 0, 5)), 0.0f, 1e-5f);
    SceneObject& d = world.CreateObject("d");
    d.GetTransform().SetPosition(Vec3(0, 0, 1));
    // The local (0,0,1) turns into (1,0,0) and is added to the parent's (10,0,0), which gives
    // (11,0,0).
    d.SetParent(&parent, false);
    // Local (0,0,1) under a parent turned 90 degrees about +Y lies along +X.
    EXPECT_NEAR(glm::distance(d.GetTransform().Position(), Vec3(11, 0, 0)), 0.0f, 1e-5f);
}

TEST_F(SceneLoopTest, FirstFrameWaitsForActivation) {
    SceneObject& a = world.CreateObject("a");
    a.SetActive(false);
    a.AddComponent<Recorder>();
    // Drops whatever adding the component wrote, so that the empty log below speaks only for the
    // three inactive frames.
    log.clear();
    world.Run(3, 0.02f);
    EXPECT_TRUE(log.empty());
    a.SetActive(true);
    world.Frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"a:enabled", "a:first", "a:physics", "a:frame"}));

    // Enabled again, or moved from under an inactive parent, it starts then too.
    SceneObject& hidden = world.CreateObject("hidden");
    hidden.SetActive(false);
    SceneObject& b = world.CreateObject("b", &hidden);
    // Two things hold `b` back, the inactive parent and its own disabled component, and both must
    // be lifted before it starts.
    b.AddComponent<Recorder>().SetEnabled(false);
    SceneObject& c = world.CreateObject("c", &hidden);
    c.AddComponent<Recorder>();
    world.Run(2, 0.02f);
    log.clear();
    c.SetParent(nullptr);
    world.Frame(0.02f);
    // Counted instead of comparing the whole log, since the Recorder on `a` is active by now and
    // writes in these frames too.
    EXPECT_EQ(std::count(log.begin(), log.end(), "c:first"), 1);
    b.SetParent(nullptr);
    world.Frame(0.02f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b:first"), 0) << "still disabled";
    b.GetComponent<Recorder>()->SetEnabled(true);
    world.Frame(0.02f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b:first"), 1);
}

struct Waiter : Behaviour {
    std::vector<std::string> steps;
    // The coroutine reaches `steps` through `this` after each wait, so it must not be resumed once
    // its behaviour is gone.
    Routine Sequence() {
        steps.push_back("start");
        co_await WaitSeconds{0.3f};
        steps.push_back("after 0.3");
        co_await NextFrame{};
        steps.push_back("next frame");
    }
};

TEST_F(SceneLoopTest, RoutinesWaitAndStop) {
    auto& w = world.CreateObject("w").AddComponent<Waiter>();
    w.StartRoutine(w.Sequence());
    EXPECT_EQ(w.steps, (std::vector<std::string>{"start"}));  // runs at once to its first wait
    // 17 frames of 1/60 s make 0.283 s, just short of the 0.3 s wait; the next one completes it.
    world.Run(17, 1.0f / 60.0f);
    EXPECT_EQ(w.steps.size(), 1u);
    world.Frame(1.0f / 60.0f);  // 0.3 s have passed
    EXPECT_EQ(w.steps.back(), "after 0.3");
    // NextFrame does not go on within the frame that reached it, so the last step needs this
    // further frame. With it the routine ends and leaves the count.
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(w.steps.back(), "next frame");
    EXPECT_EQ(world.RoutineCount(), 0u);

    w.steps.clear();
    w.StartRoutine(w.Sequence());
    // Starting the same sequence twice gives two independent routines. Both have written "start"
    // and stand at their wait when they are stopped, so nothing more may follow.
    w.StartRoutine(w.Sequence());
    EXPECT_EQ(world.RoutineCount(), 2u);
    w.StopAllRoutines();
    Seconds(1.0);
    EXPECT_EQ(w.steps, (std::vector<std::string>{"start", "start"}));
}

TEST_F(SceneLoopTest, RoutinesDieWithTheirBehaviour) {
    SceneObject& o = world.CreateObject("w");
    auto& w = o.AddComponent<Waiter>();
    w.StartRoutine(w.Sequence());
    // The routine is still in its 0.3 s wait here, and removing the object must end it as well.
    world.Destroy(o);
    world.Frame(0.02f);
    EXPECT_EQ(world.RoutineCount(), 0u);
    Seconds(1.0);  // nothing resumes into the freed behaviour (the sanitizer would tell)
}

TEST_F(SceneLoopTest, DeferredCallsRunAndCancel) {
    struct Caller : Behaviour {
        int calls = 0;
        void Hit() { ++calls; }
    };
    auto& c = world.CreateObject("c").AddComponent<Caller>();
    c.CallLater(&Caller::Hit, 5.0f);
    // The call is due at 5 s: 4.98 s is just before it and 5.03 s just after.
    Seconds(4.98);
    EXPECT_EQ(c.calls, 0);
    Seconds(0.05);
    EXPECT_EQ(c.calls, 1);
    c.CallLater(&Caller::Hit, 1.0f);
    c.CallLater(&Caller::Hit, 2.0f);
    EXPECT_TRUE(c.HasDeferredCalls());
    c.CancelDeferredCalls();
    EXPECT_FALSE(c.HasDeferredCalls());
    Seconds(3.0);
    // Still the one call from before: cancelling removed both pending ones, due after 1 s and 2 s,
    // and 3 s have passed.
    EXPECT_EQ(c.calls, 1);
}

// Scenes are numbered in the order they are registered, so "One" is 0 and "Two" is 1. LoadSceneNow
// switches inside the call, LoadScene at the next frame.
TEST_F(SceneLoopTest, SceneLoadNextFrameKeepsMarkedObjects) {
    int builds = 0;
    world.RegisterScene("One", [&](World& w) {
        ++builds;
        w.CreateObject("inOne").AddComponent<Recorder>();
    });
    world.RegisterScene("Two", [](World& w) { w.CreateObject("inTwo"); });
    ASSERT_TRUE(world.LoadSceneNow("One"));
    SceneObject& kept = world.CreateObject("kept");
    world.KeepAcrossScenes(kept);
    // Find's result is used without a null check, which relies on the ASSERT above having
    // confirmed the load.
    Ref<SceneObject> inOne = world.Find("inOne")->Handle();
    EXPECT_EQ(world.ActiveSceneIndex(), 0);

    EXPECT_TRUE(world.LoadScene(1));
    EXPECT_EQ(world.ActiveSceneName(), "One");  // not before the next frame
    world.Frame(0.02f);
    EXPECT_EQ(world.ActiveSceneName(), "Two");
    EXPECT_FALSE(inOne);
    EXPECT_NE(world.Find("kept"), nullptr);
    EXPECT_NE(world.Find("inTwo"), nullptr);

    // An unknown name is refused with false and an error in the log, and the active scene stays.
    EXPECT_FALSE(world.LoadScene("Nowhere"));
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Error, "scene: no scene named \"Nowhere\""));
    // Loading the active scene again is allowed. `builds` staying at 1 shows that the builder of
    // "One" did not run a second time.
    world.LoadScene(world.ActiveSceneIndex());
    world.Frame(0.02f);
    EXPECT_EQ(world.ActiveSceneName(), "Two");
    EXPECT_EQ(builds, 1);
}

// Outside a scene build AddComponent calls OnCreate at once, when "later" would not exist yet.
// During a build it is held back until the builder has returned, so components may look each other
// up whatever their order.
TEST_F(SceneLoopTest, SceneCreationStepsRunAfterTheWholeSceneIsBuilt) {
    struct Looker : Behaviour {
        bool sawLater = false;
        void OnCreate() override { sawLater = GetWorld().Find("later") != nullptr; }
    };
    Looker* looker = nullptr;
    world.RegisterScene("S", [&](World& w) {
        looker = &w.CreateObject("first").AddComponent<Looker>();
        w.CreateObject("later");
    });
    world.LoadSceneNow("S");
    ASSERT_NE(looker, nullptr);
    EXPECT_TRUE(looker->sawLater);
}

TEST(RandomTest, RangesAndDeterminism) {
    Random a(42), b(42);
    bool sawLow = false;
    for (int i = 0; i < 10000; ++i) {
        const int n = a.Range(0, 5);
        ASSERT_EQ(n, b.Range(0, 5));
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 5);
        sawLow |= n == 0;
        const float f = a.Range(2.0f, 3.0f);
        // `b` must make the same draws as `a` even where its result is ignored; otherwise the two
        // sequences drift apart and the next integer comparison fails.
        b.Range(2.0f, 3.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 3.0f);
        const Vec3 p = a.OnUnitSphere();
        b.OnUnitSphere();
        ASSERT_NEAR(glm::length(p), 1.0f, 1e-5f);
    }
    EXPECT_TRUE(sawLow);
    // Whole-number ranges leave out their upper end, so this one is empty, and it gives the lower
    // end.
    EXPECT_EQ(a.Range(3, 3), 3);
}

TEST(MathTest, RotationConventions) {
    // A positive yaw turns +Z towards +X; about +X, +Z turns towards -Y.
    EXPECT_NEAR(glm::distance(AngleAxis(90, Vec3(0, 1, 0)) * Vec3(0, 0, 1), Vec3(1, 0, 0)), 0,
                1e-6f);
    EXPECT_NEAR(glm::distance(AngleAxis(90, Vec3(1, 0, 0)) * Vec3(0, 0, 1), Vec3(0, -1, 0)), 0,
                1e-6f);
    // The angles are degrees. A pitch of 30 stays well away from 90, where yaw and roll can no
    // longer be told apart, and the yaw must return as 200, not as the equal turn of -160.
    const Vec3 e(30, 200, 10);
    const Vec3 back = ToEuler(Euler(e));
    EXPECT_NEAR(back.x, 30, 1e-3f);
    EXPECT_NEAR(back.y, 200, 1e-3f);
    EXPECT_NEAR(back.z, 10, 1e-3f);
    const Quat look = LookRotation(Vec3(1, 0, 0), Vec3(0, 1, 0));
    EXPECT_NEAR(glm::distance(look * Vec3(0, 0, 1), Vec3(1, 0, 0)), 0, 1e-6f);
    EXPECT_NEAR(glm::distance(look * Vec3(0, 1, 0), Vec3(0, 1, 0)), 0, 1e-6f);
    // Shortest arc adds no turn about the target direction.
    const Quat q = FromToRotation(Vec3(0, 1, 0), Vec3(1, 0, 0));
    // The way from +Y to +X turns about the Z axis, so +Z stays where it is; an added twist would
    // move it.
    EXPECT_NEAR(glm::distance(q * Vec3(0, 0, 1), Vec3(0, 0, 1)), 0, 1e-6f);
}

TEST(MathTest, SmoothDampConvergesWithoutOvershoot) {
    Vec3 v(0.0f), p(0.0f);
    const Vec3 target(10, 0, 0);
    for (int i = 0; i < 500; ++i) {
        // `v` carries the velocity from one call to the next and must not be reset between them.
        // Infinity lifts the speed limit, and 500 steps of 0.02 s give 10 s for a smoothing time
        // of 1 s.
        p = SmoothDamp(p, target, v, 1.0f, std::numeric_limits<float>::infinity(), 0.02f);
        ASSERT_LE(p.x, 10.0f + 1e-4f);
    }
    EXPECT_NEAR(p.x, 10.0f, 0.01f);
}

TEST_F(SceneLoopTest, AFrozenWorldRunsOnlyItsAwakeObjects) {
    SceneObject& game = world.CreateObject("game");
    game.AddComponent<Recorder>();
    world.Frame(0.02f);
    world.SetFrozen(true);
    SceneObject& screen = world.CreateObject("screen");
    screen.AddChild("button").AddComponent<Recorder>();
    // Called on the root only, yet it also keeps the child awake, which holds the Recorder.
    world.KeepAwake(screen);
    log.clear();
    const double time = world.GetTime().time;
    world.Frame(0.02f);
    world.Frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"button:first", "button:frame", "button:frame"}));
    // The clock stands still while frozen, which also fits the missing physics steps: awake
    // objects get frames but no fixed steps.
    EXPECT_EQ(world.GetTime().time, time);

    world.SetFrozen(false);
    log.clear();
    world.Frame(0.02f);
    // Each phase goes through all objects before the next begins: both physics callbacks, then
    // both frame callbacks.
    EXPECT_EQ(log, (std::vector<std::string>{"game:physics", "button:physics", "game:frame",
                                             "button:frame"}))
        << "nothing starts twice";
}

}  // namespace
}  // namespace orbit
