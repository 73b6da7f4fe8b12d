// The mixer over the null backend: the voice cap and who keeps a voice, distance attenuation
// and culling, the headroom that keeps any mix under full scale, voices ending, the lock
// before a gesture, mute; and the OpenAL backend through OpenAL Soft's "No Output" device.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/audio/audio.h"

namespace arena::audio {
namespace {

// A second of a constant at `peak`, 1000 samples a second.
SoundData Tone(float peak = 1.0f, int samples = 1000) {
    return SoundData{.sampleRate = 1000, .samples = std::vector<float>(samples, peak)};
}

struct Fixture {
    explicit Fixture(MixDef def = {.maxVoices = 4, .headroom = 100}) {
        auto backend = std::make_unique<NullBackend>(8);
        null = backend.get();
        mixer = std::make_unique<Mixer>(std::move(backend), def);
        tone = mixer->AddSound("tone", Tone());
    }
    NullBackend* null = nullptr;
    std::unique_ptr<Mixer> mixer;
    SoundId tone = kNoSound;
};

TEST(MixerTest, NeverMoreVoicesThanTheCapAndABusyMixerDropsTheLeastImportant) {
    struct Case {
        const char* what;
        std::vector<PlayDef> playing;  // fills the four voices
        PlayDef next;
        bool plays;
        int victim;  // index into playing that lost its voice; -1: none
    };
    const PlayDef p0{.gain = 0.5f, .priority = 0};
    const std::vector<Case> cases = {
        {"an equal sound, no louder: dropped", {p0, p0, p0, p0}, p0, false, -1},
        {"an equal priority but louder: takes the oldest quietest",
         {p0, {.gain = 0.3f}, {.gain = 0.3f}, p0},
         {.gain = 0.6f},
         true,
         1},
        {"a higher priority takes the lowest",
         {{.gain = 0.9f, .priority = 2},
          {.gain = 0.9f, .priority = 1},
          {.gain = 0.9f, .priority = 3},
          {.gain = 0.9f, .priority = 2}},
         {.gain = 0.1f, .priority = 2},
         true,
         1},
        {"a lower priority, however loud: dropped",
         {{.gain = 0.1f, .priority = 5},
          {.gain = 0.1f, .priority = 5},
          {.gain = 0.1f, .priority = 5},
          {.gain = 0.1f, .priority = 5}},
         {.gain = 1.0f, .priority = 4},
         false,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        std::vector<Voice> voices;
        for (const PlayDef& d : c.playing) {
            voices.push_back(f.mixer->Play(f.tone, d));
            ASSERT_TRUE(voices.back().Valid());
        }
        const Voice next = f.mixer->Play(f.tone, c.next);
        EXPECT_EQ(next.Valid(), c.plays);
        EXPECT_EQ(f.mixer->ActiveVoices(), 4);
        for (size_t i = 0; i < voices.size(); ++i) {
            EXPECT_EQ(f.mixer->Playing(voices[i]), static_cast<int>(i) != c.victim)
                << "voice " << i;
        }
        EXPECT_EQ(f.mixer->Counts().dropped, c.plays ? 0 : 1);
        EXPECT_EQ(f.mixer->Counts().stolen, c.victim >= 0 ? 1 : 0);
    }
}

TEST(MixerTest, PositionalSoundsFadeWithDistanceAndFarOnesAreCulled) {
    struct Case {
        Vec3 at;
        float gain;
        float heard;  // 0: culled
    };
    const MixDef def{.maxVoices = 4,
                     .referenceDistance = 10,
                     .maxDistance = 50,
                     .minGain = 0.02f,
                     .headroom = 100};
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0.8f, 0.8f},   // at the listener
        {{10, 0, 0}, 0.8f, 0.8f},  // within the reference distance: full
        {{0, 0, 20}, 0.8f, 0.4f},  // twice as far: half
        {{40, 0, 0}, 0.8f, 0.2f},  // four times: a quarter
        {{51, 0, 0}, 1.0f, 0},     // past the last distance
        {{40, 0, 0}, 0.05f, 0},    // audible nearby, too quiet out there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at.x << "," << c.at.z << " gain " << c.gain);
        Fixture f(def);
        f.mixer->SetListener({0, 0, 0});
        const Voice v =
            f.mixer->Play(f.tone, {.gain = c.gain, .positional = true, .position = c.at});
        if (c.heard == 0) {
            EXPECT_FALSE(v.Valid());
            EXPECT_EQ(f.mixer->Counts().culled, 1);
            EXPECT_EQ(f.null->Counts().starts, 0);
        } else {
            ASSERT_TRUE(v.Valid());
            EXPECT_FLOAT_EQ(f.null->VoiceGain(v.slot), c.heard);
        }
    }
    // The listener moves with the player; a sound not positional ignores it.
    Fixture f(def);
    f.mixer->SetListener({1000, 0, 0});
    EXPECT_TRUE(f.mixer->Play(f.tone, {.gain = 0.5f}).Valid());
    EXPECT_FALSE(f.mixer->Play(f.tone, {.gain = 0.5f, .positional = true}).Valid());
}

TEST(MixerTest, TheSumOfPeaksNeverPassesTheHeadroomWhateverIsAskedFor) {
    const MixDef def{.maxVoices = 12, .headroom = 1.0f};
    Fixture f(def);
    const SoundId loud = f.mixer->AddSound("loud", Tone(0.5f));  // peak 0.5
    // A loop that is always there, as an engine hum would be.
    const Voice hum = f.mixer->Play(f.tone, {.gain = 0.2f, .priority = 10, .loop = true});
    ASSERT_TRUE(hum.Valid());
    double now = 0;
    float highest = 0;
    // Fifty sources each asking for sounds every frame, at all priorities.
    for (int frame = 0; frame < 120; ++frame) {
        now += 1.0 / 60;
        f.mixer->Update(now);
        for (int car = 0; car < 50; ++car) {
            const SoundId s = car % 3 == 0 ? loud : f.tone;
            f.mixer->Play(
                s, {.gain = 0.1f + 0.02f * static_cast<float>(car % 40), .priority = car % 7});
            highest = std::max(highest, f.mixer->PeakSum());
            ASSERT_LE(f.mixer->PeakSum(), 1.0f + 1e-5f) << "frame " << frame << " car " << car;
            ASSERT_LE(f.mixer->ActiveVoices(), 12);
        }
        // The loop asks for more than there is room for: it gets what is left.
        f.mixer->Set(hum, 0.9f, 1.0f);
        ASSERT_LE(f.mixer->PeakSum(), 1.0f + 1e-5f);
    }
    EXPECT_GT(highest, 0.9f) << "the budget is used, not left idle";
    EXPECT_TRUE(f.mixer->Playing(hum)) << "nothing of a lower priority takes the loop's voice";
    EXPECT_GT(f.mixer->Counts().squeezed + f.mixer->Counts().stolen, 0);
}

TEST(MixerTest, AnImportantSoundMakesRoomByStoppingLesserOnesBeforeItIsPlayedQuieter) {
    Fixture f({.maxVoices = 8, .headroom = 1.0f});
    std::vector<Voice> small;
    for (int i = 0; i < 4; ++i) {
        small.push_back(f.mixer->Play(f.tone, {.gain = 0.25f, .priority = 0}));
    }
    EXPECT_FLOAT_EQ(f.mixer->PeakSum(), 1.0f);
    // Priority 5 at 0.6: three of the small ones go (two would leave 0.5), and it plays as
    // loud as asked.
    const Voice big = f.mixer->Play(f.tone, {.gain = 0.6f, .priority = 5});
    ASSERT_TRUE(big.Valid());
    EXPECT_FLOAT_EQ(f.null->VoiceGain(big.slot), 0.6f);
    EXPECT_EQ(f.mixer->Counts().stolen, 3);
    EXPECT_TRUE(f.mixer->Playing(small[3])) << "the newest of the equals stays";
    // The lowest priority finds nothing below it to stop: squeezed into what is left.
    const Voice same = f.mixer->Play(f.tone, {.gain = 0.6f, .priority = 0});
    ASSERT_TRUE(same.Valid());
    EXPECT_NEAR(f.null->VoiceGain(same.slot), 0.15f, 1e-5f);
    EXPECT_EQ(f.mixer->Counts().squeezed, 1);
    EXPECT_NEAR(f.mixer->PeakSum(), 1.0f, 1e-5f);
    // Another important one stops both lesser voices, then is squeezed beside the first.
    const Voice other = f.mixer->Play(f.tone, {.gain = 0.6f, .priority = 5});
    ASSERT_TRUE(other.Valid());
    EXPECT_NEAR(f.null->VoiceGain(other.slot), 0.4f, 1e-5f);
    EXPECT_FALSE(f.mixer->Playing(small[3]));
    EXPECT_FALSE(f.mixer->Playing(same));
    EXPECT_TRUE(f.mixer->Playing(big));
    // Nothing is left for a sound too quiet to squeeze in: dropped.
    const Voice none = f.mixer->Play(f.tone, {.gain = 0.3f, .priority = 5});
    EXPECT_FALSE(none.Valid());
    EXPECT_EQ(f.mixer->Counts().dropped, 1);
}

// A sound that will not fit even once the voices it may take are gone takes none of them:
// the lesser voice plays on, whether it was wanted for its slot or for its share of headroom.
TEST(MixerTest, ASoundDroppedForWantOfHeadroomStopsNoVoice) {
    struct Case {
        const char* what;
        int maxVoices;
    };
    const Case cases[] = {{"every voice busy: the lesser one's slot", 2},
                          {"a free voice: the lesser one's headroom", 3}};
    for (const Case& c : cases) {
        Fixture f({.maxVoices = c.maxVoices, .minGain = 0.5f, .headroom = 1.0f});
        const SoundId soft = f.mixer->AddSound("soft", Tone(0.2f));
        // Peaks: 0.2 x 0.5 for the lesser voice, 1 x 0.9 for the important one.
        const Voice lesser = f.mixer->Play(soft, {.gain = 0.5f, .priority = 0});
        const Voice important = f.mixer->Play(f.tone, {.gain = 0.9f, .priority = 5});
        ASSERT_TRUE(lesser.Valid() && important.Valid()) << c.what;
        // Stopping the lesser voice would leave 0.1 of headroom: under the least gain heard.
        const Voice next = f.mixer->Play(f.tone, {.gain = 1.0f, .priority = 3});
        EXPECT_FALSE(next.Valid()) << c.what;
        EXPECT_EQ(f.mixer->Counts().dropped, 1) << c.what;
        EXPECT_EQ(f.mixer->Counts().stolen, 0) << c.what;
        EXPECT_TRUE(f.mixer->Playing(lesser)) << c.what;
        EXPECT_EQ(f.null->Counts().stops, 0) << c.what;
    }
}

TEST(MixerTest, VoicesEndWithTheirSoundAtTheirPitchAndLoopsPlayOn) {
    Fixture f;
    const Voice normal = f.mixer->Play(f.tone, {.gain = 0.5f});            // 1 s
    const Voice fast = f.mixer->Play(f.tone, {.gain = 0.5f, .pitch = 2});  // 0.5 s
    const Voice loop = f.mixer->Play(f.tone, {.gain = 0.5f, .loop = true});
    f.mixer->Update(0.4);
    EXPECT_TRUE(f.mixer->Playing(fast));
    f.mixer->Update(0.6);
    EXPECT_FALSE(f.mixer->Playing(fast));
    EXPECT_TRUE(f.mixer->Playing(normal));
    f.mixer->Update(1.1);
    EXPECT_FALSE(f.mixer->Playing(normal));
    f.mixer->Update(100);
    EXPECT_TRUE(f.mixer->Playing(loop));
    EXPECT_EQ(f.mixer->ActiveVoices(), 1);
    // A handle of an ended voice touches nothing, not the new voice in its slot.
    const Voice next = f.mixer->Play(f.tone, {.gain = 0.3f});
    ASSERT_EQ(next.slot, normal.slot == loop.slot ? fast.slot : next.slot);
    f.mixer->Set(normal, 0.9f, 1);
    f.mixer->Set(fast, 0.9f, 1);
    f.mixer->Stop(normal);
    f.mixer->Stop(fast);
    EXPECT_TRUE(f.mixer->Playing(next));
    EXPECT_FLOAT_EQ(f.null->VoiceGain(next.slot), 0.3f);
    f.mixer->Stop(loop);
    EXPECT_FALSE(f.mixer->Playing(loop));
}

TEST(MixerTest, NothingStartsWhileLockedAndMuteOrSilenceTakeEverythingToZero) {
    Fixture f;
    f.mixer->SetLocked(true);
    EXPECT_FALSE(f.mixer->Play(f.tone, {.gain = 0.5f}).Valid());
    EXPECT_EQ(f.null->Counts().starts, 0);
    EXPECT_EQ(f.mixer->Counts().locked, 1);
    f.mixer->SetLocked(false);
    EXPECT_TRUE(f.mixer->Play(f.tone, {.gain = 0.5f}).Valid());
    EXPECT_EQ(f.null->Counts().startsByBuffer[0], 1);

    struct Case {
        bool muted, silenced;
        float master;
    };
    for (const Case c :
         {Case{false, false, 1}, Case{true, false, 0}, Case{false, true, 0}, Case{true, true, 0}}) {
        f.mixer->SetMuted(c.muted);
        f.mixer->SetSilenced(c.silenced);
        EXPECT_EQ(f.null->Counts().masterGain, c.master) << c.muted << c.silenced;
    }
    // Unmuted while the page is still hidden: silent until it is shown.
    f.mixer->SetMuted(true);
    f.mixer->SetSilenced(true);
    f.mixer->SetMuted(false);
    EXPECT_EQ(f.null->Counts().masterGain, 0);
    f.mixer->SetSilenced(false);
    EXPECT_EQ(f.null->Counts().masterGain, 1);
}

TEST(MixerTest, ASoundTheDeviceRefusesIsNoSoundAndPlaysNothing) {
    class Refusing : public NullBackend {
    public:
        int CreateBuffer(const SoundData&) override { return -1; }
    };
    Mixer mixer(std::make_unique<Refusing>(), {});
    EXPECT_EQ(mixer.AddSound("x", Tone()), kNoSound);
    EXPECT_EQ(mixer.Find("x"), kNoSound);
    EXPECT_FALSE(mixer.Play(kNoSound, {}).Valid());
    EXPECT_FALSE(mixer.Play(7, {}).Valid());
}

// The real library, playing into nothing.
TEST(MixerTest, OpenAlPlaysThroughTheSameInterface) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::unique_ptr<Backend> backend = OpenOpenAl(6);
    ASSERT_NE(backend, nullptr) << "OpenAL Soft's null device opens";
    EXPECT_EQ(backend->Name(), "openal");
    EXPECT_EQ(backend->VoiceCount(), 6);
    Mixer mixer(std::move(backend), {.maxVoices = 4});
    const SoundId tone = mixer.AddSound("tone", Tone(0.5f, 4000));  // 4 s
    ASSERT_NE(tone, kNoSound);
    const Voice v = mixer.Play(tone, {.gain = 0.5f, .pitch = 1.2f});
    ASSERT_TRUE(v.Valid());
    mixer.Update(0);
    EXPECT_TRUE(mixer.Playing(v));
    mixer.SetMuted(true);
    mixer.Stop(v);
    mixer.Update(0);
    EXPECT_FALSE(mixer.Playing(v));
    EXPECT_EQ(mixer.ActiveVoices(), 0);
}

}  // namespace
}  // namespace arena::audio
