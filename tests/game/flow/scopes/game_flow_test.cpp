// The game flow over real scenes: the two scopes, the scene rules, the frame-rate cap and the
// emptying of the pools, driven frame by frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/ai/ai_spawner.h"
#include "game/death/death.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/player.h"
#include "game/flow/scopes/app_scope.h"
#include "game/flow/scopes/game_scope.h"
#include "game/flow/spawn_function.h"
#include "game/gears/gear_instantiator.h"
#include "game/ui/dash_button.h"
#include "game/ui/end_game_view.h"
#include "game/ui/leaderboard_view.h"
#include "game/ui/main_menu_view.h"
#include "game/ui/ui_navigator.h"
#include "game/vehicle/car_fixture.h"
#include "game/vehicle/player_vehicle.h"
#include "platform/pool/object_pool.h"

namespace GameAssets::Scripts::GameManagement {
namespace {

using namespace arena::rx;
using DI::AppScope;
using DI::GameScope;
using DI::SpawnFunction;
using GameSettingsNamespace::GameSettings;

// Drives the state machine held by the application scope and checks the scenes, scope objects,
// frame-rate cap and published transitions that follow. A trigger works at two moments: the state,
// the cap and the emptying of the pools change inside Fire, while scene loads and unloads complete
// in the next engine step. A bare Fire therefore lets a test look between the two, and
// FireAndFrame goes past both. Scopes are looked up afresh through the engine because scene
// changes replace them. The table at the end sends refused triggers through the same fixture.
constexpr double kFrame = 1.0 / 60.0;

// What a pooled object sees at the moment it is returned to its pool.
struct DespawnWitness {
    // Counts the returns, so that a probe returned twice would show up as well as one never
    // returned.
    int calls = 0;
    int frameRateCap = 0;
    bool arenaStillLoaded = false;
};

// Records the engine's state from inside OnDisable, which runs while the pool takes the object
// back. A check made after Fire would see only the end result, not the order of the steps. The
// witness is held by reference and must outlive the probe's last OnDisable.
class DespawnProbe : public arena::Component {
public:
    explicit DespawnProbe(DespawnWitness& witness) : witness_(witness) {}

protected:
    void OnDisable() override {
        ++witness_.calls;
        witness_.frameRateCap = GetEngine().TargetFrameRate();
        // FindScene stops finding a scene as soon as its unload is requested, so a non-null result
        // here means that the request has not been made yet.
        witness_.arenaStillLoaded = GetEngine().FindScene(GameSceneManager::ArenaScene) != nullptr;
    }

private:
    DespawnWitness& witness_;
};

// The menu scene with its application scope and the arena with its scope, loaded as the game
// loads them; the application starts in SetUp.
class GameFlowTest : public ::testing::Test {
protected:
    // Registers both scene builders before loading the menu, then steps once so that the load
    // completes and the application scope starts. Each test therefore begins in MainMenu with the
    // Init transition already published.
    void SetUp() override {
        // The builder runs on each load of the scene, which is how a return to the menu gets a new
        // AppScope and new views.
        engine.RegisterScene("Game", [this](arena::Scene& scene) {
            scene.CreateObject("AppScope").AddComponent<AppScope>();
            // The views the application scope injects, unwired.
            arena::GameObject& views = scene.CreateObject("Views");
            views.AddComponent<UI::MainMenuView>();
            views.AddComponent<UI::UINavigator>();
            views.AddComponent<UI::EndGameView>();
            views.AddComponent<UI::LeaderboardView>();
            views.AddComponent<DashButton>();
        });
        engine.RegisterScene("Scene01", [this](arena::Scene& scene) {
            scene.CreateObject("GameScope").AddComponent<GameScope>();
            // The components the arena scope injects; the player's car whole, since its parts,
            // its death and the dash button find each other at creation.
            Car::fixture::CarParts car = Car::fixture::BuildCar(
                scene.CreateObject("PlayerCar"), {.settings = settings, .player = true});
            car.carObject->AddComponent<Death::PlayerDeath>(
                Death::PlayerDeath::Def{.gameSettings = *settings});
            scene.CreateObject("AISpawner")
                .AddComponent<AI::AISpawner>(AI::AISpawner::Def{.gameSettings = *settings});
            arena::GameObject& pool = scene.CreateObject("GearPool");
            // The spawner's Def below carries a template and settings but no pool; this tag is
            // what marks the object as the gear pool.
            pool.SetTag(GearInstantiator::GearPoolTag);
            pool.AddComponent<arena::pool::ObjectPool>();
            // The gear template builds an empty object: these tests need the spawner to exist, not
            // its gears to do anything.
            scene.CreateObject("GearSpawner")
                .AddComponent<GearInstantiator>(
                    GearInstantiator::Def{std::make_shared<arena::Template>(arena::Template{
                                              .name = "Gear", .build = [](arena::GameObject&) {}}),
                                          *settings});
        });
        engine.LoadScene("Game");
        Frame();
    }

