/*
 * Checks how PowerUpManager::Instance() chooses what to return: an instance already in the scene,
 * a new one it makes itself, or null once one has been destroyed. The fixture offers two empty
 * scenes, and loading the second destroys what was placed in the first. The log is checked along
 * with the pointer, since each outcome has its own message.
 */
#include "services/PowerUpManager.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

// The expected texts have to match what the singleton logs, down to spelling and spacing.
const char* const kCreated =
    "[Singleton] An instance of PowerUpManager is needed in the scene, so 'PowerUpManager "
    "(Singleton) (SceneObject)' was created with KeepAcrossScenes.";
const char* const kTooMany =
    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
    "Reopenning the scene might fix it.";
const char* const kQuitting =
    "[Singleton] Instance 'PowerUpManager' already destroyed on application quit. Won't create "
    "again - returning null.";

class SingletonTest : public test::WorldTest {
protected:
    SingletonTest() {
        world.RegisterScene("One", [](World&) {});
        world.RegisterScene("Two", [](World&) {});
        world.LoadSceneNow("One");
    }
    // The object belongs to the scene loaded at the time of the call, so it has to be placed
    // before the scene change that is meant to destroy it.
    PowerUpManager& Placed(const char* name) {
        return world.CreateObject(name).AddComponent<PowerUpManager>();
    }
    size_t LogSize() { return world.GetLog().Lines().size(); }
};

TEST_F(SingletonTest, WithNoneItMakesOneThatOutlivesTheScene) {
    PowerUpManager* first = PowerUpManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Object().Name(), "PowerUpManager (Singleton)");
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Info, kCreated));
    // Comparing the number of lines, rather than searching for one text, also catches an
    // unexpected message of another kind.
    const size_t lines = LogSize();
    EXPECT_EQ(PowerUpManager::Instance(), first);
    EXPECT_EQ(LogSize(), lines) << "a second call writes nothing";

    world.LoadSceneNow("Two");
    Frames(1);
    EXPECT_EQ(PowerUpManager::Instance(), first) << "kept across the scene load";
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "[Singleton]"), 0);
}

TEST_F(SingletonTest, OneInTheSceneIsUsed) {
    PowerUpManager& placed = Placed("Manager");
    EXPECT_EQ(PowerUpManager::Instance(), &placed);
    EXPECT_TRUE(
        world.GetLog().Has(LogLevel::Info, "[Singleton] Using instance already created: Manager"));
    EXPECT_EQ(world.Find("PowerUpManager (Singleton)"), nullptr);
}

TEST_F(SingletonTest, TwoInTheSceneIsAnErrorAndTheFirstIsUsed) {
    PowerUpManager& first = Placed("First");
    Placed("Second");
    EXPECT_EQ(PowerUpManager::Instance(), &first);
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Error, kTooMany));
    // The error takes the place of the usual notice, though the first instance is still handed
    // out.
    EXPECT_FALSE(
        world.GetLog().Has(LogLevel::Info, "[Singleton] Using instance already created: First"));
}

TEST_F(SingletonTest, AfterOneIsDestroyedThereIsNoneForGood) {
    Placed("Manager");
    world.LoadSceneNow("Two");  // unloading its scene destroys it
    EXPECT_EQ(PowerUpManager::Instance(), nullptr);
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Warning, kQuitting));

    Placed("Another");
    EXPECT_EQ(PowerUpManager::Instance(), nullptr) << "even with another one in the scene";
    // One warning for each of the two calls: the refusal is logged again the second time.
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "already destroyed on application quit"), 2);
    EXPECT_EQ(world.Find("PowerUpManager (Singleton)"), nullptr);
}

TEST_F(SingletonTest, EachWorldStartsAfresh) {
    Placed("Manager");
    world.LoadSceneNow("Two");
    ASSERT_EQ(PowerUpManager::Instance(), nullptr);
    // A new world is a new run of the application.
    World next;
    // Constructing the new world is enough to redirect Instance() to it. Nothing has been
    // destroyed there yet, so one is made, although the old world still exists.
    next.GetLog().SetEcho(false);
    EXPECT_NE(PowerUpManager::Instance(), nullptr);
    EXPECT_TRUE(next.GetLog().Has(LogLevel::Info, kCreated));
}

}  // namespace
}  // namespace orbit
