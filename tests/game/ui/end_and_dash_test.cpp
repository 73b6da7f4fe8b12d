// The end screen's texts per match, and the dash button and cooldown bar bound to the player's
// car of each match: shown a frame into the match, filled by the gauge, ready when full, and
// one dash per click after any number of restarts and returns to the menu.

#include <gtest/gtest.h>

#include "platform/pool/object_pool.h"
#include "ui_fixture.h"

namespace GameAssets::Scripts::UI::fixture {
namespace {

class EndScreenTest : public UiTest {
protected:
    void SetUp() override {
        settings->Names = {"Bot"};
        Start();
    }
};

TEST_F(EndScreenTest, ShowsTheKillerTheTimeAliveAndTheKillsOfEachMatch) {
    aiLevels = {1};
    menu.play->Click();
    Frame();
    ai[0].identity->SetName("<size=99>Rex");
    // What the death rules record: a kill, then the player destroyed by the car's trap.
    menu.stats->IncrementCarKilled();
    Seconds(65);
    menu.stats->KillerName = ai[0].nameplate->NameText();
    Fire(StateTriggers::FinishGame);
    EXPECT_EQ(menu.killer->Text(), "<size=99>Rex");
    EXPECT_FALSE(menu.killer->Markup()) << "a name is shown as it is";
    EXPECT_EQ(menu.timeAlive->Text(), menu.stats->TimeAlive());
    EXPECT_EQ(menu.kills->Text(), "1");
    const std::string firstTime = menu.timeAlive->Text();
    Frame();

    menu.restart->Click();
    Frame();
    EXPECT_EQ(menu.stats->CarKilled(), 0) << "the new player car reset the statistics";
    Seconds(3);
    menu.stats->KillerName = "Second";
    Fire(StateTriggers::FinishGame);
    EXPECT_EQ(menu.killer->Text(), "Second");
    EXPECT_EQ(menu.kills->Text(), "0");
    EXPECT_NE(menu.timeAlive->Text(), firstTime);
    menu.stats->KillerName = "Later";
    Frame();
    EXPECT_EQ(menu.killer->Text(), "Second") << "written only when the screen is shown";

    menu.mainMenuButton->Click();
    Frame();
    EXPECT_EQ(ShownPanels(), std::vector<std::string>{"MainMenu"});
}

TEST_F(EndScreenTest, AfterACarKillAndThenATrapKillTheScreenNamesEachKiller) {
    settings->deathDelayTime = 0.2f;
    playerLevel = 3;
    aiLevels = {5, 1};
    menu.play->Click();
    Frame(5);
    ai[0].identity->SetName("Crusher");
    // The small car runs into the player's car and is destroyed; then the big one does.
    ai[1].root->GetTransform().SetPosition(player.root->GetTransform().Position());
    Frame(5);
    ASSERT_EQ(menu.stats->CarKilled(), 1);
    ai[0].root->GetTransform().SetPosition(player.root->GetTransform().Position());
    Seconds(0.5);
    ASSERT_EQ(ShownPanels(), std::vector<std::string>{"EndgameMenu"});
    EXPECT_EQ(menu.killer->Text(), "Crusher");
    EXPECT_EQ(menu.kills->Text(), "1");

    menu.restart->Click();
    Frame(5);
    ai[1].identity->SetName("Trapper");
    // A trap the small car dropped, where the player's car drives.
    auto& trap =
        arena::pool::Spawn(engine, settings->trapTemplate, arena::Vec3{0, 0, 3}, arena::Quat{});
    trap.GetComponent<VehicleControls::TrapOwner>()->Owner = ai[1].carObject;
    player.root->GetTransform().SetPosition({0, 0, 3});
    Seconds(0.5);
    ASSERT_EQ(ShownPanels(), std::vector<std::string>{"EndgameMenu"});
    EXPECT_EQ(menu.killer->Text(), "Trapper");
    EXPECT_EQ(menu.kills->Text(), "0");
}

TEST_F(EndScreenTest, ATrapWhoseCarIsGoneStillNamesItsKiller) {
    settings->deathDelayTime = 0.2f;
    aiLevels = {1, 1};
    menu.play->Click();
    Frame(5);
    ai[0].identity->SetName("Ghost");
    // The car's own dash lays a trap carrying the name its nameplate shows.
    std::string laidBy = "(none)";
    auto watch = ai[0].dash->ObserveTrapLaid() | arena::rx::Subscribe([&](arena::GameObject* t) {
                     laidBy = t->GetComponent<VehicleControls::TrapOwner>()->OwnerName;
                 });
    Seconds(1.2);
    ai[0].dash->StartDash();
    Frame(3);
    EXPECT_EQ(laidBy, "Ghost");

    // A trap of that car reached after the car was destroyed: its nameplate is gone with it.
    auto& trap =
        arena::pool::Spawn(engine, settings->trapTemplate, arena::Vec3{0, 0, 3}, arena::Quat{});
    auto* owner = trap.GetComponent<VehicleControls::TrapOwner>();
    owner->Owner = ai[0].carObject;
    owner->OwnerName = laidBy;
    engine.Destroy(*ai[0].root);
    Frame();
    ASSERT_EQ(owner->Owner.Get(), nullptr);
    player.root->GetTransform().SetPosition({0, 0, 3});
    Seconds(0.5);
    ASSERT_EQ(ShownPanels(), std::vector<std::string>{"EndgameMenu"});
    EXPECT_EQ(menu.killer->Text(), "Ghost");
}

class DashButtonTest : public UiTest {
protected:
    void SetUp() override { Start(); }