    void Frame() { engine.Step(kFrame); }

    // Searches on every call instead of caching, since a reload of the menu scene replaces the
    // scope. The result is null while no such scope is loaded.
    AppScope* App() const { return arena::di::FindScope<AppScope>(engine); }
    GameScope* Arena() const { return arena::di::FindScope<GameScope>(engine); }
    // Needs a live application scope, as App() is dereferenced unchecked. The reference belongs to
    // that scope's container, so fetch it again after a return to the menu.
    GameState& State() const { return App()->GetContainer().Resolve<GameState>(); }
    Player& ThePlayer() const { return App()->GetContainer().Resolve<Player>(); }

    // Names come in load order, so comparing with {"Game", "Scene01"} also checks that the arena
    // was loaded on top of the menu.
    std::vector<std::string> Scenes() const {
        std::vector<std::string> names;
        for (arena::Scene* s : engine.LoadedScenes()) {
            names.push_back(s->Name());
        }
        return names;
    }

    // Reads the last transition by subscribing: the stream replays its latest value to a new
    // subscriber during Subscribe. The subscription ends on return, before the vector it writes to
    // is destroyed. With nothing published the result is a default Transition.
    Transition Latest() const {
        std::vector<Transition> seen;
        Subscription s = State().ObserveStateComplete() |
                         Subscribe([&](const Transition& t) { seen.push_back(t); });
        return seen.empty() ? Transition{} : seen.back();
    }

    // Fires, then runs the frame in which the scene requests complete.
    void FireAndFrame(StateTriggers trigger) {
        State().Fire(trigger);
        Frame();
    }

