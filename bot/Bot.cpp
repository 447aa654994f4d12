#include "bot/Bot.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>

#include "core/GameManager.h"
#include "core/PlayerController.h"
#include "meta/Item.h"
#include "meta/StoredKeys.h"
#include "meta/VehicleController.h"
#include "platform/input/Input.h"
#include "platform/math/SimMath.h"
#include "platform/physics/Collider.h"
#include "platform/services/GameServices.h"
#include "platform/ui/RectTransform.h"
#include "services/CustomizablePowerUp.h"
#include "world/Enemy.h"

namespace orbit {

namespace {
/// Distance from `p` to the segment from `a` to `b`.
float DistanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? Clamp01(glm::dot(p - a, ab) / len2) : 0.0f;
    return glm::distance(p, a + ab * t);
}

// Seconds a player takes to read the game-over panel before tapping revive.
constexpr double kReviveReaction = 1.0;
// A finger of its own, beside the player's.
constexpr int kReviveTouch = 9;
// The finger that taps start in the menu.
constexpr int kTapId = 7;

/// Something that drives round the planet at a steady speed, turning at a steady rate.
struct Driver {
    Vec3 position;
    Vec3 forward;
    float speed;  ///< units per second
    float turn;   ///< degrees per second, positive to the right
};

void Advance(Driver& d, float dt) {
    d.forward = AngleAxis(d.turn * dt, Normalize(d.position)) * d.forward;
    const float radius = glm::length(d.position);
    d.position = Normalize(d.position + d.forward * d.speed * dt) * radius;
    const Vec3 up = Normalize(d.position);
    d.forward = Normalize(d.forward - up * glm::dot(d.forward, up));
}

/// How close the enemy comes in the next second and a half if the vehicle holds the stick at
/// `steer` (-1, 0 or +1). The enemy turns by its own rule, towards the side of the vehicle's x.
float ClosestApproach(const PlayerController& player, const Enemy& enemy, float steer) {
    constexpr float kStep = 0.05f;
    // The stick's full push turns the vehicle 1.5 x its rotation speed a second; the enemy turns
    // its rate twice in a frame, through its body and directly.
    Driver car{player.GetTransform().Position(), player.GetTransform().Forward(), player.moveSpeed,
               steer * 1.5f * player.rotationSpeed};
    Driver foe{enemy.GetTransform().Position(), enemy.GetTransform().Forward(), enemy.moveSpeed,
               0.0f};
    float closest = glm::distance(car.position, foe.position);
    for (float t = 0.0f; t < 1.5f; t += kStep) {
        foe.turn = (car.position.x < foe.position.x ? -2.0f : 2.0f) * enemy.rotationSpeed;
        Advance(car, kStep);
        Advance(foe, kStep);
        closest = std::fmin(closest, glm::distance(car.position, foe.position));
    }
    return closest;
}

// How far ahead the bot looks along the path a held stick would drive, in seconds.
constexpr float kLookAhead = 2.0f;
constexpr float kLookStep = 0.2f;
// The rays run this high above the ground: under the tops of rocks and trees, over the ground.
constexpr float kRayHeight = 0.3f;
// Half the car's width: a hazard closer than this to the ray is in the way.
constexpr float kCarHalfWidth = 0.6f;
// An enemy this close to where the car will be is in the way.
constexpr float kEnemyReach = 2.5f;

/// Where the segment from `a` to `b` first comes within `radius` of `centre`, as a distance from
/// `a`; negative when it never does.
float SegmentMeetsSphere(Vec3 a, Vec3 b, Vec3 centre, float radius) {
    const Vec3 ab = b - a;
    const float length = glm::length(ab);
    if (length <= 0.0f)
        return -1.0f;
    const Vec3 dir = ab / length;
    const Vec3 ac = centre - a;
    const float along = glm::dot(ac, dir);
    const float miss2 = glm::dot(ac, ac) - along * along;
    if (miss2 > radius * radius)
        return -1.0f;
    const float entry = along - std::sqrt(radius * radius - miss2);
    if (entry > length || along + std::sqrt(radius * radius - miss2) < 0.0f)
        return -1.0f;
    return std::fmax(entry, 0.0f);
}

/// A sphere round everything solid of `o`, its colliders scaled as the world sees them.
float BoundingRadius(const SceneObject& o, std::vector<Collider*>& colliders) {
    colliders.clear();
    o.GetComponentsInChildren(colliders);
    float radius = 0.0f;
    for (const Collider* c : colliders) {
        if (c->IsTrigger())
            continue;
        const Vec3 scale = glm::abs(c->Object().GetTransform().LossyScale());
        const float s = std::fmax(scale.x, std::fmax(scale.y, scale.z));
        const Vec3 offset = c->Object().GetTransform().Position() - o.GetTransform().Position();
        float extent = 0.0f;
        if (const auto* sphere = dynamic_cast<const SphereCollider*>(c))
            extent = sphere->Radius() * s;
        else if (const auto* box = dynamic_cast<const BoxCollider*>(c))
            extent = glm::length(box->Size() * scale) * 0.5f;
        radius = std::fmax(radius, glm::length(offset) + glm::length(c->Center()) * s + extent);
    }
    return radius;
}

}  // namespace

