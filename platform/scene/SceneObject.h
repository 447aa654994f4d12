#pragma once

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace orbit {

class RigidBody;

/// A named object of a scene: one tag, an active flag, a parent, ordered children, a transform and
/// components. The world owns every scene object; everyone else holds `Ref`s.
class SceneObject : public std::enable_shared_from_this<SceneObject> {
public:
    SceneObject(World* world, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    /// Retags the object; the world's tag index follows at once.
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool ActiveSelf() const { return active_; }
    /// Active itself and every ancestor active.
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }

    SceneObject* Parent() const { return parent_; }
    /// Re-parents the object; `keepWorld` keeps its world placement, otherwise its local one.
    void SetParent(SceneObject* parent, bool keepWorld = true);
    const std::vector<SceneObject*>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    /// Child by index (inactive children included).
    SceneObject* Child(size_t index) const {
        return index < children_.size() ? children_[index] : nullptr;
    }
    /// First direct child with this name (inactive children included).
    SceneObject* Child(std::string_view name) const;
    /// Creates a child object (in the same world, or owned by this prototype).
    SceneObject& AddChild(std::string name);
    /// First descendant with this name, depth first (inactive ones included).
    SceneObject* FindDescendant(std::string_view name) const;

    /// Adds a component built from `args`; its creation step runs at once on a live object.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args);

    template <typename T>
    T* GetComponent() const;
    /// First T on this object or its active descendants, depth first in child order.
    template <typename T>
    T* GetComponentInChildren() const;
    /// Every T on this object and its descendants (inactive ones too when `includeInactive`).
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    /// A handle that tests empty once this object has been removed.
    Ref<SceneObject> Handle() { return Ref<SceneObject>(weak_from_this(), this); }
    template <typename T>
    Ref<T> HandleTo(T* component) {
        return component ? Ref<T>(weak_from_this(), component) : Ref<T>();
    }

    World* GetWorld() const { return world_; }
    /// Its place in the order of creation in its world: unique there, never reused.
    long long Serial() const { return serial_; }
    /// Marked for removal at the end of the frame.
    bool IsDestroyed() const { return destroyed_; }
    /// The rigid body on this object, kept up to date by the physics layer.
    RigidBody* Body() const { return body_; }

private:
    friend class World;
    friend class RigidBody;
    friend class Transform;

    void AddComponentInternal(std::unique_ptr<Component> c);

    World* world_;
    long long serial_ = 0;  // creation order in the world, which keys its tag index
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool destroyed_ = false;
    bool inScene_ = false;
    bool keepAcrossScenes_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::shared_ptr<SceneObject>> ownedChildren_;  // prototypes only
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
    RigidBody* body_ = nullptr;
};

template <typename T, typename... Args>
T& SceneObject::AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    AddComponentInternal(std::move(c));
    return ref;
}

template <typename T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()))
            return t;
    return nullptr;
}

template <typename T>
T* SceneObject::GetComponentInChildren() const {
    if (T* t = GetComponent<T>())
        return t;
    for (SceneObject* child : children_)
        if (child->active_)
            if (T* t = child->GetComponentInChildren<T>())
                return t;
    return nullptr;
}

template <typename T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()))
            out.push_back(t);
    for (SceneObject* child : children_)
        if (includeInactive || child->active_)
            child->GetComponentsInChildren(out, includeInactive);
}

inline Transform& Component::GetTransform() const {
    return object_->GetTransform();
}
inline World& Component::GetWorld() const {
    return *object_->GetWorld();
}

}  // namespace orbit
