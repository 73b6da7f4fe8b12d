/*
 * Prepares the player's car for a match and publishes its level. OnCreate settles the identity,
 * collects the parts and managers the car works with, and resets the statistics and the gear
 * worth. OnStart then copies each delivered level into the static Level and the reactive
 * observePlayerLevel. SetCameraPosition moves the camera offset back in small timed steps.
 */
#include "game/vehicle/player_vehicle.h"

#include "game/flow/constants.h"
#include "game/flow/player.h"
#include "game/vehicle/car_identity.h"
#include "game/vehicle/gear_level_manager.h"
#include "game/vehicle/player_stats.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/core/engine.h"
#include "platform/core/wiring.h"
#include "platform/di/container.h"
#include "platform/render/follow_camera.h"
#include "platform/rx/operators.h"
#include "platform/rx/time.h"

namespace GameAssets::Scripts::Car {

namespace rx = arena::rx;

namespace {
// Time between two steps of a camera pull-back.
constexpr double kCameraStepSeconds = 0.05;
}  // namespace

// Static, so the last delivered level outlives the car that delivered it.
int PlayerVehicle::Level = 0;

PlayerVehicle::PlayerVehicle(const Def& def)
    : gameSettings(def.gameSettings), followCamera_(def.followCamera) {}

VehicleLevelManager* PlayerVehicle::GetVehicleLevelManager() const {
    return vehicleLevelManager_.Get();
}

// Writes without checking for an earlier name, so the profile wins in either order: run before
// OnCreate, it makes HasName true and the draw is discarded; run after, it overwrites the drawn
// values.
void PlayerVehicle::Inject(const arena::di::Container& container) {
    const auto& player = container.Resolve<GameManagement::Player>();
    if (auto* identity = GetComponent<CarIdentity>()) {
        identity->SetName(player.Name());
        identity->SetFlag(player.Flag());
    }
}

void PlayerVehicle::OnCreate() {
    // The player's car draws a name and a flag like every car, so the sequence of random numbers
    // does not depend on which car is the player's; the profile's (Inject) wins.
    const CarIdentity::Draw draw = CarIdentity::DrawFrom(GetEngine().GetRandom(), gameSettings);
    if (auto* identity = GetComponent<CarIdentity>(); identity != nullptr && !identity->HasName()) {
        identity->Apply(draw);
    }
    vehicleLevelManager_ = arena::Wired(GetComponentInChildren<VehicleLevelManager>(true), *this,
                                        "PlayerVehicle", "the car's VehicleLevelManager");
    // When no object has this tag, both manager references stay unset and the two resets below are
    // skipped.
    arena::GameObject* manager = GetEngine().FindWithTag(GameManagement::Constants::GameManager);
    if (manager != nullptr) {
        gearLevelManager_ = manager->GetComponent<GearLevelManager>();
    }
    dash_ = arena::Wired(GetComponentInChildren<IDashState>(true), *this, "PlayerVehicle",
                         "the car's Dash");
    if (auto* camera = followCamera_.Get()) {
        cameraOffset_ = camera->GetComponent<arena::render::CameraOffset>();
    }
    if (manager != nullptr) {
        playerStats_ = manager->GetComponent<PlayerStats>();
    }
    if (auto* stats = playerStats_.Get()) {
        stats->ResetStats();
    }
    if (auto* gears = gearLevelManager_.Get()) {
        gears->ResetGearLevel();
    }
}

void PlayerVehicle::OnStart() {
    auto* levelManager = vehicleLevelManager_.Get();
    if (levelManager == nullptr) {
        return;
    }
    (levelManager->ObserveLevel() | rx::Subscribe([this](int level) {
         // Written before the reactive property, so an observer of observePlayerLevel that reads
         // Level finds the new number.
         Level = level;
         observePlayerLevel.SetValue(level);
     })).AddTo(*this);
}

void PlayerVehicle::SetCameraPosition() {
    if (!cameraOffset_) {
        return;
    }
    const int ease = gameSettings.CameraHeightChangeEase();
    // Protects the division below and the step count: a negative ease cast to size_t would become
    // a huge number of steps.
    if (ease <= 0) {
        return;
    }
    // A height of 2 with an ease of 10 gives steps of 0.2, taken from 0 s to 0.45 s at 0.05 s
    // apart.
    const float step =
        gameSettings.IncreaseCameraHeightOnYAxisOnLevelUp() / static_cast<float>(ease);
    // The steps hold a Ref and resolve it each time, so a camera offset that is gone is skipped.
    const arena::Ref<arena::render::CameraOffset> offset = cameraOffset_;
    (rx::Timer(0, kCameraStepSeconds) | rx::Take(static_cast<std::size_t>(ease)) |
     rx::Subscribe([offset, step] {
         if (auto* o = offset.Get()) {
             // Read again at each step instead of worked out from a starting value, so pull-backs
             // that overlap add up.
             arena::Vec3 v = o->Offset();
             v.z -= step;
             o->SetOffset(v);
         }
     })).AddTo(*this);
}

}  // namespace GameAssets::Scripts::Car