// The bot looks with its own ray tests against the hazards' bounds, never through the physics
// world: a query there syncs the world early and would make a run with the bot differ, by a
// rounding, from its replay, where no bot runs.
float Bot::ClearWay(const PlayerController& player, float steer, bool& sceneryAhead) const {
    Driver car{player.GetTransform().Position(), player.GetTransform().Forward(), player.moveSpeed,
               steer * 1.5f * player.rotationSpeed};
    const float radius = glm::length(car.position) + kRayHeight;
    Vec3 from = Normalize(car.position) * radius;
    float driven = 0.0f;
    // Enemies move: each is followed along its own way, turning by its rule towards the car.
    std::array<Driver, 4> foes;
    const size_t foeCount = std::min(enemies_.size(), foes.size());
    for (size_t i = 0; i < foeCount; ++i) {
        const Enemy& e = *enemies_[i];
        foes[i] = {e.GetTransform().Position(), e.GetTransform().Forward(), e.moveSpeed,
                   2.0f * e.rotationSpeed};
    }
    for (float t = 0.0f; t < kLookAhead; t += kLookStep) {
        Advance(car, kLookStep);
        for (size_t i = 0; i < foeCount; ++i) {
            Driver& f = foes[i];
            f.turn = std::copysign(f.turn, f.position.x > car.position.x ? -1.0f : 1.0f);
            Advance(f, kLookStep);
            if (glm::distance(f.position, car.position) < kEnemyReach) {
                sceneryAhead = false;
                return driven;
            }
        }
        const Vec3 to = Normalize(car.position) * radius;
        float nearest = -1.0f;
        const Seen* met = nullptr;
        for (const Seen& h : seen_) {
            const float at = SegmentMeetsSphere(from, to, h.centre, h.radius + kCarHalfWidth);
            if (at >= 0.0f && (nearest < 0.0f || at < nearest)) {
                nearest = at;
                met = &h;
            }
        }
        if (met) {
            sceneryAhead = met->scenery;
            return driven + nearest;
        }
        driven += glm::distance(from, to);
        from = to;
    }
    return driven;
}

float Bot::RadiusOf(const SceneObject& o) {
    // Scenery keeps its shape: each object's bounds are worked out once.
    if (auto it = radii_.find(o.Serial()); it != radii_.end())
        return it->second;
    if (radii_.size() > 4096)
        radii_.clear();
    return radii_[o.Serial()] = BoundingRadius(o, colliders_);
}

void Bot::InMenu(World& world) {
    const double now = world.GetTime().time;
    if (nextTap_ < 0.0)
        nextTap_ = now + kMenuWait;
    if (now < nextTap_)
        return;
    nextTap_ = now + kMenuWait;
    Tap(world, world.Find("Start"));
}

