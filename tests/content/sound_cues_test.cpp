// What a player hears: the cue table (which event raises which cue, the player's car apart
// from the others), the cues a real match raises against what happened in it, the mix of a
// crowded arena through the null backend (never past full scale, never past the voice cap,
// far cars culled), the engine hum and the rising run of gear pickups.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/game_sound.h"
#include "content/game_templates.h"
#include "content/player_bot.h"
#include "content/scenes.h"
#include "content/shipped_settings.h"
#include "content/sound_bank.h"
#include "content/sound_cues.h"
#include "game/dash/dash.h"
#include "game/death/death.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/scopes/app_scope.h"
#include "game/tuning/settings_file.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/core/math.h"
#include "platform/di/lifetime_scope.h"
#include "platform/rx/rx.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_physics.h"

namespace arena::content {
namespace {

namespace gs = GameAssets::Scripts;
using gs::Car::VehicleLevelManager;
using gs::Death::Death;

constexpr double kFrame = 1.0 / 60.0;

// Gives the table lookup as text, with "-" where FindCue returns null, so that silence can be
// listed as an expected result beside the cue names.
std::string CueOf(GameEvent e, Whose w, Killer k = Killer::Anyone) {
    const CueRow* row = FindCue(e, w, k);
    return row != nullptr ? std::string(row->cue) : "-";
}

TEST(CueTableTest, EachEventRaisesItsCueForThePlayerAndForTheOthersApart) {
    using E = GameEvent;
    using W = Whose;
    using K = Killer;
    struct Case {
        E event;
        W whose;
        K killer;
        const char* cue;  // "-": nothing is heard
    };
    // The killer matters only for CarDestroyed; the other events are looked up with Anyone. The
    // same destroyed car is "playerKill" or "carDestroyed" depending on the killer, while the
    // player's own car gives "playerDeath" for both.
    const Case cases[] = {
        {E::GearPickup, W::Player, K::Anyone, "gearPickup"},
        {E::GearPickup, W::Other, K::Anyone, "gearPickupNear"},
        {E::LevelUp, W::Player, K::Anyone, "levelUp"},
        {E::LevelUp, W::Other, K::Anyone, "-"},
        {E::DashStart, W::Player, K::Anyone, "dashStart"},
        {E::DashStart, W::Other, K::Anyone, "dashStartNear"},
        {E::DashEnd, W::Player, K::Anyone, "dashEnd"},
        {E::DashEnd, W::Other, K::Anyone, "-"},
        {E::TrapLaid, W::Player, K::Anyone, "trapLaid"},
        {E::TrapLaid, W::Other, K::Anyone, "trapLaidNear"},
        {E::CarDestroyed, W::Other, K::Player, "playerKill"},
        {E::CarDestroyed, W::Other, K::NotPlayer, "carDestroyed"},
        {E::CarDestroyed, W::Player, K::NotPlayer, "playerDeath"},
        {E::CarDestroyed, W::Player, K::Player, "playerDeath"},  // equal levels: both die
        {E::UiTap, W::None, K::Anyone, "uiTap"},
        {E::UiTap, W::Player, K::Anyone, "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CueOf(c.event, c.whose, c.killer), c.cue)
            << static_cast<int>(c.event) << "/" << static_cast<int>(c.whose) << "/"
            << static_cast<int>(c.killer);
    }
    // The player's own sounds are heard wherever the car is; the others' fade with distance.
    // The player's kill is louder than any other car's destruction, its death the loudest.
    const std::vector<NamedSound> bank = SynthesiseSounds();
    // This loop goes over the real table and not over the cases above, so a row added later is
    // held to the same rules: positional exactly when it is for other cars, a sound that exists,
    // and a gain above 0 and at most 1.
    for (const CueRow& row : CueTable()) {
        EXPECT_EQ(row.positional, row.whose == Whose::Other) << row.cue;
        bool found = false;
        // A row is tied to its sound only by name, so a misspelt name would compile and be noticed
        // only here.
        for (const NamedSound& s : bank) {
            found = found || s.name == row.sound;
        }
        EXPECT_TRUE(found) << row.cue << " plays " << row.sound << ", which the bank has";
        EXPECT_GT(row.gain, 0.0f);
        EXPECT_LE(row.gain, 1.0f);
    }
    const CueRow& kill = *FindCue(E::CarDestroyed, W::Other, K::Player);
    const CueRow& other = *FindCue(E::CarDestroyed, W::Other, K::NotPlayer);
    // The killer is left out because the player's death raises the same cue whoever caused it.
    const CueRow& death = *FindCue(E::CarDestroyed, W::Player);
    EXPECT_GT(kill.gain, other.gain);
    EXPECT_GT(kill.priority, other.priority);
    EXPECT_GT(death.priority, kill.priority);
    EXPECT_GT(FindCue(E::GearPickup, W::Player)->gain, FindCue(E::GearPickup, W::Other)->gain);
}

TEST(SoundBankTest, EverySoundIsShortNormalisedAndTheHumLoopsWithoutAStep) {
    for (const NamedSound& s : SynthesiseSounds()) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.data.sampleRate, kSoundRate);
        EXPECT_GT(s.data.Duration(), 0.02);
        EXPECT_LE(s.data.Duration(), 1.0);
        float peak = 0;
        for (float v : s.data.samples) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        // With every sound peaking at 1, the gains in the cue table can be compared between
        // sounds: a gain of 0.5 means a peak of 0.5 whichever sound it plays.
        EXPECT_NEAR(peak, 1.0f, 1e-5f);
        if (s.name == "engine") {
            // Its last sample runs on into its first as any sample into the next.
            const auto& v = s.data.samples;
            float step = 0;
            // Finds the largest jump between neighbouring samples, which is the measure for the
            // seam of the loop. If that jump is 0.1, the last and first samples may differ by up
            // to 0.105; a wider gap would be a step heard on each turn of the loop.
            for (size_t i = 1; i < v.size(); ++i) {
                step = std::max(step, std::fabs(v[i] - v[i - 1]));
            }
            EXPECT_LE(std::fabs(v.front() - v.back()), step * 1.05f);
        } else {
            // Effects fade in and out: no click at either end.
            EXPECT_LT(std::fabs(s.data.samples.front()), 0.05f);
            EXPECT_LT(std::fabs(s.data.samples.back()), 0.05f);
        }
    }
}

// With 0 cars the endless spawning is off too, which leaves the player alone in the arena; the hum
// test and the distance test depend on that. A positive count turns endless spawning on.
std::shared_ptr<const gs::GameSettingsNamespace::GameSettings> Settings(int cars) {
    auto copy = ShippedSettingsCopy();
    copy->aiCountToSpawn = cars;
    copy->infiniteAISpawn = cars > 0;
    // The player's car dashes within its first seconds, however soon a match ends, and every
    // computer car comes in at once.
    copy->dashCooldown = 1;
    copy->aiSpawnRate = 0.05f;
    return copy;
}

// A match with `cars` computer cars and the sound on the null backend; every cue raised and
// every explosion kept.
struct Heard {
    // The cue listener and the death watch are both in place before the menu scene loads and the
    // match starts, so nothing raised during the start is missed. The callbacks capture `this`, so
    // a Heard must stay at the address where it was built.
    explicit Heard(int cars) {
        sound = &engine.RequireSystem<GameSound>();
        RegisterScenes(engine, Settings(cars));
        engine.RequireSystem<SoundCues>().AddListener([this](const Cue& c) { cues.push_back(c); });
        // Each car is watched as it joins the list of level managers, which also covers computer
        // cars that come in long after the start.
        deathWatch =
            VehicleLevelManager::ObserveLevelManagers().ObserveAdd() |
            rx::Subscribe([this](const rx::CollectionAddEvent<Ref<VehicleLevelManager>>& a) {
                VehicleLevelManager* m = a.value.Get();
                Death* death = m != nullptr ? m->GetComponent<Death>() : nullptr;
                // The list is reached through a static call and not through the engine, so the
                // car's engine is compared with this one before its death is recorded.
                if (death == nullptr || &m->GetEngine() != &engine) {
                    return;
                }
                // Whether the car is the player's is settled when it joins and is copied into the
                // handler, which then need not ask a car that is exploding. The subscription is
                // tied to the car's own object.
                const bool mine = m->IsPlayer();
                (death->ObserveExplode() | rx::Subscribe([this, mine](const Death::Record& r) {
                     // An explosion without a killer, or with one that has no level manager,
                     // counts as not caused by the player.
                     const auto* k = r.killer != nullptr
                                         ? r.killer->GetComponent<VehicleLevelManager>()
                                         : nullptr;
                     deaths.push_back({mine, k != nullptr && k->IsPlayer()});
                 })).AddTo(m->GetGameObject());
            });
        engine.LoadScene(gs::GameManagement::GameSceneManager::MenuScene);
        engine.Step(kFrame);
        di::FindScope<gs::DI::AppScope>(engine)
            ->GetContainer()
            .Resolve<gs::GameManagement::GameState>()
            .Fire(gs::GameManagement::StateTriggers::StartGame);
        engine.Step(kFrame);
        // This stays null if no car was built, so the tests that steer or measure the car assert
        // it first. The engine owns the car, and the pointer is of no use once the match is over.
        player = engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>();
    }
    // Counts by the cue's name and not by its sound, so that two cues playing the same sound would
    // still be told apart.
    int Count(std::string_view name) const {
        int n = 0;
        for (const Cue& c : cues) {
            n += c.row->cue == name ? 1 : 0;
        }
        return n;
    }
    struct Explosion {
        bool player, byPlayer;
    };
    Engine engine;
    GameSound* sound = nullptr;
    gs::Car::PlayerVehicle* player = nullptr;
    std::vector<Cue> cues;
    std::vector<Explosion> deaths;
    // As the last member this is destroyed first, while the engine and the two lists are still
    // there.
    rx::Subscription deathWatch;
};

TEST(MatchSoundTest, AMatchRaisesTheCuesOfWhatHappenedInIt) {
    Heard m(12);
    ASSERT_NE(m.player, nullptr);
    m.player->GetGameObject().AddComponent<PlayerBot>();
    auto& level = *m.player->GetVehicleLevelManager();
    // These counters are fed by the car's own streams, independently of SoundCues, so the
    // comparison below sets two separate accounts of the same match against each other.
    int pickups = 0, levelUps = 0, dashes = 0, dashEnds = 0, traps = 0;
    auto* dash = m.player->GetDash();
    ASSERT_NE(dash, nullptr);
    std::vector<rx::Subscription> watch;
    watch.push_back(level.ObserveGearPickup() | rx::Subscribe([&](int) { ++pickups; }));
    // Skip(1) drops the first value the stream delivers, so the level the car starts with is not
    // counted as a level-up.
    watch.push_back(level.CarLevel().AsObservable() | rx::Skip(1) |
                    rx::Subscribe([&](int) { ++levelUps; }));
    watch.push_back(dash->ObserveStart() | rx::Subscribe([&] { ++dashes; }));
    // The first value of the finish stream is left out as well, so that dashEnds can be compared
    // with the "dashEnd" cues.
    watch.push_back(dash->ObserveFinish() | rx::Skip(1) | rx::Subscribe([&] { ++dashEnds; }));
    watch.push_back(dash->ObserveTrapLaid() | rx::Subscribe([&](GameObject*) { ++traps; }));
    bool dead = false;
    // Runs until the player's car has exploded or 90 seconds of engine time have passed, about
    // 5400 frames. Reaching the limit is no failure: the counts have to agree either way.
    while (!dead && m.engine.Time().time < 90) {
        m.engine.Step(kFrame);
        for (const auto& d : m.deaths) {
            dead = dead || d.player;
        }
    }
    // Without pickups and dashes the equalities below would hold as 0 == 0 and prove nothing.
    ASSERT_GT(pickups, 0);
    ASSERT_GT(dashes, 0);
    EXPECT_EQ(m.Count("gearPickup"), pickups);
    EXPECT_EQ(m.Count("levelUp"), levelUps);
    EXPECT_EQ(m.Count("dashStart"), dashes);
    EXPECT_EQ(m.Count("dashEnd"), dashEnds);
    EXPECT_EQ(m.Count("trapLaid"), traps);
    // Each explosion falls into exactly one of the three counts. The player's own death is taken
    // out first: {player true, byPlayer true}, when two equal cars meet, adds to playerDeaths and
    // not to kills.
    int kills = 0, others = 0, playerDeaths = 0;
    for (const auto& d : m.deaths) {
        playerDeaths += d.player ? 1 : 0;
        kills += !d.player && d.byPlayer ? 1 : 0;
        others += !d.player && !d.byPlayer ? 1 : 0;
    }
    EXPECT_EQ(m.Count("playerKill"), kills);
    EXPECT_EQ(m.Count("carDestroyed"), others);
    EXPECT_EQ(m.Count("playerDeath"), playerDeaths);
    EXPECT_GT(m.Count("gearPickupNear"), 0) << "the computer cars pick up gears too";
    // Names as the logs give them: the player's car, and computer cars with their index.
    for (const Cue& c : m.cues) {
        // A cue of Whose::None belongs to no car, so its name is not checked.
        if (c.row->whose == Whose::Player) {
            EXPECT_EQ(c.car, kPlayerCarName) << c.row->cue;
        } else if (c.row->whose == Whose::Other) {
            EXPECT_NE(c.car.find('#'), std::string::npos) << c.row->cue << " " << c.car;
        }
    }
}

TEST(MatchSoundTest, FiftyCarsNeverClipNeverPassTheVoiceCapAndFarOnesAreCulled) {
    Heard m(50);
    ASSERT_NE(m.player, nullptr);
    m.player->GetGameObject().AddComponent<PlayerBot>();
    const audio::Mixer& mixer = m.sound->GetMixer();
    float highest = 0;
    int busiest = 0;
    int registered = 0;
    while (m.engine.Time().time < 40) {
        m.engine.Step(kFrame);
        // Keeps the largest number of cars present at once, as cars come and go and the number at
        // the end could be lower.
        registered =
            std::max(registered, static_cast<int>(VehicleLevelManager::LevelManagers().size()));
        // The limits are checked after every frame, because a peak that lasts one frame would be
        // gone by the end of the run. The assertion stops at the first breach and gives its time.
        ASSERT_LE(mixer.PeakSum(), kGameMix.headroom + 1e-5f) << "at " << m.engine.Time().time;
        ASSERT_LE(mixer.ActiveVoices(), kGameMix.maxVoices);
        highest = std::max(highest, mixer.PeakSum());
        busiest = std::max(busiest, mixer.ActiveVoices());
    }
    // These lower bounds show that the limits were put to the test: a nearly empty or silent arena
    // would stay under both caps as well.
    EXPECT_GT(registered, 30);
    EXPECT_GT(mixer.Counts().played, 100);
    EXPECT_GT(mixer.Counts().culled, 0) << "cars across the arena are not heard";
    EXPECT_GT(busiest, 2);
    EXPECT_GT(highest, 0.3f);
}

TEST(MatchSoundTest, TheHumFollowsTheCarsSpeedAndBoostAndStopsWithIt) {
    Heard m(0);
    ASSERT_NE(m.player, nullptr);
    // The cast holds only while the mixer runs on the null backend, which keeps the state of its
    // voices for the test to read.
    auto& null = static_cast<audio::NullBackend&>(m.sound->GetMixer().GetBackend());
    // Returns the pitch of the first playing voice at or above the idle pitch, or 0 when there is
    // none. The small tolerance keeps a hum exactly at idle from being missed through rounding.
    auto humPitch = [&] {
        // The hum is the one loop: the voice the null backend gave the engine sound.
        for (int v = 0; v < null.VoiceCount(); ++v) {
            if (null.Playing(v) && null.VoicePitch(v) >= kHum.idlePitch - 1e-4f) {
                return null.VoicePitch(v);
            }
        }
        return 0.0f;
    };
    auto* physics = m.player->GetGameObject().GetComponentInChildren<vehicle::VehiclePhysics>();
    ASSERT_NE(physics, nullptr);
    float lowest = 10, highest = 0;
    for (int i = 0; i < 180; ++i) {
        m.engine.Step(kFrame);
        ASSERT_TRUE(m.sound->Humming());
        // The share of top speed is taken without its sign, so reversing raises the hum too, and
        // it is capped at 1. At half of top speed the expected pitch lies halfway between
        // idlePitch and fullPitch.
        const float speed =
            std::min(1.0f, std::fabs(physics->ForwardSpeed()) / physics->MaxSpeed());
        EXPECT_NEAR(humPitch(), kHum.idlePitch + (kHum.fullPitch - kHum.idlePitch) * speed, 1e-4f);
        lowest = std::min(lowest, humPitch());
        highest = std::max(highest, humPitch());
    }
    EXPECT_GT(highest, lowest) << "the car's speed changes, and the hum with it";
    // A dash boosts: the hum goes up to the boost's pitch.
    auto* dash = m.player->GetDash();
    // Waits for a full gauge, for at most 600 frames or 10 seconds, so that a gauge that never
    // fills cannot hang the test. Settings shortens the cooldown to 1, which keeps the wait brief.
    for (int i = 0; i < 600 && dash->Power() < 1.0f; ++i) {
        m.engine.Step(kFrame);
    }
    dash->StartDash();
    m.engine.Step(kFrame);
    m.engine.Step(kFrame);
    ASSERT_TRUE(physics->IsBoosting());
    EXPECT_FLOAT_EQ(humPitch(), kHum.boostPitch);
    // The count covers the whole run so far, the boost included, so a hum started anew for each
    // change of pitch would show up here as more than one.
    EXPECT_EQ(m.sound->Played("engine"), 1) << "one hum, followed, not restarted";
    // The car gone (the match over): silence.
    di::FindScope<gs::DI::AppScope>(m.engine)
        ->GetContainer()
        .Resolve<gs::GameManagement::GameState>()
        .Fire(gs::GameManagement::StateTriggers::FinishGame);
    m.engine.Step(kFrame);
    m.engine.Step(kFrame);
    EXPECT_FALSE(m.sound->Humming());
}

TEST(MatchSoundTest, QuickPickupsRiseInPitchAndAPauseStartsTheRunAgain) {
    // No match: only the pickups raised here.
    Engine engine;
    // GameSound is needed beside SoundCues because the end of the test looks at the voices really
    // played and not only at the steps of the cues.
    auto& sound = engine.RequireSystem<GameSound>();
    auto& cues = engine.RequireSystem<SoundCues>();
    auto& null = static_cast<audio::NullBackend&>(sound.GetMixer().GetBackend());
    std::vector<int> steps;
    cues.AddListener([&](const Cue& c) { steps.push_back(c.step); });
    // Lets `after` seconds pass and then raises one pickup; 0 raises it without a frame in
    // between. The 1e-9 absorbs rounding in the summed frame times, so that 0.2 seconds takes 12
    // frames and not 13.
    auto pickup = [&](double after) {
        const double until = engine.Time().time + after;
        while (engine.Time().time + 1e-9 < until) {
            engine.Step(kFrame);
        }
        cues.Raise(GameEvent::GearPickup, Whose::Player, Killer::Anyone, "PlayerCar", {});
    };
    pickup(0);
    pickup(0.2);
    pickup(0.2);
    pickup(kGearRunGap + 0.2);  // too late: a new run
    pickup(0.1);
    for (int i = 0; i < 20; ++i) {
        pickup(0.05);
    }
    ASSERT_EQ(steps.size(), 25u);
    // The first three pickups climb 0, 1, 2; the pause longer than kGearRunGap puts the fourth
    // back to 0, and the fifth goes on to 1.
    EXPECT_EQ((std::vector<int>(steps.begin(), steps.begin() + 5)),
              (std::vector<int>{0, 1, 2, 0, 1}));
    // The twenty quick pickups continue from step 1 and would reach 21 if nothing held them, so
    // the last one shows the cap.
    EXPECT_EQ(steps.back(), kGearRunTop) << "an octave at most";
    // The last pickup plays an octave up.
    bool octave = false;
    // Doubling the playback pitch raises a sound by one octave, hence the 2. The voice is searched
    // for because its number is not known here.
    for (int v = 0; v < null.VoiceCount(); ++v) {
        octave = octave || (null.Playing(v) && std::fabs(null.VoicePitch(v) - 2.0f) < 1e-4f);
    }
    EXPECT_TRUE(octave);
    // Other cars' pickups make no run of the player's.
    steps.clear();
    // This comes straight after a long run of the player's, with no frame in between, so a run
    // shared between cars would give a step above 0.
    cues.Raise(GameEvent::GearPickup, Whose::Other, Killer::Anyone, "Car#1", {});
    EXPECT_EQ(steps, std::vector<int>{0});
}

TEST(MatchSoundTest, AUiTapIsHeardOnceAndOtherCarsFadeWithDistanceFromThePlayer) {
    Heard m(0);
    auto& cues = m.engine.RequireSystem<SoundCues>();
    // The distances below are measured from the player's car, so the cues are placed relative to
    // where it stands now.
    const Vec3 me = m.player->GetVehicleLevelManager()->GetTransform().Position();
    const int before = m.sound->GetMixer().Counts().culled;
    // Five units past the mix's maximum distance, the cue is still raised but has to end in the
    // culled count and not in a voice.
    cues.Raise(GameEvent::CarDestroyed, Whose::Other, Killer::NotPlayer, "Car#1",
               me + Vec3{kGameMix.maxDistance + 5, 0, 0});
    EXPECT_EQ(m.sound->GetMixer().Counts().culled, before + 1);
    // Counted under the sound's name, "explosion", while the cue is called "carDestroyed".
    // Comparing with the count before keeps earlier sounds out of the result.
    const int played = m.sound->Played("explosion");
    cues.Raise(GameEvent::CarDestroyed, Whose::Other, Killer::NotPlayer, "Car#1",
               me + Vec3{3, 0, 0});
    EXPECT_EQ(m.sound->Played("explosion"), played + 1);
    // A button watched twice still taps once.
    auto* scope = di::FindScope<gs::DI::AppScope>(m.engine);
    ASSERT_NE(scope, nullptr);
    GameObject& o = m.engine.CreateObject("Button");
    o.AddComponent<ui::RectTransform>(ui::RectDef::Stretch());
    auto& button = o.AddComponent<ui::Button>();
    cues.WatchButton(button);
    cues.WatchButton(button);
    m.engine.Step(kFrame);
    // Taken after both watches and a frame, so only the click itself can raise the count.
    const int taps = m.sound->Played("tap");
    button.Click();
    EXPECT_EQ(m.sound->Played("tap"), taps + 1);
}

}  // namespace
}  // namespace arena::content
