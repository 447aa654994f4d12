#include "services/HighScore.h"

#include "meta/StoredKeys.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Language.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"

namespace orbit {

namespace {
/// The bests stored in a world.
struct BestState {
    int stored = 0;
};
}  // namespace

int& HighScore::Stored(World& world) {
    return world.State<BestState>().stored;
}

float HighScore::Score() {
    return World::Current().Store().GetFloat(keys::kHighScore);
}

void HighScore::Set(World& world, float score) {
    world.Store().SetFloat(keys::kHighScore, score);
    ++Stored(world);
}

void HighScore::OnFirstFrame() {
    Show();
}

void HighScore::OnFrame() {
    // The store is read only when a best was stored.
    if (shownAt_ != Stored(GetWorld()) || GetWorld().System<Language>().Revision() != language_)
        Show();
}

void HighScore::Show() {
    shownAt_ = Stored(GetWorld());
    language_ = GetWorld().System<Language>().Revision();
    if (auto* label = Object().GetComponent<Text>())
        label->text = FormatN0(GetWorld().Store().GetFloat(keys::kHighScore));
}

}  // namespace orbit