void Bot::Tap(World& world, const SceneObject* control) {
    const RectTransform* rect = control ? control->GetComponent<RectTransform>() : nullptr;
    if (!rect)
        return;
    // A quick tap, down and up within one frame, as a finger on a phone often does.
    Input& input = world.System<Input>();
    const Vec2 at = rect->ScreenRect().Center();
    input.InjectTouch(kTapId, at, TouchPhase::Began);
    input.InjectTouch(kTapId, at, TouchPhase::Ended);
}

float Bot::AvoidEnemies(const PlayerController& player) const {
    // An enemy drives as fast as the vehicle and turns faster: of holding on, turning left and
    // turning right, take the way that keeps it farthest, once it would come close.
    float steer = 0.0f;
    for (const Enemy* e : enemies_) {
        if (glm::distance(e->GetTransform().Position(), player.GetTransform().Position()) > 16.0f)
            continue;
        const float ahead = ClosestApproach(player, *e, 0.0f);
        if (ahead >= 4.0f)
            continue;
        const float left = ClosestApproach(player, *e, -1.0f);
        const float right = ClosestApproach(player, *e, 1.0f);
        if (std::fmax(left, right) > ahead)
            steer += (right > left ? 4.0f : -4.0f);
    }
    return steer;
}

void Bot::PressRevive(World& world) {
    Input& input = world.System<Input>();
    if (touchingRevive_) {
        input.InjectTouch(kReviveTouch, reviveAt_, TouchPhase::Ended);
        touchingRevive_ = false;
        return;
    }
    GameManager* run = GameManager::instance.Get();
    SceneObject* button = run ? run->adsBtn.Get() : nullptr;
    const auto* rect = button ? button->GetComponent<RectTransform>() : nullptr;
    if (!rect || revivedRun_ == GameManager::instance || !button->ActiveInHierarchy()) {
        reviveOfferedAt_ = -1.0;
        return;
    }
    const double now = world.GetTime().time;
    if (reviveOfferedAt_ < 0.0)
        reviveOfferedAt_ = now;
    if (now - reviveOfferedAt_ < kReviveReaction)
        return;
    reviveAt_ = rect->ScreenRect().Center();
    input.InjectTouch(kReviveTouch, reviveAt_, TouchPhase::Began);
    touchingRevive_ = true;
    revivedRun_ = GameManager::instance;
}

void Bot::Shop(World& world, const VehicleController& shop) {
    // One tap every third of a second, as a player's, on the garage's own controls: the replay
    // records the taps, and the shop does what they ask.
    if (world.GetTime().frameCount % 20 != 0)
        return;
    const Item* item = shop.Shown();
    const int category = shop.Category();
    if (!item || category < 0)
        return;
    if (!item->is_acquired && world.Store().GetFloat(keys::kCoin) >= item->price) {
        Tap(world, world.Find("Buy"));
    } else if (item->is_acquired && !item->is_used) {
        Tap(world, world.Find("Fit"));
    } else if (category == 0 && !item->is_used) {
        Tap(world, world.Find("Next"));  // back to the vehicle in use
    } else if (category > 0 && browsed_ < shop.ListLength() - 1) {
        ++browsed_;
        Tap(world, world.Find("Next"));
    } else if (category < VehicleController::kCategories - 1) {
        browsed_ = 0;
        const SceneObject* tabs = world.Find("Tabs");
        Tap(world, tabs ? tabs->Child(static_cast<size_t>(category + 1)) : nullptr);
    }
}

double Bot::WeavePhase(World& world, const PlayerController& player) {
    // Asked once a run: the id is a string made anew on every call.
    if (&player == weavePlayer_)
        return weavePhase_;
    weavePlayer_ = &player;
    const GameServices* services = world.FindSystem<GameServices>();
    const std::string device =
        services && services->HasServer() ? services->LocalUserId() : std::string();
    if (device != weaveDevice_) {
        weaveDevice_ = device;
        uint64_t hash = 0xcbf29ce484222325ull;
        for (const char c : device)
            hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
        weavePhase_ = device.empty() ? 0.0 : static_cast<double>(hash % 6283) / 1000.0;
    }
    return weavePhase_;
}

