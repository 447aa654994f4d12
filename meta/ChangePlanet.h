#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class MeshRenderer;
class Text;
class Texture;

/// Creates and shows the chosen planet and the chosen vehicle. In the menu two controls step
/// through the planets; each step stores the choice, shows the planet and its background picture
/// and, where the scene has the lock overlay "PlanetPlaceHolder", shows whether the planet is still
/// locked (the stored best score is below its `score2Unclock`) and stores "Locked_Planet".
class ChangePlanet : public Behaviour {
public:
    std::vector<const Template*> planets;

private:
    std::vector<Ref<SceneObject>> planetstag;

public:
    std::vector<const Template*> Vehicles;

private:
    std::vector<Ref<SceneObject>> VehiclesTag;

public:
    std::vector<std::shared_ptr<Texture>> planetTextureArr;
    Ref<MeshRenderer> background;
    /// The label that names the shown planet (its template's name), where the menu has one.
    Ref<Text> planetName;

private:
    Ref<SceneObject> PlanetPlaceHolder;
    int index = 0;
    int shownPlanet_ = -1;
    unsigned language_ = 0;

public:
    /// Shows the stored planet and vehicle (a daily run's planet is the day's, and the choice
    /// stays stored as it was); a stored choice outside its list falls back to the first entry
    /// with one warning.
    void OnCreate() override;
    /// Words the planet's name and lock anew when the player's language changes.
    void OnFrame() override;

    void NextPlanet();
    void PrevPlanet();
    /// Stores, creates if needed and shows planet `i` (0 <= i < planets.size()), and its lock
    /// state.
    void setPlanet(int i);
    /// Stores, creates if needed and shows vehicle `i` (0 <= i < Vehicles.size()).
    void setVehicle(int i);

private:
    /// Creates if needed and shows planet `i`, and its lock state, without storing the choice.
    void ShowPlanet(int i);
    void FindTagged(std::string_view tag, std::vector<Ref<SceneObject>>& out);
    void ShowLock(const Template& planet);
    /// Names the planet and the score that unlocks it, in the player's language.
    void Word(const Template& planet);
};

}  // namespace orbit
