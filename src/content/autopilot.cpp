#include "content/autopilot.h"

#include <algorithm>

#include "game/dash/dash.h"
#include "game/gears/gear_instantiator.h"
#include "game/vehicle/player_vehicle.h"
#include "platform/input/input.h"
#include "platform/pool/object_pool.h"
#include "platform/ui/joystick.h"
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
        if (!gear.GetGameObject().ActiveInHierarchy()) {
            continue;
        }
        const Vec3 d = gear.Position() - from;
        const float distance = d.x * d.x + d.z * d.z;
        if (best == nullptr || distance < bestDistance) {
            best = &gear;
            bestDistance = distance;
        }
    }
    return best;
}
}  // namespace

void GearSeeker::OnFrame() {
    if (!DriveByKeys() && def_.seekGears) {
        SeekGears();
    }
}

bool GearSeeker::DriveByKeys() {
    const auto* in = GetEngine().GetSystem<input::Input>();
    auto* physics = GetGameObject().GetComponentInChildren<vehicle::VehiclePhysics>();
    if (in == nullptr || physics == nullptr) {
        return false;
    }
    using input::Key;
    const float turn =
        (in->GetKey(Key::Right) ? 1.0f : 0.0f) - (in->GetKey(Key::Left) ? 1.0f : 0.0f);
    const float drive = (in->GetKey(Key::Up) ? 1.0f : 0.0f) - (in->GetKey(Key::Down) ? 1.0f : 0.0f);
    const bool dash = in->GetKeyDown(Key::Space);
    if (turn != 0 || drive != 0 || dash) {
        def_.seekGears = false;
    }
    if (dash) {
        if (auto* d = GetGameObject().GetComponentInChildren<gs::VehicleControls::Dash>()) {
            d->StartDash();
        }
    }
    if (def_.seekGears) {
        return false;
    }
    if (drive > 0) {
        physics->Accelerate();
    } else if (drive < 0) {
        physics->Brake();
    }
    physics->Turn(turn);
    return true;
}

void GearSeeker::SeekGears() {
    auto* physics = GetGameObject().GetComponentInChildren<vehicle::VehiclePhysics>();
    if (physics == nullptr) {
        return;
    }
    const Transform& car = physics->GetTransform();
    physics->Accelerate();
    if (const Transform* gear = NearestGear(GetEngine(), car.Position())) {
        const Vec3 local = car.InverseTransformDirection(gear->Position() - car.Position());
        const float angle = Atan2(local.x, local.z);
        physics->Turn(std::clamp(angle / def_.fullTurnAngle, -1.0f, 1.0f));
    }

    auto* dash = GetGameObject().GetComponentInChildren<gs::VehicleControls::Dash>();
    if (dash == nullptr || dash->Power() < 1.0f || dash->hasDashed.Value()) {
        return;
    }
    if (dashWait_ < 0) {
        dashWait_ = GetEngine().GetRandom().Range(def_.dashWaitMin, def_.dashWaitMax);
    }
    dashWait_ -= GetEngine().Time().deltaTime;
    if (dashWait_ < 0) {
        dash->StartDash();
    }
}

}  // namespace arena::content
