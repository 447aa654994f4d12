/*
 * Builds the prototype on first request and caches it; its null world makes `AddChild` store
 * children inside their parent, so the cached pointer keeps the whole hierarchy alive.
 */
#include "platform/scene/Template.h"

namespace orbit {

Template::Template(std::string name, Factory factory)
    : name_(std::move(name)), factory_(std::move(factory)) {}

Template::~Template() = default;

const SceneObject& Template::Prototype() const {
    if (!prototype_) {
        prototype_ = std::make_shared<SceneObject>(nullptr, name_);
        factory_(*prototype_);
    }
    return *prototype_;
}

}  // namespace orbit
