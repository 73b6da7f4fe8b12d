// The first minute of a real match, headless: the car's start pose, taps on the stick's zone
// that count for the double tap, the end screen's line on how the match ended, the board's
// lines before its first refresh and the first match's hint.

#include "content/match_feedback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/game_templates.h"
#include "content/scenes.h"
#include "content/shipped_settings.h"
#include "game/dash/dash.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/scopes/app_scope.h"
#include "game/tuning/settings_file.h"
#include "game/ui/leaderboard_view.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/di/lifetime_scope.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui.h"

namespace arena::content {
namespace {

namespace gs = GameAssets::Scripts;
using gs::GameSettingsNamespace::GameSettings;

constexpr double kFrame = 1.0 / 60.0;
// A phone in portrait: 390 x 844 CSS pixels at 3 pixels each.
constexpr Vec2 kScreen{1170, 2532};

std::shared_ptr<GameSettings> Settings() {
    auto copy = ShippedSettingsCopy();
    copy->aiCountToSpawn = 0;
    copy->infiniteAISpawn = false;
    copy->spawnShieldTime = 0;  // a car placed by a test counts from the first frame
    return copy;
}

struct Match {
    explicit Match(std::shared_ptr<GameSettings> s = Settings(), uint64_t seed = 1)
        : settings(std::move(s)) {
        engine.GetRandom().Seed(seed);
        engine.RequireSystem<render::Renderer>().SetSurface(
            {static_cast<int>(kScreen.x), static_cast<int>(kScreen.y), 390, 844});
        input().SetScreen(kScreen, 3);
        RegisterScenes(engine, settings);
        engine.LoadScene(gs::GameManagement::GameSceneManager::MenuScene);
        Step();
    }
    input::Input& input() { return engine.RequireSystem<input::Input>(); }
    gs::GameManagement::GameState& State() {
        return di::FindScope<gs::DI::AppScope>(engine)
            ->GetContainer()
            .Resolve<gs::GameManagement::GameState>();
    }
    void Start(
        gs::GameManagement::StateTriggers trigger = gs::GameManagement::StateTriggers::StartGame) {
        State().Fire(trigger);
        Step(3);
        player = engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>();
        ASSERT_NE(player, nullptr);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            engine.Step(kFrame);
        }
    }
    void Tap(Vec2 p, int finger = 1) {
        input().FeedTouchBegan(finger, p);
        Step();
        input().FeedTouchEnded(finger, p);
        Step();
    }
    Transform& Car() { return player->GetVehicleLevelManager()->GetTransform(); }

    std::shared_ptr<GameSettings> settings;
    Engine engine;
    gs::Car::PlayerVehicle* player = nullptr;
};

TEST(MatchFeedbackTest, TheCarStartsFacingTheMiddleWhereverTheSpawnerPutsIt) {
    for (uint64_t seed : {1u, 2u, 3u, 7u, 11u, 40u}) {
        Match m(Settings(), seed);
        m.Start();
        const Vec3 p = m.Car().Position();
        const Vec3 f = m.Car().Forward();
        const Vec3 toMiddle = Vec3{-p.x, 0, -p.z}.Normalized();
        EXPECT_GT(f.x * toMiddle.x + f.z * toMiddle.z, 0.99f) << "seed " << seed;
    }
}

TEST(MatchFeedbackTest, TapsOnTheSticksZoneCountForTheDoubleTapButADragDoesNot) {
    auto settings = Settings();
    settings->dashCooldown = 0.2f;
    struct Case {
        const char* name;
        bool dragFirst;
        int framesBetween;
        bool dashes;
    };
    const Case cases[] = {
        {"two quick taps", false, 3, true},
        {"a drag, then a tap", true, 3, false},
        {"two taps too far apart", false, 40, false},
    };
    const Vec2 stickZone{400, 2000};  // lower half, away from the dash button
    for (const Case& c : cases) {
        Match m(settings);
        m.Start();
        m.Step(60);  // the gauge fills
        auto* dash = m.player->GetDash();
        ASSERT_NE(dash, nullptr);
        ASSERT_FALSE(dash->hasDashed.Value()) << c.name;
        if (c.dragFirst) {
            m.input().FeedTouchBegan(1, stickZone);
            m.Step();
            m.input().FeedTouchMoved(1, stickZone + Vec2{300, 0});
            m.Step();
            m.input().FeedTouchEnded(1, stickZone + Vec2{300, 0});
            m.Step();
        } else {
            m.Tap(stickZone);
        }
        m.Step(c.framesBetween);
        m.Tap(stickZone);
        EXPECT_EQ(dash->hasDashed.Value(), c.dashes) << c.name;
    }
}

TEST(MatchFeedbackTest, TheEndScreenSaysACarOfWhichLevelEndedTheMatch) {
    Match m;
    m.Start();
    EXPECT_EQ(EndCauseText(m.engine), "");
    // A level-4 car right ahead of the player's.
    const Vec3 ahead = m.Car().Position() + m.Car().Forward() * 2.0f;
    GameObject& killer =
        m.engine.Instantiate(*ComputerCarTemplateFor(*m.settings), ahead, Quat::Identity());
    killer.GetComponentInChildren<gs::Car::VehicleLevelManager>()->SetLevel(4);
    // The end screen permits a restart, and only it does.
    const auto ended = [&] {
        return m.State().CanFire(gs::GameManagement::StateTriggers::Respawn);
    };
    // Drawn frame by frame: the screen's texts are made while the car blows up, so the frame
    // it opens in lays out only the time alive, which went on counting.
    auto& ui = m.engine.RequireSystem<ui::UiSystem>();
    uint64_t openingLayouts = 0;
    for (int i = 0; i < 600 && !ended(); ++i) {
        const uint64_t before = ui.Text().Stats().layouts;
        m.Step();
        ui.BuildDrawList();
        openingLayouts = ui.Text().Stats().layouts - before;
    }
    ASSERT_TRUE(ended());
    EXPECT_LE(openingLayouts, 1u);
    m.Step(2);
    EXPECT_EQ(EndCauseText(m.engine), "Rammed by a bigger car, level 4");
    ui::Label* line = nullptr;
    std::vector<ui::Label*> labels;
    for (Scene* scene : m.engine.LoadedScenes()) {
        for (const auto& root : scene->Roots()) {
            root->GetComponentsInChildren(labels, false);
            for (ui::Label* l : labels) {
                if (l->GetGameObject().Name() == "Cause") {
                    line = l;
                }
            }
        }
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Text(), "Rammed by a bigger car, level 4");

    // The next match starts with no ending of its own.
    m.Start(gs::GameManagement::StateTriggers::Respawn);
    EXPECT_EQ(EndCauseText(m.engine), "");
}

TEST(MatchFeedbackTest, BeforeTheBoardsFirstRefreshItShowsThePlayersLineNotDashes) {
    Match m;
    m.Start();
    auto* board = m.engine.FindFirstObjectOfType<gs::UI::LeaderboardView>();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->rank1Name.Get()->Text(), "You");
    for (const auto& line :
         {board->rank2Name, board->rank3Name, board->rank4Name, board->rank5Name}) {
        EXPECT_EQ(line.Get()->Text(), "");
    }
    // The place label fits a place of two and three digits.
    ui::Label* last = board->lastRank.Get();
    for (const char* place : {"#10", "#51", "#100"}) {
        last->SetText(place);
        m.Step();
        EXPECT_FALSE(last->LastLayout().cut) << place;
    }
}

