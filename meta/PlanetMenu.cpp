/*
 * Sorts the current touches into those that belong to the user interface and those that may start
 * a run, and casts a ray from the camera for the latter. Two id lists carry this from frame to
 * frame: one for touches that began on a control or panel, one for touches that have already
 * asked.
 */
#include "meta/PlanetMenu.h"

#include <algorithm>

#include "meta/Menu.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "services/SettingController.h"

namespace orbit {

namespace {
template <typename T>
bool Covers(const std::vector<T*>& elements, Vec2 screen) {
    for (const T* e : elements)
        if (e->IsActiveAndEnabled())
            if (const auto* rect = e->Object().template GetComponent<RectTransform>())
                if (rect->ContainsScreenPoint(screen))
                    return true;
    return false;
}
}  // namespace

bool PlanetMenu::OnControl(Vec2 screen) {
    GetWorld().FindObjectsOfType(controls_);
    // A panel is a screen with a rectangle of its own; the menu's screen is the whole canvas.
    GetWorld().FindObjectsOfType(panels_);
    return Covers(controls_, screen) || Covers(panels_, screen);
}

void PlanetMenu::OnFrame() {
    World& w = GetWorld();
    const Input& input = w.System<Input>();
    const auto lifted = [&input](int id) { return !input.FindTouch(id); };
    // Lifted ids go first, before any early return, so that a later touch given the same id is
    // judged afresh.
    std::erase_if(onControls_, lifted);
    std::erase_if(asked_, lifted);
    // Noted even while the settings panel is open: a finger that pressed one of its controls must
    // not start a run once the panel closes.
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        // Tests where the touch was before this frame's movement: at (105, 200) with a delta of
        // (5, 0), the point is (100, 200).
        if (t.pressedThisFrame && OnControl(t.position - t.deltaPosition))
            onControls_.push_back(t.id);
    }
    if (input.TouchCount() < 1)
        return;
    if (const SettingController* settings = SettingController::instance().Get();
        settings && settings->isOpened)
        return;
    SceneObject* camObject = w.FindWithTag("MainCamera");
    const Camera* cam = camObject ? camObject->GetComponent<Camera>() : nullptr;
    if (!cam)
        return;
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        if (std::find(onControls_.begin(), onControls_.end(), t.id) != onControls_.end() ||
            std::find(asked_.begin(), asked_.end(), t.id) != asked_.end())
            continue;
        const Ray ray = cam->ScreenPointToRay(t.position);
        RayHit hit;
        // A miss is not remembered, so a finger that slides onto the planet later still starts a
        // run.
        if (!w.Physics().Raycast(ray.origin, ray.direction, kReach, hit))
            continue;
        if (SceneObject* menuObject = w.Find("Main Camera"))
            if (Menu* menu = menuObject->GetComponent<Menu>()) {
                asked_.push_back(t.id);
                menu->StartGame();
            }
    }
}

}  // namespace orbit
