// Every template and both scenes, as the game builds them, wire up: each reference a
// component needs is found at creation (a miss fails the check, which throws here).

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "content/game_templates.h"
#include "content/scenes.h"
#include "content/shipped_settings.h"
#include "game/ai/ai_dash.h"
#include "game/ai/ai_navigation.h"
#include "game/ai/ai_target_manager.h"
#include "game/dash/dash_visual.h"
#include "game/death/death.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/scopes/app_scope.h"
#include "game/tuning/settings_file.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/trail_positioner.h"
#include "game/vehicle/vcam_target_assigner.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/base/assert_throws.h"
#include "platform/di/lifetime_scope.h"
#include "platform/physics/physics_world.h"

namespace arena::content {
namespace {

namespace gs = GameAssets::Scripts;
constexpr double kFrame = 1.0 / 60.0;

TEST(WiringTest, BothScenesAndEveryTemplateFindWhatTheyNeed) {
    // Declared before the settings and the engine, so it is destroyed last: the checks throw from
    // the first object built until the engine has been torn down.
    const arena::testing::AssertThrows checks;
    const std::shared_ptr<const GameSettings> settings = ShippedSettingsCopy();
    ASSERT_NE(settings, nullptr);
    Engine engine;
    RegisterScenes(engine, settings);
    // The menu is stepped once before its scope is looked up, because the result of FindScope is
    // used without a null check. StartGame then goes through the same GameState the game uses, so
    // the arena is reached by the normal flow and not loaded directly.
    ASSERT_NO_THROW({
        engine.LoadScene(gs::GameManagement::GameSceneManager::MenuScene);
        engine.Step(kFrame);
        di::FindScope<gs::DI::AppScope>(engine)
            ->GetContainer()
            .Resolve<gs::GameManagement::GameState>()
            .Fire(gs::GameManagement::StateTriggers::StartGame);
        for (int i = 0; i < 5; ++i) {
            // The steps stay inside the no-throw block, so lookups made in the first frames after
            // the trigger count as well as those made at creation.
            engine.Step(kFrame);
        }
    });
    // Proves that the trigger led to a scene with a player's car. Without it the block above could
    // pass with nothing wired beyond the menu.
    ASSERT_NE(engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>(), nullptr);

    // The computer car as the arena spawns it, and every other template the settings can name.
    std::vector<TemplateRef> templates = {ComputerCarTemplateFor(*settings),
                                          GearPickupTemplate(),
                                          TrapObjectTemplate(),
                                          PickupFxTemplate(),
                                          ExplosionFxTemplate(),
                                          XpTextTemplate()};
    // Asks for "Car1", "Car2" and so on until a name is unknown, so a new model is covered without
    // an edit here. The names must run without a gap: with Car1, Car2 and Car4 the loop would stop
    // at i = 2 and leave Car4 out.
    for (int i = 0;; ++i) {
        const TemplateRef model = FindGameTemplate("Car" + std::to_string(i + 1));
        if (model == nullptr) {
            break;
        }
        templates.push_back(model);
    }
    for (const TemplateRef& t : templates) {
        // Guards the dereferences below. The car models were checked when found; this is for the
        // entries of the initial list.
        ASSERT_NE(t, nullptr);
        // An EXPECT, so one bad template does not hide the others, and its name is added to the
        // message. The two steps after creation let components that look things up at start do so
        // inside the block. Instances are not removed, so later templates are created beside the
        // earlier ones.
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
    const std::shared_ptr<const GameSettings> settings = ShippedSettingsCopy();
    ASSERT_NE(settings, nullptr);
    Engine engine;
    GameObject& root = engine.CreateObject("Lonely");
    try {
        // The throw has to come out of AddComponent itself, since no frame is stepped here.
        root.AddComponent<gs::Car::PlayerVehicle>(
            gs::Car::PlayerVehicle::Def{.gameSettings = *settings});
        // Reached just when creation succeeded. FAIL also returns from the test.
        FAIL() << "a car without a level manager was accepted";
    } catch (const std::logic_error& e) {
        const std::string message = e.what();
        // The two parts are looked for separately, so the words between them can change without
        // breaking the test.
        EXPECT_NE(message.find("PlayerVehicle on 'Lonely'"), std::string::npos) << message;
        EXPECT_NE(message.find("VehicleLevelManager"), std::string::npos) << message;
    }
}

// Each component alone on an object, in an engine with nothing else: the first reference it
// needs is missing, and the message names the component, its object and that reference.
TEST(WiringTest, AComponentWithoutWhatItNeedsIsRefusedNamingIt) {
    const arena::testing::AssertThrows checks;
    const std::shared_ptr<const GameSettings> settings = ShippedSettingsCopy();
    ASSERT_NE(settings, nullptr);
    const GameSettings& s = *settings;
    // `component` and `missing` are pieces of the expected message; `add` puts the component on
    // the object it is given. The lambdas that need settings capture `s` by reference, so the
    // settings must outlive the table.
    struct Case {
        const char* component;
        std::function<void(GameObject&)> add;
        const char* missing;
    };
    // With nothing else present, the lookup that runs first is the one reported. Reordering the
    // lookups inside a component can therefore change the text expected here.
    const Case cases[] = {
        {"VehicleLevelManager",
         [&s](GameObject& o) {
             o.AddComponent<gs::Car::VehicleLevelManager>(
                 gs::Car::VehicleLevelManager::Def{.gameSettings = s});
         },
         "the GearLevelManager of the \"GameManager\" object"},
        {"Death",
         [&s](GameObject& o) {
             o.AddComponent<gs::Death::Death>(gs::Death::Death::Def{.gameSettings = s});
         },
         "the PlayerStats of the \"GameManager\" object"},
        {"AIDash",
         [&s](GameObject& o) {
             o.AddComponent<gs::VehicleControls::AIDash>(
                 gs::VehicleControls::AIDash::Def{.gameSettings = s});
         },
         "the Dash on its object"},
        {"AITargetManager",
         [&s](GameObject& o) {
             o.AddComponent<gs::AITargetManager>(gs::AITargetManager::Def{.gameSettings = s});
         },
         "the SphereCollider on its object"},
        {"AIWaypoint", [](GameObject& o) { o.AddComponent<gs::AI::AIWaypoint>(); },
         "the VehicleLevelManager on its object"},
        {"AIMovement", [](GameObject& o) { o.AddComponent<gs::AI::AIMovement>(); },
         "the AIWaypoint on its object"},
        {"TrailPositioner", [](GameObject& o) { o.AddComponent<gs::TrailPositioner>(); },
         "the transform two levels above it"},
        {"TrapFXPositioner",
         [](GameObject& o) { o.AddComponent<gs::VehicleControls::TrapFXPositioner>(); },
         "the car's VehicleModelController"},
        {"VCamTargetAssigner", [](GameObject& o) { o.AddComponent<gs::VCamTargetAssigner>(); },
         "the FollowCamera on its object"},
    };
    for (const Case& c : cases) {
        // A fresh engine for each case, so a component left over from one case can neither satisfy
        // the next one's lookup nor throw during its step.
        Engine engine;
        GameObject& lonely = engine.CreateObject("Lonely");
        try {
            c.add(lonely);
            engine.Step(kFrame);  // some look theirs up at start
            // ADD_FAILURE does not return, unlike FAIL, so the remaining cases still run.
            ADD_FAILURE() << c.component << " without " << c.missing << " was accepted";
        } catch (const std::logic_error& e) {
            const std::string message = e.what();
            // For the second case this looks for "Death on 'Lonely'", which ties the message to
            // both the component and the object.
            EXPECT_NE(message.find(std::string(c.component) + " on 'Lonely'"), std::string::npos)
                << message;
            EXPECT_NE(message.find(c.missing), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace arena::content
