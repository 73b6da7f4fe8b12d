/*
 * Advances particles on the CPU and records the points of trails, once per late frame, for the
 * renderer to read when it draws. A particle system's late step runs Simulate, which ages and
 * moves the live particles first and then emits new ones through EmitAt, so a new particle is
 * first drawn at age 0. Play resets the cycle clock and the fractions carried between steps. A
 * trail keeps its points in a fixed ring described by head_ and count_, oldest at head_, and
 * UpdatePoints expires from that end before it lays a new point at the other.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/render/renderer.h"

namespace arena::render {

namespace {
// Steps a static counter, so systems without a seed of their own differ from each other, yet get
// the same seeds when created in the same order. The step is odd, so the sum passes through all
// 64-bit values before it repeats.
uint64_t NextSeed() {
    static uint64_t next = 0x9e3779b97f4a7c15ull;
    next += 0x632be59bd9b4e019ull;
    return next;
}
}  // namespace

// ---- ParticleSystem ----

ParticleSystem::ParticleSystem(const ParticleSystemDef& def)
    : def_(def), random_(def.seed != 0 ? def.seed : NextSeed()) {
    // The count is the cap in EmitAt, and the duration is the divisor of the fmod that wraps a
    // looping cycle, where 0 would give NaN.
    ARENA_ASSERT(def_.maxParticles > 0, "ParticleSystem: maxParticles must be positive");
    ARENA_ASSERT(def_.duration > 0.0f, "ParticleSystem: the duration must be positive");
    // EmitAt stops at maxParticles, so the vector does not grow past this unless the limit is
    // raised through Def().
    particles_.reserve(static_cast<size_t>(def_.maxParticles));
}

// Live particles from an earlier run are kept; the clock and the carried fractions start again.
// The burst comes out at once, before the next Simulate.
void ParticleSystem::Play() {
    playing_ = true;
    cycleTime_ = 0;
    timeCarry_ = 0;
    distanceCarry_ = 0;
    // The next step then takes its start from the current position, so a move made while stopped
    // lays no particles by distance.
    hasLastPosition_ = false;
    if (def_.emission.enabled && def_.emission.burstCount > 0) {
        Emit(def_.emission.burstCount);
    }
}

// Without `clear` the system stays alive until its last particle expires, which also holds back
// StopAction::Destroy.
void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) {
        particles_.clear();
    }
}

float ParticleSystem::Pick(const FloatRange& r) {
    // Equal bounds take no number from the generator, so making a range constant shifts the random
    // values that follow.
    return r.min == r.max ? r.min : random_.Range(r.min, r.max);
}

void ParticleSystem::Emit(int count) {
    Vec3 at = GetTransform().Position();
    for (int i = 0; i < count; ++i) {
        EmitAt(at);
    }
}

void ParticleSystem::EmitAt(Vec3 position) {
    // At the cap the new particle is dropped and no live one is replaced. This comes before any
    // random draw, so refused particles leave the sequence where it was.
    if (particles_.size() >= static_cast<size_t>(def_.maxParticles)) {
        return;
    }
    const Transform& t = GetTransform();
    Vec3 dir;
    Vec3 offset{};
    switch (def_.shape) {
        case EmitterShape::Point:
            dir = random_.OnUnitSphere();
            break;
        case EmitterShape::Sphere:
        case EmitterShape::Hemisphere: {
            dir = random_.OnUnitSphere();
            if (def_.shape == EmitterShape::Hemisphere) {
                // Folds the lower half up in world space: unlike the cone, sphere and hemisphere
                // directions are not turned by the transform.
                dir.y = std::fabs(dir.y);
            }
            // The offset lies along the direction of flight, so particles move straight away from
            // the centre.
            offset = dir * (def_.shapeRadius * random_.Value());
            break;
        }
        case EmitterShape::Cone: {
            // The square root spreads directions evenly across the cone instead of crowding them
            // at its axis: with coneAngle 25, a random value of 0.25 gives 12.5 degrees, not 6.25.
            float angle = def_.coneAngle * kDegToRad * std::sqrt(random_.Value());
            float around = random_.Range(0.0f, 2.0f * kPi);
            Vec3 local{Sin(angle) * Cos(around), Cos(angle), Sin(angle) * Sin(around)};
            dir = t.TransformDirection(local);
            Vec2 disc = random_.InsideUnitCircle() * def_.shapeRadius;
            // The starting points fill a disc across the cone's axis, turned with the emitter.
            offset = t.TransformDirection({disc.x, 0, disc.y});
            break;
        }
    }
    Vec3 scale = t.LossyScale();
    // A particle has a single size, so the largest axis scale stands for all three. It applies to
    // the offset and the size but not to the speed.
    float s = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    Particle p;
    p.position = position + offset * s;
    p.velocity = dir * Pick(def_.startSpeed);
    p.age = 0;
    // The floor keeps the lifetime above zero even if the range reaches 0 or below, since age is
    // later divided by it.
    p.lifetime = std::max(Pick(def_.startLifetime), 1e-3f);
    p.size = Pick(def_.startSize) * s;
    p.rgba = PackRgba8(LerpColor(def_.startColor, def_.startColorAlt, random_.Value()));
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    // Age and move the live particles.
    if (dt > 0.0f) {
        // Clamped at 0 so that strong drag stops a particle rather than reversing it: drag 2 over
        // 0.1 s keeps 0.8 of the velocity, while drag 20 would give -1.
        const float dragFactor = def_.drag > 0.0f ? std::max(0.0f, 1.0f - def_.drag * dt) : 1.0f;
        for (size_t i = 0; i < particles_.size();) {
            Particle& p = particles_[i];
            p.age += dt;
            if (p.age >= p.lifetime) {
                // The last particle fills the gap and `i` stays put, so the moved one is still
                // aged in this step. The order of particles is not kept.
                p = particles_.back();
                particles_.pop_back();
                continue;
            }
            // Velocity changes before position, so this step's move already includes its gravity
            // and drag.
            p.velocity.y -= def_.gravity * dt;
            p.velocity *= dragFactor;
            p.position += p.velocity * dt;
            ++i;
        }
    }

    Vec3 now = GetTransform().Position();
    Vec3 from = hasLastPosition_ ? lastPosition_ : now;
    lastPosition_ = now;
    hasLastPosition_ = true;
    if (!playing_) {
        return;
    }

    // Emission over this step: the part of the cycle that remains.
    float active = dt;
    if (!def_.looping) {
        // A one-shot system emits only for what is left of its duration: at 4.9 s of 5 s, a step
        // of 0.3 s counts as 0.1 s.
        active = std::max(0.0f, std::min(dt, def_.duration - cycleTime_));
    }
    const EmissionModule& e = def_.emission;
    if (e.enabled && active > 0.0f && e.rateOverTime > 0.0f) {
        // The fraction carries over so low rates survive short steps: 10 per second at 0.016 s
        // adds 0.16, and the seventh step reaches 1.12, emits one and keeps 0.12.
        timeCarry_ += e.rateOverTime * active;
        int n = static_cast<int>(timeCarry_);
        timeCarry_ -= static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            // Spread along the path the emitter took in this step.
            float f = (static_cast<float>(i) + 1.0f) / static_cast<float>(n);
            EmitAt(Lerp(from, now, f));
        }
    }
    float moved = Distance(from, now);
    if (e.enabled && e.rateOverDistance > 0.0f && moved > 0.0f && (def_.looping || active > 0.0f)) {
        // The k-th whole particle owed is laid where the carried count reached k.
        const float carried = distanceCarry_;
        const float owed = e.rateOverDistance * moved;
        const float total = carried + owed;
        const int n = static_cast<int>(total);
        distanceCarry_ = total - static_cast<float>(n);
        for (int k = 1; k <= n; ++k) {
            EmitAt(Lerp(from, now, Clamp01((static_cast<float>(k) - carried) / owed)));
        }
    }

    cycleTime_ += dt;
    if (cycleTime_ >= def_.duration) {
        if (def_.looping) {
            // Keeps the overshoot so cycles do not drift: 4.95 s plus 0.1 s of a 5 s cycle
            // continues at 0.05 s. A step longer than several cycles still fires one burst.
            cycleTime_ = std::fmod(cycleTime_, def_.duration);
            if (e.enabled && e.burstCount > 0) {
                Emit(e.burstCount);
            }
        } else {
            // Left at the duration, not at 0, because OnEnable starts a system by itself only when
            // its cycle time is 0; a finished one does not replay when enabled again.
            cycleTime_ = def_.duration;
            playing_ = false;
        }
    }
}

void ParticleSystem::OnLateFrame() {
    Simulate(GetEngine().Time().deltaTime);
    // Tested after the step, so the object goes in the frame its last particle expires. A system
    // that was never started also counts as not alive here.
    if (def_.stopAction == StopAction::Destroy && !IsAlive()) {
        GetEngine().Destroy(GetGameObject());
    }
}

// ---- TrailRenderer ----

TrailRenderer::TrailRenderer(const TrailDef& def) : def_(def) {
    ARENA_ASSERT(def_.maxPoints >= 2, "TrailRenderer: maxPoints must be at least 2");
    // The ring's size is fixed here, and all wrapping uses points_.size(), so a later change of
    // maxPoints does not alter it.
    points_.resize(static_cast<size_t>(def_.maxPoints));
}

void TrailRenderer::Clear() {
    head_ = 0;
    count_ = 0;
}

// A full ring gives up its oldest point. With 4 places, head 0 and count 4, head becomes 1 and
// count 3, and the new point goes to (1 + 3) % 4 = 0, the place just freed.
void TrailRenderer::Push(const TrailPoint& p) {
    if (count_ == points_.size()) {
        head_ = (head_ + 1) % points_.size();
        --count_;
    }
    points_[(head_ + count_) % points_.size()] = p;
    ++count_;
}

void TrailRenderer::UpdatePoints() {
    const double now = GetEngine().Time().time;
    const double life = static_cast<double>(def_.time);
    const size_t ring = points_.size();
    // Points are laid in time order, so the loop can stop at the first one still young enough. It
    // runs before the emitting check so a switched-off trail still fades away.
    while (count_ > 0 && now - points_[head_].time > life) {
        if (++head_ == ring) {
            head_ = 0;
        }
        --count_;
    }
    if (!def_.emitting) {
        return;
    }
    Vec3 p = GetTransform().Position();
    if (count_ > 0) {
        // The sum stays below twice the ring size, so one subtraction wraps it: head 120 and count
        // 20 in a ring of 128 give 139, then 11.
        size_t last = head_ + count_ - 1;
        if (last >= ring) {
            last -= ring;
        }
        // Compared with the newest laid point in squared distance, which saves a square root. An
        // emitter at rest adds nothing until its points have expired, then lays one again.
        if ((p - points_[last].position).SqrLength() <
            def_.minVertexDistance * def_.minVertexDistance) {
            return;
        }
    }
    Push({p, now});
}

void TrailRenderer::OnLateFrame() {
    // A frame that draws nothing needs no ribbon, and nothing else reads the points.
    if (renderer_ != nullptr && renderer_->GetDrawMode() == DrawMode::Nothing) {
        return;
    }
    UpdatePoints();
}

}  // namespace arena::render
