/*
 * Owns the scene's objects, steps them frame by frame and decides when their callbacks run. A
 * frame carries out a pending scene load, polls input, runs fixed steps with physics and contacts,
 * then frame callbacks, routines and deferred calls, and ends with a sweep. Destroying an object
 * only marks it; the sweep takes it out of the lists, so raw pointers to it stay good while
 * callbacks run. Objects built as a batch get their creation callbacks once the batch is whole.
 * Routines reach their world through the file-wide current pointer.
 */
#include "platform/loop/World.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <utility>

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/store/KeyValueStore.h"

namespace orbit {

namespace {
World* current = nullptr;
// Slack in seconds for comparing summed times, so that rounding does not put off by a frame what
// is due now.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

double Clock::UnixSeconds() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Called as the coroutine reaches its co_await: the wake time goes into the promise, where
// RunRoutines reads it. At game time 2.0, a wait of 0.5 wakes at 2.5. The current world must be
// the one that runs the routine.
std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
    waitSeconds = true;
    wakeTime = World::Current().GetTime().time + w.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    waitSeconds = false;
    // A routine that waits in frame 10 gets 11 here, so RunRoutines does not resume it again
    // within frame 10.
    wakeFrame = World::Current().GetTime().frameCount + 1;
    return {};
}

World::World(std::unique_ptr<KeyValueStore> store, uint64_t seed)
    : random_(seed),
      cosmeticRandom_(~seed),
      store_(std::move(store)),
      clock_(std::make_unique<Clock>()) {
    if (!store_) {
        StoreOpenResult r = OpenSqliteStore(":memory:", log_);
        assert(r.store && "an in-memory store always opens");
        store_ = std::move(r.store);
    }
    store_->SetLog(log_);
    previous_ = current;
    current = this;
}

World::~World() {
    // Remove everything while the world is still whole, so OnDestroyed and physics see a live
    // world.
    for (auto& o : objects_)
        o->destroyed_ = true;
    // The marks above were set without MarkDestroyed, and the sweep runs only when this flag is
    // set.
    anyDestroyed_ = true;
    EndOfFrame();
    // Routines stopped during the sweep have empty handles by now, so no coroutine is destroyed
    // twice.
    for (RoutineEntry& r : routines_)
        if (r.handle)
            r.handle.destroy();
    // Systems go after the objects, whose OnDestroyed may still use them.
    systems_.clear();
    // A world made inside another's life (a test's second world) hands "current" back.
    if (current == this)
        current = previous_;
}

World& World::Current() {
    assert(current && "no world exists");
    return *current;
}

World* World::MakeCurrent(World* world) {
    return std::exchange(current, world);
}

std::unique_ptr<Clock> World::SetClock(std::unique_ptr<Clock> clock) {
    // A null argument becomes a fresh Clock, so clock_ is never null and GetClock can dereference
    // it.
    return std::exchange(clock_, clock ? std::move(clock) : std::make_unique<Clock>());
}

// ---------------------------------------------------------------------------------------------
// Scenes

void World::RegisterScene(std::string name, SceneBuilder build) {
    scenes_.push_back({std::move(name), std::move(build)});
}

bool World::HasScene(std::string_view name) const {
    return std::any_of(scenes_.begin(), scenes_.end(),
                       [&](const SceneEntry& s) { return s.name == name; });
}

const std::string* World::SceneName(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size()))
        return nullptr;
    return &scenes_[buildIndex].name;
}

bool World::LoadScene(std::string_view name) {
    // When two scenes share a name, the one registered first is loaded.
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name)
            return LoadScene(static_cast<int>(i));
    log_.Error("scene: no scene named \"" + std::string(name) + "\"");
    return false;
}

bool World::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
        log_.Error("scene: no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    // Only the index is noted; a later request made before the load replaces this one.
    pendingScene_ = buildIndex;
    return true;
}

// The load sweeps objects at once and shortens the lists that the frame's loops walk by index, so
// call this between frames, not from a callback.
bool World::LoadSceneNow(std::string_view name) {
    if (!LoadScene(name))
        return false;
    CarryOutSceneLoad();
    return true;
}

