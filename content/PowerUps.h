#pragma once

namespace orbit {

class SceneObject;

/// Builders of the pickups: the coin and the three timed power-ups, the parts they assemble
/// (hulls, symbols, sparkles) and the special effect of "Invisible".
void BuildCoin(SceneObject& root);
void BuildInvisiblePowerUp(SceneObject& root);
void BuildTargetPowerUp(SceneObject& root);
void BuildDoublePowerUp(SceneObject& root);

void BuildCoinHull(SceneObject& root);
void BuildPowerUpBubble(SceneObject& root);
void BuildPowerUpCage(SceneObject& root);
void BuildSparkles(SceneObject& root);
void BuildInvisibleSymbol(SceneObject& root);
void BuildTargetSymbol(SceneObject& root);
void BuildDoubleSymbol(SceneObject& root);
void BuildInvisibleAura(SceneObject& root);

}  // namespace orbit
