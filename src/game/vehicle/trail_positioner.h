#pragma once

// The car's four wheel trails follow the wheel markers of the current visual model: one frame
// after each new model the trail renderers move to the new model's markers.

#include "platform/core/object.h"
#include "platform/render/particle_system.h"

namespace GameAssets::Scripts {

namespace Car {
class VehicleModelController;

// Wheel markers inside each visual model: back-left, back-right, front-left, front-right.
class Trail_BL_Position : public arena::Component {};
class Trail_BR_Position : public arena::Component {};
class Trail_FL_Position : public arena::Component {};
class Trail_FR_Position : public arena::Component {};
}  // namespace Car

// Expected two levels below the transform under which the model controller and the models lie.
class TrailPositioner : public arena::Component {
public:
    // Values the editor assigns: the trail renderers, which keep their parent.
    struct Def {
        arena::render::TrailRenderer* Trail_BR = nullptr;
        arena::render::TrailRenderer* Trail_FR = nullptr;
        arena::render::TrailRenderer* Trail_BL = nullptr;
        arena::render::TrailRenderer* Trail_FL = nullptr;
    };

    TrailPositioner();
    explicit TrailPositioner(const Def& def);

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void PlaceTrails();

    arena::Ref<Car::VehicleModelController> vehicleModelController_;
    arena::Ref<arena::Transform> Trail_BR_Position_;
    arena::Ref<arena::Transform> Trail_FR_Position_;
    arena::Ref<arena::Transform> Trail_BL_Position_;
    arena::Ref<arena::Transform> Trail_FL_Position_;
    arena::Ref<arena::render::TrailRenderer> Trail_BR_;
    arena::Ref<arena::render::TrailRenderer> Trail_FR_;
    arena::Ref<arena::render::TrailRenderer> Trail_BL_;
    arena::Ref<arena::render::TrailRenderer> Trail_FL_;
    arena::Ref<arena::Transform> parent_;
};

}  // namespace GameAssets::Scripts
