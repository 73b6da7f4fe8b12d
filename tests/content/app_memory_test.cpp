// What the apps remember between visits, through the real menu scene: the name and flag put
// back into the main menu, mute, the bests on the end screen with their mark, and a store
// that is corrupt, refused or full; the preferences text itself; and the pause button.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/app_controls.h"
#include "content/flags.h"
#include "content/game_sound.h"
#include "content/preferences.h"
#include "content/scenes.h"
#include "content/shipped_settings.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/player.h"
#include "game/flow/scopes/app_scope.h"
#include "game/tuning/settings_file.h"
#include "game/ui/main_menu_view.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/di/lifetime_scope.h"
#include "platform/input/input.h"
#include "platform/rx/rx.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace arena::content {
namespace {

namespace gs = GameAssets::Scripts;
using gs::GameManagement::States;
using gs::GameManagement::StateTriggers;
namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60.0;

}  // namespace

// Failures show the preferences as the store would hold them.
void PrintTo(const Preferences& p, std::ostream* os) {
    *os << FormatPreferences(p);
}

namespace {

std::shared_ptr<const gs::GameSettingsNamespace::GameSettings> QuietSettings() {
    auto copy = ShippedSettingsCopy();
    copy->aiCountToSpawn = 0;  // the player alone: a match ends when the test says
    copy->infiniteAISpawn = false;
    return copy;
}

// One run of an app: its memory over `store`, the sound on the null backend, the menu scene
// with the app's controls.
struct App {
    explicit App(std::unique_ptr<store::TextStore> store, Vec2 screen = {1170, 2532}) {
        engine.RequireSystem<input::Input>().SetScreen(screen, 3);
        memory = &engine.RequireSystem<Memory>();
        memory->Open(std::move(store), FlagCount());
        sound = &engine.RequireSystem<GameSound>();
        sound->SetMuted(memory->Get().muted);
        RegisterScenes(engine, QuietSettings());
        loads = engine.ObserveSceneLoaded() | rx::Subscribe([this](const SceneLoaded& loaded) {
                    if (loaded.name == gs::GameManagement::GameSceneManager::MenuScene) {
                        AddAppControls(*engine.FindScene(loaded.name),
                                       {.vibrate = [](int ms) { Buzzes().push_back(ms); }});
                    }
                });
        engine.LoadScene(gs::GameManagement::GameSceneManager::MenuScene);
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Step(kFrame);
        }
    }
    gs::GameManagement::GameState& State() {
        return di::FindScope<gs::DI::AppScope>(engine)
            ->GetContainer()
            .Resolve<gs::GameManagement::GameState>();
    }
    const gs::GameManagement::Player& Profile() {
        return di::FindScope<gs::DI::AppScope>(engine)
            ->GetContainer()
            .Resolve<gs::GameManagement::Player>();
    }
    gs::UI::MainMenuView& Menu() {
        return *engine.FindFirstObjectOfType<gs::UI::MainMenuView>(true);
    }
    ui::Button& Control(const char* name) {
        GameObject* o = FindAppControl(engine, name);
        EXPECT_NE(o, nullptr) << name;
        return *o->GetComponent<ui::Button>();
    }
    std::string Caption(const char* name) {
        return FindAppControl(engine, name)->GetComponentInChildren<ui::Label>()->Text();
    }
    void TypeName(std::string_view name) {
        ui::InputField& field = *Menu().name.Get();
        field.BeginEdit();
        field.SetText(name);
        field.EndEdit();
    }
    void PickFlag(int index) {
        Menu().flagButton.Get()->Click();
        std::vector<gs::FlagButton*> choices;
        Menu().GetGameObject().GetComponentsInChildren<gs::FlagButton>(choices, true);
        choices[static_cast<size_t>(index)]->button.Get()->Click();
    }
    // A match of `seconds`, ended as the player's death would end it, up to the end screen.
    void PlayMatch(double seconds) {
        Menu().playButton.Get()->Click();
        Frames(2);
        Frames(static_cast<int>(seconds * 60));
        State().Fire(StateTriggers::FinishGame);
        Frames(2);
    }
    void Restart() {
        State().Fire(StateTriggers::Respawn);
        Frames(2);
    }
    std::string BestLine() {
        return FindAppControl(engine, kBestLine)->GetComponent<ui::Label>()->Text();
    }
    bool NewBestShown() { return FindAppControl(engine, kNewBestMark)->ActiveInHierarchy(); }

