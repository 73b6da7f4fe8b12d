#include "content/sound_bank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/math.h"

namespace arena::content {
namespace {

constexpr float kTwoPi = 2.0f * kPi;

// A buffer of `seconds` filled by `f(t, i)`, then its edges faded (no clicks) and normalised.
template <typename F>
audio::SoundData Make(float seconds, F f, float fade = 0.004f) {
    audio::SoundData out;
    out.sampleRate = kSoundRate;
    const size_t n = static_cast<size_t>(seconds * kSoundRate);
    out.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kSoundRate;
        out.samples[i] = f(t, i);
    }
    const size_t edge = std::min(n / 2, static_cast<size_t>(fade * kSoundRate));
    for (size_t i = 0; i < edge; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(edge);
        out.samples[i] *= k;
        out.samples[n - 1 - i] *= k;
    }
    float peak = 0;
    for (float s : out.samples) {
        peak = std::max(peak, std::fabs(s));
    }
    if (peak > 0) {
        for (float& s : out.samples) {
            s /= peak;
        }
    }
    return out;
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
    float Run(float in, float cutoffHz) {
        const float a = 1.0f - Exp(-kTwoPi * cutoffHz / kSoundRate);
        y_ += a * (in - y_);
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

// Attack then exponential decay.
float Envelope(float t, float attack, float decay) {
    return t < attack ? t / attack : Exp(-(t - attack) / decay);
}

// The engine: a low fundamental and its first harmonics, with a slow wobble of the upper ones;
// whole cycles of every partial fit the buffer, so the loop runs on without a step.
audio::SoundData Engine() {
    constexpr float kBase = 55.0f;  // 22 cycles in 0.4 s; the wobble makes 2
    constexpr float kPartials[] = {1.0f, 0.55f, 0.4f, 0.22f, 0.12f};
    Oscillator partial[5], wobble;
    return Make(
        0.4f,
        [&](float /*t*/, size_t) {
            const float w = 0.8f + 0.2f * wobble.Sine(5.0f);
            float s = 0;
            for (int k = 0; k < 5; ++k) {
                const float amp = kPartials[k] * (k > 1 ? w : 1.0f);
                s += amp * partial[k].Sine(kBase * static_cast<float>(k + 1));
            }
            return s;
        },
        0.0f);
}

// A gear: a bright blip sliding up a fifth.
audio::SoundData Gear() {
    Oscillator o, h;
    return Make(0.09f, [&](float t, size_t) {
        const float f = 1046.5f * (1.0f + 0.5f * std::min(1.0f, t / 0.03f));
        return Envelope(t, 0.003f, 0.025f) * (o.Sine(f) + 0.25f * h.Triangle(2 * f));
    });
}

// A level up: a rising arpeggio (C E G C) of square-ish tones.
audio::SoundData LevelUp() {
    constexpr float kNotes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    constexpr float kStep = 0.08f;
    Oscillator o, s;
    return Make(0.5f, [&](float t, size_t) {
        const int note = std::min(3, static_cast<int>(t / kStep));
        const float local = t - static_cast<float>(note) * kStep;
        const float decay = note == 3 ? 0.12f : 0.05f;
        const float f = kNotes[note];
        return Envelope(local, 0.004f, decay) * (0.7f * o.Triangle(f) + 0.3f * s.Square(f));
    });
}

// A dash: a burst of noise whose filter opens, with a rising tone under it.
audio::SoundData DashStart() {
    Noise noise(0x2545f491u);
    LowPass lp;
    Oscillator o;
    return Make(0.35f, [&](float t, size_t) {
        const float cut = 400.0f + 5000.0f * std::min(1.0f, t / 0.2f);
        const float whoosh = lp.Run(noise.Next(), cut);
        const float tone = 0.35f * o.Saw(110.0f + 500.0f * t);
        return Envelope(t, 0.03f, 0.12f) * (whoosh + tone);
    });
}

// The end of a dash: a short falling sigh.
audio::SoundData DashEnd() {
    Noise noise(0x9e3779b9u);
    LowPass lp;
    Oscillator o;
    return Make(0.2f, [&](float t, size_t) {
        const float whoosh = lp.Run(noise.Next(), 2500.0f - 9000.0f * t);
        return Envelope(t, 0.01f, 0.06f) * (0.6f * whoosh + 0.4f * o.Sine(420.0f - 900.0f * t));
    });
}

// A trap laid: a metallic clank of inharmonic partials.
audio::SoundData Trap() {
    Oscillator a, b, c;
    return Make(0.16f, [&](float t, size_t) {
        const float e = Envelope(t, 0.002f, 0.035f);
        return e * (a.Sine(612.0f) + 0.7f * b.Sine(1381.0f) + 0.4f * c.Sine(2273.0f));
    });
}

// An explosion: low-passed noise falling in pitch over a low thump.
audio::SoundData Explosion(float seconds, uint32_t seed, float thumpHz) {
    Noise noise(seed);
    LowPass lp, lp2;
    Oscillator thump;
    return Make(seconds, [&](float t, size_t) {
        const float cut = 2600.0f * Exp(-t / (0.25f * seconds)) + 120.0f;
        const float body = lp2.Run(lp.Run(noise.Next(), cut), cut);
        const float low = thump.Sine(thumpHz * Exp(-t / 0.15f) + 30.0f);
        return Envelope(t, 0.004f, 0.22f * seconds) * (2.5f * body + 0.8f * low);
    });
}

// The player's death: a long explosion and a tone falling an octave.
audio::SoundData PlayerDeath() {
    audio::SoundData boom = Explosion(1.0f, 0x68e31da4u, 90.0f);
    Oscillator o;
    for (size_t i = 0; i < boom.samples.size(); ++i) {
        const float t = static_cast<float>(i) / kSoundRate;
        boom.samples[i] += 0.35f * Envelope(t, 0.02f, 0.35f) * o.Triangle(330.0f * Exp2(-t));
    }
    return Make(boom.Duration() > 0 ? static_cast<float>(boom.Duration()) : 0.0f,
                [&](float, size_t i) { return boom.samples[i]; });
}

// A tap on a button: a tiny click.
audio::SoundData Tap() {
    Oscillator o;
    return Make(0.035f,
                [&](float t, size_t) { return Envelope(t, 0.001f, 0.008f) * o.Sine(1800.0f); });
}

}  // namespace

std::vector<NamedSound> SynthesiseSounds() {
    std::vector<NamedSound> out;
    out.push_back({"engine", Engine()});
    out.push_back({"gear", Gear()});
    out.push_back({"levelUp", LevelUp()});
    out.push_back({"dashStart", DashStart()});
    out.push_back({"dashEnd", DashEnd()});
    out.push_back({"trap", Trap()});
    out.push_back({"explosion", Explosion(0.7f, 0x1b873593u, 70.0f)});
    out.push_back({"playerDeath", PlayerDeath()});
    out.push_back({"tap", Tap()});
    return out;
}

}  // namespace arena::content
