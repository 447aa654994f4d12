#pragma once

#include <functional>
#include <memory>
#include <string>

namespace orbit {

class SceneObject;

/// A named, stored object: a factory that builds a fresh hierarchy with its editor values, and one
/// prototype built once and never placed in a scene, whose components can be read without a copy.
class Template {
public:
    using Factory = std::function<void(SceneObject& root)>;
    Template(std::string name, Factory factory);
    ~Template();

    const std::string& Name() const { return name_; }
    /// Builds the hierarchy under `root` (the root's name is set by the caller).
    void Build(SceneObject& root) const { factory_(root); }
    /// The prototype, built on first use.
    const SceneObject& Prototype() const;
    /// First T on the prototype or its descendants.
    template <typename T>
    const T* PrototypeComponent() const;

private:
    std::string name_;
    Factory factory_;
    mutable std::shared_ptr<SceneObject> prototype_;
};

}  // namespace orbit

#include "platform/scene/SceneObject.h"

namespace orbit {
template <typename T>
const T* Template::PrototypeComponent() const {
    return Prototype().GetComponentInChildren<T>();
}
}  // namespace orbit
