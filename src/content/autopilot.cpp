/*
 * Drives a car by choosing one point to steer for in each physics step and deciding in each frame
 * whether to dash. The nearest threat takes precedence over the nearest gear, and with neither the
 * car drives straight on. The physics step leaves its verdict in threatened_, which the frame step
 * reads to dash at once instead of after a random wait.
 */
#include "content/autopilot.h"

#include <algorithm>
#include <cmath>

#include "game/dash/dash.h"
#include "game/gears/gear_instantiator.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/pool/object_pool.h"
#include "platform/vehicle/vehicle_physics.h"

namespace arena::content {

namespace gs = GameAssets::Scripts;

namespace {
// The active gear nearest to `from`, on the floor plane.
const Transform* NearestGear(const Engine& engine, Vec3 from) {
    const GameObject* poolObject = engine.FindWithTag(gs::GearInstantiator::GearPoolTag);
    if (poolObject == nullptr) {
        return nullptr;
    }
    const Transform& pool = poolObject->GetTransform();
    const Transform* best = nullptr;
    float bestDistance = 0;
    for (size_t i = 0; i < pool.ChildCount(); ++i) {
        const Transform& gear = pool.Child(i);
        // Inactive children of the pool are not in play and must not attract the car.
        if (!gear.GetGameObject().ActiveInHierarchy()) {
            continue;
        }
        const Vec3 d = gear.Position() - from;
        // Squared distance is enough for comparing and saves the root; height is ignored.
        const float distance = d.x * d.x + d.z * d.z;
        if (best == nullptr || distance < bestDistance) {
            best = &gear;
            bestDistance = distance;
        }
    }
    return best;
}
}  // namespace

void GearSeeker::OnPhysicsStep() {
    auto* physics = GetGameObject().GetComponentInChildren<vehicle::VehiclePhysics>();
    if (physics == nullptr) {
        return;
    }
    const Transform& car = physics->GetTransform();
    physics->Accelerate();
    Vec3 target{};
    bool steer = false;
    threatened_ = false;
    // The point fled to mirrors the threat through the car: with the car at x = 0 and the threat
    // at x = 3, it steers for x = -3.
    if (const Transform* threat = NearestThreat(car)) {
        // Away from a car that would win a collision.
        target = car.Position() + (car.Position() - threat->Position());
        steer = true;
        threatened_ = true;
    } else if (const Transform* gear = NearestGear(GetEngine(), car.Position())) {
        target = gear->Position();
        steer = true;
    }
    if (steer) {
        const Vec3 local = car.InverseTransformDirection(target - car.Position());
        const float angle = Atan2(local.x, local.z);
        // Turning in on a gear close abeam only circles it for as long as it lies there.
        const bool abeam =
            !threatened_ &&
            local.x * local.x + local.z * local.z < def_.abeamRadius * def_.abeamRadius &&
            std::fabs(angle) > def_.abeamAngle;
        // With the defaults, a gear at local (3, 1) is 10 < 25 in squared distance and 1.25
        // radians off, so no turn is given. One at (1, 4) is 0.24 radians off and gets a turn of
        // about 0.41.
        if (!abeam) {
            physics->Turn(std::clamp(angle / def_.fullTurnAngle, -1.0f, 1.0f));
        }
    }
}

const Transform* GearSeeker::NearestThreat(const Transform& car) const {
    const auto* own = GetGameObject().GetComponentInChildren<gs::Car::VehicleLevelManager>();
    if (own == nullptr) {
        return nullptr;
    }
    const Transform* best = nullptr;
    // Starting from the squared radius makes the search also the range check: by default only cars
    // under 81, that is closer than 9 units, can be picked.
    float bestDistance = def_.threatRadius * def_.threatRadius;
    for (const Ref<gs::Car::VehicleLevelManager>& ref :
         gs::Car::VehicleLevelManager::LevelManagers()) {
        const gs::Car::VehicleLevelManager* other = ref.Get();
        // A car of equal level counts as a threat; only lower levels are ignored.
        if (other == nullptr || other == own || other->Level() < own->Level() ||
            !other->GetGameObject().ActiveInHierarchy()) {
            continue;
        }
        const Vec3 d = other->GetTransform().Position() - car.Position();
        const float distance = d.x * d.x + d.z * d.z;
        if (distance < bestDistance) {
            best = &other->GetTransform();
            bestDistance = distance;
        }
    }
    return best;
}

void GearSeeker::OnFrame() {
    auto* dash = GetGameObject().GetComponentInChildren<gs::VehicleControls::Dash>();
    if (dash == nullptr || dash->Power() < 1.0f || dash->hasDashed.Value()) {
        return;
    }
    if (threatened_) {
        dash->StartDash();  // traps behind, speed ahead
        return;
    }
    // A negative value means no wait is drawn. A wait of 0.5 s at 0.2 s a frame goes 0.3, 0.1,
    // -0.1 and dashes in the third frame, which also leaves it ready for a new draw. A dash under
    // threat leaves the remaining wait untouched.
    if (dashWait_ < 0) {
        dashWait_ = GetEngine().GetRandom().Range(def_.dashWaitMin, def_.dashWaitMax);
    }
    dashWait_ -= GetEngine().Time().deltaTime;
    if (dashWait_ < 0) {
        dash->StartDash();
    }
}

}  // namespace arena::content
