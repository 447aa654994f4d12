#pragma once

#include <string>
#include <string_view>

#include "platform/scene/Component.h"

namespace orbit {

class Animator;

/// The animation control of an animal model: one boolean parameter of the model's animation state
/// machine (the `Animator` on the same object) is on at a time.
class AnimationControl : public Component {
public:
    /// Switches the parameter `name` on and the one the previous call switched on off; the same
    /// name again leaves it on.
    void SetAnimation(std::string_view name);
    /// The parameter the last call switched on; empty before the first.
    const std::string& Current() const { return current_; }

private:
    Animator* animator_ = nullptr;
    std::string current_;
};

}  // namespace orbit
