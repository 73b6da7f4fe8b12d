/*
 * Simulates playback by comparing each voice's start time and length with the time last given to
 * Tick; no sound is made.
 */
#include "platform/audio/audio.h"

namespace arena::audio {

int NullBackend::CreateBuffer(const SoundData& sound) {
    // Both lists grow together, so one buffer index serves lengths and start counts.
    lengths_.push_back(sound.Duration());
    counts_.startsByBuffer.push_back(0);
    ++counts_.buffers;
    return static_cast<int>(lengths_.size()) - 1;
}

void NullBackend::Start(int voice, int buffer, float gain, float pitch, bool loop) {
    Voice& v = voices_[static_cast<size_t>(voice)];
    v = Voice{.on = true,
              .loop = loop,
              .length = lengths_[static_cast<size_t>(buffer)],
              .startedAt = now_,
              .gain = gain,
              .pitch = pitch};
    ++counts_.starts;
    ++counts_.startsByBuffer[static_cast<size_t>(buffer)];
}

void NullBackend::Set(int voice, float gain, float pitch) {
    Voice& v = voices_[static_cast<size_t>(voice)];
    v.gain = gain;
    v.pitch = pitch;
}

void NullBackend::Stop(int voice) {
    Voice& v = voices_[static_cast<size_t>(voice)];
    // Stopping a voice that has already ended is not counted.
    if (v.on) {
        ++counts_.stops;
    }
    v.on = false;
}

bool NullBackend::Playing(int voice) {
    Voice& v = voices_[static_cast<size_t>(voice)];
    if (v.on && !v.loop) {
        // The current pitch applies to the whole length: 1 second at pitch 2 ends 0.5 seconds
        // after the start, even if Set changed it midway.
        const double pitch = v.pitch > 0 ? v.pitch : 1.0;
        v.on = now_ < v.startedAt + v.length / pitch;
    }
    return v.on;
}

}  // namespace arena::audio
