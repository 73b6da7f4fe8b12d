// The authored screens: the menu scene's three panels with their views, the flags, the
// nameplate built for a car, names typed into the real name field, and the layout on a phone
// in portrait and landscape with the safe area kept clear.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/flags.h"
#include "content/game_templates.h"
#include "content/ui_content.h"
#include "game/flow/game_state.h"
#include "game/flow/player.h"
#include "game/flow/scopes/app_scope.h"
#include "game/ui/dash_button.h"
#include "game/ui/end_game_view.h"
#include "game/ui/main_menu_view.h"
#include "game/ui/sprite_library.h"
#include "game/ui/vehicle_ui_manager.h"
#include "game/vehicle/car_identity.h"
#include "game/vehicle/player_stats.h"
#include "game/vehicle/player_vehicle.h"
#include "platform/di/lifetime_scope.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace arena::content {
namespace {

namespace gs = GameAssets::Scripts;
using gs::GameManagement::StateTriggers;
using ui::Rect;

class UiContentTest : public ::testing::Test {
protected:
    UiContentTest() {
        // The builder only runs when the scene is loaded. It sets up the scope and the tagged
        // manager before the panels; State, ThePlayer and the end screen test find them again by
        // type or by tag.
        engine.RegisterScene("Game", [this](Scene& scene) {
            scene.CreateObject("AppScope").AddComponent<gs::DI::AppScope>();
            GameObject& manager = scene.CreateObject("GameManager");
            manager.SetTag("GameManager");
            manager.AddComponent<gs::PlayerStats>();
            BuildMenuPanels(scene);
        });
        // This scene takes its container from the AppScope of the "Game" scene, so that scene has
        // to be loaded when the arena is built.
        engine.RegisterScene("Scene01", [this](Scene& scene) {
            // The player's car as the arena builds it, named after the profile as the arena's
            // scope names it.
            GameObject& root = scene.CreateObject("PlayerCar");
            const CarObjects car = BuildCar(root, true, *settings);
            root.GetComponent<gs::Car::PlayerVehicle>()->Inject(
                di::FindScope<gs::DI::AppScope>(engine)->GetContainer());
            // Set anew for each arena. The `true` includes switched-off objects, so the plate is
            // found even if it starts hidden.
            plate = car.car->GetComponentInChildren<gs::VehicleUIManager>(true);
        });
    }

    // The screen size is set before the scene loads, so the panels are laid out for it from their
    // first frame. The default is a phone in portrait.
    void Start(Vec2 screen = {1170, 2532}) {
        engine.RequireSystem<input::Input>().SetScreen(screen, 3);
        engine.LoadScene("Game");
        Frame();
        Frame();
    }
    void Frame() { engine.Step(1.0 / 60); }
    gs::GameManagement::GameState& State() {
        return di::FindScope<gs::DI::AppScope>(engine)
            ->GetContainer()
            .Resolve<gs::GameManagement::GameState>();
    }
    gs::GameManagement::Player& ThePlayer() {
        return di::FindScope<gs::DI::AppScope>(engine)
            ->GetContainer()
            .Resolve<gs::GameManagement::Player>();
    }
    gs::UI::MainMenuView& Menu() { return *engine.FindFirstObjectOfType<gs::UI::MainMenuView>(); }
    // Back to the main menu from a running match.
    void BackToMenu() {
        // A match is left in two steps, first to its end and then to the menu, with a frame in
        // between for the first change to take effect.
        State().Fire(StateTriggers::FinishGame);
        Frame();
        State().Fire(StateTriggers::ToMainMenu);
        Frame();
        Frame();
    }

