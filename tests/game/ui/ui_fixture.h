/*
 * Builds the menu and the arena in code and gives tests direct pointers to their widgets and cars.
 * The constructor only registers the two scene builders; Start loads the menu, and later scene
 * changes follow from a fired trigger and the next frame. Each load runs its builder again, which
 * refills menu, or player and ai, so a pointer copied out before a load belongs to the earlier
 * scene. Levels, settings and extraMenu are inputs to a build and have to be set before the load
 * they should affect.
 */
#pragma once

// The menu scene with its application scope and the five views wired to real widgets, and an
// arena "Scene01" with the player's car and computer cars at chosen levels, loaded the way the
// game loads them. Tests fire the game state's triggers and step frame by frame.
//
//   Game                       AppScope; GameManager (GearLevelManager, PlayerStats)
//   └── Canvas                 UINavigator
//       ├── MainMenu           MainMenuView: name field, play button, flag button (image)
//       │   └── FlagSelection  hidden at start; three FlagButtons
//       ├── IngameMenu         LeaderboardView with its six labels; the dash button below it
//       ├── EndgameMenu        EndGameView: two buttons, three labels
//       └── DashControls       DashButton, DashCooldownBarUI (always active)

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/death/death.h"
#include "game/flow/game_state.h"
#include "game/flow/player.h"
#include "game/flow/scopes/app_scope.h"
#include "game/ui/dash_button.h"
#include "game/ui/end_game_view.h"
#include "game/ui/leaderboard_view.h"
#include "game/ui/main_menu_view.h"
#include "game/ui/sprite_library.h"
#include "game/ui/ui_navigator.h"
#include "game/vehicle/car_fixture.h"
#include "platform/di/lifetime_scope.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/label.h"

namespace GameAssets::Scripts::UI::fixture {

using Car::fixture::CarParts;
using GameManagement::GameState;
using GameManagement::Player;
using GameManagement::States;
using GameManagement::StateTriggers;
using GameSettingsNamespace::GameSettings;

constexpr double kFrame = 1.0 / 60.0;

// A picture that tells flags apart: a texture handle per flag.
inline arena::ui::Sprite Picture(int n) {
    // Handles are 100 to 103: pictures 1 to 3 belong to the flags, and picture 0 is the starting
    // image, so a flag that was never set matches none of the three.
    return arena::ui::Sprite::FromTexture(static_cast<arena::ui::TextureHandle>(100 + n));
}

// Pointers into the current menu scene, which owns the objects. They are null before the first
// load, and BuildMenu replaces them all at each reload.
struct Menu {
    arena::GameObject* mainMenu = nullptr;
    arena::GameObject* ingame = nullptr;
    arena::GameObject* endgame = nullptr;
    arena::ui::InputField* name = nullptr;
    arena::ui::Button* play = nullptr;
    arena::ui::Button* flagButton = nullptr;
    arena::ui::Image* flagImage = nullptr;
    arena::GameObject* flagSelection = nullptr;
    std::vector<arena::ui::Button*> flagChoices;
    std::vector<arena::ui::Label*> lines;
    arena::ui::Label* lastRank = nullptr;
    arena::ui::Button* mainMenuButton = nullptr;
    arena::ui::Button* restart = nullptr;
    arena::ui::Label* killer = nullptr;
    arena::ui::Label* timeAlive = nullptr;
    arena::ui::Label* kills = nullptr;
    arena::ui::Button* dashButton = nullptr;
    arena::ui::Image* dashFill = nullptr;
    arena::GameObject* ready = nullptr;
    arena::ui::Image* cooldownBar = nullptr;
    PlayerStats* stats = nullptr;
};

class UiTest : public ::testing::Test {
protected:
    static constexpr arena::Color kLineColor{0.9f, 0.9f, 0.95f, 1.0f};
    // Compared for exact equality in OrangeLines, so it has to match the colour the leaderboard
    // gives the player's line and differ from kLineColor.
    static constexpr arena::Color kOrange{1.0f, 0.64f, 0.0f, 1.0f};