    // Dashes of the current match's car, counted from the moment of the call.
    int* CountDashes() {
        auto counter = std::make_shared<int>(0);
        (player.dash->ObserveStart() | arena::rx::Subscribe([counter](arena::rx::Unit) {
             ++*counter;
         })).AddTo(player.dash->GetGameObject());
        counters.push_back(counter);
        return counter.get();
    }
    void FillGauge() {
        while (player.dash->Power() < 1.0f) {
            Frame();
        }
    }
    std::vector<std::shared_ptr<int>> counters;
};

TEST_F(DashButtonTest, AFrameIntoTheMatchTheButtonShowsWithAnEmptyFill) {
    menu.dashButton->GetGameObject().SetActive(false);
    menu.play->Click();
    EXPECT_FALSE(menu.dashButton->GetGameObject().ActiveSelf());
    Frame();  // the arena loads, the bar binds to it; the button binds a frame after the start
    EXPECT_LT(menu.cooldownBar->FillAmount(), 0.05f);
    EXPECT_TRUE(menu.dashButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(menu.ready->ActiveSelf());
    EXPECT_LT(menu.dashFill->FillAmount(), 0.05f);
}

TEST_F(DashButtonTest, AFullGaugeMakesTheButtonReadyAndAClickDashesOnce) {
    menu.play->Click();
    Frame(2);
    int* dashes = CountDashes();
    menu.dashButton->SetInteractable(true);  // a click on an empty gauge does nothing
    menu.dashButton->Click();
    EXPECT_EQ(*dashes, 0);
    FillGauge();
    EXPECT_TRUE(menu.dashButton->Interactable());
    EXPECT_TRUE(menu.ready->ActiveSelf());
    EXPECT_FLOAT_EQ(menu.dashFill->FillAmount(), 1.0f);
    EXPECT_FLOAT_EQ(menu.cooldownBar->FillAmount(), 1.0f);

    menu.dashButton->Click();
    EXPECT_EQ(*dashes, 1);
    EXPECT_FALSE(menu.ready->ActiveSelf());
    Frame(10);
    EXPECT_LT(menu.dashFill->FillAmount(), 1.0f) << "the fill follows the drain";
    EXPECT_FLOAT_EQ(menu.cooldownBar->FillAmount(), menu.dashFill->FillAmount());
    EXPECT_FALSE(menu.dashButton->Interactable());
    FillGauge();
    EXPECT_TRUE(menu.dashButton->Interactable());
}

TEST_F(DashButtonTest, AfterRestartsAndReturnsToTheMenuOneClickIsOneDashOfTheCurrentCar) {
    menu.play->Click();
    Frame(2);
    for (int round = 0; round < 3; ++round) {
        Fire(StateTriggers::FinishGame);
        Frame();
        Fire(StateTriggers::Respawn);
        Frame(2);
    }
    Fire(StateTriggers::FinishGame);
    Frame();
    Fire(StateTriggers::ToMainMenu);
    Frame();
    menu.play->Click();
    Frame(2);
    Fire(StateTriggers::FinishGame);
    Frame();
    menu.restart->Click();
    Frame(2);

    int* dashes = CountDashes();
    FillGauge();
    menu.dashButton->Click();
    EXPECT_EQ(*dashes, 1);
    EXPECT_EQ(player.dash->TrapsLaid(), 1u) << "a second binding would start a second trap run";
    // The fill is this car's gauge only.
    Frame(5);
    EXPECT_FLOAT_EQ(menu.dashFill->FillAmount(), player.dash->Power());
    EXPECT_FLOAT_EQ(menu.cooldownBar->FillAmount(), player.dash->Power());
}

TEST_F(DashButtonTest, ThePlayersDeathHidesTheButtonUntilOneFrameIntoTheNextMatch) {
    settings->deathDelayTime = 0.5f;
    menu.play->Click();
    Frame(2);
    ASSERT_TRUE(menu.dashButton->GetGameObject().ActiveSelf());
    playerDeath->Explode();
    EXPECT_FALSE(menu.dashButton->GetGameObject().ActiveSelf()) << "at once";
    Seconds(0.6);
    ASSERT_EQ(ShownPanels(), std::vector<std::string>{"EndgameMenu"});
    menu.restart->Click();
    EXPECT_FALSE(menu.dashButton->GetGameObject().ActiveSelf());
    Frame();
    EXPECT_TRUE(menu.dashButton->GetGameObject().ActiveSelf());
}

TEST_F(DashButtonTest, TheBarIgnoresScenesOtherThanTheArena) {
    engine.RegisterScene("Other", [](arena::Scene& scene) { scene.CreateObject("Nothing"); });
    menu.play->Click();
    Frame();
    FillGauge();
    EXPECT_FLOAT_EQ(menu.cooldownBar->FillAmount(), 1.0f);
    engine.LoadScene("Other", arena::LoadMode::Additive);
    Frame();
    player.dash->StartDash();
    Frame(5);
    EXPECT_LT(menu.cooldownBar->FillAmount(), 1.0f) << "still bound to the arena's car";
}

}  // namespace
}  // namespace GameAssets::Scripts::UI::fixture
