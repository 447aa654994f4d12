#pragma once

#include "platform/scene/Ref.h"

namespace orbit {

class SceneObject;
class Transform;
class World;

/// Something attached to one scene object. The engine's own components (colliders, renderers,
/// audio sources) derive from it; game logic derives from `Behaviour`.
class Component {
public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& Object() const { return *object_; }
    Transform& GetTransform() const;
    World& GetWorld() const;

    /// Engine hooks: the object joined a live scene / is being removed from it.
    virtual void OnEnterWorld() {}
    virtual void OnLeaveWorld() {}

private:
    friend class SceneObject;
    SceneObject* object_ = nullptr;
};

}  // namespace orbit
