/*
 * Each step is bracketed: BeforeStep stamps the thread's CPU clock, and AfterStep turns the stamp
 * into a frame time and samples the heap against the constructor's baseline.
 */
#include "budget.h"

#include <time.h>

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace arena::sim {

MatchBudget::MatchBudget(std::function<std::size_t()> heapBytes)
    : heapBytes_(std::move(heapBytes)) {
    start_ = peak_ = heapBytes_();
}

void MatchBudget::BeforeStep(Engine& /*engine*/) {
    frameStart_ = ThreadCpuMs();
}

void MatchBudget::AfterStep(Engine& engine) {
    const double ms = ThreadCpuMs() - frameStart_;
    ++frames_;
    // The strict comparison keeps the earliest of equally slow frames.
    if (ms > slowestMs_) {
        slowestMs_ = ms;
        slowestFrame_ = engine.Time().frameCount;
    }
    const std::size_t heap = heapBytes_();
    if (heap > peak_) {
        peak_ = heap;
    }
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::size_t MallocHeapBytes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps directly are counted only in hblkhd, so uordblks alone would
    // miss them.
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

}  // namespace arena::sim
