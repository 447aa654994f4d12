#pragma once

namespace orbit {

class SceneObject;
struct Library;

/// Builders of the hazards and their effects: meteors and their impacts, obstacles, trees,
/// explosions, rockets and their notifier, the score pop-up.
void BuildMeteor(SceneObject& root);
void BuildMeteorImpact(SceneObject& root);
void BuildRock(SceneObject& root);
void BuildCrate(SceneObject& root);
void BuildPineTree(SceneObject& root);
void BuildRoundTree(SceneObject& root);
void BuildBirchTree(SceneObject& root);
void BuildCactus(SceneObject& root);
void BuildExplosion(SceneObject& root, bool fire);
void BuildRocket(SceneObject& root, bool homing);
void BuildRocketNotifier(SceneObject& root);
void BuildScorePopup(SceneObject& root);

}  // namespace orbit