void World::CarryOutSceneLoad() {
    if (pendingScene_ < 0)
        return;
    const int index = pendingScene_;
    // Cleared before any callback or builder runs, so that a scene they ask for stays pending for
    // the next frame.
    pendingScene_ = -1;

    // The keep mark counts only on the root, where KeepAcrossScenes puts it; a whole tree
    // therefore stays or goes together.
    for (auto& o : objects_) {
        const SceneObject* root = o.get();
        while (root->parent_)
            root = root->parent_;
        if (!root->keepAcrossScenes_)
            MarkDestroyed(*o);
    }
    EndOfFrame();

    // Each scene gets a fresh simulation; what survives the load joins the new one.
    for (auto& o : objects_)
        for (auto& c : o->components_)
            c->OnLeaveWorld();
    physics_ = std::make_unique<PhysicsWorld>();
    // Time left over from the old scene must not become a fixed step in the new one.
    accumulator_ = 0.0;
    for (auto& o : objects_)
        for (auto& c : o->components_)
            c->OnEnterWorld();

    activeIndex_ = index;
    activeScene_ = scenes_[index].name;
    // The builder runs as one batch, so an OnCreate can find objects that the builder made after
    // its own.
    BeginConstruction();
    scenes_[index].build(*this);
    EndConstruction();
}

PhysicsWorld& World::Physics() {
    // Made when first needed: a world that loads its first scene at once makes no spare one.
    if (!physics_)
        physics_ = std::make_unique<PhysicsWorld>();
    return *physics_;
}

// ---------------------------------------------------------------------------------------------
// Objects

SceneObject& World::CreateObject(std::string name, SceneObject* parent) {
    auto obj = std::make_shared<SceneObject>(this, std::move(name));
    // Serials only grow, so objects_ is sorted by them; the type and tag lists use them to keep
    // creation order.
    obj->serial_ = ++objectsCreated_;
    obj->inScene_ = true;
    if (parent) {
        obj->parent_ = parent;
        parent->children_.push_back(obj.get());
    }
    objects_.push_back(obj);
    return *obj;
}

SceneObject& World::Instantiate(const Template& t, Vec3 position, Quat rotation,
                                SceneObject* parent) {
    // Holding the callbacks back lets OnCreate see the final position and rotation. Inside another
    // batch they wait until the outermost one ends.
    BeginConstruction();
    SceneObject& root = CreateObject(t.Name() + "(Clone)", parent);
    t.Build(root);
    root.GetTransform().SetPositionAndRotation(position, rotation);
    EndConstruction();
    return root;
}

void World::ComponentAdded(SceneObject& obj, Component& c) {
    // The newest component of its object: after every listed one of the same object.
    for (TypeCache& cache : typeCaches_)
        if (void* found = cache.cast(c)) {
            // With serials 1, 3, 3, 5 listed, a new component of object 3 goes in just before the
            // 5.
            const auto at = std::upper_bound(
                cache.entries.begin(), cache.entries.end(), obj.serial_,
                [](long long serial, const TypeCache::Entry& e) { return serial < e.serial; });
            cache.entries.insert(at, {obj.serial_, &c, found});
        }
    auto* b = dynamic_cast<Behaviour*>(&c);
    // During a batch the component is only queued; EndConstruction does the rest of this work for
    // it.
    if (constructionDepth_ > 0) {
        pendingEnter_.push_back(&c);
        if (b)
            pendingCreate_.push_back(b);
        return;
    }
    c.OnEnterWorld();
    if (!b)
        return;
    b->created_ = true;
    behaviours_.push_back(b);
    pendingFirstFrame_.push_back(b);
    firstFramesDue_ = true;
    b->OnCreate();
    // Checked after OnCreate, which may have disabled the behaviour or destroyed its object.
    if (b->IsActiveAndEnabled() && !obj.destroyed_)
        b->OnEnabled();
}

void World::EndConstruction() {
    assert(constructionDepth_ > 0);
    // Batches nest, and only the end of the outermost one releases the queues.
    if (--constructionDepth_ > 0)
        return;
    std::vector<Component*> enter;
    std::vector<Behaviour*> create;
    // Taken out by swap, because the callbacks below may open batches of their own that fill the
    // member queues again.
    enter.swap(pendingEnter_);
    create.swap(pendingCreate_);
    // Three passes: all components enter the world, then all behaviours are listed, and only then
    // does the first OnCreate run, so it meets a complete batch.
    for (Component* c : enter)
        c->OnEnterWorld();
    for (Behaviour* b : create) {
        b->created_ = true;
        behaviours_.push_back(b);
        pendingFirstFrame_.push_back(b);
        firstFramesDue_ = true;
    }
    for (Behaviour* b : create) {
        // An OnCreate earlier in this loop may have destroyed the object.
        if (b->Object().destroyed_)
            continue;
        b->OnCreate();
        if (b->IsActiveAndEnabled() && !b->Object().destroyed_)
            b->OnEnabled();
    }
}

