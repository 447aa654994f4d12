/*
 * Turns the object that was hit into a sentence by testing its tags, then its Enemy component, and
 * last its name; the first match wins.
 */
#include "core/CrashCause.h"

#include <cctype>

#include "platform/scene/SceneObject.h"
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
        return "Hit by a meteor";
    if (hazard.CompareTag("Rocket"))
        return "Hit by a rocket";
    if (hazard.CompareTag("Tree"))
        return "Crashed into a tree";
    if (hazard.GetComponent<Enemy>())
        return "Caught by the truck";
    return "Crashed into " + Noun(hazard.Name());
}

}  // namespace orbit
