/*
 * Gathers display time until the engine's target frame interval is nearly reached, then steps it
 * with the whole sum.
 */
#include "platform/render/app_loop.h"

namespace arena::render {

FrameLoop::FrameLoop(Engine& engine, Renderer& renderer, const FrameLoopDef& def)
    : engine_(engine), renderer_(renderer), def_(def) {}

bool FrameLoop::Frame(double realDelta, const Surface& surface) {
    pending_ += realDelta > 0 ? realDelta : 0;
    int target = engine_.TargetFrameRate();
    // At target 60 and slack 0.004 the threshold is about 0.0127 s: 0.0083 waits, 0.0167 steps.
    if (def_.fixedDelta <= 0 && target > 0 && steps_ > 0 &&
        pending_ < 1.0 / target - def_.pacingSlack) {
        return false;
    }
    double delta = def_.fixedDelta > 0 ? def_.fixedDelta : pending_;
    pending_ = 0;
    renderer_.SetSurface(surface);
    engine_.Step(delta);
    ++steps_;
    return true;
}

}  // namespace arena::render
