// The player's car as content follows it: found once and after each scene load, gone while it
// is switched off, stale with its arena, and the next match's car after a restart.

#include "content/player.h"

#include <gtest/gtest.h>

#include "content/scenes.h"
#include "content/shipped_settings.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"

namespace arena::content {
namespace {

namespace gs = GameAssets::Scripts;
using gs::GameManagement::StateTriggers;

// One engine runs the whole sequence, so a single reference has to survive the menu, two matches
// and the loss of the arena between them.
TEST(PlayerCarRefTest, FollowsTheCarOfEachMatchAndOnlyWhileItIsShown) {
    auto settings = ShippedSettingsCopy();
    settings->aiCountToSpawn = 0;
    settings->infiniteAISpawn = false;
    Engine engine;
    RegisterScenes(engine, settings);
    PlayerCarRef car;
    // Follow is called before any scene is loaded, so the reference has to pick up later cars by
    // itself; the test never calls it again.
    car.Follow(engine);
    auto step = [&engine](int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.Step(1.0 / 60.0);
        }
    };
    engine.LoadScene(gs::GameManagement::GameSceneManager::MenuScene);
    step(1);
    EXPECT_EQ(car.Active(), nullptr) << "no match yet";
    ASSERT_NE(FindPlayerStats(engine), nullptr);

    gs::GameManagement::GameState* state = CurrentGameState(engine);
    ASSERT_NE(state, nullptr);
    state->Fire(StateTriggers::StartGame);
    step(2);
    gs::Car::PlayerVehicle* first = car.Active();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>());

    // Switching the object off does not destroy it: Active must give null while the plain lookup
    // still returns the same pointer.
    first->GetGameObject().SetActive(false);
    EXPECT_EQ(car.Active(), nullptr) << "switched off";
    EXPECT_EQ(FindPlayerCar(engine), first) << "the one lookup finds it shown or not";
    first->GetGameObject().SetActive(true);
    EXPECT_EQ(car.Active(), first);

    // From here on `first` is not used, since its car goes with the arena; the next car is
    // compared with a new lookup instead.
    state->Fire(StateTriggers::FinishGame);
    step(2);
    EXPECT_EQ(car.Active(), nullptr) << "gone with its arena";
    state->Fire(StateTriggers::Respawn);
    step(2);
    ASSERT_NE(car.Active(), nullptr) << "the next match's car";
    EXPECT_EQ(car.Active(), engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>());
}

}  // namespace
}  // namespace arena::content