void Bot::Drive(World& world) {
    // The shop is looked for in the garage only: the search looks at every component there is.
    if (world.ActiveSceneName() == "Garage")
        if (VehicleController* shop = world.FindObjectOfType<VehicleController>()) {
            Shop(world, *shop);
            return;
        }
    // First, so that a finger on revive is lifted even when the run has just given way to the menu.
    PressRevive(world);
    if (world.ActiveSceneName() == "Menu 1") {
        InMenu(world);
        return;
    }
    nextTap_ = -1.0;
    PlayerController* player = PlayerController::instance.Get();
    Input& input = world.System<Input>();
    if (!player) {
        car_.Drive(world);
        return;
    }
    const Transform& t = player->GetTransform();
    const Vec3 position = t.Position();
    const Vec3 forward = t.Forward();
    const Vec3 right = t.Right();
    const double now = world.GetTime().time;

    float steer = 0.0f;
    float closestAhead = 1e9f;
    bool homingTarget = false;
    // Enemies are tagged as obstacles, but they move: they are kept away from below. Looking
    // for them costs a look at every component in the scene, so it is done twice a second.
    if (world.GetTime().frameCount >= nextEnemySearch_) {
        world.FindObjectsOfType(enemies_);
        knownEnemies_.clear();
        for (Enemy* e : enemies_)
            knownEnemies_.push_back(e->Object().HandleTo(e));
        nextEnemySearch_ = world.GetTime().frameCount + 30;
    }
    enemies_.clear();
    for (const Ref<Enemy>& e : knownEnemies_)
        if (e && !e->Object().IsDestroyed())
            enemies_.push_back(e.Get());
    hazards_.clear();
    seen_.clear();
    for (const char* tag : {"Obstacle", "Tree", "Meteor", "Animal"}) {
        world.FindAllWithTag(tag, found_);
        for (SceneObject* o : found_) {
            const Vec3 p = o->GetTransform().Position();
            const Vec3 d = p - position;
            const float distance = glm::length(d);
            if (tag[0] == 'O' && std::any_of(enemies_.begin(), enemies_.end(),
                                             [o](const Enemy* e) { return &e->Object() == o; }))
                continue;
            // Only what stands near the surface matters: a meteor high up is no threat yet.
            if (distance > 16.0f || glm::length(p) > 12.0f)
                continue;
            hazards_.push_back(p);
            const bool scenery = tag[0] == 'O' || tag[0] == 'T';
            // The look-ahead starts at the car and turns at most about five units aside in its
            // time: what lies behind or farther aside never meets its rays.
            if (glm::dot(d, forward) > -2.0f && std::fabs(glm::dot(d, right)) < 7.0f)
                if (const float r = RadiusOf(*o); r > 0.0f)
                    seen_.push_back({p, r, scenery});
            // What a homing rocket would pick: scenery within 6 units, less than ~78 degrees off.
            if (scenery && distance < 6.0f && glm::dot(d / distance, forward) > 0.2f)
                homingTarget = true;
            const float ahead = glm::dot(d, forward);
            if (distance > 9.0f || ahead < -0.5f)
                continue;
            const float side = glm::dot(d, right);
            if (std::fabs(side) > 3.0f)
                continue;
            const float urgency = 1.0f - distance / 9.0f;
            steer += (side >= 0.0f ? -1.0f : 1.0f) * 2.5f * urgency;
            // Rockets for the scenery only: an animal hit costs points.
            if (ahead > 0.0f && std::fabs(side) < 1.2f && scenery)
                closestAhead = std::fmin(closestAhead, ahead);
        }
    }
    steer += AvoidEnemies(*player);

    // Go for the nearest pickup ahead that the car can turn onto with no hazard near the way.
    world.FindObjectsOfType(pickups_);
    float bestAhead = 1e9f;
    float pickupSide = 0.0f;
    for (const CustomizablePowerUp* pickup : pickups_) {
        const Vec3 p = pickup->GetTransform().Position();
        if (glm::length(p) < 9.5f)
            continue;  // still rising
        const Vec3 d = p - position;
        const float ahead = glm::dot(d, forward);
        const float side = glm::dot(d, right);
        // The car turns slowly: a pickup must lie within a narrow cone ahead.
        if (ahead < 1.0f || ahead > 15.0f || std::fabs(side) > 0.25f * ahead + 0.5f ||
            ahead >= bestAhead)
            continue;
        bool safe = true;
        for (const Vec3& h : hazards_)
            if (DistanceToSegment(h, position, p) < 1.6f)
                safe = false;
        if (!safe)
            continue;
        bestAhead = ahead;
        pickupSide = side;
    }
    if (bestAhead < 1e9f)
        steer += std::fmax(-1.0f, std::fmin(1.0f, 4.0f * pickupSide / bestAhead));
    else
        steer += 0.35f * static_cast<float>(simmath::Sin(now * 0.7 + WeavePhase(world, *player)));

    // Look ahead with rays along the way the stick would take; where it runs into something,
    // take the clearest of the ways a held stick would drive, the nearest to the wish on a tie.
    float s = std::fmax(-1.0f, std::fmin(1.0f, steer));
    // Each way is looked along once a frame: the candidates repeat the wish and straight ahead.
    struct Way {
        float steer;
        float clear;
        bool scenery;
    };
    std::array<Way, 6> ways;
    size_t wayCount = 0;
    auto way = [&](float candidate) -> const Way& {
        for (size_t i = 0; i < wayCount; ++i)
            if (std::bit_cast<uint32_t>(ways[i].steer) == std::bit_cast<uint32_t>(candidate))
                return ways[i];
        assert(wayCount < ways.size());
        Way& w = ways[wayCount++];
        w.steer = candidate;
        w.scenery = false;
        w.clear = ClearWay(*player, candidate, w.scenery);
        return w;
    };
    const float horizon = player->moveSpeed * kLookAhead * 0.95f;
    float clear = way(s).clear;
    if (clear < horizon) {
        const float wish = s;
        for (float candidate : {0.0f, -0.5f, 0.5f, -1.0f, 1.0f}) {
            const float candidateClear = way(candidate).clear;
            if (candidateClear > clear + 0.25f ||
                (candidateClear > clear - 0.25f &&
                 std::fabs(candidate - wish) < std::fabs(s - wish))) {
                clear = candidateClear;
                s = candidate;
            }
        }
    }
    // Straight ahead: scenery a rocket can clear.
    if (const Way& ahead = way(0.0f); ahead.clear < 7.0f && ahead.scenery)
        closestAhead = std::fmin(closestAhead, 6.0f);

    // The bot presses and lets go of the fire key like a player, so a replay repeats its shots.
    // While "Target" lasts every rocket homes: it fires whenever there is scenery to find.
    const bool wanted = closestAhead < 7.0f || (player->fixedRocketPrefab && homingTarget);
    // Over the game-over panel Space presses the focused control (Restart): hands off the key.
    const GameManager* run = GameManager::instance.Get();
    const bool runOver = run && run->gameOverUI && run->gameOverUI->ActiveInHierarchy();
    const bool fire = wanted && !runOver && now >= nextShot_;
    if (fire)
        nextShot_ = now + 0.8;
    if (fire != fireHeld_)
        input.SetKey(input.Binding(Action::Fire)[0], fire);
    fireHeld_ = fire;
    // Whole 64ths of a full push: a hand is no finer, and a replay keeps them in two bytes.
    s = std::round(s * 64.0f) / 64.0f;
    // The stick drives the joystick, arrows and wheel; the tilt serves the tilt scheme.
    input.SetLeftStick(Vec2(s, 0.0f));
    input.SetAcceleration(Vec3(s * 0.5f, 0.0f, -1.0f));
}

}  // namespace orbit
