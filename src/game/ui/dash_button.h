#pragma once

// The dash controls of the in-game screen: the dash button, which dashes the player's car,
// fills with its gauge and shows a readiness effect when full, and a bar that only shows the
// gauge. Both bind anew to the player's car of every match.

#include "game/death/death.h"
#include "game/flow/game_state.h"
#include "game/vehicle/player_vehicle.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/di/container.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace GameAssets::Scripts {

class DashButton : public arena::Component {
public:
    // Authored with the scene. The component sits outside the in-game panel (it must start
    // before the first match); `dashButton`'s object is shown and hidden.
    arena::Ref<arena::ui::Image> coolDownBar;
    arena::Ref<arena::ui::Button> dashButton;
    arena::Ref<arena::GameObject> notifyParticle;

    void Inject(const arena::di::Container& container);

    // The car of the current match, once bound (null before the first match and after its car
    // is gone).
    Car::PlayerVehicle* BoundVehicle() const { return playerVehicle.Get(); }

protected:
    void OnStart() override;

private:
    void BeginMatch();
    void UIManager();
    void Dash();
    void BindPlayerDeath();

    GameManagement::GameState* gameState = nullptr;
    arena::Ref<Death::PlayerDeath> playerDeath;
    arena::Ref<Car::PlayerVehicle> playerVehicle;
};

namespace UI {

// Shows the player's dash gauge; binds each time the arena scene has been loaded.
class DashCooldownBarUI : public arena::Component {
public:
    arena::Ref<arena::ui::Image> coolDownBar;

    void SceneManagerOnsceneLoaded(const arena::SceneLoaded& scene);

protected:
    void OnStart() override;

private:
    arena::Ref<Car::PlayerVehicle> playerVehicle;
};

}  // namespace UI
}  // namespace GameAssets::Scripts
