#pragma once

// Helpers for timeline tests: a recorder of what a pipeline delivered, and a hand-driven
// clock around an rx::Scheduler.

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/assert_throws.h"
#include "platform/rx/rx.h"

namespace arena::rx::testing {

// Records values, completion and error of one subscription.
template <class T>
struct Recorder {
    std::vector<T> values;
    int completions = 0;
    std::exception_ptr error;

    auto Sink() {
        return Subscribe([this](const T& v) { values.push_back(v); },
                         [this](std::exception_ptr e) { error = std::move(e); },
                         [this] { ++completions; });
    }
    bool Errored() const { return error != nullptr; }
    std::string ErrorMessage() const {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

// (frame, value) pairs as delivered.
template <class T>
using Timeline = std::vector<std::pair<std::uint64_t, T>>;

// A frame loop reduced to what the streams see: each Step advances the frame count by one
// and game time by dt * timeScale, then runs the frame step.
class Clock {
public:
    Clock() : scope_(scheduler_) {}

    void Step(double dt = kDt) {
        time_ += dt * timeScale;
        ++frame_;
        scheduler_.BeginFrame(time_, frame_);
        scheduler_.RunFrameStep();
    }
    void Steps(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) {
            Step(dt);
        }
    }
    // Runs frames until `frame` is the current one.
    void StepTo(std::uint64_t frame, double dt = kDt) {
        while (frame_ < frame) {
            Step(dt);
        }
    }

    Scheduler& scheduler() { return scheduler_; }
    std::uint64_t frame() const { return frame_; }
    double time() const { return time_; }

    // Records into `out` with the frame of each delivery.
    template <class T>
    auto Into(Timeline<T>& out) {
        return Subscribe([this, &out](const T& v) { out.emplace_back(frame_, v); });
    }

    static constexpr double kDt = 0.1;
    double timeScale = 1.0;

private:
    Scheduler scheduler_;
    Scheduler::CurrentScope scope_;
    double time_ = 0.0;
    std::uint64_t frame_ = 0;
};

using arena::testing::AssertThrows;

}  // namespace arena::rx::testing
