/*
 * Links the dash controls on screen to the player's car: clicks go to the car's Dash, and the
 * gauge it reports drives the fill bar, the button's interactable state and the readiness effect.
 * DashButton binds again one frame after each transition into Ingame, while DashCooldownBarUI
 * binds on each load of the arena scene and shows the gauge alone. Inject must run before
 * DashButton::OnStart, which subscribes through gameState. Each subscription made for a car is
 * attached to both the car's object and the widget's own.
 */
#include "game/ui/dash_button.h"

#include "game/dash/dash.h"
#include "game/flow/game_scene_manager.h"
#include "platform/core/wiring.h"
#include "platform/rx/rx.h"

namespace GameAssets::Scripts {

using namespace arena::rx;
using GameManagement::States;
using GameManagement::Transition;

namespace {
void SetActive(const arena::Ref<arena::GameObject>& object, bool active) {
    if (arena::GameObject* o = object.Get()) {
        o->SetActive(active);
    }
}
}  // namespace

void DashButton::Inject(const arena::di::Container& container) {
    gameState = &container.Resolve<GameManagement::GameState>();
}

void DashButton::OnStart() {
    SetActive(notifyParticle, false);
    (gameState->ObserveStateComplete() |
     Filter([](const Transition& t) { return t.Destination == States::Ingame; }) | DelayFrames(1) |
     Subscribe([this](const Transition&) {
         BeginMatch();
     })).AddTo(GetGameObject());
}

void DashButton::BeginMatch() {
    if (arena::ui::Button* button = dashButton.Get()) {
        // BindPlayerDeath may have hidden the button in the previous match, so it is shown again
        // here. This comes before the car lookup, so the button appears even when no car is found.
        button->GetGameObject().SetActive(true);
    }
    SetActive(notifyParticle, false);
    playerVehicle = arena::Wired(GetEngine().FindFirstObjectOfType<Car::PlayerVehicle>(), *this,
                                 "DashButton", "the arena's PlayerVehicle");
    Car::PlayerVehicle* car = playerVehicle.Get();
    if (car == nullptr) {
        return;
    }
    UIManager();
    Dash();
    BindPlayerDeath();
}

void DashButton::BindPlayerDeath() {
    // Called only from BeginMatch, which has already returned on a missing car, so the pointer is
    // used unchecked. The event's bool is ignored: either value hides the button until the next
    // BeginMatch.
    Car::PlayerVehicle* car = playerVehicle.Get();
    playerDeath = car->GetGameObject().GetComponentInChildren<Death::PlayerDeath>(true);
    if (Death::PlayerDeath* death = playerDeath.Get()) {
        (death->ObservePlayerDisable.AsObservable() | Subscribe([this](bool) {
             if (arena::ui::Button* button = dashButton.Get()) {
                 button->GetGameObject().SetActive(false);
             }
         })).AddTo(car->GetGameObject(), GetGameObject());
    }
}

void DashButton::UIManager() {
    Car::PlayerVehicle* car = playerVehicle.Get();
    VehicleControls::Dash* dash =
        arena::Wired(car->GetDash(), *this, "DashButton", "the Dash of the player's car");
    if (dash == nullptr) {
        return;
    }
    arena::GameObject& carObject = car->GetGameObject();
    (dash->ObserveStart() | Subscribe([this](Unit) {
         if (arena::ui::Button* button = dashButton.Get()) {
             button->SetInteractable(false);
         }
         SetActive(notifyParticle, false);
     })).AddTo(carObject, GetGameObject());
    (dash->ObservePower() | Filter([](float power) { return power >= 1.0f; }) |
     Subscribe([this](float) {
         // At a power of 0.99 only the bar moves; at 1.0 the button also becomes clickable and the
         // effect appears. A falling gauge does not undo this, the start of a dash does.
         if (arena::ui::Button* button = dashButton.Get()) {
             button->SetInteractable(true);
         }
         SetActive(notifyParticle, true);
     })).AddTo(carObject, GetGameObject());
    (dash->ObservePower() | Subscribe([this](float power) {
         if (arena::ui::Image* bar = coolDownBar.Get()) {
             bar->SetFillAmount(power);
         }
     })).AddTo(carObject, GetGameObject());
}

void DashButton::Dash() {
    arena::ui::Button* button = dashButton.Get();
    if (button == nullptr) {
        return;
    }
    (button->ObserveClick() | Subscribe([this](Unit) {
         // The car is resolved at the click rather than captured at binding, so a click after the
         // car is gone does nothing.
         if (Car::PlayerVehicle* car = playerVehicle.Get()) {
             if (VehicleControls::Dash* dash = car->GetDash()) {
                 dash->StartDash();
             }
         }
     })).AddTo(playerVehicle->GetGameObject(), GetGameObject());
}

namespace UI {

void DashCooldownBarUI::OnStart() {
    (GetEngine().ObserveSceneLoaded() | Subscribe([this](const arena::SceneLoaded& scene) {
         SceneManagerOnsceneLoaded(scene);
     })).AddTo(GetGameObject());
}

void DashCooldownBarUI::SceneManagerOnsceneLoaded(const arena::SceneLoaded& scene) {
    // Loads of other scenes keep the current binding and fill.
    if (scene.name != GameManagement::GameSceneManager::ArenaScene) {
        return;
    }
    playerVehicle = arena::Wired(GetEngine().FindFirstObjectOfType<Car::PlayerVehicle>(), *this,
                                 "DashCooldownBarUI", "the arena's PlayerVehicle");
    Car::PlayerVehicle* car = playerVehicle.Get();
    VehicleControls::Dash* dash = car != nullptr
                                      ? arena::Wired(car->GetDash(), *this, "DashCooldownBarUI",
                                                     "the Dash of the player's car")
                                      : nullptr;
    // A missing car ends here too, because dash is then null; below this point car is known to be
    // set.
    if (dash == nullptr) {
        return;
    }
    (dash->ObservePower() | Subscribe([this](float power) {
         if (arena::ui::Image* bar = coolDownBar.Get()) {
             bar->SetFillAmount(power);
         }
     })).AddTo(car->GetGameObject(), GetGameObject());
}

}  // namespace UI
}  // namespace GameAssets::Scripts
