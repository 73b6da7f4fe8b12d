#pragma once

// The frame function the apps hand to their window loop (native GLFW, or the browser's
// animation frames): it refreshes the renderer's surface and steps the engine, which draws
// in its last phase. The app presents (swaps buffers) when Frame() returns true.
//
//   render::FrameLoop loop(engine, renderer);
//   while (!window.ShouldClose()) {
//       window.PollEvents();
//       if (loop.Frame(now - last, window.Surface())) window.SwapBuffers();
//   }

#include <cstdint>

#include "platform/core/engine.h"
#include "platform/render/renderer.h"

namespace arena::render {

struct FrameLoopDef {
    // Above 0: every stepped frame advances the game by exactly this many seconds, whatever
    // the wall clock says (screenshots, measurements, tests).
    double fixedDelta = 0;
    // Display frames shorter than the engine's target frame interval by less than this are
    // still stepped (vsync jitter).
    double pacingSlack = 0.004;
};

class FrameLoop {
public:
    FrameLoop(Engine& engine, Renderer& renderer, const FrameLoopDef& def = {});

    // One display frame, `realDelta` seconds after the previous one. Returns true when the
    // engine stepped and drew; false when the engine's target frame rate asks to wait.
    bool Frame(double realDelta, const Surface& surface);
    // Engine steps run so far.
    uint64_t Steps() const { return steps_; }

private:
    Engine& engine_;
    Renderer& renderer_;
    FrameLoopDef def_;
    double pending_ = 0;
    uint64_t steps_ = 0;
};

}  // namespace arena::render
