/*
 * Moves the keys of the player's actions between the store and the world's input. The input holds
 * the live bindings: Load fills it from the store, while Bind and Reset change it first and then
 * save every action from it through Store.
 */
#include "services/KeyBindings.h"

#include <array>

#include "meta/StoredKeys.h"
#include "platform/input/Input.h"
#include "platform/loop/World.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Language.h"

namespace orbit::bindings {

namespace {
constexpr int kDefault = -1;
constexpr size_t kActions = static_cast<size_t>(Action::Count);
// Indexed by the action's number, so the order must match the Action enum; the list in ActionName
// relies on the same order.
constexpr std::array<std::string_view, kActions> kStoreKeys = {
    keys::kKeySteerLeft, keys::kKeySteerRight, keys::kKeyFire, keys::kKeyPause};

Action ActionAt(size_t i) {
    return static_cast<Action>(i);
}

/// What is stored for a binding: the default keys, or the one key the action has.
int StoredValue(Action action, const KeyBinding& keys) {
    // For a changed binding only the first key is saved, which is enough because Bind and Load
    // leave such a binding a single key.
    return keys == Input::DefaultBinding(action) ? kDefault : static_cast<int>(keys[0]);
}

void Store(World& world) {
    const Input& input = world.System<Input>();
    std::array<KeyValueStore::IntEntry, kActions> entries{};
    for (size_t i = 0; i < kActions; ++i)
        entries[i] = {kStoreKeys[i], StoredValue(ActionAt(i), input.Binding(ActionAt(i)))};
    world.Store().SetInts(entries);
}
}  // namespace

std::string_view ActionName(Action action) {
    constexpr std::array<std::string_view, kActions> names = {N_("Steer left"), N_("Steer right"),
                                                              N_("Fire"), N_("Pause")};
    return names[static_cast<size_t>(action)];
}

std::string Describe(const KeyBinding& keys) {
    std::string text;
    // Key::Count marks an empty slot, so a binding with one key gets no separator.
    for (Key k : keys)
        if (k != Key::Count)
            text += (text.empty() ? "" : " / ") + std::string(KeyName(k));
    return text;
}

bool Bindable(Key key) {
    return key < Key::Count && key != Key::Escape && key != Key::F3;
}

void Load(World& world) {
    Input& input = world.System<Input>();
    for (size_t i = 0; i < kActions; ++i) {
        const Action action = ActionAt(i);
        const int v = world.Store().GetInt(kStoreKeys[i], kDefault);
        // The range is checked before the number is used as a key. The default's -1 also stands
        // for a missing entry, so it fails here but is not logged.
        const bool valid =
            v >= 0 && v < static_cast<int>(Key::Count) && Bindable(static_cast<Key>(v));
        if (v != kDefault && !valid)
            world.GetLog().Warning("settings: the stored key " + std::to_string(v) + " of \"" +
                                   std::string(kStoreKeys[i]) + "\" is no key; using the default");
        input.SetBinding(action, valid ? KeyBinding{static_cast<Key>(v), Key::Count}
                                       : Input::DefaultBinding(action));
    }
}

bool Bind(World& world, Action action, Key key) {
    if (!Bindable(key))
        return false;
    Input& input = world.System<Input>();
    // Copied before the loop, since its first key may pass to an action that loses its only one.
    const KeyBinding former = input.Binding(action);
    for (size_t i = 0; i < kActions; ++i) {
        const Action other = ActionAt(i);
        KeyBinding keys = input.Binding(other);
        if (other == action || (keys[0] != key && keys[1] != key))
            continue;
        // Moves the remaining key into the first slot, the one that StoredValue saves and the next
        // test reads.
        keys = keys[0] == key ? KeyBinding{keys[1], Key::Count} : KeyBinding{keys[0], Key::Count};
        // If Fire has only X and Pause only P, binding Fire to P empties Pause, which then takes
        // X.
        if (keys[0] == Key::Count)
            keys[0] = former[0];
        input.SetBinding(other, keys);
    }
    input.SetBinding(action, {key, Key::Count});
    Store(world);
    return true;
}

void Reset(World& world) {
    Input& input = world.System<Input>();
    for (size_t i = 0; i < kActions; ++i)
        input.SetBinding(ActionAt(i), Input::DefaultBinding(ActionAt(i)));
    Store(world);
}

}  // namespace orbit::bindings