// Turning inactive notifies nobody here. Turning active calls OnEnabled on the created, enabled
// behaviours below obj, gathered in a local list first so that the callbacks may change the
// hierarchy.
void World::ActiveChanged(SceneObject& obj) {
    if (!obj.ActiveInHierarchy())
        return;
    firstFramesDue_ = true;
    std::vector<Behaviour*> enabled;
    obj.GetComponentsInChildren(enabled, false);
    for (Behaviour* b : enabled)
        if (b->created_ && b->enabled_ && !b->Object().destroyed_)
            b->OnEnabled();
}

void World::BehaviourEnabled(Behaviour& b) {
    firstFramesDue_ = true;
    if (b.IsActiveAndEnabled() && !b.Object().destroyed_)
        b.OnEnabled();
}

void World::Destroy(SceneObject& obj, float delay) {
    if (delay > 0.0f) {
        // The weak pointer lets the entry lapse if the object goes earlier by another way. The due
        // time is game time, so it stands still while the world is frozen.
        delayedDestroys_.push_back({obj.weak_from_this(), time_.time + delay});
        return;
    }
    MarkDestroyed(obj);
}

// Sets flags through the whole subtree and nothing more; the objects stay in the lists until the
// next sweep.
void World::MarkDestroyed(SceneObject& obj) {
    obj.destroyed_ = true;
    anyDestroyed_ = true;
    for (SceneObject* c : obj.children_)
        MarkDestroyed(*c);
}

void World::KeepAcrossScenes(SceneObject& obj) {
    SceneObject* root = &obj;
    while (root->parent_)
        root = root->parent_;
    root->keepAcrossScenes_ = true;
}

SceneObject* World::Find(std::string_view name) const {
    for (const auto& o : objects_)
        if (!o->destroyed_ && o->name_ == name && o->ActiveInHierarchy())
            return o.get();
    return nullptr;
}

namespace {
// Objects with this tag are left out of the tag index, so the finds walk objects_ for them.
constexpr std::string_view kUntagged = "Untagged";
bool Findable(const SceneObject& o) {
    return !o.IsDestroyed() && o.ActiveInHierarchy();
}
}  // namespace

// obj.tag_ must already hold the new tag. An object tagged late is still placed by age: serial 4
// goes between 2 and 7.
void World::TagChanged(SceneObject& obj, const std::string& previous) {
    Unindex(obj, previous);
    if (obj.tag_ == kUntagged)
        return;
    auto found = tagIndex_.find(obj.tag_);
    if (found == tagIndex_.end())
        found = tagIndex_.emplace(obj.tag_, std::vector<SceneObject*>()).first;
    std::vector<SceneObject*>& list = found->second;
    const auto at = std::lower_bound(
        list.begin(), list.end(), obj.serial_,
        [](const SceneObject* o, long long serial) { return o->serial_ < serial; });
    list.insert(at, &obj);
}

void World::Unindex(SceneObject& obj, std::string_view tag) {
    if (tag == kUntagged)
        return;
    // The map compares with std::less<>, so a string_view is looked up without building a string.
    const auto found = tagIndex_.find(tag);
    if (found != tagIndex_.end())
        std::erase(found->second, &obj);
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    if (tag == kUntagged) {
        for (const auto& o : objects_)
            if (o->tag_ == tag && Findable(*o))
                return o.get();
        return nullptr;
    }
    const auto found = tagIndex_.find(tag);
    if (found == tagIndex_.end())
        return nullptr;
    for (SceneObject* o : found->second)
        if (Findable(*o))
            return o;
    return nullptr;
}

void World::FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    out.clear();
    if (tag == kUntagged) {
        for (const auto& o : objects_)
            if (o->tag_ == tag && Findable(*o))
                out.push_back(o.get());
        return;
    }
    const auto found = tagIndex_.find(tag);
    if (found == tagIndex_.end())
        return;
    for (SceneObject* o : found->second)
        if (Findable(*o))
            out.push_back(o);
}

std::vector<SceneObject*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    FindAllWithTag(tag, out);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The frame

