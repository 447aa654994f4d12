/*
 * Builds the pickup's visible parts once, on its first frame, from whichever templates are set; a
 * null template leaves its part out and its handle empty. Assemble does the shared work of
 * copying, parenting, painting and spinning, while OnFirstFrame chooses each part's pose and
 * settings. The light is made whatever the templates are.
 */
#include "services/CustomizablePowerUp.h"

#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "services/PowerUpRotation.h"
#include "services/TakeablePowerUp.h"

namespace orbit {

void CustomizablePowerUp::OnFirstFrame() {
    const Transform& root = GetTransform();
    const Vec3 p = root.Position();
    // Half a unit along the root's own up axis, so the parts stay centred on a tilted pickup too.
    const Vec3 centre = p + root.Up() * 0.5f;
    const Quat r = root.Rotation();
    if (externHull) {
        _externHull = Assemble(*externHull, centre, r, "Extern Hull", externHullMaterial,
                               externHullRotSpeed, externHullIsReverse);
        // The outer hull alone gets this component, so without an `externHull` template
        // `isTakeable` has no effect.
        if (isTakeable)
            _externHull->AddComponent<TakeablePowerUp>();
    }
    if (internHull)
        _internHull = Assemble(*internHull, centre, r, "Intern Hull", internHullMaterial,
                               internHullRotSpeed, internHullIsReverse);
    // The item takes a fixed rotation instead of the root's, so its symbol is placed the same way
    // however the pickup is turned.
    if (item)
        _item = Assemble(*item, centre, Euler(90, 0, 0), "Item", itemMaterial, itemRotSpeed,
                         itemIsReverse);
    if (effect)
        _effect = Assemble(*effect, centre, r, "Effect", nullptr, effectRotSpeed, effectIsReverse);

    // Made at the root's origin, P.
    SceneObject& light = GetWorld().CreateObject("Light", &Object());
    auto& point = light.AddComponent<Light>(Light::Type::Point);
    point.color = lightColor;
    point.intensity = lightIntensity;
    point.range = lightRange;
    _light = light.Handle();
}

Ref<SceneObject> CustomizablePowerUp::Assemble(const Template& part, Vec3 position, Quat rotation,
                                               const char* name,
                                               const std::shared_ptr<Material>& material,
                                               float rotSpeed, bool reverse) {
    SceneObject& copy = GetWorld().Instantiate(part, position, rotation);
    copy.SetParent(&Object(), true);
    copy.SetName(name);
    // With no material, as for the effect, the copy keeps those its template gave it.
    if (material) {
        // A symbol may be built of several parts: all of them take the material.
        std::vector<MeshRenderer*> renderers;
        copy.GetComponentsInChildren(renderers, true);
        for (MeshRenderer* renderer : renderers)
            renderer->material = material;
    }
    // A speed of 0 or below adds no spin component, so the direction comes from `reverse` and not
    // from a negative speed.
    if (rotSpeed > 0.0f) {
        auto& spin = copy.AddComponent<PowerUpRotation>();
        spin.rotationSpeed = rotSpeed;
        spin.reverse = reverse;
    }
    return copy.Handle();
}

}  // namespace orbit
