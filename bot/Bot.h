#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "bot/CarBot.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

namespace orbit {

class Collider;
class CustomizablePowerUp;
class Enemy;
class GameManager;
class PlayerController;
class VehicleController;
class World;

/// A driver for headless runs, demos and balance reports, deterministic for a seed: it looks ahead
/// with ray tests along the ways a held stick would drive and takes the clearest, steers away from
/// scenery, animals, meteors and enemies ahead, fires rockets at the scenery that blocks the way
/// (and at anything a homing rocket can find while "Target" lasts), goes for coins and power-ups it
/// can reach safely, and weaves gently when the road is clear. It plays through the same input the
/// player uses (the gamepad stick) and the launch control. After a crash it taps the revive control
/// once a run, a moment after the game-over panel offers it. In the menu it taps the start control
/// after a moment, and again every moment while no run starts. In the garage it shops by tapping
/// the garage's controls: it buys what the coins pay for and fits what is owned, for the vehicle in
/// use, category by category.
/// Where there is no vehicle of the run it drives the sandbox's car. On a server, its weave follows
/// the device, so two devices' bots play the day's run two ways.
class Bot {
public:
    static constexpr double kMenuWait = 1.5;  ///< seconds in the menu before each tap on start

    /// Feeds this frame's input; call from the frame's input poll.
    void Drive(World& world);

private:
    void Shop(World& world, const VehicleController& shop);
    void InMenu(World& world);
    /// Taps the middle of `control`'s rectangle, when it has one.
    void Tap(World& world, const SceneObject* control);
    /// A hazard as the look-ahead sees it: a sphere round its solid parts.
    struct Seen {
        Vec3 centre;
        float radius;
        bool scenery;  ///< an obstacle or tree, which a rocket can clear
    };

    /// How far the car drives along the path that holding the stick at `steer` would take before
    /// a ray just above the ground meets a hazard seen this frame (the whole look-ahead when
    /// none); `sceneryAhead` is set to whether what it met is scenery a rocket can clear, and left
    /// alone when it met nothing.
    float ClearWay(const PlayerController& player, float steer, bool& sceneryAhead) const;
    /// Steering away from the enemies found this frame.
    float AvoidEnemies(const PlayerController& player) const;
    void PressRevive(World& world);
    /// Where the weave starts, in radians: 0 offline, else from the device's id on the server.
    double WeavePhase(World& world, const PlayerController& player);

    double nextShot_ = 0.0;
    int browsed_ = 0;
    double nextTap_ = -1.0;  // below 0: not in the menu
    bool fireHeld_ = false;
    std::vector<Vec3> hazards_;
    std::vector<Seen> seen_;
    std::vector<Collider*> colliders_;
    /// The bounding radius of each hazard seen, by its serial.
    std::unordered_map<long long, float> radii_;
    float RadiusOf(const SceneObject& o);
    std::vector<CustomizablePowerUp*> pickups_;
    std::vector<Enemy*> enemies_;  ///< this frame's, from the ones known
    std::vector<Ref<Enemy>> knownEnemies_;
    long long nextEnemySearch_ = 0;
    std::vector<SceneObject*> found_;  // reused every frame
    Ref<GameManager> revivedRun_;
    double reviveOfferedAt_ = -1.0;
    bool touchingRevive_ = false;
    Vec2 reviveAt_{0.0f};
    CarBot car_;
    const PlayerController* weavePlayer_ = nullptr;  ///< the run the weave phase was taken for
    std::string weaveDevice_;
    double weavePhase_ = 0.0;
};

}  // namespace orbit
