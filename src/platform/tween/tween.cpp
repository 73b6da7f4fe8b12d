/*
 * Runs timed callbacks on transforms. Start puts a shared state in the system's list, OnLateFrame
 * turns elapsed game time into progress and passes it to the state's apply function, and Jump and
 * PunchScale supply functions that map progress to an absolute position or scale. The list owns
 * the states, while handles and the disable watch hold weak references. Killing, losing the target
 * or reaching the duration only sets a flag; the late step erases flagged states after its loop.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/rx/rx.h"

namespace arena::tween {

namespace detail {

struct TweenState {
    Ref<Transform> target;
    std::function<void(Transform&, float)> apply;
    double startTime = 0;
    double duration = 0;
    bool over = false;
    rx::Subscription watch;  // ends the tween when the target is switched off or destroyed
};

}  // namespace detail

namespace {

// Game-time sums that should meet the duration exactly count as reaching it.
constexpr double kTimeEpsilon = 1e-9;

}  // namespace

void Handle::Kill() {
    if (auto s = state_.lock()) {
        s->over = true;
    }
}

// An expired state counts as inactive, which covers tweens already erased and those Start never
// put in the list.
bool Handle::IsActive() const {
    auto s = state_.lock();
    return s != nullptr && !s->over && s->target.Get() != nullptr;
}

Vec3 JumpPosition(Vec3 start, Vec3 end, float jumpPower, int numJumps, float t) {
    if (t >= 1.0f) {
        return end;
    }
    const float jumps = static_cast<float>(std::max(1, numJumps));
    const float along = t * jumps;
    // The fractional part restarts the parabola at each hop, and the factor 4 makes its peak equal
    // jumpPower: with 2 hops, t = 0.25 gives phase 0.5 and full height, t = 0.5 gives phase 0 and
    // height 0.
    const float phase = along - std::floor(along);
    const float height = 4.0f * jumpPower * phase * (1.0f - phase);
    return start + (end - start) * t + Vec3::Up() * height;
}

Vec3 PunchOffset(Vec3 punch, int vibrato, float elasticity, float t) {
    if (t >= 1.0f) {
        return Vec3::Zero();
    }
    const float halfWaves = static_cast<float>(std::max(1, vibrato));
    float wave = Sin(kPi * halfWaves * t);
    if (wave < 0.0f) {
        // Only the backward half-waves shrink: with vibrato 10 and elasticity 0.5, t = 0.15 gives
        // wave -1, reduced to -0.5, and the decay leaves -0.425 of the punch.
        wave *= std::clamp(elasticity, 0.0f, 1.0f);
    }
    return punch * ((1.0f - t) * wave);
}

TweenSystem::~TweenSystem() = default;

Handle TweenSystem::Start(Transform& target, float duration,
                          std::function<void(Transform&, float)> apply) {
    ARENA_ASSERT(apply != nullptr, "tween: Start needs an apply function");
    auto state = std::make_shared<detail::TweenState>();
    Handle handle(state);
    GameObject& object = target.GetGameObject();
    if (!object.ActiveInHierarchy() || object.IsDestroying()) {
        return handle;  // nothing runs on an object that is off; the handle is inactive
    }
    if (duration <= 0.0f) {
        apply(target, 1.0f);
        return handle;
    }
    state->target = Ref<Transform>(target);
    state->apply = std::move(apply);
    state->startTime = engine_.Time().time;
    state->duration = duration;
    // The state owns the subscription, so a strong reference in its callback could keep the state
    // alive after the list drops it.
    std::weak_ptr<detail::TweenState> weak = state;
    auto stop = [weak] {
        if (auto s = weak.lock()) {
            s->over = true;
        }
    };
    state->watch = object.ObserveDisable() | rx::Subscribe([stop](rx::Unit) { stop(); }, stop);
    tweens_.push_back(std::move(state));
    return handle;
}

size_t TweenSystem::RunningCount() const {
    return static_cast<size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const auto& s) { return !s->over; }));
}

void TweenSystem::OnLateFrame() {
    const double now = engine_.Time().time;
    // Indexing instead of iterators lets apply start another tween, which may reallocate the list;
    // s stays valid because the states live on the heap.
    for (size_t i = 0; i < tweens_.size(); ++i) {
        detail::TweenState& s = *tweens_[i];
        if (s.over) {
            continue;
        }
        Transform* target = s.target.Get();
        if (target == nullptr || target->GetGameObject().IsDestroying()) {
            s.over = true;
            continue;
        }
        const double elapsed = now - s.startTime;
        if (elapsed <= 0.0) {
            continue;  // started this frame, or the clock is paused
        }
        const bool done = elapsed + kTimeEpsilon >= s.duration;
        s.apply(*target, done ? 1.0f : static_cast<float>(elapsed / s.duration));
        // Keeps a flag set during apply, for instance when the callback kills its own tween.
        s.over = s.over || done;
    }
    std::erase_if(tweens_, [](const auto& s) { return s->over; });
}

Handle Jump(Transform& target, Vec3 endPosition, float jumpPower, int numJumps, float duration) {
    const Vec3 start = target.Position();
    return target.GetGameObject().GetEngine().RequireSystem<TweenSystem>().Start(
        target, duration, [=](Transform& t, float p) {
            t.SetPosition(JumpPosition(start, endPosition, jumpPower, numJumps, p));
        });
}

Handle PunchScale(Transform& target, Vec3 punch, float duration, int vibrato, float elasticity) {
    const Vec3 start = target.LocalScale();
    return target.GetGameObject().GetEngine().RequireSystem<TweenSystem>().Start(
        target, duration, [=](Transform& t, float p) {
            t.SetLocalScale(start + PunchOffset(punch, vibrato, elasticity, p));
        });
}

}  // namespace arena::tween
