/*
 * Moves the four trail renderers onto markers found in the car's current model. Creation finds the
 * transform two levels up and the model controller below it; the start step then subscribes to
 * that controller, and each signal looks the markers up and copies their positions once. Between
 * signals nothing here moves a trail.
 */
#include "game/vehicle/trail_positioner.h"

#include "game/vehicle/vehicle_model_controller.h"
#include "platform/core/wiring.h"
#include "platform/rx/operators.h"

namespace GameAssets::Scripts {

namespace {
template <class Marker>
arena::Transform* FindMarker(arena::Transform& root) {
    // A null result means that the model carries no such marker; MoveTrail then leaves that trail
    // where it was.
    Marker* marker = root.GetGameObject().GetComponentInChildren<Marker>();
    return marker != nullptr ? &marker->GetTransform() : nullptr;
}

void MoveTrail(const arena::Ref<arena::render::TrailRenderer>& trail,
               const arena::Ref<arena::Transform>& marker) {
    if (trail && marker) {
        trail->GetTransform().SetPosition(marker->Position());
    }
}
}  // namespace

TrailPositioner::TrailPositioner() : TrailPositioner(Def{}) {}

TrailPositioner::TrailPositioner(const Def& def)
    : Trail_BR_(def.Trail_BR),
      Trail_FR_(def.Trail_FR),
      Trail_BL_(def.Trail_BL),
      Trail_FL_(def.Trail_FL) {}

void TrailPositioner::OnCreate() {
    arena::Transform* up = GetTransform().Parent();
    arena::Transform* parent = up != nullptr ? up->Parent() : nullptr;
    parent_ = arena::Wired(parent, *this, "TrailPositioner", "the transform two levels above it");
    if (parent != nullptr) {
        vehicleModelController_ = arena::Wired(
            parent->GetGameObject().GetComponentInChildren<Car::VehicleModelController>(true),
            *this, "TrailPositioner", "the car's VehicleModelController");
    }
}

void TrailPositioner::OnStart() {
    (vehicleModelController_->ObserveModelInstantiation() | arena::rx::Subscribe([this] {
         PlaceTrails();
     })).AddTo(*this);
}

void TrailPositioner::PlaceTrails() {
    arena::Transform& parent = *parent_;
    // The stored markers belong to the former model, which the controller destroys on a swap, so
    // all four are searched again before a trail moves.
    Trail_BR_Position_ = FindMarker<Car::Trail_BR_Position>(parent);
    Trail_FR_Position_ = FindMarker<Car::Trail_FR_Position>(parent);
    Trail_BL_Position_ = FindMarker<Car::Trail_BL_Position>(parent);
    Trail_FL_Position_ = FindMarker<Car::Trail_FL_Position>(parent);
    MoveTrail(Trail_BR_, Trail_BR_Position_);
    MoveTrail(Trail_FR_, Trail_FR_Position_);
    MoveTrail(Trail_BL_, Trail_BL_Position_);
    MoveTrail(Trail_FL_, Trail_FL_Position_);
}

}  // namespace GameAssets::Scripts
