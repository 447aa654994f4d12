#include "core/CrashCause.h"

#include <cctype>

#include "platform/scene/SceneObject.h"
#include "platform/ui/Language.h"
#include "world/Enemy.h"

namespace orbit {

namespace {
/// "Crate(Clone)" -> "crate": the template an obstacle was made from, as a word.
std::string Noun(const std::string& name) {
    // Without a bracket, find returns npos and the whole name is kept; "(Clone)" alone leaves
    // nothing and becomes "an obstacle".
    std::string word = name.substr(0, name.find('('));
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word.empty() ? "an obstacle" : "a " + word;
}
}  // namespace

std::string CrashCause(const SceneObject& hazard) {
    if (hazard.CompareTag("Meteor"))
        return N_("Hit by a meteor");
    if (hazard.CompareTag("Rocket"))
        return N_("Hit by a rocket");
    if (hazard.CompareTag("Tree"))
        return N_("Crashed into a tree");
    if (hazard.GetComponent<Enemy>())
        return N_("Caught by the truck");
    // The obstacles the catalogue knows, each a text of its own to translate.
    const std::string noun = Noun(hazard.Name());
    if (noun == "a rock")
        return N_("Crashed into a rock");
    if (noun == "a crate")
        return N_("Crashed into a crate");
    return noun == "an obstacle" ? N_("Crashed into an obstacle") : "Crashed into " + noun;
}

}  // namespace orbit