    Engine engine;
    Memory* memory = nullptr;
    GameSound* sound = nullptr;
    rx::Subscription loads;
    // The vibrations asked for (one app at a time).
    static std::vector<int>& Buzzes() {
        static std::vector<int> buzzes;
        return buzzes;
    }
};

struct TempFile {
    TempFile() {
        std::string pattern = (fs::temp_directory_path() / "arena-memory-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        path = (dir / "gear-arena" / "preferences.txt").string();
    }
    ~TempFile() {
        std::error_code e;
        fs::remove_all(dir, e);
    }
    std::unique_ptr<store::TextStore> Store() const {
        return std::make_unique<store::FileStore>(path);
    }
    fs::path dir;
    std::string path;
};

TEST(AppMemoryTest, NameFlagMuteAndBestsSurviveARestart) {
    TempFile file;
    {
        App app(file.Store());
        EXPECT_EQ(app.Menu().name.Get()->Text(), "") << "a first visit starts empty";
        EXPECT_EQ(app.Profile().Flag().name, "Flag01");
        app.TypeName("Zoë");
        app.PickFlag(5);
        app.Control(kMenuSoundButton).Click();
        app.Frames(1);
        EXPECT_TRUE(app.sound->Muted());
        EXPECT_EQ(app.Caption(kMenuSoundButton), "SOUND OFF");
        app.PlayMatch(3);
        EXPECT_TRUE(app.NewBestShown());
    }
    App again(file.Store());
    // The remembered name is the field's initial text, which the profile reads as it always
    // does; the flag is the menu's default flag.
    EXPECT_EQ(again.Menu().name.Get()->Text(), "Zoë");
    EXPECT_EQ(again.Profile().Name(), "Zoë");
    EXPECT_EQ(again.Profile().Flag().name, "Flag06");
    EXPECT_TRUE(again.sound->Muted());
    EXPECT_EQ(again.Caption(kMenuSoundButton), "SOUND OFF");
    EXPECT_NEAR(again.memory->Get().bestTimeAlive, 3.0, 0.1);
    EXPECT_EQ(again.BestLine(), BestLineText(again.memory->Get().bestTimeAlive, 0));
    // The next match is played with that name and flag.
    again.Menu().playButton.Get()->Click();
    again.Frames(2);
    EXPECT_EQ(again.Profile().Name(), "Zoë");
    EXPECT_EQ(again.Profile().Flag().name, "Flag06");
}

TEST(AppMemoryTest, TheEndScreenMarksOnlyAMatchThatBeatsTheBest) {
    App app(std::make_unique<store::MemoryStore>());
    struct Step {
        double seconds;
        bool marked;
    };
    const Step steps[] = {{4, true}, {2, false}, {4, false}, {6, true}};
    bool first = true;
    double best = 0;
    for (const Step& s : steps) {
        if (first) {
            app.PlayMatch(s.seconds);
            first = false;
        } else {
            app.Restart();
            app.Frames(static_cast<int>(s.seconds * 60));
            app.State().Fire(StateTriggers::FinishGame);
            app.Frames(2);
        }
        best = std::max(best, app.memory->Get().bestTimeAlive);
        SCOPED_TRACE(testing::Message() << s.seconds << " s");
        EXPECT_EQ(app.NewBestShown(), s.marked);
        EXPECT_EQ(app.BestLine(), BestLineText(best, 0));
    }
    EXPECT_NEAR(best, 6.0, 0.1);
    EXPECT_EQ(BestLineText(65.4, 3), "BEST  1m 5s  ·  3 KILLS");
    EXPECT_EQ(BestLineText(0, 1), "BEST  0m 0s  ·  1 KILL");
}

bool Overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

std::string Shown(const ui::Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.x)) + ", " +
           std::to_string(static_cast<int>(r.y)) + ", " +
           std::to_string(static_cast<int>(r.width)) + " x " +
           std::to_string(static_cast<int>(r.height)) + ")";
}

// No two of `names` cover each other on screen (each found by name in the loaded scenes).
void ExpectApart(App& app, std::initializer_list<std::string_view> names) {
    std::vector<std::pair<std::string_view, ui::Rect>> rects;
    for (std::string_view name : names) {
        GameObject* o = FindAppControl(app.engine, name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->ActiveInHierarchy()) << name;
        rects.emplace_back(name, o->GetComponent<ui::RectTransform>()->ScreenRect());
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        for (size_t j = i + 1; j < rects.size(); ++j) {
            EXPECT_FALSE(Overlap(rects[i].second, rects[j].second))
                << rects[i].first << " " << Shown(rects[i].second) << " covers " << rects[j].first
                << " " << Shown(rects[j].second);
        }
    }
}

