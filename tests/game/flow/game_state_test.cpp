/*
 * Drives the game's state machine through its triggers on a bare engine without scenes, and checks
 * the transitions it publishes, their order and the frame-rate cap it sets. The tests start in
 * Init, so most fire ToMainMenu first, then go round the cycle of match, end and respawn. The
 * stream replays its latest transition to a new subscriber, which is why many expected lists begin
 * with a transition fired before the subscription.
 */
#include "game/flow/game_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace GameAssets::Scripts::GameManagement {
namespace {

using namespace arena::rx;

// Each constant lists the state left, the state entered and the trigger. Ingame can be entered by
// StartGame or by Respawn, which matters to code that reacts to the destination alone.
constexpr Transition kStartUp{States::Init, States::MainMenu, StateTriggers::ToMainMenu};
constexpr Transition kStart{States::MainMenu, States::Ingame, StateTriggers::StartGame};
constexpr Transition kFinish{States::Ingame, States::EndGame, StateTriggers::FinishGame};
constexpr Transition kRespawn{States::EndGame, States::Ingame, StateTriggers::Respawn};
constexpr Transition kBackToMenu{States::EndGame, States::MainMenu, StateTriggers::ToMainMenu};

// A game flow on its own engine, with a recorder of everything it publishes.
class GameStateTest : public ::testing::Test {
protected:
    // The callback writes into the caller's vector, so the vector has to outlive the returned
    // subscription.
    Subscription Recorder(std::vector<Transition>& into) {
        return state.ObserveStateComplete() |
               Subscribe([&into](const Transition& t) { into.push_back(t); });
    }

    // The state takes the engine in its constructor, so the engine must be declared first; it is
    // also destroyed last.
    arena::Engine engine;
    GameState state{engine};
};

TEST_F(GameStateTest, NothingIsPublishedBeforeTheFirstTransition) {
    std::vector<Transition> seen;
    Subscription s = Recorder(seen);
    EXPECT_TRUE(seen.empty());
}

TEST_F(GameStateTest, LateSubscriberGetsOnlyTheLatestTransitionAtOnce) {
    state.Fire(StateTriggers::ToMainMenu);
    std::vector<Transition> afterStartUp;
    Subscription a = Recorder(afterStartUp);
    EXPECT_EQ(afterStartUp, std::vector<Transition>{kStartUp});

    state.Fire(StateTriggers::StartGame);
    state.Fire(StateTriggers::FinishGame);
    state.Fire(StateTriggers::Respawn);
    std::vector<Transition> late;
    Subscription b = Recorder(late);
    EXPECT_EQ(late, std::vector<Transition>{kRespawn});
    EXPECT_EQ(afterStartUp, (std::vector<Transition>{kStartUp, kStart, kFinish, kRespawn}));
}

TEST_F(GameStateTest, GameStartEmitsAtOnceInIngameAndStaysSilentInEndGame) {
    state.Fire(StateTriggers::ToMainMenu);
    state.Fire(StateTriggers::StartGame);
    int inGame = 0;
    // Counts one at once because a match is running. The second subscriber, added in EndGame, gets
    // nothing until the respawn, so the counts end at 2 and 1.
    Subscription a = state.ObserveGameStart() | Subscribe([&](Unit) { ++inGame; });
    EXPECT_EQ(inGame, 1);

    state.Fire(StateTriggers::FinishGame);
    int inEndGame = 0;
    Subscription b = state.ObserveGameStart() | Subscribe([&](Unit) { ++inEndGame; });
    EXPECT_EQ(inEndGame, 0);

    state.Fire(StateTriggers::Respawn);
    EXPECT_EQ(inGame, 2);
    EXPECT_EQ(inEndGame, 1);
}

TEST_F(GameStateTest, TriggerFiredBySubscriberWaitsUntilEverySubscriberHasTheRecord) {
    state.Fire(StateTriggers::ToMainMenu);
    std::vector<std::pair<char, Transition>> order;
    bool finished = false;
    Subscription first = state.ObserveStateComplete() | Subscribe([&](const Transition& t) {
                             order.emplace_back('A', t);
                             // Respawn leads to Ingame again, so without the flag this subscriber
                             // would fire the same two triggers over and over.
                             if (t.Destination == States::Ingame && !finished) {
                                 finished = true;
                                 state.Fire(StateTriggers::FinishGame);
                                 // Respawn is not permitted in Ingame, yet it is fired while the
                                 // move to Ingame is still being published. It succeeds because it
                                 // waits behind FinishGame and is judged only when its turn comes,
                                 // in EndGame.
                                 state.Fire(StateTriggers::Respawn);
                             }
                         });
    Subscription second = state.ObserveStateComplete() |
                          Subscribe([&](const Transition& t) { order.emplace_back('B', t); });
    // Removes the start-up transition that both subscribers got as a replay.
    order.clear();

    state.Fire(StateTriggers::StartGame);
    std::vector<std::pair<char, Transition>> expected = {{'A', kStart},   {'B', kStart},
                                                         {'A', kFinish},  {'B', kFinish},
                                                         {'A', kRespawn}, {'B', kRespawn}};
    EXPECT_EQ(order, expected);
}

TEST_F(GameStateTest, FrameRateCapIsSixtyInsideAMatchAndThirtyAfterIt) {
    int engineDefault = engine.TargetFrameRate();
    state.Fire(StateTriggers::ToMainMenu);
    EXPECT_EQ(engine.TargetFrameRate(), engineDefault);  // no cap before the first match
    state.Fire(StateTriggers::StartGame);
    EXPECT_EQ(engine.TargetFrameRate(), 60);
    state.Fire(StateTriggers::FinishGame);
    EXPECT_EQ(engine.TargetFrameRate(), 30);
    state.Fire(StateTriggers::Respawn);
    EXPECT_EQ(engine.TargetFrameRate(), 60);
    state.Fire(StateTriggers::FinishGame);
    state.Fire(StateTriggers::ToMainMenu);
    EXPECT_EQ(engine.TargetFrameRate(), 30);  // neither EndGame's exit nor MainMenu's entry acts
}

TEST_F(GameStateTest, CanFireTellsWhatTheCurrentStatePermits) {
    // Still in Init here, where the way to the main menu is open and a match cannot be started
    // yet.
    EXPECT_TRUE(state.CanFire(StateTriggers::ToMainMenu));
    EXPECT_FALSE(state.CanFire(StateTriggers::StartGame));
    state.Fire(StateTriggers::ToMainMenu);
    EXPECT_TRUE(state.CanFire(StateTriggers::StartGame));
    EXPECT_FALSE(state.CanFire(StateTriggers::ToMainMenu));
    state.Fire(StateTriggers::StartGame);
    state.Fire(StateTriggers::FinishGame);
    EXPECT_TRUE(state.CanFire(StateTriggers::Respawn));
    EXPECT_TRUE(state.CanFire(StateTriggers::ToMainMenu));
    EXPECT_FALSE(state.CanFire(StateTriggers::FinishGame));
}

TEST_F(GameStateTest, ReturnToTheMenuIsPublishedLikeAnyOtherTransition) {
    state.Fire(StateTriggers::ToMainMenu);
    state.Fire(StateTriggers::StartGame);
    state.Fire(StateTriggers::FinishGame);
    std::vector<Transition> seen;
    Subscription s = Recorder(seen);
    state.Fire(StateTriggers::ToMainMenu);
    // The finish is the replay on subscription; the return to the menu is the one new entry.
    EXPECT_EQ(seen, (std::vector<Transition>{kFinish, kBackToMenu}));
}

}  // namespace
}  // namespace GameAssets::Scripts::GameManagement
