#pragma once

// CPU-simulated particles drawn as camera-facing discs. Simulated in the late step on the
// scaled game clock, after everything that moves the emitter in the frame step; particles live
// in world space once emitted.

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/render/color.h"
#include "platform/render/mesh_renderer.h"

namespace arena::render {

class Renderer;

struct FloatRange {
    float min = 0, max = 0;
    constexpr FloatRange() = default;
    constexpr FloatRange(float v) : min(v), max(v) {}  // NOLINT: a single value is a range
    constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

// The emission switch and rates. Edit through ParticleSystem::Emission().
struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10.0f;     // particles per second of game time
    float rateOverDistance = 0.0f;  // particles per world unit the emitter travels
    int burstCount = 0;             // particles emitted at once when the system starts playing
};

enum class EmitterShape : uint8_t {
    Point,       // from the emitter, in a random direction
    Sphere,      // from inside a sphere of `shapeRadius`, outwards
    Hemisphere,  // the upper half of the sphere
    Cone,        // upwards (local +y) within `coneAngle` degrees
};

enum class StopAction : uint8_t { None, Destroy };
enum class ParticleBlend : uint8_t { Alpha, Additive };

struct ParticleSystemDef {
    float duration = 5.0f;  // seconds of one cycle
    bool looping = true;
    bool playOnAwake = true;
    FloatRange startLifetime{1.0f};
    FloatRange startSpeed{2.0f};
    FloatRange startSize{0.3f};
    Color startColor = Color::White();
    Color startColorAlt = Color::White();  // each particle picks a colour between the two
    bool fadeOut = true;                   // alpha falls to 0 over the lifetime
    float endSizeFactor = 1.0f;            // size at the end of life, relative to the start
    float gravity = 0.0f;                  // world units / s² downwards
    float drag = 0.0f;                     // fraction of speed lost per second
    EmitterShape shape = EmitterShape::Sphere;
    float shapeRadius = 0.0f;
    float coneAngle = 25.0f;
    EmissionModule emission{};
    int maxParticles = 256;
    StopAction stopAction = StopAction::None;  // Destroy: remove the object once finished
    ParticleBlend blend = ParticleBlend::Alpha;
    uint32_t layers = kDefaultLayer;
    uint64_t seed = 0;  // 0: a seed of its own per system
};

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    uint32_t rgba = 0xffffffffu;
};

class ParticleSystem : public Component {
public:
    explicit ParticleSystem(const ParticleSystemDef& def = {});

    // The emission switch and rates; changes apply from the next simulation step.
    EmissionModule& Emission() { return def_.emission; }
    const EmissionModule& Emission() const { return def_.emission; }
    float Duration() const { return def_.duration; }
    ParticleSystemDef& Def() { return def_; }
    const ParticleSystemDef& Def() const { return def_; }

    // Starts a cycle from time 0 (bursts fire); resumes emission after Stop.
    void Play();
    // Ends emission; live particles play out unless `clear`.
    void Stop(bool clear = false);
    bool IsPlaying() const { return playing_; }
    // Playing, or particles still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    // Emits `count` particles now at the emitter.
    void Emit(int count);
    // Seconds into the current cycle.
    float CycleTime() const { return cycleTime_; }

    const std::vector<Particle>& Particles() const { return particles_; }

    // Advances by `dt` seconds (the late step calls this with the frame's delta).
    void Simulate(float dt);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    friend class Renderer;
    void EmitAt(Vec3 position);
    float Pick(const FloatRange& r);

    ParticleSystemDef def_;
    Random random_;
    std::vector<Particle> particles_;
    bool playing_ = false;
    bool hasLastPosition_ = false;
    Vec3 lastPosition_{};
    float cycleTime_ = 0;
    float timeCarry_ = 0;      // fraction of a particle owed by rate over time
    float distanceCarry_ = 0;  // fraction of a particle owed by rate over distance
    uint32_t slot_ = ~0u;
};

// A ribbon through the recent positions of its object; each point expires `time` seconds of
// game time after it was laid, and the ribbon narrows and fades towards its old end.
enum class TrailAlignment : uint8_t {
    View,  // faces the camera
    Flat,  // lies in the horizontal plane (tyre marks)
};

struct TrailDef {
    float time = 0.6f;
    float startWidth = 0.25f;  // at the emitter
    float endWidth = 0.0f;     // at the oldest point
    Color startColor = Color::White();
    Color endColor = Color::White().WithAlpha(0.0f);
    float minVertexDistance = 0.15f;
    bool emitting = true;
    TrailAlignment alignment = TrailAlignment::View;
    int maxPoints = 128;  // older points are dropped first when full
    uint32_t layers = kDefaultLayer;
};

struct TrailPoint {
    Vec3 position;
    double time = 0;
};

class TrailRenderer : public Component {
public:
    explicit TrailRenderer(const TrailDef& def = {});

    bool Emitting() const { return def_.emitting; }
    // Off: no new points; the laid ones still expire.
    void SetEmitting(bool emitting) { def_.emitting = emitting; }
    // Removes every point (after a jump that should not leave a streak).
    void Clear();
    TrailDef& Def() { return def_; }
    const TrailDef& Def() const { return def_; }

    // Laid points, oldest first; the live head at the transform is not among them.
    size_t PointCount() const { return count_; }
    const TrailPoint& Point(size_t i) const { return points_[(head_ + i) % points_.size()]; }

    // Lays and expires points for the current game time (the late step calls this, except in
    // frames of DrawMode::Nothing: switched back to drawing, the first late step expires what
    // went stale and the ribbon starts again at the head).
    void UpdatePoints();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    friend class Renderer;
    void Push(const TrailPoint& p);

    TrailDef def_;
    std::vector<TrailPoint> points_;  // ring buffer of maxPoints
    size_t head_ = 0;
    size_t count_ = 0;
    uint32_t slot_ = ~0u;
    const Renderer* renderer_ = nullptr;  // while registered
};

}  // namespace arena::render
