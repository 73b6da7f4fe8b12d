#include "platform/render/resolution_governor.h"

#include <algorithm>

namespace arena::render {

void ResolutionGovernor::FrameDrawn(double ms) {
    ms = std::clamp(ms, 0.0, kLongestMs);
    // Down: the average of the last kSlowWindow frames, judged at every frame.
    const auto slot = static_cast<size_t>(slowFrames_ % kSlowWindow);
    slowSum_ += ms - recent_[slot];
    recent_[slot] = ms;
    ++slowFrames_;
    if (slowFrames_ >= kSlowWindow && slowSum_ / kSlowWindow > kSlowMs &&
        level_ + 1 < kLevels.size()) {
        ++level_;
        ++changes_;
        Restart();
        return;
    }
    // Up: the average of each block of kFastWindow frames.
    fastSum_ += ms;
    if (++fastFrames_ < kFastWindow) {
        return;
    }
    if (fastSum_ / kFastWindow < kFastMs && level_ > 0) {
        --level_;
        ++changes_;
        Restart();
        return;
    }
    fastSum_ = 0;
    fastFrames_ = 0;
}

void ResolutionGovernor::Restart() {
    slowFrames_ = 0;
    slowSum_ = 0;
    recent_.fill(0);
    fastFrames_ = 0;
    fastSum_ = 0;
}

}  // namespace arena::render
