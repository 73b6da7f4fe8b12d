/*
 * Drives the player's car without input, by steering in the physics step and dashing in the frame
 * step. OnPhysicsStep keeps the car accelerating, asks the mode's aim method for a world-space
 * vector and turns towards it. The aim methods also set dashWanted_, which OnFrame reads later, so
 * the flag carries the decision from one step to the other. The modes differ in what they flee or
 * chase and in how they time a dash.
 */
#include "content/player_bot.h"

#include <algorithm>
#include <cmath>

#include "game/dash/dash.h"
#include "game/flow/constants.h"
#include "game/gears/gear_instantiator.h"
#include "game/vehicle/player_vehicle.h"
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

Vec3 Flat(Vec3 v) {
    // A vector with almost no level part gives zero instead of a division by a tiny length; its
    // dot products are then 0, so it counts as neither ahead nor a push.
    const float l = FlatLength(v);
    return l > 1e-4f ? Vec3{v.x / l, 0, v.z / l} : Vec3{};
}

// The active gear of the arena's pool with the lowest `score(gear)`; the first of equals.
template <class Score>
const Transform* BestGear(const Engine& engine, Score score) {
    const GameObject* poolObject = engine.FindWithTag(gs::GearInstantiator::GearPoolTag);
    if (poolObject == nullptr) {
        return nullptr;
    }
    const Transform& pool = poolObject->GetTransform();
    const Transform* best = nullptr;
    float bestScore = 0;
    for (size_t i = 0; i < pool.ChildCount(); ++i) {
        const Transform& gear = pool.Child(i);
        if (!gear.GetGameObject().ActiveInHierarchy()) {
            continue;
        }
        const float s = score(gear);
        // The null test lets the first active gear in whatever its score, so the starting
        // bestScore of 0 is never compared.
        if (best == nullptr || s < bestScore) {
            best = &gear;
            bestScore = s;
        }
    }
    return best;
}

}  // namespace

PlayerBot::Def PlayerBot::DefFor(BotMode mode) {
    Def def;
    def.mode = mode;
    if (mode == BotMode::Gears) {
        def.threatRadius = 9.0f;
        def.fullTurnAngle = 0.6f;
    }
    return def;
}

void PlayerBot::OnPhysicsStep() {
    auto* physics = GetGameObject().GetComponentInChildren<vehicle::VehiclePhysics>();
    if (physics == nullptr) {
        return;
    }
    const bool hunter = def_.mode == BotMode::Hunter;
    // AimForHunt uses the car's own level manager without a null check, so this guard has to come
    // before it. AimForGears makes that check itself.
    if (hunter && (GetGameObject().GetComponentInChildren<VehicleLevelManager>() == nullptr ||
                   !physics->GetGameObject().ActiveInHierarchy())) {
        return;
    }
    const Transform& car = physics->GetTransform();
    physics->Accelerate();
    // Cleared before aiming, so a dash wanted in an earlier step does not outlast its reason.
    dashWanted_ = false;
    Vec3 aim{};
    if (!(hunter ? AimForHunt(car, aim) : AimForGears(car, aim))) {
        return;
    }
    const Vec3 local = car.InverseTransformDirection(aim);
    // 0 is straight ahead and the sign follows local x. In Gears mode, with a fullTurnAngle of
    // 0.6, an angle of 0.3 steers at half strength and 0.6 or more at full.
    const float angle = Atan2(local.x, local.z);
    // Turning in on a gear close abeam only circles it for as long as it lies there.
    const bool abeam =
        !hunter && !dashWanted_ &&
        local.x * local.x + local.z * local.z < def_.abeamRadius * def_.abeamRadius &&
        std::fabs(angle) > def_.abeamAngle;
    if (!abeam) {
        physics->Turn(std::clamp(angle / def_.fullTurnAngle, -1.0f, 1.0f));
    }
}

