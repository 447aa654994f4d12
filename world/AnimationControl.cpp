#include "world/AnimationControl.h"

#include <cassert>

#include "platform/render/Animator.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

void AnimationControl::SetAnimation(std::string_view name) {
    if (!animator_)
        animator_ = Object().GetComponent<Animator>();
    assert(animator_ && "an animation control drives the animator on its own object");
    if (name != current_) {
        if (!current_.empty())
            animator_->SetBool(current_, false);
        // The names are short: the string keeps them without allocating.
        current_ = name;
    }
    animator_->SetBool(name, true);
}

}  // namespace orbit