    // No scene is built here, so a derived SetUp can still change the settings before it calls
    // Start. The builders capture this and run at every load of their scene.
    UiTest() {
        engine.RequireSystem<arena::physics::PhysicsWorld>();
        auto& library = engine.RequireSystem<SpriteLibrary>();
        for (int i = 0; i < 3; ++i) {
            // Registers Flag01 to Flag03 with pictures 1 to 3. The same names and numbers are used
            // by the flag buttons in BuildMenu, and both places must agree.
            library.Register("Flag0" + std::to_string(i + 1), Picture(i + 1));
        }
        settings->dashCooldown = 1;  // a full gauge after one second
        settings->dashTime = 0.5f;
        settings->trapInstantiateFrequency = 0.2f;
        // The build function runs for each trap made from the template. The collider is a trigger,
        // so it reports an overlap without pushing the car.
        settings->trapTemplate = std::make_shared<arena::Template>(arena::Template{
            .name = "Trap", .build = [](arena::GameObject& root) {
                root.SetTag("Trap");
                root.AddComponent<arena::physics::SphereCollider>(
                    arena::physics::SphereColliderDef{.radius = 0.5f, .isTrigger = true});
                root.AddComponent<VehicleControls::TrapOwner>();
            }});
        engine.RegisterScene("Game", [this](arena::Scene& scene) { BuildMenu(scene); });
        engine.RegisterScene("Scene01", [this](arena::Scene& scene) { BuildArena(scene); });
    }

    // Loads the menu scene and runs its first frame (start-up into the main menu).
    void Start() {
        engine.LoadScene("Game");
        Frame();
    }

    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            engine.Step(kFrame);
        }
    }
    // Adding 0.5 rounds to the nearest frame. Half a second is 30 frames, and a quotient a hair
    // under 30 would otherwise be cut to 29.
    void Seconds(double s) { Frame(static_cast<int>(s / kFrame + 0.5)); }

    // Looked up at each call instead of being kept, because BuildMenu makes a new scope whenever
    // the menu scene loads. State, ThePlayer and Fire go through it and therefore need Start to
    // have run.
    DI::AppScope* App() const { return arena::di::FindScope<DI::AppScope>(engine); }
    GameState& State() const { return App()->GetContainer().Resolve<GameState>(); }
    Player& ThePlayer() const { return App()->GetContainer().Resolve<Player>(); }
    void Fire(StateTriggers trigger) { State().Fire(trigger); }

    // The panels active now, by name.
    std::vector<std::string> ShownPanels() const {
        std::vector<std::string> shown;
        for (arena::GameObject* p : {menu.mainMenu, menu.ingame, menu.endgame}) {
            // Reads the panel's own switch, not that of its parents, so a panel left on under a
            // hidden canvas would still be listed.
            if (p != nullptr && p->ActiveSelf()) {
                shown.push_back(p->Name());
            }
        }
        return shown;
    }

    std::vector<std::string> LineTexts() const {
        std::vector<std::string> texts;
        for (const arena::ui::Label* l : menu.lines) {
            texts.push_back(l->Text());
        }
        return texts;
    }
    // Indices of the lines drawn in the player colour.
    std::vector<int> OrangeLines() const {
        std::vector<int> out;
        for (size_t i = 0; i < menu.lines.size(); ++i) {
            if (menu.lines[i]->GetColor() == kOrange) {
                out.push_back(static_cast<int>(i));
            }
        }
        return out;
    }

    // ---- the arena ----

    // Levels of the computer cars of the next arenas, in creation (registry) order.
    std::vector<int> aiLevels;
    // Read only while an arena is built. To change the level of a car that already exists, use its
    // levelManager.
    int playerLevel = 1;
    std::vector<CarParts> ai;
    CarParts player;
    Death::PlayerDeath* playerDeath = nullptr;

    // Shared by all cars, so a change made by a test is seen by each of them. Declared before the
    // engine, so it is destroyed after it.
    std::shared_ptr<GameSettings> settings =
        Car::fixture::MakeSettings({10, 20, 30, 40, 50, 60, 70, 80});
    arena::Engine engine;
    Menu menu;
    // Runs after the menu scene's objects are made, before the scene is loaded (to change the
    // wiring of one test).
    std::function<void(arena::Scene&)> extraMenu;

