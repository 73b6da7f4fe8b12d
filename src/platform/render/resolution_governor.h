#pragma once

// Lowers the drawing resolution while frames run long and raises it again once they recover,
// for phones whose GPU cannot fill their screen at full density. The app feeds it the wall
// time of every drawn frame and multiplies its pixel ratio by Scale().
//
// It judges the average frame time over a window of frames (one hitch does not count):
// - above kSlowMs (under ~45 frames a second) over kSlowWindow frames: one level down;
// - under kFastMs (over ~55 a second) over kFastWindow frames: one level up.
// The gap between the two thresholds and the longer wait to go up are the hysteresis: a
// frame rate in between keeps the level, and the resolution does not flicker between two
// levels. After each change the window starts over, so the next judgement is made on frames
// drawn at the new size. Frames are counted at most kLongestMs (a pause, a tab switch or a
// shader compile says little about the steady cost).
//
// Limits: a display or browser that holds the page at 30 frames a second (a phone's power
// saving) reads as slow, and the governor goes down to its floor there.

#include <array>
#include <cstddef>

namespace arena::render {

class ResolutionGovernor {
public:
    static constexpr double kSlowMs = 22.0;
    static constexpr double kFastMs = 18.0;
    static constexpr int kSlowWindow = 30;
    static constexpr int kFastWindow = 120;
    static constexpr double kLongestMs = 100.0;
    // Scales of the pixel ratio, full first.
    static constexpr std::array<float, 5> kLevels = {1.0f, 0.85f, 0.7f, 0.6f, 0.5f};

    // One drawn frame took `ms` of wall time (from the start of the previous one).
    void FrameDrawn(double ms);

    float Scale() const { return kLevels[level_]; }
    size_t Level() const { return level_; }
    // Level changes so far, down and up.
    int Changes() const { return changes_; }

private:
    void Restart();

    size_t level_ = 0;
    int changes_ = 0;
    int slowFrames_ = 0;  // frames since the last change, for the down judgement
    double slowSum_ = 0;  // of the last kSlowWindow frames, kept in a ring
    std::array<double, kSlowWindow> recent_{};
    int fastFrames_ = 0;  // frames in the current block, for the up judgement
    double fastSum_ = 0;
};

}  // namespace arena::render