// The menu's switches keep off its texts; the match's corners hold the board, the kills and
// time, the sound switch and the pause button; the end card's lines stack one under the other, the
// bests with them, and the card keeps clear of the two buttons under it. In portrait and landscape
// alike.
TEST(AppMemoryTest, TheMatchsCornersAndTheEndCardsLinesNeverCoverEachOther) {
    for (Vec2 screen : {Vec2{1170, 2532}, Vec2{2532, 1170}}) {
        SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y);
        App app(std::make_unique<store::MemoryStore>(), screen);
        ExpectApart(app,
                    {kMenuSoundButton, kMenuVibrationButton, "Tagline", "HowToPlay", "NameRow"});
        app.Menu().playButton.Get()->Click();
        app.Frames(3);
        ExpectApart(app, {"Leaderboard", "MatchStats", kMatchSoundButton, kPauseButton});
        app.State().Fire(StateTriggers::FinishGame);
        app.Frames(2);
        ExpectApart(app, {"Killer", "TimeAlive", "Kills", "Cause", kBestLine});
        Transform* card = FindAppControl(app.engine, "Cause")->GetTransform().Parent();
        ASSERT_NE(card, nullptr);
        const ui::Rect box = card->GetGameObject().GetComponent<ui::RectTransform>()->ScreenRect();
        for (const char* line : {"Cause", kBestLine}) {
            const ui::Rect r =
                FindAppControl(app.engine, line)->GetComponent<ui::RectTransform>()->ScreenRect();
            EXPECT_GE(r.y, box.y) << line << " inside the card";
            EXPECT_LE(r.y + r.height, box.y + box.height) << line << " inside the card";
        }
        for (const char* button : {"Restart", "MainMenu"}) {
            const ui::Rect r =
                FindAppControl(app.engine, button)->GetComponent<ui::RectTransform>()->ScreenRect();
            EXPECT_FALSE(Overlap(box, r))
                << "the card " << Shown(box) << " covers " << button << " " << Shown(r);
        }
    }
}

TEST(AppMemoryTest, ACorruptStoreIsIgnoredAndRewrittenAndARefusedOneChangesNothing) {
    const std::string garbage[] = {
        "",
        "{",
        "null",
        "[1,2]",
        "\"text\"",
        std::string("\0\x01\xff", 3),
        "name=x\nflag=2\n",                     // not ours: no format line
        "gear-arena preferences 99\nname=x\n",  // a format we do not know
        "{\"format\":\"gear-arena preferences 1\"}",
    };
    for (const std::string& text : garbage) {
        SCOPED_TRACE(testing::Message() << "stored: " << testing::PrintToString(text));
        auto store = std::make_unique<store::MemoryStore>();
        store->text = text;
        store::MemoryStore* raw = store.get();
        App app(std::move(store));
        EXPECT_EQ(app.memory->Get(), Preferences{});
        EXPECT_EQ(app.Menu().name.Get()->Text(), "");
        ASSERT_TRUE(raw->text.has_value());
        EXPECT_EQ(ParsePreferences(*raw->text, FlagCount()), Preferences{}) << "rewritten";
    }
    // A store that refuses everything (storage off, full, a read-only file): defaults, and the
    // game plays on.
    auto refusing = std::make_unique<store::MemoryStore>();
    refusing->refuseReads = true;
    refusing->refuseWrites = true;
    App app(std::move(refusing));
    app.TypeName("Ana");
    app.Control(kMenuSoundButton).Click();
    app.PlayMatch(1);
    EXPECT_EQ(app.State().CanFire(StateTriggers::Respawn), true) << "the end screen is up";
    EXPECT_GT(app.memory->FailedWrites(), 0);
    EXPECT_EQ(app.memory->Get().name, "Ana") << "kept for this visit";
}

