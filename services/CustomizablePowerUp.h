#pragma once

#include <memory>
#include <string>

#include "platform/loop/World.h"

namespace orbit {

class AudioClip;
class Material;
class Texture;

/// A pickup's record: what it does (`powerUpName`) and how it looks. Before its first frame it
/// assembles its parts under its object: "Extern Hull" (which carries the pickup trigger),
/// "Intern Hull", "Item", "Effect" and a point light, "Light".
class CustomizablePowerUp : public Behaviour {
public:
    std::string powerUpName;
    bool isTakeable = false;
    std::shared_ptr<AudioClip> pickUpSound;
    const Template* externHull = nullptr;
    const Template* specialPrefab = nullptr;

private:
    Ref<SceneObject> _externHull;

public:
    float externHullRotSpeed = 0.0f;
    bool externHullIsReverse = false;
    std::shared_ptr<Material> externHullMaterial;
    const Template* internHull = nullptr;

private:
    Ref<SceneObject> _internHull;

public:
    float internHullRotSpeed = 0.0f;
    bool internHullIsReverse = false;
    std::shared_ptr<Material> internHullMaterial;
    const Template* effect = nullptr;

private:
    Ref<SceneObject> _effect;

public:
    float effectRotSpeed = 0.0f;
    bool effectIsReverse = false;
    const Template* item = nullptr;

private:
    Ref<SceneObject> _item;

public:
    float itemRotSpeed = 0.0f;
    bool itemIsReverse = false;
    std::shared_ptr<Material> itemMaterial;

private:
    Ref<SceneObject> _light;

public:
    Vec4 lightColor{1.0f};
    float lightIntensity = 3.0f;
    float lightRange = 4.0f;
    /// What the power-up gauge shows beside its ring while this power-up runs: its name for the
    /// player and a flat picture of its symbol.
    std::string gaugeName;
    std::shared_ptr<Texture> gaugeSymbol;

    void OnFirstFrame() override;

private:
    /// A copy of `part` at `position` and `rotation`, made a child named `name`, painted with
    /// `material` when one is given and spun when `rotSpeed` is above 0.
    Ref<SceneObject> Assemble(const Template& part, Vec3 position, Quat rotation, const char* name,
                              const std::shared_ptr<Material>& material, float rotSpeed,
                              bool reverse);
};

}  // namespace orbit