private:
    arena::GameObject& Child(arena::GameObject& parent, const char* name) {
        return engine.CreateObject(name, &parent.GetTransform());
    }
    arena::ui::Label& LabelOn(arena::GameObject& parent, const char* name, std::string text) {
        auto& l = Child(parent, name)
                      .AddComponent<arena::ui::Label>(
                          arena::ui::LabelDef{.text = std::move(text), .color = kLineColor});
        return l;
    }
    arena::ui::Button& ButtonOn(arena::GameObject& parent, const char* name) {
        return Child(parent, name).AddComponent<arena::ui::Button>();
    }

    void BuildMenu(arena::Scene& scene) {
        // The lists below are filled by appending. Without this reset a reloaded menu would have
        // ten lines, and the first five would point into the old scene.
        menu = {};
        scene.CreateObject("AppScope").AddComponent<DI::AppScope>();
        arena::GameObject& manager = scene.CreateObject("GameManager");
        manager.SetTag("GameManager");
        manager.AddComponent<GearLevelManager>(GearLevelManager::Def{.gameSettings = *settings});
        menu.stats = &manager.AddComponent<PlayerStats>();

        arena::GameObject& canvas = scene.CreateObject("Canvas");
        menu.mainMenu = &Child(canvas, "MainMenu");
        menu.ingame = &Child(canvas, "IngameMenu");
        menu.endgame = &Child(canvas, "EndgameMenu");

        menu.name = &Child(*menu.mainMenu, "Name")
                         .AddComponent<arena::ui::InputField>(
                             arena::ui::InputFieldDef{.text = "Initial", .characterLimit = 16});
        menu.play = &ButtonOn(*menu.mainMenu, "Play");
        arena::GameObject& flagObject = Child(*menu.mainMenu, "FlagButton");
        menu.flagImage =
            &flagObject.AddComponent<arena::ui::Image>(arena::ui::ImageDef{.sprite = Picture(0)});
        menu.flagButton = &flagObject.AddComponent<arena::ui::Button>();
        menu.flagSelection = &Child(*menu.mainMenu, "FlagSelection");
        for (int i = 0; i < 3; ++i) {
            arena::GameObject& choice = Child(*menu.flagSelection, "Flag");
            choice.AddComponent<arena::ui::Image>(arena::ui::ImageDef{.sprite = Picture(i + 1)});
            auto& button = choice.AddComponent<arena::ui::Button>();
            auto& flag = choice.AddComponent<FlagButton>();
            flag.button = &button;
            // The sprite name and the picture above carry the same number: choice 1 shows picture
            // 2 and stores Flag02, which the library resolves to picture 2 again.
            flag.flagSprite = Sprite{"Flag0" + std::to_string(i + 1)};
            menu.flagChoices.push_back(&button);
        }
        // Hidden only once its three buttons exist. The main view still has to find them while the
        // panel is off.
        menu.flagSelection->SetActive(false);
        auto& mainView = menu.mainMenu->AddComponent<MainMenuView>();
        mainView.name = menu.name;
        mainView.playButton = menu.play;
        mainView.flagButton = menu.flagButton;
        mainView.flagSelectionUI = menu.flagSelection;
        // This name is not registered in the library, so tests check it in the profile and not as
        // a picture.
        mainView.defaultPlayerFlag = Sprite{"Default"};

        arena::GameObject& board = Child(*menu.ingame, "Leaderboard");
        for (int i = 0; i < 5; ++i) {
            // The numbered texts are placeholders: a test that still reads Line1 to Line5 knows
            // the board has written nothing.
            menu.lines.push_back(&LabelOn(board, "Line", "Line" + std::to_string(i + 1)));
        }
        menu.lastRank = &LabelOn(board, "LastRank", "#5");
        auto& boardView = board.AddComponent<LeaderboardView>();
        boardView.rank1Name = menu.lines[0];
        boardView.rank2Name = menu.lines[1];
        boardView.rank3Name = menu.lines[2];
        boardView.rank4Name = menu.lines[3];
        boardView.rank5Name = menu.lines[4];
        boardView.lastRank = menu.lastRank;

        arena::GameObject& dashObject = Child(*menu.ingame, "Dash");
        menu.dashButton = &dashObject.AddComponent<arena::ui::Button>(
            arena::ui::ButtonDef{.interactable = false});
        menu.dashFill = &Child(dashObject, "Fill")
                             .AddComponent<arena::ui::Image>(arena::ui::ImageDef{
                                 .fill = arena::ui::FillMethod::Radial, .fillAmount = 0});
        menu.ready = &Child(dashObject, "Ready");
        menu.cooldownBar = &Child(*menu.ingame, "Bar")
                                .AddComponent<arena::ui::Image>(arena::ui::ImageDef{
                                    .fill = arena::ui::FillMethod::Horizontal, .fillAmount = 0});

        menu.mainMenuButton = &ButtonOn(*menu.endgame, "MainMenu");
        menu.restart = &ButtonOn(*menu.endgame, "Restart");
        menu.killer = &LabelOn(*menu.endgame, "Killer", "");
        menu.timeAlive = &LabelOn(*menu.endgame, "TimeAlive", "");
        menu.kills = &LabelOn(*menu.endgame, "Kills", "");
        auto& endView = menu.endgame->AddComponent<EndGameView>();
        endView.mainMenu = menu.mainMenuButton;
        endView.restartGame = menu.restart;
        endView.killerText = menu.killer;
        endView.timeAliveText = menu.timeAlive;
        endView.carKilledText = menu.kills;
        endView.playerStats = menu.stats;

        // The dash views hang from the canvas, not from the in-game panel whose widgets they
        // drive, so hiding that panel does not switch them off.
        arena::GameObject& controls = Child(canvas, "DashControls");
        auto& dash = controls.AddComponent<DashButton>();
        dash.coolDownBar = menu.dashFill;
        dash.dashButton = menu.dashButton;
        dash.notifyParticle = menu.ready;
        controls.AddComponent<DashCooldownBarUI>().coolDownBar = menu.cooldownBar;

        auto& navigator = canvas.AddComponent<UINavigator>();
        navigator.mainMenu = menu.mainMenu;
        navigator.ingameMenu = menu.ingame;
        navigator.endgameMenu = menu.endgame;
        // Runs last, when the widgets are made and wired, so a test can move or switch off
        // finished objects. It runs again at each menu reload.
        if (extraMenu) {
            extraMenu(scene);
        }
    }

    // The car fixture's nameplate has no flag image; the scene load's creation batch is still
    // open, so the nameplate gets one before its creation step.
    void AddFlag(CarParts& car) {
        // The flag goes under the nameplate's first child, so the car fixture has to have made
        // that child already.
        arena::GameObject& rect = car.nameplate->GetTransform().Child(0).GetGameObject();
        car.nameplate->flagImage =
            &Child(rect, "Flag")
                 .AddComponent<arena::ui::Image>(arena::ui::ImageDef{.sprite = Picture(0)});
    }

    void BuildArena(arena::Scene& scene) {
        // A respawn loads the arena again, and without this the new cars would be appended behind
        // the old ones.
        ai.clear();
        arena::GameObject& cam = scene.CreateObject("FollowCamera");
        // Made before the player's car, which takes a pointer to it. The player's car in turn
        // comes before the computer cars: it registers first, and the leaderboard tests rely on
        // that to place it above cars of equal level.
        auto& follow = cam.AddComponent<arena::render::FollowCamera>();
        cam.AddComponent<arena::render::CameraOffset>(arena::Vec3{0, 0, 0});
        // Cars far apart, so nothing touches.
        player = Car::fixture::BuildCar(
            scene.CreateObject("PlayerCar"),
            {.settings = settings, .player = true, .followCamera = &follow, .position = {0, 0, 0}});
        AddFlag(player);
        // The player's components get the application container by hand, so the menu scene with
        // its scope must have been loaded before any arena.
        player.player->Inject(App()->GetContainer());
        playerDeath = &player.carObject->AddComponent<Death::PlayerDeath>(
            Death::PlayerDeath::Def{.gameSettings = *settings});
        playerDeath->Inject(App()->GetContainer());
        player.levelManager->SetLevel(playerLevel);
        // Cars stand 20 apart along x, the first at 20 and the third at 60, all at z 40. The
        // leaderboard tests put late arrivals at negative z, clear of this row.
        for (size_t i = 0; i < aiLevels.size(); ++i) {
            CarParts car = Car::fixture::BuildCar(
                scene.CreateObject("Car"),
                {.settings = settings, .position = {20.0f * static_cast<float>(i + 1), 0, 40}});
            AddFlag(car);
            car.carObject->AddComponent<Death::Death>(Death::Death::Def{.gameSettings = *settings});
            car.levelManager->SetLevel(aiLevels[i]);
            // The index in ai equals the index in aiLevels and the order of creation, which tests
            // use to name cars and to predict ties.
            ai.push_back(car);
        }
    }
};

}  // namespace GameAssets::Scripts::UI::fixture
