#pragma once

// What one match of a settings file costs: the most heap it held and its slowest frame. Every
// file the reader accepts must play within kMatchHeapBytes, every frame bounded; the settings
// fuzzer checks it on every accepted input and the benchmarks time the costliest files.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "run.h"

namespace arena::sim {

// The heap a match may hold at most: the shipped file's match holds about 10 MB.
inline constexpr std::size_t kMatchHeapBytes = 256u << 20;

class MatchBudget : public RunHooks {
public:
    // `heapBytes` reads the heap in use now (the allocator's or the sanitizer's own figure).
    explicit MatchBudget(std::function<std::size_t()> heapBytes);

    void BeforeStep(Engine& engine) override;
    void AfterStep(Engine& engine) override;

    std::size_t PeakHeapBytes() const { return peak_; }
    // Above the heap in use when the match began (the settings, the fonts, the caches).
    std::size_t PeakHeapGrowth() const { return peak_ > start_ ? peak_ - start_ : 0; }
    // This thread's CPU time of the slowest frame, in milliseconds.
    double SlowestFrameMs() const { return slowestMs_; }
    std::uint64_t SlowestFrame() const { return slowestFrame_; }
    std::uint64_t Frames() const { return frames_; }

private:
    std::function<std::size_t()> heapBytes_;
    std::size_t start_ = 0;
    std::size_t peak_ = 0;
    double frameStart_ = 0;
    double slowestMs_ = 0;
    std::uint64_t slowestFrame_ = 0;
    std::uint64_t frames_ = 0;
};

// This thread's CPU time in milliseconds: what a frame's work took, stretched far less than
// the wall clock by a machine busy with other processes.
double ThreadCpuMs();

// The heap in use, as the C library's allocator counts it (0 where it cannot tell).
std::size_t MallocHeapBytes();

}  // namespace arena::sim
