#include "game/death/death.h"

namespace GameAssets::Scripts::Death {

void Death::Explode() {}
void Death::ObserveTrapCollision() {}
void Death::Die() {}

void PlayerDeath::ObserveTrapCollision() {}
void PlayerDeath::Die() {}

}  // namespace GameAssets::Scripts::Death
