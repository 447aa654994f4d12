#pragma once

#include "platform/loop/World.h"

namespace orbit {

class Text;
struct RenderStats;

/// Frame time, objects alive and draw calls in a corner of the screen, shown and hidden by a key;
/// it stays across scene loads.
class DebugOverlay {
public:
    void Toggle(World& world);
    /// Refreshes the figures; call once per frame after drawing.
    void Update(World& world, const RenderStats& stats, float frameSeconds);

private:
    Ref<SceneObject> root_;
    Ref<Text> text_;
    float smoothedMs_ = 0.0f;
};

}  // namespace orbit