namespace {
// Asked just before each call, since a callback earlier in the same loop may have disabled or
// destroyed the behaviour.
bool Runnable(const Behaviour* b) {
    return !b->Object().IsDestroyed() && b->IsActiveAndEnabled();
}
}  // namespace

void World::Run(int n, float dt) {
    for (int i = 0; i < n; ++i)
        Frame(dt);
}

void World::Frame(float dt) {
    // Comes before the frozen check, so a paused game can still change scenes.
    CarryOutSceneLoad();
    time_.uiDeltaTime = dt;
    if (frozen_) {
        FrozenFrame();
        return;
    }
    time_.frameCount++;
    time_.time += dt;
    time_.deltaTime = dt;
    time_.frameDeltaTime = dt;
    if (hooks_)
        hooks_->PollInput(*this);
    RunFirstFrames();

    accumulator_ += dt;
    // Whole fixed steps are taken and the rest is carried over: a frame of 0.05 s runs two steps
    // and leaves 0.01, and the next such frame has 0.06 and runs three.
    while (accumulator_ + kTimeEpsilon >= kFixedStep) {
        accumulator_ -= kFixedStep;
        time_.inFixedStep = true;
        time_.deltaTime = kFixedStep;
        // Repeated in each step, so that objects created in the step before are started before
        // their first OnPhysicsStep.
        RunFirstFrames();
        // The count is taken beforehand, so behaviours added by a callback wait for the next step.
        // Access is by index because adding may move the vector's storage.
        const size_t n = behaviours_.size();
        for (size_t i = 0; i < n; ++i) {
            Behaviour* b = behaviours_[i];
            if (b->wantsPhysicsStep_ && b->started_ && Runnable(b))
                b->OnPhysicsStep();
        }
        Physics().Step(kFixedStep, contactEvents_);
        DispatchContacts();
        time_.inFixedStep = false;
        time_.deltaTime = dt;
    }
    // The slack can start a step slightly early: 0.01999995 s passes the test and leaves about
    // -0.00000005.
    if (accumulator_ < 0.0)
        accumulator_ = 0.0;

    // Catches objects created during the fixed steps, as OnFrame goes only to started behaviours.
    RunFirstFrames();
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours_[i];
        if (b->wantsFrame_ && b->started_ && Runnable(b))
            b->OnFrame();
    }
    // Deferred calls come after frame callbacks and routines, so a call with no delay made in
    // either runs in this same frame.
    RunRoutines();
    RunDeferredCalls();
    EndOfFrame();
    // The size is read anew each turn, so a system installed by a callback is also reached.
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i].system->OnFrameEnd();
}

void World::KeepAwake(SceneObject& root) {
    // Roots that have since been freed are dropped here, so the list does not grow with each new
    // pause screen.
    std::erase_if(awakeRoots_, [](const auto& r) { return r.expired(); });
    awakeRoots_.push_back(root.weak_from_this());
}

bool World::Awake(const SceneObject& obj) const {
    // Only the topmost ancestor is compared, so KeepAwake must be given an object without a
    // parent.
    const SceneObject* root = &obj;
    while (root->Parent())
        root = root->Parent();
    for (const auto& r : awakeRoots_)
        if (r.lock().get() == root)
            return true;
    return false;
}

void World::FrozenFrame() {
    // Frames still count, so input sees fresh presses; game time does not move.
    time_.frameCount++;
    time_.deltaTime = 0.0f;
    time_.frameDeltaTime = 0.0f;
    if (hooks_)
        hooks_->PollInput(*this);
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours_[i];
        if (b->wantsFrame_ && Runnable(b) && Awake(b->Object())) {
            // RunFirstFrames is not called in a frozen frame, so an awake behaviour is started
            // here, right before its OnFrame.
            if (!b->started_) {
                b->started_ = true;
                b->OnFirstFrame();
            }
            b->OnFrame();
        }
    }
    EndOfFrame();
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i].system->OnFrameEnd();
}

void World::RunFirstFrames() {
    // The waiting ones are walked again only once one may have become due.
    if (!firstFramesDue_)
        return;
    // Cleared before the walk, so that a callback which activates something sets it again for the
    // next call.
    firstFramesDue_ = false;
    // OnFirstFrame may create objects, which append to the list while it is walked.
    size_t kept = 0;
    for (size_t i = 0; i < pendingFirstFrame_.size(); ++i) {
        Behaviour* b = pendingFirstFrame_[i];
        // Started already when it ran awake in a frozen frame.
        if (b->Object().IsDestroyed() || b->started_)
            continue;
        if (!b->IsActiveAndEnabled()) {
            // Those still inactive are packed to the front: from A inactive, B due, C inactive,
            // the list becomes A, C. kept never passes i, so no unread entry is overwritten.
            pendingFirstFrame_[kept++] = b;
            continue;
        }
        b->started_ = true;
        b->OnFirstFrame();
    }
    pendingFirstFrame_.resize(kept);
}