TEST(MatchFeedbackTest, TheFirstMatchsHintGoesOnceThePlayerHasSteeredAndDashed) {
    auto settings = Settings();
    settings->dashCooldown = 0.2f;
    Match m(settings);
    m.Start();
    m.Step();
    EXPECT_TRUE(ReadHint(m.engine).steer);
    EXPECT_TRUE(ReadHint(m.engine).dash);

    // A push on the stick takes the steering part away, not the dash part.
    m.input().FeedTouchBegan(1, {400, 2000});
    m.Step();
    m.input().FeedTouchMoved(1, {700, 2000});
    m.Step(2);
    m.input().FeedTouchEnded(1, {700, 2000});
    m.Step();
    EXPECT_FALSE(ReadHint(m.engine).steer);
    EXPECT_TRUE(ReadHint(m.engine).dash);

    m.Step(60);
    m.player->GetDash()->StartDash();
    m.Step();
    EXPECT_FALSE(ReadHint(m.engine).dash);

    // It does not come back in the next match.
    m.State().Fire(gs::GameManagement::StateTriggers::FinishGame);
    m.Step(2);
    m.Start(gs::GameManagement::StateTriggers::Respawn);
    m.Step();
    EXPECT_FALSE(ReadHint(m.engine).steer);
    EXPECT_FALSE(ReadHint(m.engine).dash);
}

// Finds an object by name anywhere in the loaded scenes (inactive ones too).
GameObject* FindNamed(Engine& engine, std::string_view name) {
    std::vector<Transform*> open;
    for (Scene* scene : engine.LoadedScenes()) {
        for (const auto& root : scene->Roots()) {
            open.push_back(&root->GetTransform());
        }
    }
    while (!open.empty()) {
        Transform* t = open.back();
        open.pop_back();
        if (t->GetGameObject().Name() == name) {
            return &t->GetGameObject();
        }
        for (size_t i = 0; i < t->ChildCount(); ++i) {
            open.push_back(&t->Child(i));
        }
    }
    return nullptr;
}

// The level-up banner punches in, or with less motion asked for, stays at its size and fades in.
TEST(MatchFeedbackTest, WithReducedMotionTheLevelUpBannerFadesInWithoutItsPunch) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        Match m;
        SetReducedMotion(m.engine, reduced);
        m.Start();
        GameObject* banner = FindNamed(m.engine, "LevelUp");
        ASSERT_NE(banner, nullptr);
        auto& level = *m.player->GetVehicleLevelManager();
        level.SetLevel(level.Level() + 1);
        m.Step();
        ASSERT_TRUE(banner->ActiveInHierarchy());
        const float scale = banner->GetTransform().LocalScale().x;
        const float alpha = banner->GetComponent<ui::RectTransform>()->Alpha();
        if (reduced) {
            EXPECT_FLOAT_EQ(scale, 1.0f);
            EXPECT_LT(alpha, 0.5f) << "fading in";
        } else {
            EXPECT_GT(scale, 1.2f);
            EXPECT_FLOAT_EQ(alpha, 1.0f);
        }
        m.Step(30);
        EXPECT_FLOAT_EQ(banner->GetTransform().LocalScale().x, 1.0f);
        EXPECT_FLOAT_EQ(banner->GetComponent<ui::RectTransform>()->Alpha(), 1.0f);
    }
}

}  // namespace
}  // namespace arena::content
