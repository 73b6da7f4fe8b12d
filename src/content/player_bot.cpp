/*
 * Steers a car by choosing one aim in each physics step, in strict order: escape, then prey, then
 * gears. Pushes from threats and traps are summed into one vector, and only when that is almost
 * zero are the other aims considered. The step applies throttle and steering itself, but leaves
 * the dash as a wish in dashWanted_, which OnFrame passes on to the Dash component. Distances and
 * directions are measured on the ground plane.
 */
#include "content/player_bot.h"

#include <algorithm>
#include <cmath>

#include "game/dash/dash.h"
#include "game/flow/constants.h"
#include "game/gears/gear_instantiator.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/vehicle_physics.h"

namespace arena::content {

namespace gs = GameAssets::Scripts;
using gs::Car::VehicleLevelManager;

namespace {
float FlatLength(Vec3 v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}
// Too short a vector gives zero instead of a division by almost zero; its dot product with the
// heading is then 0, so it does not count as ahead.
Vec3 Flat(Vec3 v) {
    const float l = FlatLength(v);
    return l > 1e-4f ? Vec3{v.x / l, 0, v.z / l} : Vec3{};
}
}  // namespace

void PlayerBot::OnPhysicsStep() {
    auto* physics = GetGameObject().GetComponentInChildren<vehicle::VehiclePhysics>();
    auto* own = GetGameObject().GetComponentInChildren<VehicleLevelManager>();
    if (physics == nullptr || own == nullptr || !physics->GetGameObject().ActiveInHierarchy()) {
        return;
    }
    const Transform& car = physics->GetTransform();
    const Vec3 at = car.Position();
    const Vec3 forward = Flat(car.Forward());
    physics->Accelerate();

    // Away from stronger cars and foreign traps: the sum of pushes, nearer ones stronger.
    Vec3 away{};
    const VehicleLevelManager* prey = nullptr;
    // Starts as the chase limit and then shrinks to the nearest weaker car found so far.
    float preyDistance = def_.preyRadius;
    for (const Ref<VehicleLevelManager>& ref : VehicleLevelManager::LevelManagers()) {
        const VehicleLevelManager* other = ref.Get();
        if (other == nullptr || other == own || !other->GetGameObject().ActiveInHierarchy()) {
            continue;
        }
        const Vec3 d = other->GetTransform().Position() - at;
        const float distance = FlatLength(d);
        if (other->Level() >= own->Level()) {
            if (distance < def_.threatRadius) {
                // Falls from 1 at no distance to 0 at the radius. At 5 of 20 the weight is 0.75
                // and the push 1.5; a trap at the same fraction of its radius pushes only half as
                // hard.
                const float weight = (def_.threatRadius - distance) / def_.threatRadius;
                away = away - Flat(d) * (weight * 2.0f);
            }
        } else if (distance < preyDistance) {
            prey = other;
            preyDistance = distance;
        }
    }
    if (auto* world = GetEngine().GetSystem<physics::PhysicsWorld>()) {
        world->OverlapSphere(at, def_.trapRadius, nearby_);
        for (const physics::Collider* c : nearby_) {
            const GameObject& o = c->GetGameObject();
            if (!o.CompareTag(gs::GameManagement::Constants::TrapTag)) {
                continue;
            }
            const auto* owner = o.GetComponent<gs::VehicleControls::TrapOwner>();
            // A trap without a TrapOwner counts as foreign.
            if (owner != nullptr && owner->Owner.Get() == &own->GetGameObject()) {
                continue;
            }
            const Vec3 d = c->GetTransform().Position() - at;
            const float distance = FlatLength(d);
            // Only traps ahead matter: the car leaves the ones behind it.
            if (distance > 1e-3f && Dot(Flat(d), forward) > 0) {
                away = away - Flat(d) * ((def_.trapRadius - distance) / def_.trapRadius);
            }
        }
    }

    Vec3 aim{};
    dashWanted_ = false;
    // Faint or cancelling pushes are ignored: a single stronger car at 19.6 of 20 gives 0.04, so
    // the bot carries on with its prey or gears.
    if (FlatLength(away) > 0.05f) {
        aim = away;
    } else if (prey != nullptr) {
        const Vec3 d = prey->GetTransform().Position() - at;
        aim = d;
        dashWanted_ = preyDistance < def_.dashRange && Dot(Flat(d), forward) > def_.aheadCos;
    } else if (const GameObject* poolObject =
                   GetEngine().FindWithTag(gs::GearInstantiator::GearPoolTag)) {
        const Transform& pool = poolObject->GetTransform();
        float best = 0;
        bool found = false;
        for (size_t i = 0; i < pool.ChildCount(); ++i) {
            const Transform& gear = pool.Child(i);
            if (!gear.GetGameObject().ActiveInHierarchy()) {
                continue;
            }
            const Vec3 d = gear.Position() - at;
            float score = FlatLength(d);
            if (Dot(Flat(d), forward) > def_.aheadCos) {
                // The lowest score wins, so with a bonus of 0.5 a gear 10 ahead scores 5 and beats
                // one 6 away to the side.
                score *= def_.gearAheadBonus;
            }
            if (!found || score < best) {
                aim = d;
                best = score;
                found = true;
            }
        }
    }
    if (FlatLength(aim) > 1e-4f) {
        const Vec3 local = car.InverseTransformDirection(aim);
        // Zero means straight ahead and positive means towards local +x. With a fullTurnAngle of
        // 0.5, being 0.25 radians off gives half steering, and 0.5 or more gives full.
        const float angle = Atan2(local.x, local.z);
        physics->Turn(std::clamp(angle / def_.fullTurnAngle, -1.0f, 1.0f));
    }
}

void PlayerBot::OnFrame() {
    auto* dash = GetGameObject().GetComponentInChildren<gs::VehicleControls::Dash>();
    // The wish stands until a physics step changes it, so StartDash can be called on several
    // frames for one decision.
    if (dash != nullptr && dashWanted_) {
        dash->StartDash();
    }
}

}  // namespace arena::content