bool PlayerBot::AimForGears(const Transform& car, Vec3& aim) {
    // The nearest car that would win a collision, fled; else the nearest gear.
    const Transform* threat = nullptr;
    if (const auto* own = GetGameObject().GetComponentInChildren<VehicleLevelManager>()) {
        // Distances stay squared to spare the root. Starting from the radius also makes it the
        // limit: 9 gives 81, so a car 3 and 4 units off along the axes (25) counts and one 10
        // units off (100) does not.
        float nearest = def_.threatRadius * def_.threatRadius;
        for (const Ref<VehicleLevelManager>& ref : VehicleLevelManager::LevelManagers()) {
            const VehicleLevelManager* other = ref.Get();
            // A car of equal level is not skipped, so it is fled like a stronger one.
            if (other == nullptr || other == own || other->Level() < own->Level() ||
                !other->GetGameObject().ActiveInHierarchy()) {
                continue;
            }
            const Vec3 d = other->GetTransform().Position() - car.Position();
            const float distance = d.x * d.x + d.z * d.z;
            if (distance < nearest) {
                threat = &other->GetTransform();
                nearest = distance;
            }
        }
    }
    Vec3 target{};
    if (threat != nullptr) {
        // Mirrors the threat through the car: with the car at x = 2 and the threat at x = 5 the
        // target is x = -1, which makes the aim -3, straight away from it.
        target = car.Position() + (car.Position() - threat->Position());
        dashWanted_ = true;  // traps behind, speed ahead
    } else if (const Transform* gear = BestGear(GetEngine(), [&](const Transform& g) {
                   const Vec3 d = g.Position() - car.Position();
                   return d.x * d.x + d.z * d.z;
               })) {
        target = gear->Position();
    } else {
        return false;
    }
    // Left at full length, because the caller's abeam test needs the distance to the gear as well
    // as its direction.
    aim = target - car.Position();
    return true;
}

// Picks by priority: escape first, then the nearest weaker car, then a gear. With none of them the
// aim stays zero and the result is false, so the car drives on without a new turn.
bool PlayerBot::AimForHunt(const Transform& car, Vec3& aim) {
    const auto* own = GetGameObject().GetComponentInChildren<VehicleLevelManager>();
    const Vec3 at = car.Position();
    const Vec3 forward = Flat(car.Forward());

    // Away from stronger cars and foreign traps: the sum of pushes, nearer ones stronger.
    Vec3 away{};
    const VehicleLevelManager* prey = nullptr;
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
                const float weight = (def_.threatRadius - distance) / def_.threatRadius;
                // The push falls from 2 at no distance to 0 at threatRadius, so halfway it is 1. A
                // trap at half of trapRadius pushes only 0.5, which lets cars outweigh traps.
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
            // A trap without a TrapOwner, or with another owner, still counts as foreign.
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

    // Faint pushes are ignored, so that the edge of a radius does not break off a hunt: a lone
    // stronger car takes over only within 97.5% of threatRadius, where its push passes 0.05.
    if (FlatLength(away) > 0.05f) {
        aim = away;
    } else if (prey != nullptr) {
        const Vec3 d = prey->GetTransform().Position() - at;
        aim = d;
        // Both vectors are level and of unit length, so the dot product is the cosine of the angle
        // between them: the dash needs prey that is close and nearly in front.
        dashWanted_ = preyDistance < def_.dashRange && Dot(Flat(d), forward) > def_.aheadCos;
    } else if (const Transform* gear = BestGear(GetEngine(), [&](const Transform& g) {
                   const Vec3 d = g.Position() - at;
                   float score = FlatLength(d);
                   // The lowest score wins, so a factor below 1 favours gears that need little
                   // turning. With 0.5, for instance, a gear 8 units ahead beats one 5 units to
                   // the side.
                   if (Dot(Flat(d), forward) > def_.aheadCos) {
                       score *= def_.gearAheadBonus;
                   }
                   return score;
               })) {
        aim = gear->Position() - at;
    }
    return FlatLength(aim) > 1e-4f;
}

void PlayerBot::OnFrame() {
    auto* dash = GetGameObject().GetComponentInChildren<gs::VehicleControls::Dash>();
    if (dash == nullptr) {
        return;
    }
    if (def_.mode == BotMode::Hunter) {
        if (dashWanted_) {
            dash->StartDash();
        }
        return;
    }
    // Gears mode dashes on full power only. While this returns, a wait already drawn stands still.
    if (dash->Power() < 1.0f || dash->hasDashed.Value()) {
        return;
    }
    if (dashWanted_) {
        dash->StartDash();
        return;
    }
    // A negative dashWait_ means that no wait is running, so a new one is drawn. A wait of 0.25
    // with frames of 0.1 falls to -0.05 on the third frame, which starts the dash and also marks
    // the next wait as due.
    if (dashWait_ < 0) {
        dashWait_ = GetEngine().GetRandom().Range(def_.dashWaitMin, def_.dashWaitMax);
    }
    dashWait_ -= GetEngine().Time().deltaTime;
    if (dashWait_ < 0) {
        dash->StartDash();
    }
}

bool AddPlayerBot(Engine& engine, BotMode mode) {
    auto* player = engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>();
    if (player == nullptr) {
        return false;
    }
    // Call this once per car, since nothing here looks for a bot that is already on it.
    player->GetGameObject().AddComponent<PlayerBot>(mode);
    return true;
}

}  // namespace arena::content