void World::DispatchContacts() {
    // A null contact stands for a trigger. Components are walked by index with a live size, since
    // a callback may add one to the receiver.
    auto deliver = [](SceneObject& receiver, Collider& other, const Contact* contact) {
        if (receiver.IsDestroyed() || !receiver.ActiveInHierarchy())
            return;
        const auto& comps = receiver.Components();
        for (size_t i = 0; i < comps.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(comps[i].get());
            if (!b || !b->created_)
                continue;
            if (contact)
                b->OnContact(*contact);
            else
                b->OnTrigger(other);
        }
    };
    auto deliverAll = [&](Collider& self, Collider& other, const Contact* contact) {
        SceneObject& obj = self.Object();
        deliver(obj, other, contact);
        if (RigidBody* body = self.AttachedBody()) {
            SceneObject& bodyObj = body->Object();
            // A collider's body may sit on another object, which then hears of the contact too;
            // when both are the same object it is told once.
            if (&bodyObj != &obj)
                deliver(bodyObj, other, contact);
        }
    };
    for (const ContactEvent& e : contactEvents_) {
        if (e.trigger) {
            deliverAll(*e.a, *e.b, nullptr);
            deliverAll(*e.b, *e.a, nullptr);
        } else {
            // Each side gets the other collider, and the normal is turned for B: (0, 1, 0) reaches
            // A as it is and B as (0, -1, 0).
            const Contact forA{e.b, e.point, e.normalOnB};
            const Contact forB{e.a, e.point, -e.normalOnB};
            deliverAll(*e.a, *e.b, &forA);
            deliverAll(*e.b, *e.a, &forB);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Routines and deferred calls

void World::StartRoutine(Behaviour& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    assert(h && "a routine can be started once");
    // A routine can start another while it runs, so what is noted about the outer one is put aside
    // and restored afterwards.
    const Routine::Handle outer = runningRoutine_;
    const bool outerStop = stopRunning_;
    runningRoutine_ = h;
    stopRunning_ = false;
    // The first stretch runs at once, up to the first wait; a routine that ends without waiting is
    // never listed.
    h.resume();
    const bool stopped = stopRunning_;
    runningRoutine_ = outer;
    stopRunning_ = outerStop;
    if (stopped || h.done()) {
        h.destroy();
        return;
    }
    routines_.push_back({&owner, h});
}

void World::StopAllRoutines(Behaviour& owner) {
    for (RoutineEntry& r : routines_) {
        if (r.owner != &owner || !r.handle)
            continue;
        // A routine that stops its own behaviour's routines is finished once it suspends.
        if (r.handle != runningRoutine_)
            r.handle.destroy();
        else
            stopRunning_ = true;
        // The entry is emptied rather than erased, because RunRoutines may be walking the list; it
        // removes empty entries at its end.
        r.handle = {};
        r.owner = nullptr;
    }
}

size_t World::RoutineCount() const {
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                             [](const RoutineEntry& r) { return bool(r.handle); }));
}

void World::RunRoutines() {
    // Routines started while others are resumed lie beyond this count and wait for the next frame.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        Routine::Handle h = routines_[i].handle;
        if (!h)
            continue;
        const auto& p = h.promise();
        const bool due = p.waitSeconds ? time_.time + kTimeEpsilon >= p.wakeTime
                                       : time_.frameCount >= p.wakeFrame;
        if (!due)
            continue;
        runningRoutine_ = h;
        stopRunning_ = false;
        h.resume();
        runningRoutine_ = {};
        // If the routine stopped its own behaviour's routines, its entry is already empty and the
        // handle copied above is what remains to destroy it by, now that it is suspended.
        if (stopRunning_ || h.done()) {
            h.destroy();
            if (routines_[i].handle == h)
                routines_[i].handle = {};
            stopRunning_ = false;
        }
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const RoutineEntry& r) { return !r.handle; }),
                    routines_.end());
}

