/*
 * Each frame runs, in binding order, the actions whose key or button went down, skipping empty
 * ones.
 */
#include "platform/input/KeyBindings.h"

#include "platform/input/Input.h"

namespace orbit {

void KeyBindings::OnFrame() {
    const Input& input = GetWorld().System<Input>();
    for (const Binding& b : bindings)
        if (input.KeyDown(b.key) || (b.button && input.ButtonDown(*b.button)))
            if (b.action)
                b.action();
}

}  // namespace orbit
