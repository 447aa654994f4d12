#pragma once

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/loop/Log.h"
#include "platform/loop/Random.h"
#include "platform/loop/Routine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/store/KeyValueStore.h"

namespace orbit {

/// One address per type: a key that compares without the name compare a type's info may need.
template <typename T>
inline constexpr char kTypeKey = 0;

/// Game time as the frame loop keeps it.
struct Time {
    double time = 0.0;            ///< seconds of game time since the world started
    float deltaTime = 0.0f;       ///< this frame's length; the fixed step inside a fixed step
    float frameDeltaTime = 0.0f;  ///< this frame's length, wherever it is read
    /// This frame's length also while the world is frozen: for the user interface that stays
    /// awake then (the pause screen's animations and switches).
    float uiDeltaTime = 0.0f;
    long long frameCount = 0;  ///< frames begun so far
    bool inFixedStep = false;
};

/// The scene-wide look that the renderer reads.
struct Environment {
    bool fog = false;
    Vec3 fogColor{0.55f, 0.7f, 0.9f};
    float fogDensity = 0.02f;
    Vec3 skyTop{0.10f, 0.14f, 0.32f};
    Vec3 skyBottom{0.38f, 0.55f, 0.85f};
    float stars = 0.0f;  ///< share of the sky's cells that hold a star, 0..1
    /// The ground as a sphere: lit from below by its colour (sky above, ground below, about the
    /// direction away from its centre), and where contact shadows fall. The default lies far
    /// below the origin: flat ground at y = 0.
    Vec3 groundCentre{0.0f, -10000.0f, 0.0f};
    float groundRadius = 10000.0f;
    Vec3 groundColor{0.30f, 0.28f, 0.24f};
};

/// The wall clock, replaceable in tests: seconds since 1970-01-01 00:00:00 UTC.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double UnixSeconds() const;
};

/// What the app plugs into the frame: input before the steps. Drawing is the app's loop's, once
/// per displayed frame, which may run several game frames or none.
class FrameHooks {
public:
    virtual ~FrameHooks() = default;
    virtual void PollInput(World&) {}
};

/// A subsystem of the engine that lives as long as its world: input, audio, haptics, services.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    /// Once per frame, after the frame's objects are swept and before it is drawn.
    virtual void OnFrameEnd() {}
};

/// Whether the app can quit: a browser's page cannot close itself.
#ifdef __EMSCRIPTEN__
inline constexpr bool kCanQuit = false;
#else
inline constexpr bool kCanQuit = true;
#endif

/// Everything the game runs in: the scene's objects, the frame loop, time, routines, deferred
/// calls, random numbers, the log, the physics of the current scene and the persistent store. Tests
/// make their own; the latest one made is `World::Current()` (game statics reach the engine through
/// it).
class World {
public:
    static constexpr float kFixedStep = 0.02f;

