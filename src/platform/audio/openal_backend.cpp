// The OpenAL backend: OpenAL Soft natively, emscripten's OpenAL (over Web Audio) in the page.
// Sounds are 16-bit mono buffers; every source plays relative to the listener at its origin,
// with the distance model off, since the mixer does the attenuation itself.

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"

namespace arena::audio {
namespace {

class OpenAlBackend : public Backend {
public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context, std::vector<ALuint> sources)
        : device_(device), context_(context), sources_(std::move(sources)) {}

    ~OpenAlBackend() override {
        if (!sources_.empty()) {
            alSourceStopv(static_cast<ALsizei>(sources_.size()), sources_.data());
            alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
        }
        if (!buffers_.empty()) {
            alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    std::string_view Name() const override { return "openal"; }
    int VoiceCount() const override { return static_cast<int>(sources_.size()); }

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
            alDeleteBuffers(1, &buffer);
            return -1;
        }
        buffers_.push_back(buffer);
        return static_cast<int>(buffers_.size()) - 1;
    }

    void Start(int voice, int buffer, float gain, float pitch, bool loop) override {
        const ALuint source = sources_[static_cast<size_t>(voice)];
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffers_[static_cast<size_t>(buffer)]));
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(source, AL_GAIN, gain);
        alSourcef(source, AL_PITCH, pitch);
        alSourcePlay(source);
    }

    void Set(int voice, float gain, float pitch) override {
        const ALuint source = sources_[static_cast<size_t>(voice)];
        alSourcef(source, AL_GAIN, gain);
        alSourcef(source, AL_PITCH, pitch);
    }

    void Stop(int voice) override { alSourceStop(sources_[static_cast<size_t>(voice)]); }

    bool Playing(int voice) override {
        ALint state = AL_STOPPED;
        alGetSourcei(sources_[static_cast<size_t>(voice)], AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    void SetMasterGain(float gain) override { alListenerf(AL_GAIN, gain); }

private:
    ALCdevice* device_;
    ALCcontext* context_;
    std::vector<ALuint> sources_;
    std::vector<ALuint> buffers_;
};

}  // namespace

std::unique_ptr<Backend> OpenOpenAl(int voices) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context != nullptr) {
            alcDestroyContext(context);
        }
        alcCloseDevice(device);
        return nullptr;
    }
    alDistanceModel(AL_NONE);
    std::vector<ALuint> sources;
    for (int i = 0; i < voices; ++i) {
        ALuint source = 0;
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            break;
        }
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        sources.push_back(source);
    }
    if (sources.empty()) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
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
