#pragma once

#include <memory>

namespace orbit {

class SceneObject;

/// A reference to a scene object or one of its components that tests as empty once the object has
/// been removed (at the end of the frame in which it was destroyed).
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(std::weak_ptr<SceneObject> owner, T* target) : owner_(std::move(owner)), target_(target) {}
    template <typename U>
    Ref(const Ref<U>& other) : owner_(other.Owner()), target_(other.Raw()) {}

    /// The target, or null when it is gone.
    T* Get() const { return owner_.expired() ? nullptr : target_; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() {
        owner_.reset();
        target_ = nullptr;
    }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }

    const std::weak_ptr<SceneObject>& Owner() const { return owner_; }
    T* Raw() const { return target_; }

private:
    std::weak_ptr<SceneObject> owner_;
    T* target_ = nullptr;
};

}  // namespace orbit
