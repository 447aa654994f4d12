/*
 * Keeps labels in step with the stored best: Set writes the store and raises a process-wide
 * counter, and a label rewrites its text when that counter or the language's revision differs from
 * what it last showed.
 */
#include "services/HighScore.h"

#include "meta/StoredKeys.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Language.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"

namespace orbit {

float HighScore::Score() {
    return World::Current().Store().GetFloat(keys::kHighScore);
}

void HighScore::Set(World& world, float score) {
    world.Store().SetFloat(keys::kHighScore, score);
    // Labels watch this counter, not the store, so a best written to the store directly would go
    // unnoticed.
    ++stored_;
}

void HighScore::OnFirstFrame() {
    Show();
}

void HighScore::OnFrame() {
    // The store is read only when a best was stored.
    if (shownAt_ != stored_ || GetWorld().System<Language>().Revision() != language_)
        Show();
}

void HighScore::Show() {
    shownAt_ = stored_;
    language_ = GetWorld().System<Language>().Revision();
    if (auto* label = Object().GetComponent<Text>())
        label->text = FormatN0(GetWorld().Store().GetFloat(keys::kHighScore));
}

}  // namespace orbit
