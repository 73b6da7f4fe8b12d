/*
 * Decides which requested sounds reach the backend and how loud they play. Play weighs a request
 * against the occupied slots, notes which voices would have to go, and touches the backend only
 * once the sound is sure to start. A slot's index is also the backend's voice index, and its
 * generation tells a current handle from an old one. A voice that ends by itself keeps its slot
 * and its share of the headroom until Update polls the backend.
 */
#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"

namespace arena::audio {

// A null pointer is replaced by a NullBackend, so the other methods use backend_ unchecked.
Mixer::Mixer(std::unique_ptr<Backend> backend, const MixDef& def)
    : backend_(backend != nullptr ? std::move(backend) : std::make_unique<NullBackend>()),
      def_(def) {
    // The smaller limit wins: 12 allowed and 16 offered gives 12 slots. With 0 slots, Play returns
    // an invalid voice for every sound.
    const int voices = std::max(0, std::min(def_.maxVoices, backend_->VoiceCount()));
    slots_.resize(static_cast<size_t>(voices));
    // A slot is taken at most once per Play, so this capacity keeps its push_backs from
    // allocating.
    victims_.reserve(slots_.size());
    ApplyMaster();
}

Mixer::~Mixer() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].on) {
            backend_->Stop(static_cast<int>(i));
        }
    }
}

SoundId Mixer::AddSound(std::string name, const SoundData& sound) {
    const int buffer = backend_->CreateBuffer(sound);
    if (buffer < 0) {
        return kNoSound;
    }
    // The largest absolute sample. An empty or silent sound has peak 0 and uses no headroom.
    float peak = 0;
    for (float s : sound.samples) {
        peak = std::max(peak, std::fabs(s));
    }
    sounds_.push_back({std::move(name), buffer, peak});
    return static_cast<SoundId>(sounds_.size()) - 1;
}

// Of several sounds added under one name, the first is found.
SoundId Mixer::Find(std::string_view name) const {
    for (size_t i = 0; i < sounds_.size(); ++i) {
        if (sounds_[i].name == name) {
            return static_cast<SoundId>(i);
        }
    }
    return kNoSound;
}

// With a reference of 10, a distance of 20 gives 0.5. The small floor on ref keeps the divisor
// above zero.
float Mixer::Attenuation(float distance) const {
    const float ref = std::max(def_.referenceDistance, 1e-3f);
    return distance <= ref ? 1.0f : ref / distance;
}

float Mixer::Attenuated(const Slot& slot) const {
    if (!slot.positional) {
        return slot.asked;
    }
    // A moved listener affects a playing voice only at that voice's next Set or SetPosition.
    const float d = Distance(slot.position, listener_);
    return d > def_.maxDistance ? 0.0f : slot.asked * Attenuation(d);
}

// Set leaves out its own voice, whose old gain is about to be replaced; -1 matches no slot and
// sums them all.
float Mixer::PeakSumExcept(int except) const {
    float sum = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (s.on && static_cast<int>(i) != except) {
            sum += sounds_[static_cast<size_t>(s.sound)].peak * s.gain;
        }
    }
    return sum;
}

float Mixer::PeakSum() const {
    return PeakSumExcept(-1);
}

int Mixer::ActiveVoices() const {
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.on; }));
}

// Only frees the slot and makes its handles stale. A voice that still sounds must be stopped on
// the backend first.
void Mixer::Release(int slot) {
    Slot& s = slots_[static_cast<size_t>(slot)];
    s.on = false;
    ++s.generation;
}

