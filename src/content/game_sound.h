#pragma once

// The game's sound: plays the cues SoundCues raises through a mixer, with the sounds of the
// sound bank, and keeps the engine hum of the player's car following its speed and boost. The
// listener is the player's car. Made with the null backend (tests, the headless runner) unless
// the app adds it over its device.

#include <memory>

#include "content/player.h"
#include "content/sound_cues.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/vehicle/vehicle_physics.h"

namespace arena::content {

// The mixer's limits for the game: voices at once, and how far cars are heard.
inline constexpr audio::MixDef kGameMix{
    .maxVoices = 12, .referenceDistance = 12, .maxDistance = 60, .minGain = 0.02f, .headroom = 1};

class GameSound : public System {
public:
    // Over `backend`; the null backend when none is given (tests, the headless runner).
    explicit GameSound(Engine& engine, std::unique_ptr<audio::Backend> backend = nullptr);
    ~GameSound() override;

    // Replaces the device: the sounds are made again for it (mute and lock are kept).
    void UseBackend(std::unique_ptr<audio::Backend> backend);
    audio::Mixer& GetMixer() { return *mixer_; }
    const audio::Mixer& GetMixer() const { return *mixer_; }

    void SetMuted(bool muted) { mixer_->SetMuted(muted); }
    bool Muted() const { return mixer_->Muted(); }
    // Starts of each sound, by sound id, as the mixer played them.
    int Played(std::string_view sound) const;
    // Whether the hum plays now.
    bool Humming() const { return mixer_->Playing(hum_); }

    // The frame's work, after every component's late step: listener, hum and ended voices.
    void OnLateFrame() override;

private:
    void Play(const Cue& cue);

    Engine& engine_;
    std::unique_ptr<audio::Mixer> mixer_;
    audio::Voice hum_;
    audio::SoundId humSound_ = audio::kNoSound;
    std::vector<audio::SoundId> bySound_;  // cue table row -> sound
    std::vector<int> played_;              // by sound id
    PlayerCarRef playerCar_;
    Ref<GameAssets::Scripts::Car::PlayerVehicle> humCar_;  // the car `physics_` was found on
    Ref<vehicle::VehiclePhysics> physics_;                 // of the player's car
};

}  // namespace arena::content