TEST(PreferencesTest, TextsRoundTripAndNamesAreCutAsTheFieldCutsThem) {
    // The field of the menu cuts at the limit the memory cuts at.
    App app(std::make_unique<store::MemoryStore>());
    ASSERT_EQ(app.Menu().name.Get()->CharacterLimit(), kPlayerNameLimit);

    const std::string longName(10000, 'w');
    const std::string names[] = {
        "Zoë",
        "<size=200>BIG</size>",  // markup is a name like any other: kept as typed
        "<b>\"quoted\" & \\back</b>",
        longName,
        "🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷",  // flags of two code points: never cut in half
        "नमस्ते दुनिया नमस्ते",
        "two\nlines \\n and \\",  // line breaks and backslashes survive the lines of the text
        "",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 40));
        ui::InputField& field = *app.Menu().name.Get();
        field.SetText(name);
        const std::string cut = field.Text();
        EXPECT_EQ(cut, std::string(ui::CutToLimit(name, kPlayerNameLimit)));

        Preferences p{.name = name,
                      .flag = 3,
                      .muted = true,
                      .vibration = false,
                      .bestTimeAlive = 83.25,
                      .bestKills = 4};
        const std::optional<Preferences> back = ParsePreferences(FormatPreferences(p), FlagCount());
        ASSERT_TRUE(back.has_value());
        p.name = cut;  // a 10,000-character name comes back as the field would have kept it
        EXPECT_EQ(*back, p);

        app.memory->SetName(name);
        EXPECT_EQ(app.memory->Get().name, cut);
    }
    // Fields of the wrong kind or out of range keep their defaults; the rest is read.
    const auto odd = ParsePreferences(
        "gear-arena preferences 1\r\nname\nflag=9999\nmuted=yes\nvibration=0\r\n"
        "bestTimeAlive=-5\nbestKills=2.5\nextra=1\n=\n",
        FlagCount());
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ(*odd, (Preferences{.vibration = false}));
}

TEST(PauseTest, ThePauseButtonStopsTheMatchClockUntilResumedOrLeft) {
    App app(std::make_unique<store::MemoryStore>());
    app.Menu().playButton.Get()->Click();
    app.Frames(30);
    ASSERT_TRUE(FindAppControl(app.engine, kPauseButton)->ActiveInHierarchy());
    app.Control(kPauseButton).Click();
    EXPECT_TRUE(MatchPaused(app.engine));
    EXPECT_TRUE(FindAppControl(app.engine, kPauseCard)->ActiveInHierarchy());
    const double stopped = app.engine.Time().time;
    const Vec3 car = app.engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>()
                         ->GetVehicleLevelManager()
                         ->GetTransform()
                         .Position();
    app.Frames(120);
    EXPECT_EQ(app.engine.Time().time, stopped) << "the game clock stands still";
    const Vec3 still = app.engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>()
                           ->GetVehicleLevelManager()
                           ->GetTransform()
                           .Position();
    EXPECT_EQ(Distance(car, still), 0.0f) << "and so does the car";
    EXPECT_FALSE(app.sound->Humming()) << "a paused match is quiet";
    app.Control(kResumeButton).Click();
    app.Frames(30);
    EXPECT_FALSE(MatchPaused(app.engine));
    EXPECT_NEAR(app.engine.Time().time - stopped, 0.5, 0.02);
    EXPECT_TRUE(app.sound->Humming());

    // Leaving from the pause: through the game's own transitions to the main menu, with the
    // clock running and no best taken from an unfinished match.
    app.Control(kPauseButton).Click();
    app.Control(kQuitButton).Click();
    app.Frames(3);
    EXPECT_FALSE(MatchPaused(app.engine));
    EXPECT_EQ(app.engine.Time().timeScale, 1.0f);
    EXPECT_TRUE(app.State().CanFire(StateTriggers::StartGame)) << "in the main menu";
    EXPECT_EQ(app.memory->Get().bestTimeAlive, 0);
}

TEST(VibrationTest, DeathAndLevelUpBuzzUnlessSwitchedOff) {
    App app(std::make_unique<store::MemoryStore>());
    App::Buzzes().clear();
    auto& buzzes = App::Buzzes();
    auto& cues = app.engine.RequireSystem<SoundCues>();
    cues.Raise(GameEvent::LevelUp, Whose::Player, Killer::Anyone, "PlayerCar", {});
    cues.Raise(GameEvent::LevelUp, Whose::Other, Killer::Anyone, "Car#3", {});
    cues.Raise(GameEvent::CarDestroyed, Whose::Player, Killer::NotPlayer, "PlayerCar", {});
    EXPECT_EQ(buzzes.size(), 2u);
    app.Control(kMenuVibrationButton).Click();
    EXPECT_FALSE(app.memory->Get().vibration);
    cues.Raise(GameEvent::CarDestroyed, Whose::Player, Killer::NotPlayer, "PlayerCar", {});
    EXPECT_EQ(buzzes.size(), 2u);
    app.Control(kMenuVibrationButton).Click();
    EXPECT_TRUE(app.memory->Get().vibration);
    EXPECT_EQ(buzzes.size(), 3u) << "switching on gives a taste of it";
}

}  // namespace
}  // namespace arena::content
