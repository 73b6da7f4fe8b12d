// The leaderboard: the sort by level with ties in registry order, the player's line and place,
// the lines kept while five or fewer cars are registered, a destroyed car on the board, and
// the stop at the end of the match; arrivals and departures in a running match, and a long
// run of them checked against the ranking of the cars the board lists.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/random.h"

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

TEST_F(LeaderboardTest, ACarArrivingWhileFiveAreRegisteredWaitsForTheSixth) {
    playerLevel = 1;
    aiLevels = {6, 5, 4, 3, 2};
    Play();
    engine.Destroy(*ai[0].root);  // five left: the board keeps its cars, the destroyed one too
    Frame();
    ai[1].levelManager->SetLevel(7);  // a listed car: refreshes, up to the destroyed one's line
    EXPECT_EQ(LineTexts()[0], "L5#1");
    EXPECT_EQ(LineTexts()[1], "L5#1") << "the destroyed car's line and the later ones are kept";
    EXPECT_EQ(LineTexts()[2], "L4#2");
    CarParts late = Car::fixture::BuildCar(engine.CreateObject("Car"),
                                           {.settings = settings, .position = {0, 0, -60}});
    late.identity->SetName("Late");
    // Six registered: the destroyed car leaves the board, the late one joins it at level 1,
    // below the player of the same level.
    EXPECT_EQ(LineTexts(), (Texts{"L5#1", "L4#2", "L3#3", "L2#4", "Me"}));
    EXPECT_EQ(menu.lastRank->Text(), "#5");
    late.levelManager->SetLevel(9);
    EXPECT_EQ(LineTexts(), (Texts{"Late", "L5#1", "L4#2", "L3#3", "Me"}));
    EXPECT_EQ(menu.lastRank->Text(), "#6");
    EXPECT_EQ(OrangeLines(), std::vector<int>{4});
}

TEST_F(LeaderboardTest, ACarRegisteredWhileTheBoardWaitsDoesNotRefreshIt) {
    playerLevel = 1;
    aiLevels = {6, 5, 4, 3, 2};
    Play();
    engine.Destroy(*ai[4].root);
    engine.Destroy(*ai[3].root);  // four left
    Frame();
    menu.lastRank->SetText("kept");
    CarParts late = Car::fixture::BuildCar(engine.CreateObject("Car"),
                                           {.settings = settings, .position = {0, 0, -60}});
    late.levelManager->SetLevel(9);  // five registered: not listed, nothing refreshes
    EXPECT_EQ(menu.lastRank->Text(), "kept");
    EXPECT_EQ(LineTexts()[0], "L6#0");
}

// A long run of level changes, arrivals and departures with six or more cars registered:
// after each step the lines, the player's colour and place are those of the registered cars
// ranked by level, ties in registration order.
TEST_F(LeaderboardTest, ALongMatchOfArrivalsDeparturesAndLevelChangesKeepsTheRanking) {
    playerLevel = 3;
    aiLevels = {1, 2, 3, 4, 5, 6, 7, 8, 3, 3, 2, 1};
    Play();
    struct Entrant {
        CarParts parts;
        std::string name;
    };
    std::vector<Entrant> cars;  // registration order; the player's first
    player.identity->SetName("Me");
    cars.push_back({player, "Me"});
    for (size_t i = 0; i < ai.size(); ++i) {
        cars.push_back({ai[i], "L" + std::to_string(aiLevels[i]) + "#" + std::to_string(i)});
    }
    arena::Random random(7);
    int arrivals = 0;
    for (int step = 0; step < 300; ++step) {
        const int op = random.Range(0, 10);
        if (op < 6) {
            Entrant& car =
                cars[static_cast<size_t>(random.Range(0, static_cast<int>(cars.size())))];
            car.parts.levelManager->SetLevel(random.Range(1, 10));
        } else if (op < 8 && cars.size() > 7) {
            const size_t at = static_cast<size_t>(random.Range(1, static_cast<int>(cars.size())));
            engine.Destroy(*cars[at].parts.root);
            cars.erase(cars.begin() + static_cast<long>(at));
            Frame();
        } else {
            const std::string name = "New" + std::to_string(arrivals);
            CarParts car = Car::fixture::BuildCar(
                engine.CreateObject("Car"),
                {.settings = settings,
                 .position = {-20.0f * static_cast<float>(++arrivals), 0, -80}});
            car.levelManager->SetLevel(random.Range(1, 10));
            car.identity->SetName(name);
            cars.push_back({car, name});
        }
        Refresh();
        std::vector<const Entrant*> ranked;
        for (const Entrant& car : cars) {
            ranked.push_back(&car);
        }
        std::stable_sort(ranked.begin(), ranked.end(), [](const Entrant* a, const Entrant* b) {
            return a->parts.levelManager->Level() > b->parts.levelManager->Level();
        });
        const int place = static_cast<int>(
            std::find_if(ranked.begin(), ranked.end(),
                         [](const Entrant* c) { return c->parts.levelManager->IsPlayer(); }) -
            ranked.begin());
        Texts expected;
        for (size_t i = 0; i < 5; ++i) {
            expected.push_back(ranked[i]->name);
        }
        if (place >= 5) {
            expected[4] = "Me";
        }
        ASSERT_EQ(LineTexts(), expected) << "step " << step;
        ASSERT_EQ(OrangeLines(), std::vector<int>{std::min(place, 4)}) << "step " << step;
        ASSERT_EQ(menu.lastRank->Text(), place >= 5 ? "#" + std::to_string(place + 1) : "#5")
            << "step " << step;
    }
}

}  // namespace
}  // namespace GameAssets::Scripts::UI::fixture