    // Declared before the engine, so it is destroyed after it and outlasts the scene components
    // built from it.
    std::shared_ptr<const GameSettings> settings = std::make_shared<GameSettings>();
    arena::Engine engine;
};

TEST_F(GameFlowTest, StartUpReachesTheMainMenuWithOnlyTheMenuSceneAndNoCap) {
    ASSERT_NE(App(), nullptr);
    EXPECT_EQ(Latest(), (Transition{States::Init, States::MainMenu, StateTriggers::ToMainMenu}));
    // A Ref turns false once its object is destroyed. That reveals a reload of the menu, which the
    // list of scene names could not, as it would read "Game" either way.
    arena::Ref<AppScope> scope = App();
    // Extra frames give a wrongly requested reload time to complete before the checks.
    Frame();
    Frame();
    EXPECT_EQ(Scenes(), std::vector<std::string>{"Game"});
    EXPECT_TRUE(scope) << "the start-up transition reloads nothing";
    EXPECT_EQ(engine.TargetFrameRate(), -1);
}

TEST_F(GameFlowTest, StartGameLoadsTheArenaOnTopWithItsScopeUnderTheApplicationScope) {
    FireAndFrame(StateTriggers::StartGame);
    EXPECT_EQ(Scenes(), (std::vector<std::string>{"Game", "Scene01"}));
    EXPECT_EQ(engine.TargetFrameRate(), 60);
    ASSERT_NE(Arena(), nullptr);
    // The arena scope resolves the game flow through its parent.
    EXPECT_EQ(&Arena()->GetContainer().Resolve<GameState>(), &State());
    EXPECT_EQ(&Arena()->GetContainer().Resolve<Player>(), &ThePlayer());
}

// Proves the order of three steps inside one Fire. The probe records the cap and the scene at the
// moment of its return, and the checks after Fire show that the unload request followed.
TEST_F(GameFlowTest, FinishGameCapsThenEmptiesThePoolsThenUnloadsTheArena) {
    FireAndFrame(StateTriggers::StartGame);
    DespawnWitness witness;
    auto probe = std::make_shared<arena::Template>(arena::Template{
        .name = "Probe",
        .build = [&](arena::GameObject& root) { root.AddComponent<DespawnProbe>(witness); }});
    const SpawnFunction& spawn = Arena()->GetContainer().Resolve<SpawnFunction>();
    arena::GameObject& spawned = spawn(probe, arena::Vec3{1, 0, 2}, arena::Quat{});
    EXPECT_TRUE(arena::pool::IsPooled(spawned));
    // The spawn function leaves the object without a parent, at the position it was given.
    EXPECT_EQ(spawned.GetTransform().Parent(), nullptr);
    EXPECT_EQ(spawned.GetTransform().Position(), (arena::Vec3{1, 0, 2}));

    // Fired without a frame, so that the next checks see only what Fire itself did; the unload
    // completes in the Frame further down.
    State().Fire(StateTriggers::FinishGame);
    EXPECT_EQ(witness.calls, 1);
    EXPECT_EQ(witness.frameRateCap, 30) << "the cap is set before the pools are emptied";
    EXPECT_TRUE(witness.arenaStillLoaded) << "the pools are emptied before the unload request";
    EXPECT_EQ(engine.FindScene("Scene01"), nullptr) << "the unload is requested at once";
    Frame();
    EXPECT_EQ(Scenes(), std::vector<std::string>{"Game"});
    EXPECT_EQ(Arena(), nullptr);
}

TEST_F(GameFlowTest, RespawnKeepsTheApplicationScopeAndBuildsANewArenaScope) {
    FireAndFrame(StateTriggers::StartGame);
    arena::Ref<AppScope> app = App();
    arena::Ref<GameScope> firstArena = Arena();
    // Kept as a plain address to show later that the same machine survived the respawn.
    GameState* state = &State();
    ThePlayer().SetName("Ann");
    FireAndFrame(StateTriggers::FinishGame);
    // Subscribing after the first match shows that game starts are not replayed: the count stays 0
    // until Respawn, which counts as a start and makes it 1.
    int starts = 0;
    Subscription s = State().ObserveGameStart() | Subscribe([&](Unit) { ++starts; });
    EXPECT_EQ(starts, 0);

    FireAndFrame(StateTriggers::Respawn);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(engine.TargetFrameRate(), 60);
    EXPECT_EQ(Scenes(), (std::vector<std::string>{"Game", "Scene01"}));
    EXPECT_TRUE(app);
    EXPECT_EQ(&State(), state);
    EXPECT_EQ(ThePlayer().Name(), "Ann");
    // The scene names are the same as in the first match, so only the dead Ref shows that the
    // arena scope was really rebuilt.
    EXPECT_FALSE(firstArena);
    ASSERT_NE(Arena(), nullptr);
    EXPECT_EQ(&Arena()->GetContainer().Resolve<GameState>(), state);
}

// Puts the unload and the new load of the same scene into one frame. The load must not be dropped
// because the old arena is still on its way out, and the old one must not remain beside the new
// one.
TEST_F(GameFlowTest, RespawnInTheFrameOfTheFinishReplacesTheArenaAtOnce) {
    FireAndFrame(StateTriggers::StartGame);
    State().Fire(StateTriggers::FinishGame);
    State().Fire(StateTriggers::Respawn);
    Frame();
    EXPECT_EQ(Scenes(), (std::vector<std::string>{"Game", "Scene01"}));
    ASSERT_NE(Arena(), nullptr);
    EXPECT_EQ(Latest().Destination, States::Ingame);
}

TEST_F(GameFlowTest, ReturnToTheMenuRebuildsTheApplicationScopeWithNewFlowAndPlayer) {
    FireAndFrame(StateTriggers::StartGame);
    FireAndFrame(StateTriggers::FinishGame);
    arena::Ref<AppScope> oldApp = App();
    // Gives the profile a name and a flag, so that finding both empty after the reload proves a
    // new Player.
    ThePlayer().SetName("Ann");
    ThePlayer().SetFlag(Sprite{"Flag03"});
    // Stays subscribed while the old scope is destroyed. It ends with two entries: the replayed
    // Ingame to EndGame, received on subscribing, and EndGame to MainMenu from the trigger below.
    std::vector<Transition> oldStream;
    Subscription s = State().ObserveStateComplete() |
                     Subscribe([&](const Transition& t) { oldStream.push_back(t); });

    State().Fire(StateTriggers::ToMainMenu);
    EXPECT_EQ(engine.TargetFrameRate(), 30) << "no action on the way back to the menu";
    EXPECT_EQ(Scenes(), std::vector<std::string>{"Game"}) << "reloaded next frame";
    Frame();
    EXPECT_FALSE(oldApp);
    ASSERT_NE(App(), nullptr);
    EXPECT_EQ(Scenes(), std::vector<std::string>{"Game"});
    // A fresh machine that went through start-up again, and a fresh, empty profile.
    EXPECT_EQ(Latest(), (Transition{States::Init, States::MainMenu, StateTriggers::ToMainMenu}));
    EXPECT_EQ(ThePlayer().Name(), "");
    EXPECT_FALSE(ThePlayer().Flag().IsSet());
    EXPECT_EQ(engine.TargetFrameRate(), 30) << "the cap stays across the reload";
    // The old machine published its last transition and nothing of the new one.
    ASSERT_EQ(oldStream.size(), 2u);
    EXPECT_EQ(oldStream.back(),
              (Transition{States::EndGame, States::MainMenu, StateTriggers::ToMainMenu}));

    // Plays on after the reload, to show that the rebuilt scope can start a match and that the new
    // arena resolves the new machine, not the old one.
    FireAndFrame(StateTriggers::StartGame);
    EXPECT_EQ(Scenes(), (std::vector<std::string>{"Game", "Scene01"}));
    EXPECT_EQ(&Arena()->GetContainer().Resolve<GameState>(), &State());
}

// Goes through two arena scopes under one application scope and compares the addresses of what
// they resolve.
TEST_F(GameFlowTest, EveryArenaScopeSharesOneSpawnFunction) {
    FireAndFrame(StateTriggers::StartGame);
    const SpawnFunction* first = &Arena()->GetContainer().Resolve<SpawnFunction>();
    FireAndFrame(StateTriggers::FinishGame);
    FireAndFrame(StateTriggers::Respawn);
    EXPECT_EQ(&Arena()->GetContainer().Resolve<SpawnFunction>(), first);
}

// A trigger the state does not permit: where the game stands and what is fired.
struct Rejected {
    // Becomes the suffix of the test's name, so it must be unique in the table and contain only
    // letters, digits and underscores.
    const char* name;
    // Fired in order from MainMenu, a frame after each; every one of them must be permitted where
    // it is fired. Empty means that the trigger is tried in MainMenu itself.
    std::vector<StateTriggers> before;
    StateTriggers trigger;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Rejected. Failures then print the case name.
void PrintTo(const Rejected& r, std::ostream* os) {
    *os << r.name;
}

class RejectedTrigger : public GameFlowTest, public ::testing::WithParamInterface<Rejected> {};

// Brings the game to the wanted state, notes all that can be observed, fires the refused trigger
// and compares. For StartGameInEndGame the noted cap is 30 and the only scene is "Game"; both must
// still hold a frame later.
TEST_P(RejectedTrigger, RaisesAndLeavesStateCapScenesAndStreamUnchanged) {
    for (StateTriggers t : GetParam().before) {
        FireAndFrame(t);
    }
    Transition latest = Latest();
    int cap = engine.TargetFrameRate();
    std::vector<std::string> scenes = Scenes();
    std::vector<Transition> published;
    Subscription s = State().ObserveStateComplete() |
                     Subscribe([&](const Transition& t) { published.push_back(t); });
    // Drops the transition replayed on subscribing, so that anything in the vector afterwards came
    // from the refused trigger.
    published.clear();

    EXPECT_THROW(State().Fire(GetParam().trigger), arena::fsm::InvalidTransition);
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(engine.TargetFrameRate(), cap);
    // A scene request made before the throw would only show after a step.
    Frame();
    EXPECT_EQ(Scenes(), scenes);
    EXPECT_EQ(Latest(), latest);
    // The machine still works from where it stood.
    EXPECT_FALSE(State().CanFire(GetParam().trigger));
}

using T = StateTriggers;
// Covers the refused pairs of three states and four triggers: twelve pairs less the four permitted
// ones, StartGame in MainMenu, FinishGame in Ingame, and Respawn and ToMainMenu in EndGame. A
// newly permitted transition must lose its row here.
INSTANTIATE_TEST_SUITE_P(
    Table, RejectedTrigger,
    ::testing::Values(Rejected{"StartGameInIngame", {T::StartGame}, T::StartGame},
                      Rejected{"StartGameInEndGame", {T::StartGame, T::FinishGame}, T::StartGame},
                      Rejected{"FinishGameTwice", {T::StartGame, T::FinishGame}, T::FinishGame},
                      Rejected{"RespawnInMainMenu", {}, T::Respawn},
                      Rejected{"FinishGameInMainMenu", {}, T::FinishGame},
                      Rejected{"ToMainMenuInMainMenu", {}, T::ToMainMenu},
                      Rejected{"ToMainMenuInIngame", {T::StartGame}, T::ToMainMenu},
                      Rejected{"RespawnInIngame", {T::StartGame}, T::Respawn}),
    [](const ::testing::TestParamInfo<Rejected>& p) { return p.param.name; });

}  // namespace
}  // namespace GameAssets::Scripts::GameManagement
