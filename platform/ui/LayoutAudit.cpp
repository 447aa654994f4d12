/*
 * Walks the object trees of a screen and collects layout problems as text. AuditLayout builds one
 * Auditor for all the roots; Walk descends each tree, passing down the frame that maps a control's
 * rectangle to screen pixels, and turns enabled selectables and non-empty labels into items,
 * noting size, fit and safe-area problems on the way. Finish then compares the gathered items in
 * pairs, so it must come after the last Walk. Since the roots share one item list, overlaps
 * between different roots are found too.
 */
#include "platform/ui/LayoutAudit.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "platform/loop/World.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace orbit {

namespace {

// Rounding and an edge shared by neighbours are not faults.
constexpr float kTolerancePixels = 0.5f;

struct Item {
    const SceneObject* object;
    std::string path;
    UiRect rect;  // on the screen, pixels
};

// Starts from an inverted box and grows it over the four transformed corners, because a rotation
// can make any of them the extreme one. A turned control gets the upright box around it: a 100 by
// 100 square turned by 45 degrees measures about 141 by 141.
UiRect OnScreen(const UiFrame& frame, const UiRect& r) {
    UiRect out{Vec2(1e9f), Vec2(-1e9f)};
    for (const Vec2 c : {r.min, r.max, Vec2(r.min.x, r.max.y), Vec2(r.max.x, r.min.y)}) {
        const Vec2 p(frame.toScreen * glm::vec3(c, 1.0f));
        out.min = glm::min(out.min, p);
        out.max = glm::max(out.max, p);
    }
    return out;
}

// Climbs from the parent of `inner`, so an object does not hold itself; Finish tests for equal
// objects separately.
bool Holds(const SceneObject& outer, const SceneObject& inner) {
    for (const SceneObject* at = inner.Parent(); at; at = at->Parent())
        if (at == &outer)
            return true;
    return false;
}

// The shared strip must exceed the tolerance on both axes: spans of 0 to 10 and 9.6 to 20 share
// 0.4 pixels and do not count.
bool Overlap(const UiRect& a, const UiRect& b) {
    return std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x) > kTolerancePixels &&
           std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y) > kTolerancePixels;
}

bool Inside(const UiRect& r, const UiRect& area) {
    return r.min.x >= area.min.x - kTolerancePixels && r.min.y >= area.min.y - kTolerancePixels &&
           r.max.x <= area.max.x + kTolerancePixels && r.max.y <= area.max.y + kTolerancePixels;
}

class Auditor {
public:
    Auditor(const World& world, float pixelsPerPoint)
        : minTarget_(kMinTargetPoints * pixelsPerPoint) {
        const World::Insets in = world.SafeInsets();
        // y grows upwards here: the bottom inset raises the minimum, the top inset lowers the
        // maximum.
        safe_ = {Vec2(in.left, in.bottom), world.ScreenSize() - Vec2(in.right, in.top)};
    }

    void Walk(const SceneObject& obj, const UiFrame& frame, const std::string& path) {
        // Scaled to nothing (a closed tab, a hidden notice): not drawn, not touched.
        if (std::fabs(glm::determinant(frame.toScreen)) < 1e-6f)
            return;
        for (const auto& c : obj.Components()) {
            if (auto* s = dynamic_cast<const Selectable*>(c.get()); s && s->Enabled())
                AddTarget(obj, frame, path);
            if (auto* t = dynamic_cast<Text*>(c.get()); t && t->Enabled() && !t->text.empty())
                AddLabel(obj, *t, frame, path);
        }
        for (const SceneObject* child : obj.Children()) {
            // A nested canvas is skipped with its whole subtree. The test is made on children, so
            // a canvas passed as a root is still walked.
            if (!child->ActiveSelf() || child->IsDestroyed() || child->GetComponent<Canvas>())
                continue;
            const RectTransform* rt = child->GetComponent<RectTransform>();
            Walk(*child, rt ? rt->FrameIn(frame) : frame, path + "/" + child->Name());
        }
    }

    std::vector<LayoutProblem> Finish() {
        for (size_t i = 0; i < items_.size(); ++i)
            for (size_t j = i + 1; j < items_.size(); ++j) {
                const Item& a = items_[i];
                const Item& b = items_[j];
                // An object with both a Selectable and a Text yields two items, and a caption lies
                // on the button that holds it; neither pair is a problem.
                if (a.object == b.object || Holds(*a.object, *b.object) ||
                    Holds(*b.object, *a.object) || !Overlap(a.rect, b.rect))
                    continue;
                problems_.push_back({a.path + " and " + b.path, "overlap"});
            }
        // Moves the list out, so an Auditor can be finished once.
        return std::move(problems_);
    }

private:
    void AddTarget(const SceneObject& obj, const UiFrame& frame, const std::string& path) {
        const UiRect r = OnScreen(frame, frame.rect);
        // The shorter side decides: at 2 pixels a point the minimum is 88 pixels, and 87.5 still
        // passes.
        if (std::min(r.Size().x, r.Size().y) < minTarget_ - kTolerancePixels)
            problems_.push_back({path, "touch target smaller than " +
                                           std::to_string(static_cast<int>(kMinTargetPoints)) +
                                           " points"});
        Add(obj, r, path);
    }

    void AddLabel(const SceneObject& obj, Text& text, const UiFrame& frame,
                  const std::string& path) {
        if (!text.Fits(frame.rect))
            problems_.push_back({path, "label \"" + text.Shown() + "\" does not fit its box"});
        // The fit is judged against the box, but position and overlap use the rectangle FittedRect
        // gives for it.
        Add(obj, OnScreen(frame, text.FittedRect(frame.rect)), path);
    }

    void Add(const SceneObject& obj, const UiRect& r, const std::string& path) {
        if (!Inside(r, safe_))
            problems_.push_back({path, "outside the safe area"});
        items_.push_back({&obj, path, r});
    }

    float minTarget_;
    UiRect safe_;
    std::vector<Item> items_;
    std::vector<LayoutProblem> problems_;
};

}  // namespace

std::vector<LayoutProblem> AuditLayout(const std::vector<const SceneObject*>& roots,
                                       float pixelsPerPoint) {
    // The first root supplies the world, and with it the safe area used for the other roots, so
    // the list must not be empty.
    assert(!roots.empty() && "a screen to audit");
    Auditor auditor(*roots.front()->GetWorld(), pixelsPerPoint);
    for (const SceneObject* root : roots)
        auditor.Walk(*root, UiFrameOf(*root), root->Name());
    return auditor.Finish();
}

}  // namespace orbit
