#pragma once

#include <string>
#include <vector>

namespace orbit {

class SceneObject;

/// Something a player would see wrong on a screen: `control` is the path of names from the
/// audited root to the control at fault (and, for an overlap, " and " the other one).
struct LayoutProblem {
    std::string control;
    std::string what;
};

/// The smallest a touch target may be, in points, both wide and high.
inline constexpr float kMinTargetPoints = 44.0f;

/// Checks the controls under `roots` (a screen and what is drawn over it) as drawn at the world's
/// screen size: every touch target (a `Selectable`) and every label with text (a `Text`) that is
/// active and drawn at a size above nothing. Each must lie inside the safe area; no two may overlap
/// unless one holds the other; a label must fit its rectangle; a touch target must be at least
/// `kMinTargetPoints` wide and high, at `pixelsPerPoint` pixels a point. A nested canvas is checked
/// on its own, as it draws.
std::vector<LayoutProblem> AuditLayout(const std::vector<const SceneObject*>& roots,
                                       float pixelsPerPoint = 1.0f);

}  // namespace orbit
