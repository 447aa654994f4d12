/*
 * Keeps one index into a list and shows that entry as a name and a picture. Forward, Backward and
 * Adjust all go through Step, which moves the index, saves it, redraws and only then calls the
 * listener, so a listener sees finished state.
 */
#include "platform/ui/HorizontalSelector.h"

#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace orbit {

std::string HorizontalSelector::Key(const std::string& selectorTag) {
    return selectorTag + "HSelectorValue";
}

void HorizontalSelector::OnCreate() {
    index = defaultIndex;
    if (saveValue) {
        KeyValueStore& store = GetWorld().Store();
        const std::string key = Key(selectorTag);
        if (store.HasKey(key))
            index = store.GetInt(key);
        else
            store.SetInt(key, defaultIndex);
    }
    // Setting up redraws but does not call onValueChanged.
    Show();
}

void HorizontalSelector::Forward() {
    Step(1);
}

void HorizontalSelector::Backward() {
    Step(-1);
}

bool HorizontalSelector::Adjust(int direction) {
    Step(direction);
    return true;
}

void HorizontalSelector::Step(int direction) {
    const int n = static_cast<int>(items.size());
    if (n == 0)
        return;
    // A stored index outside the list (an older or damaged save) steps from the list's start.
    const int from = index >= 0 && index < n ? index : 0;
    // Adding n before the second remainder keeps a backward step in range: with 3 items, -1 from 0
    // gives (-1 + 3) % 3 = 2.
    index = ((from + direction) % n + n) % n;
    if (saveValue)
        GetWorld().Store().SetInt(Key(selectorTag), index);
    Show();
    if (onValueChanged)
        onValueChanged(index);
}

void HorizontalSelector::Show() {
    // A stored index is not checked on loading, so it may lie outside the list here.
    const bool known = index >= 0 && index < static_cast<int>(items.size());
    if (label)
        label->text = known ? items[static_cast<size_t>(index)].name : "?";
    if (picture) {
        picture->texture = known ? items[static_cast<size_t>(index)].picture : nullptr;
        picture->SetEnabled(known && picture->texture);
    }
}

}  // namespace orbit
