/*
 * Shows performance figures in a label on a canvas of its own. The first Toggle builds the canvas
 * and leaves it visible, and later ones flip its active flag. Update refreshes the label only
 * while it is shown.
 */
#include "session/DebugOverlay.h"

#include <cstdio>

#include "content/Ui.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Text.h"

namespace orbit {

void DebugOverlay::Toggle(World& world) {
    if (!root_) {
        SceneObject& canvas = ui::Canvas(world);
        canvas.SetName("Debug Overlay");
        world.KeepAcrossScenes(canvas);
        // Halfway up the left edge, where no screen puts a control or its title.
        SceneObject& label =
            ui::Element(canvas, "Figures", Vec2(0, 0.5f), Vec2(16, 16), Vec2(280, 90));
        Text& text = ui::Label(label, "", 20, Vec4(1, 1, 0.6f, 1));
        text.alignment = TextAlignment::MiddleLeft;
        text.richText = false;
        root_ = canvas.Handle();
        text_ = label.HandleTo(&text);
        return;
    }
    root_->SetActive(!root_->ActiveSelf());
}

void DebugOverlay::Update(World& world, const RenderStats& stats, float frameSeconds) {
    // Each frame closes 5% of the gap: from 16 ms, a 36 ms frame moves the figure to 17. It runs
    // even while hidden, so the average is current when the overlay opens.
    smoothedMs_ += (frameSeconds * 1000.0f - smoothedMs_) * 0.05f;
    if (!text_ || !root_->ActiveSelf())
        return;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.1f ms per frame\n%zu objects\n%d draw calls, %d triangles",
                  smoothedMs_, world.ObjectCount(), stats.drawCalls, stats.triangles);
    text_->text = buf;
}

}  // namespace orbit
