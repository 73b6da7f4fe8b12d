/*
 * Turns cues into mixer voices and keeps one looping hum voice in step with the player's car.
 * UseBackend makes the mixer and fills the tables that lead from cue rows to sound ids, which Play
 * and OnLateFrame then use. The constructor calls it before subscribing to the cues, so the first
 * cue already finds a mixer. OnLateFrame settles the hum first and then updates the mixer.
 */
#include "content/game_sound.h"

#include <algorithm>

#include "content/sound_bank.h"
#include "platform/core/math.h"
#include "platform/rx/rx.h"
#include "platform/vehicle/vehicle_physics.h"

namespace arena::content {

GameSound::GameSound(Engine& engine, std::unique_ptr<audio::Backend> backend) : engine_(engine) {
    if (backend == nullptr) {
        backend = std::make_unique<audio::NullBackend>();
    }
    UseBackend(std::move(backend));
    engine.RequireSystem<SoundCues>().AddListener([this](const Cue& cue) { Play(cue); });
    playerCar_.Follow(engine);
}

GameSound::~GameSound() = default;

void GameSound::UseBackend(std::unique_ptr<audio::Backend> backend) {
    // Both must be read before the old mixer goes. On the first call there is none, and both start
    // as false.
    const bool muted = mixer_ != nullptr && mixer_->Muted();
    const bool locked = mixer_ != nullptr && mixer_->Locked();
    mixer_.reset();
    mixer_ = std::make_unique<audio::Mixer>(std::move(backend), kGameMix);
    mixer_->SetMuted(muted);
    mixer_->SetLocked(locked);
    for (const NamedSound& s : SynthesiseSounds()) {
        mixer_->AddSound(s.name, s.data);
    }
    // The counts are indexed by the new mixer's sound ids, so they start again from zero with each
    // backend.
    played_.assign(static_cast<size_t>(mixer_->SoundCount()), 0);
    bySound_.clear();
    for (const CueRow& row : CueTable()) {
        bySound_.push_back(mixer_->Find(row.sound));
    }
    // The old voice handle belonged to the mixer just destroyed; clearing it lets OnLateFrame
    // start the hum afresh.
    humSound_ = mixer_->Find(kHum.sound);
    hum_ = {};
}

int GameSound::Played(std::string_view sound) const {
    const audio::SoundId id = mixer_->Find(sound);
    return id >= 0 ? played_[static_cast<size_t>(id)] : 0;
}

void GameSound::Play(const Cue& cue) {
    // The row's index comes from its address, so cue.row must point into CueTable itself, not at a
    // copy of a row.
    const size_t row = static_cast<size_t>(cue.row - CueTable().data());
    const audio::SoundId sound = row < bySound_.size() ? bySound_[row] : audio::kNoSound;
    // Twelve steps double the pitch: step 12 gives 2 and step 7 about 1.5. Zero or less plays the
    // sound unchanged.
    const float pitch = cue.step > 0 ? Exp2(static_cast<float>(cue.step) / 12.0f) : 1.0f;
    const audio::Voice v = mixer_->Play(sound, {.gain = cue.row->gain,
                                                .pitch = pitch,
                                                .priority = cue.row->priority,
                                                .positional = cue.row->positional,
                                                .position = cue.position});
    if (v.Valid()) {
        ++played_[static_cast<size_t>(sound)];
    }
}

void GameSound::OnLateFrame() {
    using vehicle::VehiclePhysics;
    // The car's physics, looked up in it once for each car.
    auto* car = playerCar_.Active();
    if (car != humCar_.Get()) {
        humCar_ = car;
        physics_ = car != nullptr
                       ? car->GetGameObject().GetComponentInChildren<VehiclePhysics>(true)
                       : nullptr;
    }
    VehiclePhysics* physics = physics_.Get();
    if (physics != nullptr && !physics->GetGameObject().ActiveInHierarchy()) {
        physics = nullptr;
    }
    // The hum: while the player's car drives and the clock runs (a paused match is quiet).
    const bool drives = physics != nullptr && engine_.Time().timeScale > 0;
    if (drives) {
        mixer_->SetListener(physics->GetTransform().Position());
        // The floor of 1 prevents a division by zero. Reversing hums like driving forward: speed
        // -5 of 20 gives 0.25, a quarter of the way from idle to full.
        const float top = std::max(physics->MaxSpeed(), 1.0f);
        const float speed = Clamp(std::fabs(physics->ForwardSpeed()) / top, 0.0f, 1.0f);
        const bool boost = physics->IsBoosting();
        const float gain =
            boost ? kHum.boostGain : kHum.idleGain + (kHum.fullGain - kHum.idleGain) * speed;
        const float pitch =
            boost ? kHum.boostPitch : kHum.idlePitch + (kHum.fullPitch - kHum.idlePitch) * speed;
        // A start that yields no valid voice is tried again on the next frame.
        if (!mixer_->Playing(hum_)) {
            hum_ = mixer_->Play(
                humSound_, {.gain = gain, .pitch = pitch, .priority = kHum.priority, .loop = true});
            if (hum_.Valid()) {
                ++played_[static_cast<size_t>(humSound_)];
            }
        } else {
            mixer_->Set(hum_, gain, pitch);
        }
    } else if (mixer_->Playing(hum_)) {
        mixer_->Stop(hum_);
        hum_ = {};
    }
    // Unscaled time keeps the mixer running while a pause holds the game clock.
    mixer_->Update(engine_.Time().unscaledTime);
}

}  // namespace arena::content
