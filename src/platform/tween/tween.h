#pragma once

// Tweens: a transform value driven over time by the scaled game clock.
//
// A TweenSystem on the engine (made on first use) moves every running tween once per frame,
// in the late work (after the components' late steps, before drawing), to the game time
// elapsed since the tween started: a tween started during frame F first moves in frame F + 1,
// one started between frames in the next frame, and n frames of scaled delta d later it is
// n·d seconds in. Time scale 0 pauses every tween. A finished tween has written its exact end
// value.
//
// A tween stops quietly, leaving its target as it is, when it is killed through its handle or
// when its target's object is switched off (a pooled object despawned, for one) or destroyed.
// Several tweens may run on one transform; they apply in the order they were started.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/engine.h"

namespace arena::tween {

namespace detail {
struct TweenState;
}

// Names a running tween; copyable; harmless to use after the tween ended.
class Handle {
public:
    Handle() = default;

    // Stops the tween where it is.
    void Kill();
    // True while the tween runs: not finished, not killed, target still there.
    bool IsActive() const;

private:
    friend class TweenSystem;
    explicit Handle(std::weak_ptr<detail::TweenState> state) : state_(std::move(state)) {}

    std::weak_ptr<detail::TweenState> state_;
};

// Moves `target` (world position) to `endPosition` over `duration` seconds: a straight path
// at constant speed plus `numJumps` parabolic hops of height `jumpPower` above it (at least
// one hop). Ends exactly at `endPosition`. Duration 0 or less: placed there at once.
Handle Jump(Transform& target, Vec3 endPosition, float jumpPower, int numJumps, float duration);

// Shakes the local scale of `target` around its current value: a swing towards
// scale + `punch` that oscillates `vibrato` half-waves and decays linearly to nothing over
// `duration` seconds. `elasticity` (0 to 1) scales the swings past the start value to the
// other side: 0 only outwards, 1 as far back as out. Ends exactly at the start scale.
Handle PunchScale(Transform& target, Vec3 punch, float duration, int vibrato = 10,
                  float elasticity = 1.0f);

// The shapes of the two tweens at progress t in [0, 1].
Vec3 JumpPosition(Vec3 start, Vec3 end, float jumpPower, int numJumps, float t);
Vec3 PunchOffset(Vec3 punch, int vibrato, float elasticity, float t);

class TweenSystem final : public System {
public:
    explicit TweenSystem(Engine& engine) : engine_(engine) {}
    ~TweenSystem() override;

    // Starts a tween of `duration` seconds on `target`: apply(target, t) with the progress t
    // going from 0 to 1, the last call with exactly 1.
    Handle Start(Transform& target, float duration, std::function<void(Transform&, float)> apply);

    // Tweens running now (finished or killed ones are dropped in the late work).
    size_t RunningCount() const;

    void OnLateFrame() override;

private:
    Engine& engine_;
    std::vector<std::shared_ptr<detail::TweenState>> tweens_;
};

}  // namespace arena::tween
