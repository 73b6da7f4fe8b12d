// The leaderboard: the sort by level with ties in registry order, the player's line and place,
// the lines kept while five or fewer cars are registered, a destroyed car on the board, and
// the stop at the end of the match.

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace GameAssets::Scripts::UI::fixture {
namespace {

using Texts = std::vector<std::string>;

class LeaderboardTest : public UiTest {
protected:
    void SetUp() override {
        settings->Names = {"Bot"};
        Start();
    }

    // Starts a match with the current levels; the board refreshes as the cars register.
    void Play() {
        ThePlayer().SetName("Me");
        Fire(StateTriggers::StartGame);
        Frame();
        // Each computer car gets a name telling its level and place in the registry.
        for (size_t i = 0; i < ai.size(); ++i) {
            ai[i].identity->SetName("L" + std::to_string(aiLevels[i]) + "#" + std::to_string(i));
        }
        Refresh();
    }
    // A level change of the player's car refreshes the board with the names as they are now.
    void Refresh() {
        const int level = player.levelManager->Level();
        player.levelManager->SetLevel(level + 1);
        player.levelManager->SetLevel(level);
    }
};

TEST_F(LeaderboardTest, ThePlayerOutsideTheTopFiveShowsOnTheFifthLineWithItsPlace) {
    playerLevel = 3;
    aiLevels = {7, 6, 5, 4, 4, 4, 2};
    Play();
    EXPECT_EQ(LineTexts(), (Texts{"L7#0", "L6#1", "L5#2", "L4#3", "Me"}));
    EXPECT_EQ(OrangeLines(), std::vector<int>{4});
    EXPECT_EQ(menu.lastRank->Text(), "#7");
}

TEST_F(LeaderboardTest, ThePlayerInThirdPlaceIsOrangeAndTheRankLabelReadsFive) {
    playerLevel = 5;
    aiLevels = {7, 6, 4, 3, 2, 1};
    Play();
    EXPECT_EQ(LineTexts(), (Texts{"L7#0", "L6#1", "Me", "L4#2", "L3#3"}));
    EXPECT_EQ(OrangeLines(), std::vector<int>{2});
    EXPECT_EQ(menu.lastRank->Text(), "#5");
}

TEST_F(LeaderboardTest, ThePlayerRegisteredFirstIsListedAboveComputerCarsOfItsLevel) {
    playerLevel = 4;
    aiLevels = {4, 4, 9, 4, 4, 4};
    Play();
    EXPECT_EQ(LineTexts(), (Texts{"L9#2", "Me", "L4#0", "L4#1", "L4#3"}));
    EXPECT_EQ(OrangeLines(), std::vector<int>{1});
}

TEST_F(LeaderboardTest, DroppingToSixthAndClimbingBackToFourth) {
    playerLevel = 3;
    aiLevels = {8, 7, 6, 5, 2, 1};
    Play();
    EXPECT_EQ(LineTexts()[4], "Me");
    EXPECT_EQ(menu.lastRank->Text(), "#5");
    ai[4].levelManager->SetLevel(4);  // overtakes the player
    EXPECT_EQ(LineTexts()[4], "Me");
    EXPECT_EQ(OrangeLines(), std::vector<int>{4});
    EXPECT_EQ(menu.lastRank->Text(), "#6");
    player.levelManager->SetLevel(6);  // ties the level-6 car, registered before it
    EXPECT_EQ(LineTexts(), (Texts{"L8#0", "L7#1", "Me", "L6#2", "L5#3"}));
    EXPECT_EQ(OrangeLines(), std::vector<int>{2});
    EXPECT_EQ(menu.lastRank->Text(), "#5");
}

TEST_F(LeaderboardTest, WithFiveOrFewerCarsTheLinesKeepTheirTexts) {
    aiLevels = {5, 4, 3, 2};
    Play();
    EXPECT_EQ(LineTexts(), (Texts{"Line1", "Line2", "Line3", "Line4", "Line5"}));
    EXPECT_EQ(OrangeLines(), std::vector<int>{0}) << "the rank property's first value";
}

TEST_F(LeaderboardTest, ADestroyedCarStaysListedAndEndsTheUpdateAtItsLine) {
    playerLevel = 1;
    aiLevels = {9, 8, 7, 6, 5};  // six cars: the board is live
    Play();
    EXPECT_EQ(LineTexts(), (Texts{"L9#0", "L8#1", "L7#2", "L6#3", "Me"}));
    EXPECT_EQ(menu.lastRank->Text(), "#6");
    engine.Destroy(*ai[2].root);  // down to five: the combination in force is kept
    Frame();
    ai[0].identity->SetName("Renamed0");
    ai[3].identity->SetName("Renamed3");
    menu.lastRank->SetText("kept");
    Refresh();
    EXPECT_EQ(LineTexts(), (Texts{"Renamed0", "L8#1", "L7#2", "L6#3", "Me"}))
        << "the lines from the destroyed car on keep their texts";
    EXPECT_EQ(menu.lastRank->Text(), "kept");
}

TEST_F(LeaderboardTest, TheBoardStopsAtTheEndOfTheMatchAndStartsAgainWithTheNext) {
    playerLevel = 2;
    aiLevels = {3, 3, 3, 3, 3};
    Play();
    EXPECT_EQ(menu.lastRank->Text(), "#6");
    Fire(StateTriggers::FinishGame);
    player.levelManager->SetLevel(9);
    EXPECT_EQ(menu.lastRank->Text(), "#6") << "no refresh once the match ended";
    Frame();
    playerLevel = 9;
    Fire(StateTriggers::Respawn);
    Frame();
    EXPECT_EQ(LineTexts()[0], "Me") << "refreshed as soon as six cars registered";
    EXPECT_EQ(OrangeLines(), std::vector<int>{0});
    EXPECT_EQ(menu.lastRank->Text(), "#5");
}

}  // namespace
}  // namespace GameAssets::Scripts::UI::fixture