    std::shared_ptr<gs::GameSettingsNamespace::GameSettings> settings =
        std::make_shared<gs::GameSettingsNamespace::GameSettings>();
    Engine engine;
    // Null until the first match is built. The plate belongs to the arena's car, so after
    // BackToMenu it must not be used before the next match has set it again.
    gs::VehicleUIManager* plate = nullptr;
};

TEST_F(UiContentTest, TheMainMenuOffersAtLeastTwelveFlagsEachWithItsPicture) {
    Start();
    std::vector<gs::FlagButton*> choices;
    // The `true` is needed because the flag buttons sit in a selection panel that is closed when
    // the menu opens.
    Menu().GetGameObject().GetComponentsInChildren<gs::FlagButton>(choices, true);
    ASSERT_GE(choices.size(), 12u);
    // Comparing with FlagCount ties the buttons to the flag list: a flag added to one and not to
    // the other fails here, even with more than twelve on show.
    EXPECT_EQ(static_cast<int>(choices.size()), FlagCount());
    const auto& library = *engine.GetSystem<gs::UI::SpriteLibrary>();
    for (const gs::FlagButton* choice : choices) {
        const ui::Sprite* picture = library.Find(choice->flagSprite);
        ASSERT_NE(picture, nullptr) << choice->flagSprite.name;
        // Pictures are compared by value, as the button's image holds a sprite of its own and not
        // a pointer into the library.
        EXPECT_EQ(choice->GetGameObject().GetComponent<ui::Image>()->GetSprite(), *picture);
    }
    EXPECT_TRUE(library.Contains(Menu().defaultPlayerFlag));
    // The shipped settings name the computer cars' flags from the same pictures.
    for (const gs::Sprite& flag : gs::GameSettingsNamespace::GameSettings{}.flags) {
        EXPECT_TRUE(library.Contains(flag)) << flag.name;
    }
}

TEST_F(UiContentTest, ATapOnTheFlagPanelsBackdropClosesItKeepingTheFlag) {
    const Vec2 screen{1170, 2532};
    Start(screen);
    std::vector<gs::FlagButton*> choices;
    Menu().GetGameObject().GetComponentsInChildren<gs::FlagButton>(choices, true);
    ASSERT_GE(choices.size(), 3u);
    // The touch begins and ends in separate frames with the same finger number, so the input sees
    // a press and then a release at one spot.
    auto tap = [this](Vec2 at) {
        auto& input = engine.RequireSystem<input::Input>();
        input.FeedTouchBegan(7, at);
        Frame();
        input.FeedTouchEnded(7, at);
        Frame();
    };
    // A flag is picked first, so that the tap on the backdrop has a choice it could wrongly undo.
    Menu().flagButton->Click();
    Frame();
    choices[2]->button->Click();
    Frame();
    const gs::Sprite chosen = ThePlayer().Flag();
    ASSERT_EQ(chosen.name, choices[2]->flagSprite.name);

    Menu().flagButton->Click();
    Frame();
    GameObject& panel = *Menu().flagSelectionUI;
    ASSERT_TRUE(panel.ActiveInHierarchy());
    // The card has no field of its own to reach it by; it is found as the parent of the first flag
    // button. Moving the buttons into another container would make this measure the wrong
    // rectangle.
    const Rect card = choices[0]
                          ->GetGameObject()
                          .GetTransform()
                          .Parent()
                          ->GetGameObject()
                          .GetComponent<ui::RectTransform>()
                          ->ScreenRect();
    tap({card.x + card.width * 0.5f, card.y + 10});  // on the card, between its title and flags
    EXPECT_TRUE(panel.ActiveInHierarchy()) << "a tap on the card keeps it open";
    // Half the card's left and top offsets gives a point between the screen's corner and the card.
    // For a card at (100, 600) the tap lands at (50, 300), clear of the card on both axes.
    tap({card.x * 0.5f, card.y * 0.5f});  // on the backdrop
    EXPECT_FALSE(panel.ActiveInHierarchy());
    EXPECT_EQ(ThePlayer().Flag().name, chosen.name);
    Menu().flagButton->Click();
    Frame();
    EXPECT_TRUE(panel.ActiveInHierarchy()) << "and opens again";
}

TEST_F(UiContentTest, TheDashButtonLooksReadyOnlyOnceTheGaugeIsFull) {
    Start();
    ASSERT_TRUE(PlayFromMainMenu(engine, {}));
    Frame();
    Frame();
    const gs::DashButton& view = *engine.FindFirstObjectOfType<gs::DashButton>();
    ui::Button* button = view.dashButton.Get();
    ui::Image* gauge = view.coolDownBar.Get();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(gauge, nullptr);
    const auto* face = button->GetGameObject().GetComponent<ui::Image>();
    // Adds up red, green and blue, which is enough to tell bright from dim without fixing the
    // exact colours in the test.
    auto brightness = [face] {
        const ui::Color c = face->GetColor();
        return c.r + c.g + c.b;
    };
    // As a match after a death with the dash ready begins: interactable, the gauge empty.
    button->SetInteractable(true);
    std::vector<float> seen;
    // The fill is set by hand and one frame is run before each reading. 0.99 must look the same as
    // 0, so the change is a switch at full and not a gradual one; the last 0 shows that it also
    // switches back.
    for (float fill : {0.0f, 0.5f, 0.99f, 1.0f, 0.0f}) {
        gauge->SetFillAmount(fill);
        Frame();
        seen.push_back(brightness());
    }
    EXPECT_FLOAT_EQ(seen[1], seen[0]);
    EXPECT_FLOAT_EQ(seen[2], seen[0]);
    EXPECT_GT(seen[3], seen[0] + 0.5f) << "bright once full";
    EXPECT_FLOAT_EQ(seen[4], seen[0]) << "dim again after a dash";
    // The look follows the gauge alone: the button was made interactable above and must still be
    // so after dimming.
    EXPECT_TRUE(button->Interactable()) << "the button's state is left alone";
}

TEST_F(UiContentTest, ANameAndFlagPickedInTheMenuShowOnTheNameplate) {
    Start();
    ASSERT_TRUE(PlayFromMainMenu(engine, {.setName = true, .name = "Ann", .flag = 5}));
    Frame();
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->NameText(), "Ann");
    // The pick is an index counted from 0 while the pictures are numbered from 1, so flag 5 is
    // "Flag06".
    const ui::Sprite* picture =
        engine.GetSystem<gs::UI::SpriteLibrary>()->Find(gs::Sprite{"Flag06"});
    EXPECT_EQ(plate->flagImage->GetSprite(), *picture);
    EXPECT_FALSE(PlayFromMainMenu(engine, {})) << "the menu is hidden during a match";
}

