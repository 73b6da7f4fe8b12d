// Every template and both scenes, as the game builds them, wire up: each reference a
// component needs is found at creation (a miss fails the check, which throws here).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "content/game_templates.h"
#include "content/scenes.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/scopes/app_scope.h"
#include "game/tuning/settings_file.h"
#include "game/vehicle/player_vehicle.h"
#include "platform/base/assert_throws.h"
#include "platform/di/lifetime_scope.h"
#include "platform/physics/physics_world.h"

namespace arena::content {
namespace {

namespace gs = GameAssets::Scripts;
constexpr double kFrame = 1.0 / 60.0;

std::shared_ptr<const GameSettings> Shipped() {
    const char* root = std::getenv("ARENA_SOURCE_DIR");
    const std::string path = std::string(root != nullptr ? root : ".") + "/assets/settings.json";
    auto load = gs::GameSettingsNamespace::LoadGameSettingsFile(path, FindTemplate);
    EXPECT_TRUE(load.Ok()) << load.error;
    return load.settings;
}

TEST(WiringTest, BothScenesAndEveryTemplateFindWhatTheyNeed) {
    const arena::testing::AssertThrows checks;
    const std::shared_ptr<const GameSettings> settings = Shipped();
    ASSERT_NE(settings, nullptr);
    Engine engine;
    RegisterScenes(engine, settings);
    ASSERT_NO_THROW({
        engine.LoadScene(gs::GameManagement::GameSceneManager::MenuScene);
        engine.Step(kFrame);
        di::FindScope<gs::DI::AppScope>(engine)
            ->GetContainer()
            .Resolve<gs::GameManagement::GameState>()
            .Fire(gs::GameManagement::StateTriggers::StartGame);
        for (int i = 0; i < 5; ++i) {
            engine.Step(kFrame);
        }
    });
    ASSERT_NE(engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>(), nullptr);

    // The computer car as the arena spawns it, and every other template the settings can name.
    std::vector<TemplateRef> templates = {ComputerCarTemplateFor(*settings),
                                          GearPickupTemplate(),
                                          TrapObjectTemplate(),
                                          PickupFxTemplate(),
                                          ExplosionFxTemplate(),
                                          XpTextTemplate()};
    for (int i = 0;; ++i) {
        const TemplateRef model = FindGameTemplate("Car" + std::to_string(i + 1));
        if (model == nullptr) {
            break;
        }
        templates.push_back(model);
    }
    for (const TemplateRef& t : templates) {
        ASSERT_NE(t, nullptr);
        EXPECT_NO_THROW({
            engine.Instantiate(*t, Vec3{30, 0, 30}, Quat::Identity());
            engine.Step(kFrame);
            engine.Step(kFrame);
        }) << t->name;
    }
}

// The check itself: a player's car with nothing below it is refused at creation, by name.
TEST(WiringTest, APlayersCarWithoutItsPartsIsRefusedNamingWhatIsMissing) {
    const arena::testing::AssertThrows checks;
    const std::shared_ptr<const GameSettings> settings = Shipped();
    ASSERT_NE(settings, nullptr);
    Engine engine;
    GameObject& root = engine.CreateObject("Lonely");
    try {
        root.AddComponent<gs::Car::PlayerVehicle>(
            gs::Car::PlayerVehicle::Def{.gameSettings = *settings});
        FAIL() << "a car without a level manager was accepted";
    } catch (const std::logic_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("PlayerVehicle on 'Lonely'"), std::string::npos) << message;
        EXPECT_NE(message.find("VehicleLevelManager"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace arena::content
