#pragma once

#include <memory>

#include "game/input/car_settings.h"
#include "platform/core/engine.h"

namespace GameAssets::Scripts {

// A self-contained car motion model: between Accelerate() and Stop() it integrates a velocity
// every physics step from the forward acceleration, an angle-dependent sideways friction and
// a speed cap, and moves its own object by it. No physics engine takes part.
class Movement final : public arena::Component {
public:
    // Values the editor assigns.
    struct Def {
        std::shared_ptr<const Car::CarSettings> carSettings;
        // Its forward axis is the heading, its local x axis the sideways direction.
        arena::Transform* carTransform = nullptr;
        float extraCarSpeed = 1;  // factor on the displacement, not on the velocity
    };

    explicit Movement(const Def& def);

    std::shared_ptr<const Car::CarSettings> carSettings;

    arena::Transform* CarTransform() const { return carTransform.Get(); }
    // World units per second, world space.
    arena::Vec3 Velocity() const { return velocity; }
    // The acceleration added in the latest physics step (zero after Stop).
    arena::Vec3 CurrentAcceleration() const { return currentAcceleration; }

    void Accelerate() { accelerate = true; }
    // Stops integrating and moving at once; the velocity is kept for the next Accelerate.
    void Stop();

protected:
    void OnPhysicsStep() override;

private:
    // The friction that the velocity v meets in a step of dt seconds.
    arena::Vec3 Friction(arena::Vec3 v, float dt) const;

    arena::Ref<arena::Transform> carTransform;
    arena::Vec3 currentAcceleration{};
    arena::Vec3 velocity{};
    bool accelerate = false;
    float extraCarSpeed;
};

}  // namespace GameAssets::Scripts
