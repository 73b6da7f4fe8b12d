// A whole match on the shipped settings, computer cars included, driven by the fighting bot:
// it ends in the player's death, and no car ever dies of a car below its level. The rivals are
// drawn from three levels below to one above the player, so the match is over in seconds of
// game time rather than the minutes a shipped one lasts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/player_bot.h"
#include "content/scenes.h"
#include "content/shipped_settings.h"
#include "game/death/death.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/scopes/app_scope.h"
#include "game/tuning/settings_file.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/di/lifetime_scope.h"
#include "platform/rx/rx.h"

namespace arena::content {
namespace {

namespace gs = GameAssets::Scripts;
using gs::Death::Death;

TEST(CombatMatchTest, AShippedMatchEndsInThePlayersDeathAndNoCarDiesOfALowerOne) {
    auto settings = ShippedSettingsCopy();
    ASSERT_FALSE(HasFailure()) << "the shipped settings do not load";
    settings->minAiLevelRelativeToPlayer = 3;
    settings->maxAiLevelRelativeToPlayer = 1;
    settings->aiSpawnRate = 0.3f;
    settings->spawnShieldTime = 0;

    Engine engine;
    RegisterScenes(engine, settings);
    struct Seen {
        Death::Record record;
        bool player;
    };
    std::vector<Seen> deaths;
    auto cars =
        gs::Car::VehicleLevelManager::ObserveLevelManagers().ObserveAdd() |
        rx::Subscribe([&](const rx::CollectionAddEvent<Ref<gs::Car::VehicleLevelManager>>& a) {
            gs::Car::VehicleLevelManager* m = a.value.Get();
            Death* death = m != nullptr ? m->GetComponent<Death>() : nullptr;
            if (death == nullptr) {
                return;
            }
            const bool player = m->IsPlayer();
            (death->ObserveExplode() | rx::Subscribe([&deaths, player](const Death::Record& r) {
                 deaths.push_back({r, player});
             })).AddTo(m->GetGameObject());
        });
    engine.LoadScene(gs::GameManagement::GameSceneManager::MenuScene);
    engine.Step(1.0 / 60);
    auto& state = di::FindScope<gs::DI::AppScope>(engine)
                      ->GetContainer()
                      .Resolve<gs::GameManagement::GameState>();
    bool ended = false;
    auto transitions =
        state.ObserveStateComplete() | rx::Subscribe([&](const gs::GameManagement::Transition& t) {
            ended = ended || t.Destination == gs::GameManagement::States::EndGame;
        });
    state.Fire(gs::GameManagement::StateTriggers::StartGame);
    engine.Step(1.0 / 60);
    auto* player = engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>();
    ASSERT_NE(player, nullptr);
    player->GetGameObject().AddComponent<PlayerBot>();
    while (!ended && engine.Time().time < 900) {
        engine.Step(1.0 / 60);
    }
    ASSERT_TRUE(ended) << "the match ends";
    int playerDeaths = 0;
    for (const Seen& d : deaths) {
        playerDeaths += d.player ? 1 : 0;
        if (d.record.cause == Death::Cause::Car && d.record.killer != nullptr) {
            EXPECT_GE(d.record.killerLevel, d.record.level);
        }
    }
    EXPECT_EQ(playerDeaths, 1);
    EXPECT_GT(deaths.size(), 1u) << "computer cars died too";
}

}  // namespace
}  // namespace arena::content
