/*
 * Turns what the cars and the gear worth publish into event log records. The constructor watches
 * for vehicle level managers being added and hangs a set of subscriptions on each new car, while
 * OnMenuLoaded hangs one on the game manager of a loaded menu. The callbacks hold this object and
 * the engine's clock by reference, so both must still exist whenever a stream publishes.
 */
#include "match_log.h"

#include <string>

#include "content/sound_cues.h"
#include "game/dash/dash.h"
#include "game/flow/constants.h"
#include "game/vehicle/gear_level_manager.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "game/vehicle/vehicle_model_controller.h"
#include "platform/rx/operators.h"

namespace arena::sim {

namespace gs = GameAssets::Scripts;
using gs::Car::VehicleLevelManager;

namespace {
std::string CarName(const VehicleLevelManager& manager) {
    return content::CarLogName(manager.GetGameObject(), manager.IsPlayer());
}
}  // namespace

MatchLog::MatchLog(Engine& engine, EventLog& log) : engine_(engine), log_(log) {
    using namespace rx;
    // Run builds this object before it starts the scenes, so the subscription is in place before a
    // scene brings in its cars.
    cars_ =
        VehicleLevelManager::ObserveLevelManagers().ObserveAdd() |
        Subscribe([this](const CollectionAddEvent<Ref<VehicleLevelManager>>& added) {
            VehicleLevelManager* manager = added.value.Get();
            if (manager == nullptr) {
                return;
            }
            GameObject& car = manager->GetGameObject();
            // The name is worked out once and copied into each callback, so all records of a car
            // carry the same one.
            const std::string name = CarName(*manager);
            // A reference, not a copy: each record takes the time of its event, not the time the
            // car was added.
            const Clock& clock = engine_.Time();
            Ref<VehicleLevelManager> ref = manager;
            (manager->ObserveGearPickup() | Subscribe([this, name, &clock](int worth) {
                 log_.Write("gearPickup", clock, {{"car", name}, {"worth", worth}});
             })).AddTo(car);
            (manager->Exp().AsObservable() | Skip(1) |
             Subscribe([this, name, ref, &clock](int exp) {
                 // Goes through the Ref because the callback runs later: with the manager gone,
                 // "required" is written as 0.
                 const VehicleLevelManager* m = ref.Get();
                 log_.Write("experience", clock,
                            {{"car", name},
                             {"exp", exp},
                             {"required", m != nullptr ? m->ExpRequiredToNextLevel() : 0}});
             })).AddTo(car);
            (manager->CarLevel().AsObservable() | Skip(1) |
             Subscribe([this, name, &clock](int level) {
                 // Skip(1) drops the first value delivered, which for a reactive property is the
                 // current one, so only later levels are logged.
                 log_.Write("level", clock, {{"car", name}, {"level", level}});
             })).AddTo(car);
            Transform* parent = manager->GetTransform().Parent();
            // The dash is searched for from the car's parent, so it may sit beside the car and not
            // under it; a car without a parent is searched itself.
            GameObject& top = parent != nullptr ? parent->GetGameObject() : car;
            if (auto* models = car.GetComponentInChildren<gs::Car::VehicleModelController>(true)) {
                (models->ObserveModelSwap() | Subscribe([this, name, &clock](int level) {
                     log_.Write("modelSwap", clock, {{"car", name}, {"level", level}});
                 })).AddTo(car);
            }
            if (auto* dash = top.GetComponentInChildren<gs::VehicleControls::Dash>(true)) {
                (dash->ObserveStart() | Subscribe([this, name, &clock] {
                     log_.Write("dashStart", clock, {{"car", name}});
                 })).AddTo(car);
                (dash->ObserveFinish() | Skip(1) | Subscribe([this, name, &clock] {
                     // The first finish delivered is skipped, while dashStart above skips nothing.
                     log_.Write("dashEnd", clock, {{"car", name}});
                 })).AddTo(car);
                (dash->ObserveTrapLaid() | Subscribe([this, name, &clock](GameObject* trap) {
                     const Vec3 p = trap->GetTransform().Position();
                     log_.Write("trap", clock, {{"car", name}, {"x", p.x}, {"z", p.z}});
                 })).AddTo(car);
            }
        });
}

void MatchLog::OnMenuLoaded() {
    using namespace rx;
    GameObject* manager = engine_.FindWithTag(gs::GameManagement::Constants::GameManager);
    auto* worth = manager != nullptr ? manager->GetComponent<gs::GearLevelManager>() : nullptr;
    if (worth == nullptr) {
        // Without a tagged manager or its component, this menu simply gets no gearWorth records.
        return;
    }
    const Clock& clock = engine_.Time();
    (worth->ObserveWorthTick() | Subscribe([this, &clock](int value) {
         log_.Write("gearWorth", clock, {{"worth", value}});
     })).AddTo(*manager);
}

}  // namespace arena::sim
