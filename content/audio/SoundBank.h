#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace orbit {

class AudioClip;

/// The game's sounds and music, synthesised by our own code (deterministic: fixed seeds), each when
/// first read or, after `MakeAhead()`, all on a worker thread; mono at `kSampleRate`:
/// "MainTheme" (music, loops seamlessly), "Click", "RocketLaunch", "RocketFly" (loops),
/// "MeteorFall" (loops), "FoxRun", "SheepRun", "PigRun", "EnemyEngine" (loops), "Coin", "PowerUp",
/// "FireExlosion", and one per explosion template: "PlayerExplosion", "ObstacleExplosion",
/// "TreeExplosion", "MeteorExplosion".
class SoundBank {
public:
    static constexpr int kSampleRate = 22050;

    /// Starts making every clip on a worker thread, for a sound device that will play them. Only
    /// before the first `Clips()` or `Get()`: the first of these calls decides.
    static void MakeAhead();
    /// Every clip, in the order above.
    static const std::vector<std::shared_ptr<AudioClip>>& Clips();
    /// The clip with this name, or null.
    static std::shared_ptr<AudioClip> Get(std::string_view name);
};

}  // namespace orbit
