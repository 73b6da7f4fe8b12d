#include "content/sound_bank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/core/math.h"

namespace arena::content {
namespace {

constexpr float kTwoPi = 2.0f * kPi;

// Fades the edges over `fade` seconds (no clicks) and normalises the peak to 1. One copy for
// every sound.
audio::SoundData Finish(std::vector<float> samples, float fade) {
    const size_t n = samples.size();
    const size_t edge = std::min(n / 2, static_cast<size_t>(fade * kSoundRate));
    for (size_t i = 0; i < edge; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(edge);
        samples[i] *= k;
        samples[n - 1 - i] *= k;
    }
    float peak = 0;
    for (float s : samples) {
        peak = std::max(peak, std::fabs(s));
    }
    if (peak > 0) {
        for (float& s : samples) {
            s /= peak;
        }
    }
    return audio::SoundData{.sampleRate = kSoundRate, .samples = std::move(samples)};
}

// White noise from a fixed seed (the game's random numbers are not touched).
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

private:
    uint32_t state_;
};

// A one-pole low-pass filter whose cut-off may move.
class LowPass {
public:
    // The coefficient w / (1 + w) stands in for 1 - e^-w: close for the cut-offs of effects,
    // and no exponential a sample.
    float Run(float in, float cutoffHz) {
        const float w = kTwoPi * cutoffHz / kSoundRate;
        y_ += w / (1.0f + w) * (in - y_);
        return y_;
    }

private:
    float y_ = 0;
};

// An oscillator whose frequency may change from sample to sample.
class Oscillator {
public:
    float Sine(float hz) { return Sin(Advance(hz) * kTwoPi); }
    float Square(float hz) { return Advance(hz) < 0.5f ? 1.0f : -1.0f; }
    float Saw(float hz) { return 2.0f * Advance(hz) - 1.0f; }
    float Triangle(float hz) {
        const float p = Advance(hz);
        return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
    }

private:
    float Advance(float hz) {
        const float p = phase_;
        phase_ += hz / kSoundRate;
        phase_ -= std::floor(phase_);
        return p;
    }
    float phase_ = 0;
};

// One voice of a sound: a waveform whose frequency slides from f0 to f1 over the rest of the
// sound, shaped by an attack and an exponential decay (0: held), through a low-pass filter
// sliding from cut0 to cut1 (0: none), starting `start` seconds in.
enum class Wave { Sine, Triangle, Square, Saw, Noise };
struct Layer {
    Wave wave;
    float f0, f1;
    float gain;
    float start, attack, decay;
    float cut0 = 0, cut1 = 0;
};
struct Recipe {
    const char* name;
    float seconds;
    float fade;  // seconds faded at each end; 0 for a loop
    std::array<Layer, 5> layers;
    int count;
};

// Every sound as data, rendered by one routine.
constexpr Recipe kRecipes[] = {
    // The engine: a low fundamental and its first harmonics, held; whole cycles of every
    // partial fit the buffer (55 Hz x 0.4 s = 22), so the loop runs on without a step.
    {"engine",
     0.4f,
     0,
     {{{Wave::Sine, 55, 55, 1, 0, 0, 0},
       {Wave::Sine, 110, 110, 0.55f, 0, 0, 0},
       {Wave::Sine, 165, 165, 0.4f, 0, 0, 0},
       {Wave::Sine, 220, 220, 0.22f, 0, 0, 0},
       {Wave::Sine, 275, 275, 0.12f, 0, 0, 0}}},
     5},
    // A gear: a bright blip sliding up a fifth.
    {"gear",
     0.09f,
     0.004f,
     {{{Wave::Sine, 1046.5f, 1570, 1, 0, 0.003f, 0.025f},
       {Wave::Triangle, 2093, 3140, 0.25f, 0, 0.003f, 0.025f}}},
     2},
    // A level up: a rising arpeggio, C E G C.
    {"levelUp",
     0.5f,
     0.004f,
     {{{Wave::Triangle, 523.25f, 523.25f, 1, 0, 0.004f, 0.05f},
       {Wave::Triangle, 659.25f, 659.25f, 1, 0.08f, 0.004f, 0.05f},
       {Wave::Triangle, 783.99f, 783.99f, 1, 0.16f, 0.004f, 0.05f},
       {Wave::Square, 1046.5f, 1046.5f, 0.6f, 0.24f, 0.004f, 0.12f}}},
     4},
    // A dash: a burst of noise whose filter opens, over a rising tone.
    {"dashStart",
     0.35f,
     0.004f,
     {{{Wave::Noise, 0, 0, 1, 0, 0.03f, 0.12f, 400, 5400},
       {Wave::Saw, 110, 285, 0.35f, 0, 0.03f, 0.12f}}},
     2},
    // The end of a dash: a short falling sigh.
    {"dashEnd",
     0.2f,
     0.004f,
     {{{Wave::Noise, 0, 0, 0.6f, 0, 0.01f, 0.06f, 2500, 700},
       {Wave::Sine, 420, 240, 0.4f, 0, 0.01f, 0.06f}}},
     2},
    // A trap laid: a metallic clank of inharmonic partials.
    {"trap",
     0.16f,
     0.004f,
     {{{Wave::Sine, 612, 612, 1, 0, 0.002f, 0.035f},
       {Wave::Sine, 1381, 1381, 0.7f, 0, 0.002f, 0.035f},
       {Wave::Sine, 2273, 2273, 0.4f, 0, 0.002f, 0.035f}}},
     3},
    // An explosion: low-passed noise closing down over a falling thump.
    {"explosion",
     0.7f,
     0.004f,
     {{{Wave::Noise, 0, 0, 2.5f, 0, 0.004f, 0.15f, 2600, 120},
       {Wave::Sine, 100, 30, 0.8f, 0, 0.004f, 0.15f}}},
     2},
    // The player's death: a longer explosion and a tone falling an octave.
    {"playerDeath",
     1.0f,
     0.004f,
     {{{Wave::Noise, 0, 0, 2.5f, 0, 0.004f, 0.22f, 2600, 120},
       {Wave::Sine, 120, 30, 0.8f, 0, 0.004f, 0.22f},
       {Wave::Triangle, 330, 165, 0.35f, 0, 0.02f, 0.35f}}},
     3},
    // A tap on a button: a tiny click.
    {"tap", 0.035f, 0.004f, {{{Wave::Sine, 1800, 1800, 1, 0, 0.001f, 0.008f}}}, 1},
};

audio::SoundData Render(const Recipe& r) {
    std::vector<float> samples(static_cast<size_t>(r.seconds * kSoundRate));
    for (int l = 0; l < r.count; ++l) {
        const Layer& layer = r.layers[static_cast<size_t>(l)];
        Oscillator o;
        Noise noise(0x2545f491u + 0x9e3779b9u * static_cast<uint32_t>(l));
        LowPass lp;
        const float span = std::max(r.seconds - layer.start, 1e-3f);
        // The decay as a factor a sample, from the end of the attack on.
        const float fall = layer.decay > 0 ? Exp(-1.0f / (layer.decay * kSoundRate)) : 1.0f;
        float held = 1;
        for (size_t i = static_cast<size_t>(layer.start * kSoundRate); i < samples.size(); ++i) {
            const float local = static_cast<float>(i) / kSoundRate - layer.start;
            const float u = local / span;
            const float f = layer.f0 + (layer.f1 - layer.f0) * u;
            float v = 0;
            switch (layer.wave) {
                case Wave::Sine:
                    v = o.Sine(f);
                    break;
                case Wave::Triangle:
                    v = o.Triangle(f);
                    break;
                case Wave::Square:
                    v = o.Square(f);
                    break;
                case Wave::Saw:
                    v = o.Saw(f);
                    break;
                case Wave::Noise:
                    v = noise.Next();
                    break;
            }
            if (layer.cut0 > 0) {
                v = lp.Run(v, layer.cut0 + (layer.cut1 - layer.cut0) * u);
            }
            float envelope = held;
            if (local < layer.attack) {
                envelope = local / layer.attack;
            } else {
                held *= fall;
            }
            samples[i] += layer.gain * envelope * v;
        }
    }
    return Finish(std::move(samples), r.fade);
}

}  // namespace

std::vector<NamedSound> SynthesiseSounds() {
    std::vector<NamedSound> out;
    out.reserve(std::size(kRecipes));
    for (const Recipe& r : kRecipes) {
        out.push_back({r.name, Render(r)});
    }
    return out;
}

}  // namespace arena::content
