/*
 * Turns the engine's event streams into log records. The constructor watches for added level
 * managers and hooks each new car, whose explosion writes a death record and, when the player's
 * count has risen, a kill record. OnArenaLoaded clears the per-match state and follows the arena's
 * spawner. OnMatchEnded sums up what the explosions left in that state, so each match needs the
 * two calls in that order.
 */
#include "combat_log.h"

#include <algorithm>
#include <cmath>

#include "content/player.h"
#include "content/sound_cues.h"
#include "content/ui_content.h"
#include "game/ai/ai_spawner.h"
#include "game/death/death.h"
#include "game/vehicle/player_stats.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/rx/operators.h"

namespace arena::sim {

namespace gs = GameAssets::Scripts;
using gs::Car::VehicleLevelManager;
using gs::Death::Death;

namespace {
// The name a car has in the log (as the match log names it); a car without a level manager
// is named as a computer car.
std::string CarName(const GameObject* carObject) {
    if (carObject == nullptr) {
        // A death with no killer object is logged with an empty killer name.
        return "";
    }
    const auto* manager = carObject->GetComponent<VehicleLevelManager>();
    return content::CarLogName(*carObject, manager != nullptr && manager->IsPlayer());
}
}  // namespace

CombatLog::CombatLog(Engine& engine, EventLog& log, uint64_t seed)
    : engine_(engine), log_(log), seed_(seed) {
    using namespace rx;
    cars_ = VehicleLevelManager::ObserveLevelManagers().ObserveAdd() |
            Subscribe([this](const CollectionAddEvent<Ref<VehicleLevelManager>>& added) {
                if (VehicleLevelManager* manager = added.value.Get()) {
                    OnCarCreated(manager->GetGameObject());
                }
            });
}

void CombatLog::OnCarCreated(GameObject& carObject) {
    using namespace rx;
    auto* death = carObject.GetComponent<Death>();
    auto* manager = carObject.GetComponent<VehicleLevelManager>();
    if (death == nullptr || manager == nullptr) {
        return;
    }
    const bool isPlayer = manager->IsPlayer();
    // The name is copied into the explosion handler, so the victim is logged under the name it had
    // when its car was added.
    const std::string name = CarName(&carObject);
    if (isPlayer) {
        (manager->CarLevel().AsObservable() | Subscribe([this](int level) {
             // A running maximum: levels 3, 5, 2 leave 5 in the summary.
             topLevel_ = std::max(topLevel_, level);
         })).AddTo(carObject);
    }
    (death->ObserveExplode() | Subscribe([this, name, isPlayer](const Death::Record& r) {
         const char* cause = r.cause == Death::Cause::Trap ? "trap" : "car";
         const std::string killer = CarName(r.killer);
         log_.Write("death", engine_.Time(),
                    {{"victim", name},
                     {"victimLevel", r.level},
                     {"killer", killer},
                     {"killerLevel", r.killerLevel},
                     {"cause", cause}});
         if (const gs::PlayerStats* stats = content::FindPlayerStats(engine_)) {
             // kills_ is the last total logged, so a death that did not raise the player's count
             // writes no kill record. With kills_ at 2, a count of 3 writes one record with kills
             // 3, and the next death at 3 writes none.
             if (stats->CarKilled() > kills_) {
                 kills_ = stats->CarKilled();
                 log_.Write("kill", engine_.Time(), {{"victim", name}, {"kills", kills_}});
             }
         }
         // A negative deathTime_ means the player has not died in this match. Only the first death
         // sets the time, killer and cause; a later one still gets its death record but leaves the
         // summary alone.
         if (isPlayer && deathTime_ < 0) {
             deathTime_ = engine_.Time().time;
             killer_ = killer;
             cause_ = cause;
         }
     })).AddTo(carObject);
}

void CombatLog::OnArenaLoaded() {
    using namespace rx;
    matchStart_ = engine_.Time().time;
    deathTime_ = -1;
    kills_ = 0;
    topLevel_ = 1;
    killer_.clear();
    cause_.clear();
    auto* spawner = engine_.FindFirstObjectOfType<gs::AI::AISpawner>();
    if (spawner == nullptr) {
        return;
    }
    (spawner->ObserveSpawn() | Subscribe([this](const gs::AI::AISpawner::Spawn& s) {
         const Vec3 p = s.vehicle->GetTransform().Position();
         // The object's index tells apart cars that share a name.
         log_.Write(s.replacement ? "replacement" : "spawn", engine_.Time(),
                    {{"car", s.vehicle->Name() + "#" + std::to_string(s.vehicle->Id().index)},
                     {"level", s.level},
                     {"x", p.x},
                     {"z", p.z},
                     {"freeSpot", s.freeSpot}});
     })).AddTo(spawner->GetGameObject());
}

int CombatLog::OnMatchEnded() {
    // Not reset by OnArenaLoaded, so matches are numbered through the whole run.
    ++matches_;
    // Time alive stops at the player's death, or at the present when there was none. It is rounded
    // to milliseconds: a start at 12.0 and a death at 75.2504 give 63.25.
    const double end = deathTime_ >= 0 ? deathTime_ : engine_.Time().time;
    // Without player stats the record falls back to the last logged kill count and an empty
    // killerName.
    const gs::PlayerStats* stats = content::FindPlayerStats(engine_);
    // The end screen is shown from the frame of the match's end: its texts as the player reads
    // them (its time counts the death delay too).
    const content::EndScreenTexts screen = content::ReadEndScreen(engine_);
    log_.Write("match", engine_.Time(),
               {{"match", matches_},
                {"seed", seed_},
                {"timeAlive", std::round((end - matchStart_) * 1000.0) / 1000.0},
                {"kills", stats != nullptr ? stats->CarKilled() : kills_},
                {"topLevel", topLevel_},
                {"killer", killer_},
                {"killerName", stats != nullptr ? stats->KillerName : std::string()},
                {"cause", cause_},
                {"screenKiller", screen.killer},
                {"screenTimeAlive", screen.timeAlive},
                {"screenKills", screen.carsKilled}});
    return matches_;
}

}  // namespace arena::sim
