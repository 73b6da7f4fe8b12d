// The panels shown per state, and the main menu's name, flag and play button, driven through
// the real application scope and the game flow frame by frame.

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace GameAssets::Scripts::UI::fixture {
namespace {

using Panels = std::vector<std::string>;

class NavigationTest : public UiTest {};

TEST_F(NavigationTest, EachStateShowsExactlyItsPanel) {
    Start();
    EXPECT_EQ(ShownPanels(), Panels{"MainMenu"}) << "the replayed start-up transition";
    Fire(StateTriggers::StartGame);
    EXPECT_EQ(ShownPanels(), Panels{"IngameMenu"}) << "switched inside the publication";
    Frame();
    Fire(StateTriggers::FinishGame);
    EXPECT_EQ(ShownPanels(), Panels{"EndgameMenu"});
    Frame();
    Fire(StateTriggers::Respawn);
    EXPECT_EQ(ShownPanels(), Panels{"IngameMenu"});
    Frame();
    Fire(StateTriggers::FinishGame);
    Frame();
    Fire(StateTriggers::ToMainMenu);
    EXPECT_EQ(ShownPanels(), Panels{"MainMenu"}) << "at once, before the menu scene reloads";
    Frame();
    // The reloaded scene's navigator starts from all panels closed and shows the menu again.
    EXPECT_EQ(ShownPanels(), Panels{"MainMenu"});
}

TEST_F(NavigationTest, ANavigatorThatStartsLateShowsThePanelOfTheLatestTransition) {
    // The navigator sits on an object switched off at load: it starts only when switched on.
    arena::GameObject* holder = nullptr;
    extraMenu = [&](arena::Scene& scene) {
        holder = &scene.CreateObject("LateHolder");
        arena::GameObject* canvas = nullptr;
        for (const auto& root : scene.Roots()) {
            if (root->Name() == "Canvas") {
                canvas = root.get();
            }
        }
        canvas->GetTransform().SetParent(&holder->GetTransform());
        holder->SetActive(false);
    };
    Start();
    Fire(StateTriggers::StartGame);
    Frame();
    Fire(StateTriggers::FinishGame);
    Frame();
    EXPECT_EQ(ShownPanels(), Panels{}) << "closed at creation, nothing received yet";
    holder->SetActive(true);
    Frame();
    EXPECT_EQ(ShownPanels(), Panels{"EndgameMenu"});
}

class MainMenuTest : public UiTest {
protected:
    void SetUp() override { Start(); }
};

TEST_F(MainMenuTest, PlayWithoutTouchingTheFieldStartsWithItsInitialTextAndTheDefaultFlag) {
    menu.play->Click();
    EXPECT_EQ(ThePlayer().Name(), "Initial");
    EXPECT_EQ(ThePlayer().Flag(), Sprite{"Default"});
    EXPECT_EQ(ShownPanels(), Panels{"IngameMenu"});
    Frame();
    EXPECT_EQ(player.nameplate->NameText(), "Initial");
}

TEST_F(MainMenuTest, OnlyTheEndOfAnEditStoresTheName) {
    menu.name->BeginEdit();
    menu.name->SetText("Ann");
    Frame();
    EXPECT_EQ(ThePlayer().Name(), "Initial") << "still editing";
    menu.name->EndEdit();
    EXPECT_EQ(ThePlayer().Name(), "Ann");
    menu.name->BeginEdit();
    menu.name->SetText("");
    menu.name->EndEdit();
    EXPECT_EQ(ThePlayer().Name(), "") << "an empty text is stored too";
}

TEST_F(MainMenuTest, ANameTypedThenPlayTappedAtOnceReachesTheNameplate) {
    menu.name->BeginEdit();
    menu.name->SetText("Zoë");
    // Play tapped in the same frame, the field still editing: the edit ends first.
    menu.play->Click();
    EXPECT_FALSE(menu.name->IsEditing());
    EXPECT_EQ(ThePlayer().Name(), "Zoë");
    Frame();
    EXPECT_EQ(player.nameplate->NameText(), "Zoë");
}

TEST_F(MainMenuTest, ChoosingAFlagStoresItShowsItAndClosesThePanel) {
    EXPECT_FALSE(menu.flagSelection->ActiveSelf());
    menu.flagButton->Click();
    EXPECT_TRUE(menu.flagSelection->ActiveSelf());
    menu.flagChoices[1]->Click();  // found although its panel was hidden at start
    EXPECT_EQ(ThePlayer().Flag(), Sprite{"Flag02"});
    EXPECT_EQ(menu.flagImage->GetSprite(), Picture(2));
    EXPECT_FALSE(menu.flagSelection->ActiveSelf());

    menu.flagButton->Click();
    menu.flagButton->Click();  // a second opening replaces the first: one choice, one change
    int changes = 0;
    arena::rx::Subscription s = menu.flagSelection->ObserveDisable() |
                                arena::rx::Subscribe([&](arena::rx::Unit) { ++changes; });
    menu.flagChoices[2]->Click();
    EXPECT_EQ(ThePlayer().Flag(), Sprite{"Flag03"});
    EXPECT_EQ(menu.flagImage->GetSprite(), Picture(3));
    EXPECT_EQ(changes, 1);
}

TEST_F(MainMenuTest, AReloadedMenuWritesTheInitialNameAndDefaultFlagIntoTheNewProfile) {
    menu.name->BeginEdit();
    menu.name->SetText("Ann");
    menu.name->EndEdit();
    menu.flagButton->Click();
    menu.flagChoices[0]->Click();
    menu.play->Click();
    Frame();
    Fire(StateTriggers::FinishGame);
    Frame();
    Fire(StateTriggers::ToMainMenu);
    Frame();
    EXPECT_EQ(ThePlayer().Name(), "Initial");
    EXPECT_EQ(ThePlayer().Flag(), Sprite{"Default"});
}

}  // namespace
}  // namespace GameAssets::Scripts::UI::fixture
