/*
 * Turns joystick, keyboard and touch input into calls on the player's car and its dash. Driving is
 * polled: each step or frame resolves the car and the stick again and gives up quietly when the
 * car is missing. The dash is started from events instead, a key press or a pair of taps. Start-up
 * order matters, because the start hooks subscribe through references that must be filled first,
 * and the steering strength reaches the physics step only through such a subscription.
 */
#include "game/input/touch_screen_controls.h"

#include <algorithm>

#include "game/dash/dash.h"
#include "game/death/death.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/rx/operators.h"
#include "platform/rx/time.h"
#include "platform/ui/joystick.h"

namespace GameAssets::Scripts::VehicleControls {

// The settings are kept by reference, so they must outlive this component.
TouchScreenControls::TouchScreenControls(const Def& def)
    : gameSettings(def.gameSettings),
      vehiclePhysics_(def.vehiclePhysics),
      playerVehicle_(def.playerVehicle) {}

// Searches again on each call while no joystick is held, so one that appears later is still picked
// up.
arena::ui::Joystick* TouchScreenControls::Joystick() {
    if (!joystick_) {
        joystick_ = GetEngine().FindFirstObjectOfType<arena::ui::Joystick>();
    }
    return joystick_.Get();
}

void TouchScreenControls::OnStart() {
    using namespace arena::rx;
    if (arena::vehicle::VehiclePhysics* physics = vehiclePhysics_.Get()) {
        vehicleLevelManager_ = physics->GetComponent<Car::VehicleLevelManager>();
    }
    // Must follow the lookup above: with no level manager it returns without subscribing, the
    // multiplier stays 0 and the stick cannot turn the car.
    UpdateSteering();
    (EveryFrame() | Filter([this](std::uint64_t) {
         const auto* input = GetEngine().GetSystem<arena::input::Input>();
         return input != nullptr && input->GetKeyDown(arena::input::Key::Space);
     }) |
     Subscribe([this](std::uint64_t) {
         if (Car::PlayerVehicle* player = playerVehicle_.Get()) {
             if (Dash* dash = player->GetDash()) {
                 dash->StartDash();
             }
         }
     })).AddTo(GetGameObject());
}

void TouchScreenControls::UpdateSteering() {
    using namespace arena::rx;
    Car::VehicleLevelManager* levelManager = vehicleLevelManager_.Get();
    if (levelManager == nullptr) {
        return;
    }
    (levelManager->CarLevel().AsObservable() | DelayFrames(1) | Subscribe([this](int level) {
         // With a default of 5, a decrease of 0.5 and a minimum of 2, level 3 gives 5 - 0.5 * 2 =
         // 4, and level 9 would give 1 but is held at 2.
         steeringMultiplier_ = gameSettings.CalculateSteeringValue(level);
     })).AddTo(GetGameObject(), levelManager->GetGameObject());
}

void TouchScreenControls::OnPhysicsStep() {
    arena::vehicle::VehiclePhysics* physics = vehiclePhysics_.Get();
    if (physics == nullptr) {
        return;
    }
    arena::ui::Joystick* stick = Joystick();
    const bool held = stick != nullptr && stick->IsBackgroundActive();
    // Decided before the null check on the stick, so a car set to always accelerate drives even in
    // a scene without a joystick.
    if (gameSettings.AlwaysAccelerate() || held) {
        physics->Accelerate();
    }
    if (stick == nullptr) {
        return;
    }
    const arena::Vec2 d = stick->Direction();
    // Written as a negated comparison so that a NaN direction is rejected along with a centred
    // stick.
    if (!(d.x * d.x + d.y * d.y > 0)) {
        return;
    }
    arena::Transform& car = physics->GetTransform();
    car.SetRotation(
        SteerTowards(car.Rotation(), d, GetEngine().Time().fixedDeltaTime, steeringMultiplier_));
}

arena::Quat TouchScreenControls::SteerTowards(const arena::Quat& current, arena::Vec2 direction,
                                              float dt, float multiplier) {
    if (!(direction.x * direction.x + direction.y * direction.y > 0)) {
        return current;
    }
    const arena::Quat target =
        arena::Quat::LookRotation({direction.x, 0, direction.y}, arena::Vec3::Up());
    // The part is taken of the angle still left, so the turn eases out: dt 0.02 and multiplier 5
    // give t = 0.1, and a 90 degree gap shrinks by 9, then by 8.1.
    return arena::Slerp(current, target, std::clamp(dt * multiplier, 0.0f, 1.0f));
}

VehicleController::VehicleController(const Def& def)
    : joystick_(def.joystick), vehiclePhysics_(def.vehiclePhysics), brake_(def.brake) {}

arena::ui::Joystick* VehicleController::Joystick() {
    if (!joystick_) {
        joystick_ = GetEngine().FindFirstObjectOfType<arena::ui::Joystick>();
    }
    return joystick_.Get();
}

void VehicleController::OnFrame() {
    arena::vehicle::VehiclePhysics* physics = vehiclePhysics_.Get();
    if (physics == nullptr) {
        return;
    }
    arena::ui::Joystick* stick = Joystick();
    if (stick != nullptr && stick->IsBackgroundActive()) {
        physics->Accelerate();
    }
    // Independent of the stick: with the switch on, a held stick makes both calls in the same
    // frame, acceleration first.
    if (brake_) {
        physics->Brake();
    }
}

void DoubleTapHandler::OnCreate() {
    doubleTapThreshold_ = gameSettings.DoubleTapThreshold();
    playerVehicle_ = GetEngine().FindFirstObjectOfType<Car::PlayerVehicle>();
    if (Car::PlayerVehicle* player = playerVehicle_.Get()) {
        playerDeath_ = player->GetGameObject().GetComponentInChildren<Death::PlayerDeath>(true);
    }
}

void DoubleTapHandler::OnStart() {
    using namespace arena::rx;
    // Without a player or its death component nothing is subscribed, and the alive flag keeps its
    // initial true.
    if (Death::PlayerDeath* death = playerDeath_.Get()) {
        (death->ObservePlayerDisable.AsObservable() | Subscribe([this](bool alive) {
             isPlayerAlive_ = alive;
         })).AddTo(GetGameObject(), death->GetGameObject());
    }
}

void DoubleTapHandler::OnPointerDown(const arena::ui::PointerEvent& /*e*/) {
    if (!gameSettings.AllowDoubleTapDash()) {
        return;
    }
    const double now = GetEngine().Time().time;
    // Compared in float, the threshold's own precision: taps exactly the threshold apart on the
    // clock (a sum of frame times, a hair off) must not pass as closer than it.
    if (static_cast<float>(now - lastClickTime_) < doubleTapThreshold_ && isPlayerAlive_) {
        if (Car::PlayerVehicle* player = playerVehicle_.Get()) {
            if (Dash* dash = player->GetDash()) {
                dash->StartDash();
            }
        }
    }
    // Stored even after a dash, so taps chain: with a threshold of 0.3, taps at 1.0, 1.2 and 1.4
    // request a dash at both 1.2 and 1.4.
    lastClickTime_ = now;
}

}  // namespace GameAssets::Scripts::VehicleControls
