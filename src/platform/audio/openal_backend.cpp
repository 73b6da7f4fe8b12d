// The OpenAL backend: OpenAL Soft natively, emscripten's OpenAL (over Web Audio) in the page.
// Sounds are 16-bit mono buffers. Listener and sources stay at OpenAL's default place, the
// origin, so every source plays at the gain it is given: the mixer does the attenuation.

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"

namespace arena::audio {
namespace {

// Closes what was opened. The page never closes its device (its runtime lives as long as the
// page), and leaving these calls out keeps their JavaScript out of it.
void Close([[maybe_unused]] ALCdevice* device, [[maybe_unused]] ALCcontext* context) {
#ifndef __EMSCRIPTEN__
    alcMakeContextCurrent(nullptr);
    if (context != nullptr) {
        alcDestroyContext(context);
    }
    alcCloseDevice(device);
#endif
}

class OpenAlBackend : public Backend {
public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context, std::vector<ALuint> sources)
        : device_(device), context_(context), sources_(std::move(sources)) {}

    ~OpenAlBackend() override {
        for (ALuint source : sources_) {
            alSourceStop(source);
        }
#ifndef __EMSCRIPTEN__
        alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
        if (!buffers_.empty()) {
            alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
        }
#endif
        Close(device_, context_);
    }

    std::string_view Name() const override {
        return "openal";
    }
    int VoiceCount() const override {
        return static_cast<int>(sources_.size());
    }

    int CreateBuffer(const SoundData& sound) override {
        std::vector<int16_t> pcm(sound.samples.size());
        for (size_t i = 0; i < pcm.size(); ++i) {
            const float s = std::clamp(sound.samples[i], -1.0f, 1.0f);
            pcm[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
        }
        ALuint buffer = 0;
        alGetError();
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            return -1;
        }
        alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), sound.sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);  // refused: the device does not keep it either
            return -1;
        }
        buffers_.push_back(buffer);
        lengths_.push_back(sound.Duration());
        return static_cast<int>(buffers_.size()) - 1;
    }

    // Every start sets the source's buffer, looping, gain and pitch: nothing of the voice's last
    // sound carries over.
    void Start(int voice, int buffer, float gain, float pitch, bool loop) override {
        const ALuint source = sources_[static_cast<size_t>(voice)];
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffers_[static_cast<size_t>(buffer)]));
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(source, AL_GAIN, gain);
        alSourcef(source, AL_PITCH, pitch);
        alSourcePlay(source);
        ends_[static_cast<size_t>(voice)] =
            loop ? kForever : now_ + lengths_[static_cast<size_t>(buffer)] / std::max(pitch, 0.01f);
    }

    void Set(int voice, float gain, float pitch) override {
        // A pitch set after the start leaves the voice's end where it was (the mixer changes
        // the pitch of loops only).
        const ALuint source = sources_[static_cast<size_t>(voice)];
        alSourcef(source, AL_GAIN, gain);
        alSourcef(source, AL_PITCH, pitch);
    }

    void Stop(int voice) override {
        alSourceStop(sources_[static_cast<size_t>(voice)]);
        ends_[static_cast<size_t>(voice)] = 0;
    }

    // A voice ends when its buffer has played at its pitch on the mixer's clock (the device's
    // own state is not asked: one call less a voice a frame, and no JavaScript for it in the
    // page); a loop plays until stopped.
    void Tick(double now) override {
        now_ = now;
    }
    bool Playing(int voice) override {
        return now_ < ends_[static_cast<size_t>(voice)];
    }

    void SetMasterGain(float gain) override {
        alListenerf(AL_GAIN, gain);
    }

private:
    ALCdevice* device_;
    ALCcontext* context_;
    std::vector<ALuint> sources_;
    std::vector<ALuint> buffers_;
    std::vector<double> lengths_;  // seconds at pitch 1, by buffer
    static constexpr double kForever = 1e300;
    std::vector<double> ends_ = std::vector<double>(sources_.size(), 0.0);
    double now_ = 0;
};

}  // namespace

std::unique_ptr<Backend> OpenOpenAl(int voices) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
        Close(device, context);
        return nullptr;
    }
    std::vector<ALuint> sources;
    for (int i = 0; i < voices; ++i) {
        ALuint source = 0;
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            break;
        }
        sources.push_back(source);
    }
    if (sources.empty()) {
        Close(device, context);
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(device, context, std::move(sources));
}

std::unique_ptr<Backend> OpenBackend(int voices) {
    if (auto backend = OpenOpenAl(voices)) {
        return backend;
    }
    return std::make_unique<NullBackend>(voices);
}

}  // namespace arena::audio
