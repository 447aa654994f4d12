/*
 * Keeps both ends of the parent and child links in step and reports changes of tag, activity,
 * parent and components to the world. Those reports are made only when `inScene_` is set, so an
 * object outside a scene changes silently. Objects with no world are prototypes, which own their
 * children themselves.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>

#include "platform/loop/World.h"

namespace orbit {

SceneObject::SceneObject(World* world, std::string name) : world_(world), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetTag(std::string tag) {
    if (tag == tag_)
        return;
    // The old tag is saved because `TagChanged` needs both: the new one is already on the object
    // when it is called.
    std::string previous = std::move(tag_);
    tag_ = std::move(tag);
    if (world_ && inScene_)
        world_->TagChanged(*this, previous);
}

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->active_)
            return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    if (world_ && inScene_)
        world_->ActiveChanged(*this);
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    assert(parent != this && "an object cannot be its own parent");
    if (parent_ == parent)
        return;
    // The world placement must be read before relinking; afterwards a stale transform would be
    // derived from the new parent.
    const Vec3 pos = transform_.Position();
    const Quat rot = transform_.Rotation();
    const Vec3 scale = transform_.LossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    if (keepWorld) {
        // A world scale of 2 under a parent scale of 4 becomes a local 0.5. An axis on which the
        // parent's scale is zero can't be divided, so it takes the world scale as it is.
        const Vec3 ps = parent_ ? parent_->transform_.LossyScale() : Vec3(1.0f);
        transform_.localScale_ =
            Vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                 ps.z != 0 ? scale.z / ps.z : scale.z);
        transform_.SetWorldPoseFromPhysics(pos, rot);
    }
    transform_.Changed();
    if (world_ && inScene_)
        world_->ParentChanged();
}

SceneObject* SceneObject::Child(std::string_view name) const {
    for (SceneObject* c : children_)
        if (c->name_ == name)
            return c;
    return nullptr;
}

SceneObject* SceneObject::FindDescendant(std::string_view name) const {
    for (SceneObject* c : children_) {
        // A child's whole subtree is searched before its next sibling, so a deep match under the
        // first child wins over a direct second child.
        if (c->name_ == name)
            return c;
        if (SceneObject* d = c->FindDescendant(name))
            return d;
    }
    return nullptr;
}

SceneObject& SceneObject::AddChild(std::string name) {
    if (world_)
        return world_->CreateObject(std::move(name), this);
    auto child = std::make_shared<SceneObject>(nullptr, std::move(name));
    child->parent_ = this;
    children_.push_back(child.get());
    // `children_` holds plain pointers, so this shared pointer is what keeps the child alive.
    ownedChildren_.push_back(child);
    return *child;
}

void SceneObject::AddComponentInternal(std::unique_ptr<Component> c) {
    // The owner is set only now, after the component's constructor has run, so constructors can't
    // use `Object()`. It must be set before `ComponentAdded` hands the component to the world.
    c->object_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (world_ && inScene_)
        world_->ComponentAdded(*this, ref);
}

}  // namespace orbit
