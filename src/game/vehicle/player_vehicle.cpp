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

int PlayerVehicle::Level = 0;

PlayerVehicle::PlayerVehicle(const Def& def)
    : gameSettings(def.gameSettings), followCamera_(def.followCamera) {}

VehicleLevelManager* PlayerVehicle::GetVehicleLevelManager() const {
    return vehicleLevelManager_.Get();
}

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
    arena::GameObject* manager = GetEngine().FindWithTag(GameManagement::Constants::GameManager);
    gearLevelManager_ =
        arena::Wired(manager != nullptr ? manager->GetComponent<GearLevelManager>() : nullptr,
                     *this, "PlayerVehicle", "the GearLevelManager of the \"GameManager\" object");
    dash_ = arena::Wired(GetComponentInChildren<IDashState>(true), *this, "PlayerVehicle",
                         "the car's Dash");
    arena::render::FollowCamera* camera =
        arena::Wired(followCamera_.Get(), *this, "PlayerVehicle", "the follow camera");
    cameraOffset_ = arena::Wired(
        camera != nullptr ? camera->GetComponent<arena::render::CameraOffset>() : nullptr, *this,
        "PlayerVehicle", "the follow camera's CameraOffset");
    playerStats_ =
        arena::Wired(manager != nullptr ? manager->GetComponent<PlayerStats>() : nullptr, *this,
                     "PlayerVehicle", "the PlayerStats of the \"GameManager\" object");
    playerStats_->ResetStats();
    gearLevelManager_->ResetGearLevel();
}

void PlayerVehicle::OnStart() {
    (vehicleLevelManager_->ObserveLevel() | rx::Subscribe([this](int level) {
         Level = level;
         observePlayerLevel.SetValue(level);
     })).AddTo(*this);
}

void PlayerVehicle::SetCameraPosition() {
    const int ease = gameSettings.CameraHeightChangeEase();
    if (ease <= 0) {
        return;
    }
    const float step =
        gameSettings.IncreaseCameraHeightOnYAxisOnLevelUp() / static_cast<float>(ease);
    const arena::Ref<arena::render::CameraOffset> offset = cameraOffset_;
    (rx::Timer(0, kCameraStepSeconds) | rx::Take(static_cast<std::size_t>(ease)) |
     rx::Subscribe([offset, step] {
         if (auto* o = offset.Get()) {
             arena::Vec3 v = o->Offset();
             v.z -= step;
             o->SetOffset(v);
         }
     })).AddTo(*this);
}

}  // namespace GameAssets::Scripts::Car