Voice Mixer::Play(SoundId sound, const PlayDef& def) {
    if (sound < 0 || sound >= SoundCount() || slots_.empty()) {
        return {};
    }
    if (locked_) {
        ++counts_.locked;
        return {};
    }
    Slot wanted{.on = true,
                .sound = sound,
                .priority = def.priority,
                .asked = std::max(0.0f, def.gain),
                .pitch = def.pitch > 0 ? def.pitch : 1.0f,
                .positional = def.positional,
                .position = def.position};
    float gain = Attenuated(wanted);
    // Asked 0.1 at distance 60 with the default distances: 0.1 * 10 / 60 is about 0.017, below
    // 0.02, so it is culled.
    if (gain < def_.minGain) {
        ++counts_.culled;
        return {};
    }
    // The voices the sound would take, chosen first and cut only once it is sure to play: a
    // sound dropped in the end leaves every voice as it was.
    std::vector<int>& victims = victims_;
    victims.clear();
    auto taken = [&victims](int slot) {
        return std::find(victims.begin(), victims.end(), slot) != victims.end();
    };
    // The least important voice playing and not yet taken: lowest priority, then quietest,
    // then oldest.
    auto weakest = [this, &taken](int below) {
        int best = -1;
        for (size_t i = 0; i < slots_.size(); ++i) {
            const Slot& s = slots_[i];
            // The bound is exclusive: the slot search passes priority + 1 to admit equals, the
            // headroom search passes the priority itself, so equals are not cut for headroom.
            if (!s.on || s.priority >= below || taken(static_cast<int>(i))) {
                continue;
            }
            if (best < 0) {
                best = static_cast<int>(i);
                continue;
            }
            const Slot& b = slots_[static_cast<size_t>(best)];
            if (s.priority != b.priority
                    ? s.priority < b.priority
                    : (s.gain != b.gain ? s.gain < b.gain : s.order < b.order)) {
                best = static_cast<int>(i);
            }
        }
        return best;
    };
    // The headroom less the peaks of the voices that would still play beside it.
    auto room = [this, &taken] {
        // Chosen victims are still marked on at this point, so they must be skipped explicitly.
        float sum = 0;
        for (size_t i = 0; i < slots_.size(); ++i) {
            const Slot& s = slots_[i];
            if (s.on && !taken(static_cast<int>(i))) {
                sum += sounds_[static_cast<size_t>(s.sound)].peak * s.gain;
            }
        }
        return def_.headroom - sum;
    };
    int slot = -1;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].on) {
            slot = static_cast<int>(i);
            break;
        }
    }
    if (slot < 0) {
        // Equal priorities: the louder sound wins.
        int victim = weakest(def.priority + 1);
        const Slot* v = victim >= 0 ? &slots_[static_cast<size_t>(victim)] : nullptr;
        // An equal priority here means no lower one is playing, and this is the quietest of the
        // equals. On equal gain the playing voice stays.
        if (v == nullptr || (v->priority == def.priority && v->gain >= gain)) {
            ++counts_.dropped;
            return {};
        }
        victims.push_back(victim);
        slot = victim;
    }
    const float peak = sounds_[static_cast<size_t>(sound)].peak;
    // Room under the headroom: voices of a lower priority make way, then the sound is played
    // quieter; too quiet to hear is dropped.
    float left = room();
    // With headroom 1 and 0.8 in use, a sound of peak 0.8 at gain 1 finds 0.2 left. Taking a lower
    // voice worth 0.5 leaves 0.7; with no other victim, the gain becomes 0.7 / 0.8 = 0.875. The
    // tiny tolerance absorbs float rounding.
    while (peak * gain > left + 1e-6f) {
        const int victim = weakest(def.priority);
        if (victim < 0) {
            break;
        }
        victims.push_back(victim);
        left = room();
    }
    if (peak * gain > left + 1e-6f) {
        const float fit = peak > 0 ? std::max(0.0f, left) / peak : gain;
        if (fit < def_.minGain) {
            ++counts_.dropped;
            return {};
        }
        gain = fit;
        ++counts_.squeezed;
    }
    for (int victim : victims) {
        backend_->Stop(victim);
        Release(victim);
        ++counts_.stolen;
    }
    Slot& s = slots_[static_cast<size_t>(slot)];
    // Read after the victims' release, so the new handle differs from that of a voice just stolen;
    // copying wanted would otherwise reset it to 0.
    const uint32_t generation = s.generation;
    s = wanted;
    s.generation = generation;
    s.gain = gain;
    s.order = order_++;
    backend_->Start(slot, sounds_[static_cast<size_t>(sound)].buffer, gain, s.pitch, def.loop);
    ++counts_.played;
    return {slot, generation};
}

// Null for a slot out of range, a free slot or a handle from an earlier use of the slot.
Mixer::Slot* Mixer::Resolve(Voice voice) {
    if (voice.slot < 0 || voice.slot >= static_cast<int>(slots_.size())) {
        return nullptr;
    }
    Slot& s = slots_[static_cast<size_t>(voice.slot)];
    return s.on && s.generation == voice.generation ? &s : nullptr;
}

const Mixer::Slot* Mixer::Resolve(Voice voice) const {
    return const_cast<Mixer*>(this)->Resolve(voice);
}

bool Mixer::Playing(Voice voice) const {
    return Resolve(voice) != nullptr;
}

// Takes no other voice's slot and does not cull: with too little room the voice itself gets
// quieter, down to 0. The full request stays in asked, so a later call can raise the gain again
// once room is free.
void Mixer::Set(Voice voice, float gain, float pitch) {
    Slot* s = Resolve(voice);
    if (s == nullptr) {
        return;
    }
    s->asked = std::max(0.0f, gain);
    s->pitch = pitch > 0 ? pitch : 1.0f;
    const float peak = sounds_[static_cast<size_t>(s->sound)].peak;
    float g = Attenuated(*s);
    const float room = std::max(0.0f, def_.headroom - PeakSumExcept(voice.slot));
    // If the others use 0.7 of a headroom of 1, a peak of 0.5 at gain 1 is cut to 0.3 / 0.5 = 0.6.
    if (peak * g > room) {
        g = peak > 0 ? room / peak : g;
    }
    s->gain = g;
    backend_->Set(voice.slot, g, s->pitch);
}

void Mixer::SetPosition(Voice voice, Vec3 position) {
    if (Slot* s = Resolve(voice)) {
        s->position = position;
        Set(voice, s->asked, s->pitch);
    }
}

void Mixer::Stop(Voice voice) {
    if (Resolve(voice) != nullptr) {
        backend_->Stop(voice.slot);
        Release(voice.slot);
    }
}

void Mixer::Update(double now) {
    now_ = now;
    // The clock moves first, because the backends judge by it whether a voice has ended.
    backend_->Tick(now);
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].on && !backend_->Playing(static_cast<int>(i))) {
            Release(static_cast<int>(i));
        }
    }
}

void Mixer::SetMuted(bool muted) {
    muted_ = muted;
    ApplyMaster();
}

void Mixer::SetSilenced(bool silenced) {
    silenced_ = silenced;
    ApplyMaster();
}

// The two flags are kept apart, so clearing one does not bring back sound while the other is set.
// Voices keep running at master gain 0.
void Mixer::ApplyMaster() {
    backend_->SetMasterGain(muted_ || silenced_ ? 0.0f : 1.0f);
}

}  // namespace arena::audio
