#include "services/HighScore.h"

#include "meta/StoredKeys.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"

namespace orbit {

float HighScore::Score() {
    return World::Current().Store().GetFloat(keys::kHighScore);
}

void HighScore::OnFirstFrame() {
    if (auto* label = Object().GetComponent<Text>())
        label->text = FormatN0(Score());
}

}  // namespace orbit