    /// `store` may be null: an in-memory store is made.
    explicit World(std::unique_ptr<KeyValueStore> store = nullptr, uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    /// Makes `world` the current one (a second world stepped between the frames of the first);
    /// returns the one it replaces.
    static World* MakeCurrent(World* world);

    Log& GetLog() { return log_; }
    /// The simulation's generator: every draw that can change a run, and nothing else.
    Random& GetRandom() { return random_; }
    /// What only looks or sounds different draws from this one (particles, a sound's variation),
    /// so that a new effect changes no run.
    Random& CosmeticRandom() { return cosmeticRandom_; }
    KeyValueStore& Store() { return *store_; }
    const Time& GetTime() const { return time_; }
    /// The current scene's physics.
    PhysicsWorld& Physics();
    Environment& GetEnvironment() { return environment_; }
    const Clock& GetClock() const { return *clock_; }
    /// Replaces the wall clock (tests, replays); null restores the system clock. Returns the
    /// clock it replaced.
    std::unique_ptr<Clock> SetClock(std::unique_ptr<Clock> clock);
    void SetHooks(FrameHooks* hooks) { hooks_ = hooks; }

    /// Asks the application to quit once this frame is over (the game's quit control); the app's
    /// frame loop reads it. In a page (see `kCanQuit`) the game stays where it is.
    void Quit() { quitRequested_ = kCanQuit; }
    bool QuitRequested() const { return quitRequested_; }

    /// Size of the screen (or offscreen target) in pixels; 1280 x 720 until the app sets it.
    Vec2 ScreenSize() const { return screenSize_; }
    void SetScreenSize(Vec2 size) { screenSize_ = size; }
    /// Pixels at each edge of the screen that a notch, a rounded corner or a system bar may cover
    /// (the page's or the phone's safe-area insets); none until the app sets them.
    struct Insets {
        float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    };
    Insets SafeInsets() const { return safeInsets_; }
    void SetSafeInsets(Insets insets) { safeInsets_ = insets; }

    /// The world's system of type T, made on first use when T can be made from a World&.
    template <typename T>
    T& System();
    /// The system of type T, or null when there is none.
    template <typename T>
    T* FindSystem() const;
    /// Installs (or replaces) the system of type T: real devices in the app, fakes in tests.
    template <typename T>
    T& SetSystem(std::unique_ptr<T> system);

    // Scenes.
    using SceneBuilder = std::function<void(World&)>;
    /// Registers a scene; its build index is the registration order.
    void RegisterScene(std::string name, SceneBuilder build);
    bool HasScene(std::string_view name) const;
    /// Name of the scene with this build index, or null.
    const std::string* SceneName(int buildIndex) const;
    /// Loads at the start of the next frame; false when no such scene is registered.
    bool LoadScene(std::string_view name);
    bool LoadScene(int buildIndex);
    /// Loads at once (start-up and tests), instead of at the next frame.
    bool LoadSceneNow(std::string_view name);
    const std::string& ActiveSceneName() const { return activeScene_; }
    /// The scene the next frame loads, or null when none is due.
    const std::string* PendingScene() const { return SceneName(pendingScene_); }
    int ActiveSceneIndex() const { return activeIndex_; }

    // Objects.
    /// A new empty object (at the world origin, or under `parent` at its origin).
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    /// A copy of `t` named "<name>(Clone)", placed in the world (under `parent` when given); the
    /// creation steps of its components run before this returns.
    SceneObject& Instantiate(const Template& t, Vec3 position, Quat rotation,
                             SceneObject* parent = nullptr);
    /// Marks `obj` and its descendants for removal at the end of the frame (or `delay` seconds
    /// later).
    void Destroy(SceneObject& obj, float delay = 0.0f);
    /// The root of `obj` survives scene loads.
    void KeepAcrossScenes(SceneObject& obj);

    /// First active object with this name, in creation order.
    SceneObject* Find(std::string_view name) const;
    /// First active object with this tag, in creation order; through the tag index, without
    /// allocating.
    SceneObject* FindWithTag(std::string_view tag) const;
    /// Every active object with this tag, in creation order (reuses `out`'s storage: no allocation
    /// once it is large enough).
    void FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
    template <typename T>
    T* FindObjectOfType() const;
    template <typename T>
    void FindObjectsOfType(std::vector<T*>& out) const;
    /// Objects in the scene, destroyed-but-not-yet-removed ones included.
    size_t ObjectCount() const { return objects_.size(); }
    /// Objects created since the world was made.
    long long ObjectsCreated() const { return objectsCreated_; }
    const std::vector<std::shared_ptr<SceneObject>>& Objects() const { return objects_; }

    // The frame.
    /// Runs one game frame of `dt` seconds in the order docs/ARCHITECTURE.md gives under "The
    /// frame", up to its end of frame.
    void Frame(float dt);
    /// Runs `n` frames of `dt`.
    void Run(int n, float dt);

    /// A frozen world (the game paused) still polls input, loads scenes and sweeps, but
    /// its time stands: no fixed steps, physics, routines or deferred calls run, and only the
    /// objects under an awake root (the pause screen) get their frame steps.
    void SetFrozen(bool frozen) { frozen_ = frozen; }
    bool Frozen() const { return frozen_; }
    /// `root` and its descendants keep running while the world is frozen.
    void KeepAwake(SceneObject& root);

    // Routines and deferred calls (through Behaviour).
    void StartRoutine(Behaviour& owner, Routine routine);
    void StopAllRoutines(Behaviour& owner);
    void CallLater(Behaviour& owner, std::function<void()> fn, float delay);
    void CancelDeferredCalls(Behaviour& owner);
    bool HasDeferredCalls(const Behaviour& owner) const;
    size_t RoutineCount() const;

    // Engine internals used by scene objects.
    void ComponentAdded(SceneObject& obj, Component& c);
    void TagChanged(SceneObject& obj, const std::string& previous);
    void ActiveChanged(SceneObject& obj);
    void BehaviourEnabled(Behaviour& b);
    /// A reparented object may have come under an active parent.
    void ParentChanged() { firstFramesDue_ = true; }

private:
    struct RoutineEntry {
        Behaviour* owner;
        Routine::Handle handle;
    };
    struct DeferredCall {
        Behaviour* owner;
        double due;
        std::function<void()> fn;
    };
    struct DelayedDestroy {
        std::weak_ptr<SceneObject> obj;
        double due;
    };

    void BeginConstruction() { ++constructionDepth_; }
    void EndConstruction();
    void MarkDestroyed(SceneObject& obj);
    void RunFirstFrames();
    void FrozenFrame();
    bool Awake(const SceneObject& obj) const;
    void RunRoutines();
    void RunDeferredCalls();
    void DispatchContacts();
    void EndOfFrame();
    void RemoveObject(SceneObject& obj);
    void CarryOutSceneLoad();
    void EnterPhysics(SceneObject& obj);

    struct SystemSlot {
        const void* type;
        std::unique_ptr<WorldSystem> system;
    };
    std::vector<SystemSlot> systems_;
    Insets safeInsets_;
    Vec2 screenSize_{1280.0f, 720.0f};

    World* previous_ = nullptr;
    Log log_;
    Random random_;
    Random cosmeticRandom_;
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<PhysicsWorld> physics_;
    Environment environment_;
    FrameHooks* hooks_ = nullptr;
    bool quitRequested_ = false;
    Time time_;
    double accumulator_ = 0.0;
    bool frozen_ = false;
    std::vector<std::weak_ptr<SceneObject>> awakeRoots_;

    struct SceneEntry {
        std::string name;
        SceneBuilder build;
    };
    std::vector<SceneEntry> scenes_;
    std::string activeScene_;
    int activeIndex_ = -1;
    int pendingScene_ = -1;

    std::vector<std::shared_ptr<SceneObject>> objects_;
    long long objectsCreated_ = 0;
    // Every component of one type in the scene, for FindObjectsOfType: listed when first asked
    // for, then kept up to date as components join and objects leave.
    struct TypeCache {
        struct Entry {
            long long serial;  ///< of the component's object
            Component* component;
            void* found;  ///< the component as a T*
        };
        const void* type;
        void* (*cast)(Component&);
        std::vector<Entry> entries;  ///< in object creation order, then component order
    };
    mutable std::vector<TypeCache> typeCaches_;
    // Tagged objects in the scene (all but "Untagged"), each list in creation order; inactive and
    // destroyed ones stay listed until they are removed and are skipped by the finds.
    std::map<std::string, std::vector<SceneObject*>, std::less<>> tagIndex_;
    void Unindex(SceneObject& obj, std::string_view tag);
    std::vector<Behaviour*> behaviours_;
    std::vector<Behaviour*> pendingFirstFrame_;
    bool firstFramesDue_ = false;  ///< one of them may have become active since the last walk
    int constructionDepth_ = 0;
    std::vector<Component*> pendingEnter_;
    std::vector<Behaviour*> pendingCreate_;
    bool anyDestroyed_ = false;
    std::vector<std::shared_ptr<SceneObject>> removed_;  // the sweep's list, kept for reuse
    std::vector<DelayedDestroy> delayedDestroys_;

    std::vector<RoutineEntry> routines_;
    Routine::Handle runningRoutine_;
    bool stopRunning_ = false;
    std::vector<DeferredCall> deferred_;
    std::vector<ContactEvent> contactEvents_;
};

template <typename T>
T* World::FindSystem() const {
    for (const SystemSlot& s : systems_)
        if (s.type == &kTypeKey<T>)
            return static_cast<T*>(s.system.get());
    return nullptr;
}

template <typename T>
T& World::SetSystem(std::unique_ptr<T> system) {
    static_assert(std::is_base_of_v<WorldSystem, T>);
    T& ref = *system;
    for (SystemSlot& s : systems_)
        if (s.type == &kTypeKey<T>) {
            s.system = std::move(system);
            return ref;
        }
    systems_.push_back({&kTypeKey<T>, std::move(system)});
    return ref;
}

template <typename T>
T& World::System() {
    if (T* t = FindSystem<T>())
        return *t;
    if constexpr (std::is_constructible_v<T, World&>) {
        return SetSystem(std::make_unique<T>(*this));
    } else {
        assert(false && "this system must be installed with SetSystem first");
        std::abort();
    }
}

template <typename T>
T* World::FindObjectOfType() const {
    for (const auto& o : objects_) {
        if (o->IsDestroyed() || !o->ActiveInHierarchy())
            continue;
        if (T* t = o->GetComponent<T>())
            return t;
    }
    return nullptr;
}

template <typename T>
void World::FindObjectsOfType(std::vector<T*>& out) const {
    out.clear();
    TypeCache* cache = nullptr;
    for (TypeCache& c : typeCaches_)
        if (c.type == &kTypeKey<T>)
            cache = &c;
    if (!cache) {
        cache = &typeCaches_.emplace_back(TypeCache{
            &kTypeKey<T>, [](Component& c) -> void* { return dynamic_cast<T*>(&c); }, {}});
        for (const auto& o : objects_)
            for (const auto& c : o->Components())
                if (T* t = dynamic_cast<T*>(c.get()))
                    cache->entries.push_back({o->serial_, c.get(), t});
    }
    for (const TypeCache::Entry& e : cache->entries) {
        T* t = static_cast<T*>(e.found);
        if (!t->Object().IsDestroyed() && t->Object().ActiveInHierarchy())
            out.push_back(t);
    }
}

}  // namespace orbit
