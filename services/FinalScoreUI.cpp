/*
 * Settles a finished run when the panel is enabled: compares the score with the stored best,
 * stores a higher one, reports the score and writes both numbers.
 */
#include "services/FinalScoreUI.h"

#include <cmath>

#include "core/Planet.h"
#include "meta/StoredKeys.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Language.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "services/AudioManager.h"
#include "services/HighScore.h"
#include "services/SocialPlatforms.h"

namespace orbit {

void FinalScoreUI::OnEnabled() {
    KeyValueStore& store = GetWorld().Store();
    float best = store.GetFloat(keys::kHighScore);
    const float score = Planet::Score;
    // Compared before Set overwrites the stored best. An equal score is no new best, so enabling
    // the panel again for the same run plays no second fanfare.
    const bool beaten = score > best;
    if (beaten) {
        HighScore::Set(GetWorld(), score);
        best = score;
        if (AudioManager* audio = AudioManager::instance.Get())
            audio->Play("NewBest");
    }
    if (newBest)
        newBest->SetActive(beaten);
    // Reported whether or not the best was beaten, with the fraction cut off: 1234.9 goes out as
    // 1234.
    if (SocialPlatforms* social = SocialPlatforms::instance.Get())
        social->ReportScore(static_cast<long long>(std::trunc(static_cast<double>(score))));
    if (auto* label = Object().GetComponent<Text>())
        label->text = GetWorld().System<Language>().Tr(
            "Score : <i><b>%s</b></i> \n HighScore : <i><b>%s</b></i> \n",
            {FormatN0(score), FormatN0(best)});
}

}  // namespace orbit
