#pragma once

// Sound effects: short mono buffers made at start-up, played on a small set of voices through
// a backend (OpenAL natively and in the browser, or the null backend that only counts). The
// mixer here decides what may sound: a cap on voices playing at once, distance attenuation and
// culling around a listener, and a headroom budget that keeps the sum of every playing voice's
// peak below full scale, so no mix of them can clip. It knows nothing of what the sounds mean.
//
//   audio::Mixer mixer(audio::OpenBackend(), {.maxVoices = 12});
//   audio::SoundId hit = mixer.AddSound("hit", Synthesised());
//   mixer.Play(hit, {.gain = 0.5f, .positional = true, .position = where});
//   mixer.Update(now);  // once a frame: voices that ended give their slot back

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace arena::audio {

// Mono samples in -1..1.
struct SoundData {
    int sampleRate = 22050;
    std::vector<float> samples;
    // Seconds of sound at pitch 1.
    double Duration() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
    }
};

// The device side: buffers and a fixed set of voices (sources), addressed by index.
class Backend {
public:
    virtual ~Backend() = default;
    // "openal" or "null": for logs and tests.
    virtual std::string_view Name() const = 0;
    // Voices the device gave (the mixer never uses more).
    virtual int VoiceCount() const = 0;
    // A buffer for the sound; -1 when the device refused it.
    virtual int CreateBuffer(const SoundData& sound) = 0;
    virtual void Start(int voice, int buffer, float gain, float pitch, bool loop) = 0;
    virtual void Set(int voice, float gain, float pitch) = 0;
    virtual void Stop(int voice) = 0;
    // The mixer's clock (seconds), once a frame before the voices are polled.
    virtual void Tick(double /*now*/) {}
    // Whether the voice still sounds.
    virtual bool Playing(int voice) = 0;
    // Every voice at once (mute, a hidden page).
    virtual void SetMasterGain(float gain) = 0;
};

// What the null backend saw: sounds that would have played and the rest.
struct NullCounts {
    int buffers = 0;
    int starts = 0;
    int stops = 0;
    std::vector<int> startsByBuffer;  // by buffer index
    float masterGain = 1;
};

// A backend without a device: voices "play" for their buffer's duration (divided by the pitch)
// on the mixer's clock, and every call is counted.
class NullBackend : public Backend {
public:
    explicit NullBackend(int voices = 32) : voices_(static_cast<size_t>(voices)) {}
    std::string_view Name() const override { return "null"; }
    int VoiceCount() const override { return static_cast<int>(voices_.size()); }
    int CreateBuffer(const SoundData& sound) override;
    void Start(int voice, int buffer, float gain, float pitch, bool loop) override;
    void Set(int voice, float gain, float pitch) override;
    void Stop(int voice) override;
    void Tick(double now) override { now_ = now; }
    bool Playing(int voice) override;
    void SetMasterGain(float gain) override { counts_.masterGain = gain; }

    const NullCounts& Counts() const { return counts_; }
    // The gain and pitch a voice was last given.
    float VoiceGain(int voice) const { return voices_[static_cast<size_t>(voice)].gain; }
    float VoicePitch(int voice) const { return voices_[static_cast<size_t>(voice)].pitch; }

private:
    struct Voice {
        bool on = false;
        bool loop = false;
        double length = 0;  // seconds at pitch 1
        double startedAt = -1;
        float gain = 0, pitch = 1;
    };
    std::vector<double> lengths_;
    std::vector<Voice> voices_;
    double now_ = 0;
    NullCounts counts_;
};

// The OpenAL device (OpenAL Soft natively, emscripten's over Web Audio in the page), or null
// when none opens; `voices` sources at most.
std::unique_ptr<Backend> OpenOpenAl(int voices);
// OpenOpenAl, else the null backend: there is always somewhere to play.
std::unique_ptr<Backend> OpenBackend(int voices = 16);

using SoundId = int;  // index of a sound in its mixer; -1: none
inline constexpr SoundId kNoSound = -1;

// A playing voice, valid until it ends or is stopped (a stale handle does nothing).
struct Voice {
    int slot = -1;
    uint32_t generation = 0;
    bool Valid() const { return slot >= 0; }
};

