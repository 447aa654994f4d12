/*
 * Puts the chosen planet and vehicle in the scene and steps through the planets. Each template is
 * instantiated the first time it is shown and found again by its clone name; later choices only
 * switch parts of the existing copies on and off. setPlanet stores the choice and then calls
 * ShowPlanet, which also updates the lock and the wording, while a daily run calls ShowPlanet
 * alone. OnFrame compares language revisions and rewords the planet last shown.
 */
#include "meta/ChangePlanet.h"

#include <cstdio>

#include "core/Planet.h"
#include "meta/DailyChallenge.h"
#include "meta/StoredKeys.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Language.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "services/AudioManager.h"
#include "services/HighScore.h"

namespace orbit {

namespace {
// ShowPlanet and setVehicle look up copies by this name, so it must match the name Instantiate
// gives them; otherwise each call would create another copy.
std::string CloneName(const Template& t) {
    return t.Name() + "(Clone)";
}

void PlayClick() {
    if (AudioManager* audio = AudioManager::instance.Get())
        audio->Play("Click");
}
}  // namespace

void ChangePlanet::FindTagged(std::string_view tag, std::vector<Ref<SceneObject>>& out) {
    out.clear();
    for (SceneObject* o : GetWorld().FindAllWithTag(tag))
        out.push_back(o->Handle());
}

void ChangePlanet::OnCreate() {
    World& w = GetWorld();
    FindTagged("Planet", planetstag);
    SceneObject* placeHolder = w.Find("PlanetPlaceHolder");
    PlanetPlaceHolder = placeHolder ? placeHolder->Handle() : Ref<SceneObject>();

    KeyValueStore& store = w.Store();
    const int count = static_cast<int>(planets.size());
    index = store.GetInt(keys::kPlanet, 0);
    if (count > 0 && (index < 0 || index >= count)) {
        w.GetLog().Warning("ChangePlanet: the stored planet " + std::to_string(index) +
                           " is not one of the " + std::to_string(count) +
                           " planets; showing the first");
        index = 0;
    }
    // A daily run plays the day's planet and leaves the player's choice as it was.
    const DailyChallenge* daily = ActiveDaily(w);
    if (daily) {
        assert(daily->planet >= 0 && daily->planet < count && "a day plays a catalogue planet");
        ShowPlanet(daily->planet);
    } else if (count > 0) {
        // Going through setPlanet means that a stored index found out of range is replaced by 0 in
        // the store as well.
        setPlanet(index);
    }

    const int vehicles = static_cast<int>(Vehicles.size());
    int v = store.GetInt(keys::kVehicle, 0);
    if (vehicles > 0 && (v < 0 || v >= vehicles)) {
        w.GetLog().Warning("ChangePlanet: the stored vehicle " + std::to_string(v) +
                           " is not one of the " + std::to_string(vehicles) +
                           " vehicles; showing the first");
        v = 0;
    }
    if (vehicles > 0) {
        // The field is shared: from here it holds the vehicle's index, and NextPlanet and
        // PrevPlanet read the planet from the store instead.
        index = v;
        setVehicle(v);
    }
}

void ChangePlanet::setPlanet(int i) {
    GetWorld().Store().SetInt(keys::kPlanet, i);
    ShowPlanet(i);
}

void ChangePlanet::ShowPlanet(int i) {
    assert(i >= 0 && static_cast<size_t>(i) < planets.size() && "planet index out of range");
    World& w = GetWorld();
    const Template& chosen = *planets[static_cast<size_t>(i)];
    const std::string name = CloneName(chosen);
    if (!w.Find(name)) {
        w.Instantiate(chosen, Vec3(0.0f), Identity());
        // The list was gathered before this copy existed; without a new search the loop below
        // would pass over it.
        FindTagged("Planet", planetstag);
    }
    // With fewer pictures than planets, a planet past the end of the picture list keeps the
    // previous background.
    if (background && background->material && static_cast<size_t>(i) < planetTextureArr.size())
        background->material->mainTexture = planetTextureArr[static_cast<size_t>(i)];

    for (const Ref<SceneObject>& ref : planetstag) {
        SceneObject* p = ref.Get();
        if (!p)
            continue;
        // The planet object itself is left active; only the renderer found and the first child are
        // switched.
        const bool shown = p->Name() == name;
        if (auto* renderer = p->GetComponentInChildren<MeshRenderer>())
            renderer->SetEnabled(shown);
        if (SceneObject* first = p->Child(size_t{0}))
            first->SetActive(shown);
    }
    if (PlanetPlaceHolder)
        ShowLock(chosen);
    shownPlanet_ = i;
    Word(chosen);
}

void ChangePlanet::ShowLock(const Template& planet) {
    World& w = GetWorld();
    const Planet* settings = planet.PrototypeComponent<Planet>();
    assert(settings && "every planet template carries a Planet");
    const float need = settings->score2Unclock;
    // The largest float, about 3.4e38, prints as 39 digits, so 64 bytes hold any score with its
    // sign.
    char line[64];
    std::snprintf(line, sizeof line, "%.0f", static_cast<double>(need));
    w.GetLog().Info(line);

    SceneObject& holder = *PlanetPlaceHolder;
    const float best = HighScore::Score();
    SceneObject* overlay = holder.Child(size_t{0});
    // A best score equal to the requirement unlocks the planet: with 500 needed, 499 is locked and
    // 500 is not.
    const bool locked = best < need;
    if (overlay)
        overlay->SetActive(locked);
    if (auto* renderer = holder.GetComponentInChildren<MeshRenderer>())
        renderer->SetEnabled(locked);
    w.Store().SetInt(keys::kLockedPlanet, locked ? 1 : 0);
}

void ChangePlanet::setVehicle(int i) {
    assert(i >= 0 && static_cast<size_t>(i) < Vehicles.size() && "vehicle index out of range");
    World& w = GetWorld();
    const Template& chosen = *Vehicles[static_cast<size_t>(i)];
    w.Store().SetInt(keys::kVehicle, i);
    const std::string name = CloneName(chosen);
    if (!w.Find(name)) {
        SceneObject* car = w.Find("Car");
        SceneObject& copy = w.Instantiate(chosen, Vec3(0.0f), Identity());
        if (car)
            copy.SetParent(car, false);
        FindTagged("Vehicle", VehiclesTag);
    }
    for (const Ref<SceneObject>& ref : VehiclesTag)
        if (SceneObject* v = ref.Get()) {
            const bool shown = v->Name() == name;
            // Only the children are switched, so the vehicle object keeps its own active state.
            for (SceneObject* child : v->Children())
                child->SetActive(shown);
        }
}

void ChangePlanet::OnFrame() {
    // shownPlanet_ is -1 until a planet has been shown, which would be no valid index. Word
    // records the revision, so each language change is handled once.
    if (GetWorld().System<Language>().Revision() != language_ && shownPlanet_ >= 0)
        Word(*planets[static_cast<size_t>(shownPlanet_)]);
}

void ChangePlanet::Word(const Template& planet) {
    const Language& lang = GetWorld().System<Language>();
    language_ = lang.Revision();
    if (planetName)
        planetName->text = "<b>" + lang.Translate(planet.Name()) + "</b>";
    const Planet* settings = planet.PrototypeComponent<Planet>();
    if (PlanetPlaceHolder && settings)
        if (auto* label = PlanetPlaceHolder->GetComponentInChildren<Text>())
            label->text = lang.Tr("Score: %s", {FormatN0(settings->score2Unclock)});
}

void ChangePlanet::NextPlanet() {
    int i = GetWorld().Store().GetInt(keys::kPlanet, 0);
    index = i;
    // Wraps at the end: with 5 planets, 3 gives 4 and 4 gives 0, as does a stored index beyond the
    // list.
    i = i >= static_cast<int>(planets.size()) - 1 ? 0 : i + 1;
    index = i;
    setPlanet(i);
    PlayClick();
}

void ChangePlanet::PrevPlanet() {
    int i = GetWorld().Store().GetInt(keys::kPlanet, 0);
    index = i;
    // Zero or a negative stored index becomes the count before the step down, so with 5 planets 0
    // gives 4.
    if (i <= 0)
        i = static_cast<int>(planets.size());
    i -= 1;
    index = i;
    setPlanet(i);
    PlayClick();
}

}  // namespace orbit
