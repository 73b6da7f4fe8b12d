/*
 * Replaces the car's visual model for a level and tunes the car's physics to it. A request enters
 * through levelChanged_, passes a one-frame throttle and ends in InstantiateCarVisual, which swaps
 * the model, announces it and then updates the physics. Requests made before creation have no
 * effect, because the subscription is made there.
 */
#include "game/vehicle/vehicle_model_controller.h"

#include "platform/core/engine.h"
#include "platform/rx/operators.h"
#include "platform/rx/time.h"
#include "platform/tween/tween.h"

namespace GameAssets::Scripts::Car {

namespace {
// The pop every new model gets.
constexpr arena::Vec3 kPunch{0.5f, 0.5f, 0.5f};
constexpr float kPunchDuration = 0.25f;
constexpr int kPunchVibrato = 7;
constexpr float kPunchElasticity = 1.0f;
}  // namespace

VehicleModelController::VehicleModelController(const Def& def)
    : vehiclePhysics(def.vehiclePhysics),
      gameSettings(def.gameSettings),
      sphereCollider_(def.sphereCollider) {}

void VehicleModelController::ChangeVehicleModel(int level) {
    levelChanged_.OnNext(level);
}

arena::rx::Observable<arena::rx::Unit> VehicleModelController::ObserveModelInstantiation() const {
    return observeModelInstantiation_.AsObservable() | arena::rx::DelayFrames(1);
}

// The throttle keeps a chain of level-ups within one frame from building a model for each level.
void VehicleModelController::OnCreate() {
    (levelChanged_.AsObservable() | arena::rx::ThrottleFrames(1) |
     arena::rx::Subscribe([this](int level) {
         InstantiateCarVisual(level);
     })).AddTo(*this);
}

void VehicleModelController::InstantiateCarVisual(int level) {
    if (gameSettings.levels.empty()) {
        return;
    }
    const auto& visual = gameSettings.GetLevel(level).VehicleVisual();
    if (!visual) {
        return;  // a record without a model keeps the current one
    }
    arena::Transform& self = GetTransform();
    arena::Quat rotation{};
    // The first child is taken to be the current model. Its rotation passes to the new one; a car
    // without a child starts from the default rotation.
    if (self.ChildCount() > 0) {
        arena::Transform& old = self.Child(0);
        rotation = old.Rotation();
        GetEngine().Destroy(old.GetGameObject());
    }
    modelPos_ = self.Position();
    float y = modelPos_.y;
    if (auto* sphere = sphereCollider_.Get()) {
        // The model is placed at the height of the sphere's lowest point: a sphere centred at
        // height 1 with radius 0.5 gives 0.5.
        y = sphere->WorldBounds().min.y;
    }
    arena::GameObject& model =
        GetEngine().Instantiate(*visual, arena::Vec3{modelPos_.x, y, modelPos_.z}, rotation, &self);
    arena::tween::PunchScale(model.GetTransform(), kPunch, kPunchDuration, kPunchVibrato,
                             kPunchElasticity);
    // Subscribers to ObserveModelInstantiation get this a frame later, when the physics update
    // below has already run.
    observeModelInstantiation_.OnNext(arena::rx::Unit{});
    UpdateVehiclePhysics(model, level);
    modelSwap_.OnNext(level);
}

void VehicleModelController::UpdateVehiclePhysics(arena::GameObject& model, int level) {
    arena::vehicle::VehiclePhysics* physics = vehiclePhysics.Get();
    if (physics == nullptr) {
        return;
    }
    physics->SetModelTransform(&model.GetTransform());
    // A record without handling settings leaves the former ones in place; speed and steering are
    // set either way.
    if (const auto& handling = gameSettings.GetLevel(level).VehicleSettings()) {
        physics->SetHandlingSettings(*handling);
    }
    physics->SetMaxSpeed(gameSettings.CalculateSpeedValue(level));
    physics->SetSteering(gameSettings.CalculateAISteeringValue(level));
    physics->SetBoostSpeed(gameSettings.BoostSpeed());
    physics->Reinitialise();
}

arena::rx::Observable<arena::physics::Collider*> CarTrigger::ObserveTriggerEnter() const {
    return arena::physics::ObserveTriggerEnter(GetGameObject());
}

arena::rx::Observable<arena::physics::Collider*> CarTrigger::ObserveTriggerExit() const {
    return arena::physics::ObserveTriggerExit(GetGameObject());
}

}  // namespace GameAssets::Scripts::Car