struct MixDef {
    int maxVoices = 12;  // voices at once, whatever the backend offers
    // Distance attenuation of positional sounds: full gain up to `referenceDistance` from the
    // listener, then reference / distance; culled beyond `maxDistance`.
    float referenceDistance = 10;
    float maxDistance = 70;
    // A voice quieter than this (after attenuation) is not worth a slot: culled.
    float minGain = 0.02f;
    // The sum over playing voices of peak x gain stays at or below this (1: full scale).
    float headroom = 1.0f;
};

struct PlayDef {
    float gain = 1;
    float pitch = 1;
    int priority = 0;  // a busy mixer gives a slot to a higher priority, taking it from a lower
    bool loop = false;
    bool positional = false;  // attenuated by its distance to the listener
    Vec3 position{};
};

// What the mixer did with the sounds asked of it.
struct MixCounts {
    int played = 0;
    int culled = 0;    // too far, or too quiet to hear
    int dropped = 0;   // no slot and no voice of a lower priority to take it from
    int stolen = 0;    // voices cut short for a more important sound
    int squeezed = 0;  // played quieter than asked, to keep the headroom
    int locked = 0;    // asked for before the mixer was unlocked
};

class Mixer {
public:
    explicit Mixer(std::unique_ptr<Backend> backend, const MixDef& def = {});
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Adds a sound (its peak is measured here); its id, or kNoSound when the device refused.
    SoundId AddSound(std::string name, const SoundData& sound);
    SoundId Find(std::string_view name) const;
    const std::string& SoundName(SoundId id) const { return sounds_[static_cast<size_t>(id)].name; }
    int SoundCount() const { return static_cast<int>(sounds_.size()); }

    // Starts the sound; an invalid voice when it was culled, dropped or the mixer is locked.
    Voice Play(SoundId sound, const PlayDef& def);
    // New gain and pitch (and place) of a playing voice, under the same rules of distance and
    // headroom as at its start.
    void Set(Voice voice, float gain, float pitch);
    void SetPosition(Voice voice, Vec3 position);
    void Stop(Voice voice);
    bool Playing(Voice voice) const;

    void SetListener(Vec3 position) { listener_ = position; }
    Vec3 Listener() const { return listener_; }
    // Until unlocked nothing starts (a browser lets a page sound only after a user gesture).
    void SetLocked(bool locked) { locked_ = locked; }
    bool Locked() const { return locked_; }
    // Mute (the player's) and silence (a hidden page) both take every voice to 0 at once.
    void SetMuted(bool muted);
    void SetSilenced(bool silenced);
    bool Muted() const { return muted_; }

    // Once a frame with the clock the voices run on: ended voices give their slot back.
    void Update(double now);

    int ActiveVoices() const;
    // Sum over playing voices of their sound's peak times their gain: never above the
    // headroom.
    float PeakSum() const;
    const MixCounts& Counts() const { return counts_; }
    Backend& GetBackend() { return *backend_; }
    const MixDef& Def() const { return def_; }
    // The gain a positional sound has at `distance` from the listener (before culling).
    float Attenuation(float distance) const;

private:
    struct Sound {
        std::string name;
        int buffer = -1;
        float peak = 0;
    };
    struct Slot {
        bool on = false;
        uint32_t generation = 0;
        SoundId sound = kNoSound;
        int priority = 0;
        float asked = 0;  // gain before attenuation and headroom
        float gain = 0;   // as given to the backend
        float pitch = 1;
        bool positional = false;
        Vec3 position{};
        uint64_t order = 0;  // start order, for the oldest of equals
    };

    Slot* Resolve(Voice voice);
    const Slot* Resolve(Voice voice) const;
    float Attenuated(const Slot& slot) const;
    float PeakSumExcept(int slot) const;
    void Release(int slot);
    void ApplyMaster();

    std::unique_ptr<Backend> backend_;
    MixDef def_;
    std::vector<Sound> sounds_;
    std::vector<Slot> slots_;
    std::vector<int> victims_;  // the voices a sound being started would take
    Vec3 listener_{};
    double now_ = 0;
    uint64_t order_ = 0;
    bool locked_ = false;
    bool muted_ = false;
    bool silenced_ = false;
    MixCounts counts_;
};

}  // namespace arena::audio