void World::CallLater(Behaviour& owner, std::function<void()> fn, float delay) {
    deferred_.push_back({&owner, time_.time + delay, std::move(fn)});
}

void World::CancelDeferredCalls(Behaviour& owner) {
    // A call without an owner is cancelled; RunDeferredCalls skips it and then erases it.
    for (DeferredCall& d : deferred_)
        if (d.owner == &owner)
            d.owner = nullptr;
}

bool World::HasDeferredCalls(const Behaviour& owner) const {
    return std::any_of(deferred_.begin(), deferred_.end(),
                       [&](const DeferredCall& d) { return d.owner == &owner; });
}

void World::RunDeferredCalls() {
    const size_t n = deferred_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!deferred_[i].owner || time_.time + kTimeEpsilon < deferred_[i].due)
            continue;
        // Moved out before the call, because fn may add deferred calls and move the vector's
        // storage. With the owner cleared too, HasDeferredCalls no longer counts it while it runs.
        std::function<void()> fn = std::move(deferred_[i].fn);
        deferred_[i].owner = nullptr;
        fn();
    }
    deferred_.erase(std::remove_if(deferred_.begin(), deferred_.end(),
                                   [](const DeferredCall& d) { return !d.owner; }),
                    deferred_.end());
}

// ---------------------------------------------------------------------------------------------
// End of frame

void World::EndOfFrame() {
    if (!delayedDestroys_.empty()) {
        for (DelayedDestroy& d : delayedDestroys_) {
            if (time_.time + kTimeEpsilon < d.due)
                continue;
            if (auto o = d.obj.lock())
                MarkDestroyed(*o);
            // An expired pointer marks the entry as finished, so the erase below drops it along
            // with those whose object is already gone.
            d.obj.reset();
        }
        delayedDestroys_.erase(
            std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(),
                           [](const DelayedDestroy& d) { return d.obj.expired(); }),
            delayedDestroys_.end());
    }
    // OnDestroyed may destroy more objects; they go in the same sweep.
    while (anyDestroyed_) {
        // Cleared first, so that a Destroy from within OnDestroyed sets it again and brings
        // another round.
        anyDestroyed_ = false;
        // A sweep inside OnDestroyed (a world torn down) must not reuse the outer sweep's list.
        std::vector<std::shared_ptr<SceneObject>> removed;
        removed.swap(removed_);
        // RemoveObject clears inScene_, which keeps an inner sweep from taking an object the outer
        // one has already removed.
        for (auto& o : objects_)
            if (o->destroyed_ && o->inScene_)
                removed.push_back(o);
        for (auto& o : removed)
            RemoveObject(*o);
        // `removed` keeps the objects alive until the lists no longer point into them.
        auto gone = [](const Behaviour* b) { return b->removed_; };
        std::erase_if(behaviours_, gone);
        std::erase_if(pendingFirstFrame_, gone);
        std::erase_if(pendingCreate_, gone);
        std::erase_if(objects_, [](const std::shared_ptr<SceneObject>& o) { return !o->inScene_; });
        removed.clear();
        removed.swap(removed_);
    }
}

void World::RemoveObject(SceneObject& obj) {
    obj.inScene_ = false;
    for (TypeCache& cache : typeCaches_) {
        // Entries are sorted by serial, so one object's components lie side by side: from 1, 3, 3,
        // 5, removing object 3 cuts out the middle two.
        const auto from = std::lower_bound(
            cache.entries.begin(), cache.entries.end(), obj.serial_,
            [](const TypeCache::Entry& e, long long serial) { return e.serial < serial; });
        auto to = from;
        while (to != cache.entries.end() && to->serial == obj.serial_)
            ++to;
        cache.entries.erase(from, to);
    }
    Unindex(obj, obj.tag_);
    for (auto& c : obj.components_) {
        c->OnLeaveWorld();
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b)
            continue;
        // A behaviour whose creation was still queued has had no OnCreate and so gets no
        // OnDestroyed.
        if (b->created_)
            b->OnDestroyed();
        // Done after OnDestroyed, so that routines and calls started there are dropped as well;
        // they hold a raw pointer to this behaviour.
        StopAllRoutines(*b);
        CancelDeferredCalls(*b);
        b->removed_ = true;
    }
    // Only a parent that stays needs its child list mended; a destroyed one takes its list with
    // it.
    if (obj.parent_ && !obj.parent_->destroyed_) {
        auto& siblings = obj.parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &obj), siblings.end());
    }
}

}  // namespace orbit