TEST_F(UiContentTest, TypedNamesReachTheNameplateAsTyped) {
    struct Case {
        std::string typed, shown;
    };
    // Markup typed as a name has to appear as plain characters and not act as formatting. The long
    // case shows the limit: 10000 letters typed, 16 kept.
    const std::vector<Case> cases = {
        {"", "Player"},
        {"<size=99>", "<size=99>"},
        {"</size>x", "</size>x"},
        {"\xF0\x9F\x9A\x97\xF0\x9F\x94\xA5", "\xF0\x9F\x9A\x97\xF0\x9F\x94\xA5"},
        {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"},
        {std::string(10000, 'M'), std::string(16, 'M')},
    };
    Start();
    for (const Case& c : cases) {
        // The same menu is used for every case, so a name left over from the case before would be
        // noticed as well.
        ASSERT_TRUE(PlayFromMainMenu(engine, {.setName = true, .name = c.typed}));
        Frame();
        EXPECT_EQ(plate->NameText(), c.shown);
        // An empty name stays empty in the profile; "Player" is only what the plate shows in its
        // place. The other names are stored exactly as shown.
        EXPECT_EQ(ThePlayer().Name(), c.shown == "Player" ? "" : c.shown);
        // The next case can only play from a visible menu, so the match has to be left first.
        BackToMenu();
    }
}

TEST_F(UiContentTest, TheEndScreenShowsTheMatchStatistics) {
    Start();
    ASSERT_TRUE(PlayFromMainMenu(engine, {}));
    Frame();
    auto* stats = engine.FindWithTag("GameManager")->GetComponent<gs::PlayerStats>();
    // The statistics are filled in by hand, so the result does not depend on how a match goes: one
    // killer's name and two kills, shown as "2".
    stats->KillerName = "Rex";
    stats->IncrementCarKilled();
    stats->IncrementCarKilled();
    State().Fire(StateTriggers::FinishGame);
    EndScreenTexts end = ReadEndScreen(engine);
    EXPECT_EQ(end.killer, "Rex");
    EXPECT_EQ(end.carsKilled, "2");
    // The time is compared with the text the statistics give themselves, as its exact value
    // depends on the frames run.
    EXPECT_EQ(end.timeAlive, stats->TimeAlive());
}

// Every button of a shown panel lies inside the screen less the safe area; the main actions sit
// in the lower half, where a thumb reaches.
void ExpectButtonsInside(Engine& engine, const char* panelName, Rect safe) {
    // Goes through every loaded scene, since during a match the menu's scene and the arena are
    // both loaded. The panel name only labels failures; it does not limit which buttons are
    // measured.
    for (const auto& scene : engine.LoadedScenes()) {
        for (const auto& root : scene->Roots()) {
            std::vector<ui::Button*> buttons;
            // Called without the `true` used elsewhere, so buttons of switched-off panels are left
            // out and only those on show are measured.
            root->GetComponentsInChildren<ui::Button>(buttons);
            for (ui::Button* b : buttons) {
                Rect r = b->GetGameObject().GetComponent<ui::RectTransform>()->ScreenRect();
                // Half a pixel of slack on each side allows for rounding in the layout.
                EXPECT_GE(r.x, safe.x - 0.5f) << panelName << " " << b->GetGameObject().Name();
                EXPECT_GE(r.y, safe.y - 0.5f) << panelName << " " << b->GetGameObject().Name();
                EXPECT_LE(r.x + r.width, safe.x + safe.width + 0.5f)
                    << panelName << " " << b->GetGameObject().Name();
                EXPECT_LE(r.y + r.height, safe.y + safe.height + 0.5f)
                    << panelName << " " << b->GetGameObject().Name();
            }
        }
    }
}

TEST_F(UiContentTest, OnAPhoneInBothOrientationsButtonsStayInsideTheSafeArea) {
    for (Vec2 screen : {Vec2{1170, 2532}, Vec2{2532, 1170}}) {
        const bool portrait = screen.y > screen.x;
        // The insets turn with the phone: in portrait they cut the top and bottom, in landscape
        // both sides and the bottom.
        SafeAreaInsets insets =
            portrait ? SafeAreaInsets{0, 141, 0, 102} : SafeAreaInsets{141, 0, 141, 63};
        SetSafeAreaInsets(engine, insets);
        // In portrait this leaves 1170 by 2289 starting at y 141, in landscape 2250 by 1107
        // starting at x 141.
        const Rect safe{insets.left, insets.top, screen.x - insets.left - insets.right,
                        screen.y - insets.top - insets.bottom};
        Start(screen);
        ExpectButtonsInside(engine, "main menu", safe);
        Rect play =
            Menu().playButton->GetGameObject().GetComponent<ui::RectTransform>()->ScreenRect();
        // The y axis runs downwards, so a larger value is lower on the screen: the centre must lie
        // below 1519 of 2532 in portrait and below 702 of 1170 in landscape.
        EXPECT_GT(play.Center().y, screen.y * 0.6f) << "Play within a thumb's reach";
        // The share is doubled in landscape because the screen is less than half as high: about
        // 101 pixels in portrait and 94 in landscape.
        EXPECT_GT(play.height, screen.y * (portrait ? 0.04f : 0.08f)) << "a big target";

        Menu().flagButton->Click();
        Frame();
        ExpectButtonsInside(engine, "flag selection", safe);
        std::vector<gs::FlagButton*> choices;
        Menu().GetGameObject().GetComponentsInChildren<gs::FlagButton>(choices, true);
        choices[0]->button->Click();

        ASSERT_TRUE(PlayFromMainMenu(engine, {}));
        Frame();
        Frame();
        Frame();
        ExpectButtonsInside(engine, "in-game", safe);
        State().Fire(StateTriggers::FinishGame);
        Frame();
        ExpectButtonsInside(engine, "end screen", safe);
        auto* end = engine.FindFirstObjectOfType<gs::UI::EndGameView>();
        Rect restart =
            end->restartGame->GetGameObject().GetComponent<ui::RectTransform>()->ScreenRect();
        EXPECT_GT(restart.Center().y, screen.y * 0.6f);
        // The second pass loads "Game" again, so the first one is removed to keep its menu and
        // scope from being found in place of the new ones.
        engine.UnloadScene("Game");
        Frame();
    }
}

}  // namespace
}  // namespace arena::content
