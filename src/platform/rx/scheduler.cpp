/*
 * Runs delayed work from two heaps, one ordered by game time and one by frame count. Scheduling an
 * action pushes an entry that holds a reference to it; the frame step pops the entries that are
 * due and runs their actions. Cancelling only marks the action, and its entries stay queued until
 * they are popped or a compaction sweeps them out. The per-action count of queued entries and the
 * scheduler's tally of cancelled ones must change together with the queues. BeginFrame comes
 * before RunFrameStep, which reads the clock set there.
 */
#include "platform/rx/scheduler.h"

#include <algorithm>
#include <utility>

namespace arena::rx {

namespace {

Scheduler* g_current = nullptr;

// Orders the binary heaps as min-heaps on (due, arrival).
struct Later {
    // The standard heap functions keep the greatest element in front, so "greater" here means due
    // later. With equal due times the higher seq counts as later: of seq 3 and seq 5, 3 comes out
    // first.
    template <class E>
    bool operator()(const E& a, const E& b) const {
        return a.due > b.due || (a.due == b.due && a.seq > b.seq);
    }
};

constexpr std::size_t kMinCancelledForCompaction = 64;

}  // namespace

namespace detail {

ScheduledAction::ScheduledAction(Scheduler& scheduler) : link_(scheduler.link_) {}

void ScheduledAction::ScheduleAt(double dueTime) {
    ARENA_ASSERT(!cancelled_, "a cancelled timer or delay was scheduled again");
    Scheduler& scheduler = Owner();
    scheduler.Push(scheduler.timeQueue_, dueTime, *this);
}

void ScheduledAction::ScheduleAtFrame(std::uint64_t dueFrame) {
    ARENA_ASSERT(!cancelled_, "a cancelled frame delay was scheduled again");
    Scheduler& scheduler = Owner();
    scheduler.Push(scheduler.frameQueue_, dueFrame, *this);
}

void ScheduledAction::Cancel() {
    if (cancelled_) {
        return;
    }
    // Set before OnCancelled, whose compaction drops only entries of actions already marked. The
    // early return above keeps the same entries from being tallied twice.
    cancelled_ = true;
    if (link_->scheduler != nullptr) {
        link_->scheduler->OnCancelled(*this);
    }
}

Scheduler& ScheduledAction::Owner() const {
    ARENA_ASSERT(link_->scheduler != nullptr,
                 "the rx::Scheduler of this timer or delay has been destroyed");
    return *link_->scheduler;
}

}  // namespace detail

Scheduler::Scheduler() : link_(detail::MakeRef<detail::SchedulerLink>(this)) {}

Scheduler::~Scheduler() {
    ARENA_ASSERT(!running_, "an rx::Scheduler was destroyed during its own frame step");
    // While the scheduler still works: their timers and delays cancel themselves here.
    detached_.DisposeAll();
    if (g_current == this) {
        g_current = nullptr;
    }
    // From here on a Cancel finds no scheduler and leaves the queues alone.
    link_->scheduler = nullptr;
    // Released after the link is cut: the actions' pipelines may end as they go.
    Queue<double> timeQueue = std::move(timeQueue_);
    Queue<std::uint64_t> frameQueue = std::move(frameQueue_);
    timeQueue_.clear();
    frameQueue_.clear();
}

Scheduler& Scheduler::Current() {
    ARENA_ASSERT(g_current != nullptr,
                 "no rx::Scheduler is current: the engine must call MakeCurrent() on its "
                 "scheduler before time or frame operators are subscribed");
    return *g_current;
}

Scheduler* Scheduler::CurrentOrNull() {
    return g_current;
}

void Scheduler::MakeCurrent() {
    g_current = this;
}

Scheduler::CurrentScope::CurrentScope(Scheduler& scheduler) : previous_(g_current) {
    scheduler.MakeCurrent();
}

Scheduler::CurrentScope::~CurrentScope() {
    g_current = previous_;
}

void Scheduler::BeginFrame(double now, std::uint64_t frame) {
    ARENA_ASSERT(!running_, "BeginFrame was called during the frame step");
    ARENA_ASSERT(now >= now_, "game time went back");
    ARENA_ASSERT(frame >= frame_, "frame count went back");
    now_ = now;
    frame_ = frame;
}

void Scheduler::RunFrameStep() {
    ARENA_ASSERT(!running_, "RunFrameStep was called from inside the frame step");
    struct RunningScope {
        explicit RunningScope(Scheduler& s) : scheduler(s) { scheduler.running_ = true; }
        // Also runs if the step is left by an exception. Compaction is held off while running_ is
        // set, so cancellations made during the step are dealt with here.
        ~RunningScope() {
            scheduler.running_ = false;
            scheduler.CompactIfWorthIt();
        }
        RunningScope(const RunningScope&) = delete;
        RunningScope& operator=(const RunningScope&) = delete;
        Scheduler& scheduler;
    } scope(*this);

    everyFrame_.Emit(frame_);
    const double reached = now_ + kTimeEpsilon;
    RunDue(timeQueue_, deferredTime_, [reached](double due) { return due <= reached; });
    const std::uint64_t frame = frame_;
    RunDue(frameQueue_, deferredFrames_, [frame](std::uint64_t due) { return due <= frame; });
    if (frame_ % kDetachedSweepFrames == 0 && detached_.Size() > 0) {
        detached_.Sweep();
    }
}

void Scheduler::KeepUntilEnd(Subscription subscription) {
    detached_.Add(std::move(subscription));
}

Subscription Scheduler::SubscribeEveryFrame(ObserverRef<std::uint64_t> observer) {
    return everyFrame_.Add(std::move(observer));
}

template <class Key>
void Scheduler::Push(Queue<Key>& queue, Key due, detail::ScheduledAction& action) {
    queue.push_back(Entry<Key>{due, nextSeq_++, detail::Ref<detail::ScheduledAction>(&action)});
    std::push_heap(queue.begin(), queue.end(), Later{});
    ++action.queued_;
}

template <class Key, class IsDue>
void Scheduler::RunDue(Queue<Key>& queue, Queue<Key>& deferred, IsDue isDue) {
    // Entries queued from here on (their seq is at least the cutoff) wait for the next step.
    struct Restore {
        // Deferred entries keep their seq, so they regain their place in arrival order for the
        // next step.
        ~Restore() {
            for (Entry<Key>& entry : deferred) {
                queue.push_back(std::move(entry));
                std::push_heap(queue.begin(), queue.end(), Later{});
            }
            deferred.clear();
        }
        Queue<Key>& queue;
        Queue<Key>& deferred;
    } restore{queue, deferred};

    const std::uint64_t cutoff = nextSeq_;
    while (!queue.empty() && isDue(queue.front().due)) {
        std::pop_heap(queue.begin(), queue.end(), Later{});
        // The local entry keeps the action alive through Run, even if its pipeline lets go of it
        // meanwhile.
        Entry<Key> entry = std::move(queue.back());
        queue.pop_back();
        // With nextSeq_ at 10 on entry, an action that requeues itself as already due gets seq 10
        // and is set aside; pushed straight back, it would be popped again without end.
        if (entry.seq >= cutoff) {
            deferred.push_back(std::move(entry));
            continue;
        }
        detail::ScheduledAction& action = *entry.action;
        // Lowered before Run, so that a Cancel made inside it tallies only the entries still
        // queued.
        --action.queued_;
        if (action.cancelled_) {
            --cancelledEntries_;
            continue;
        }
        action.Run();
    }
}

void Scheduler::OnCancelled(detail::ScheduledAction& action) {
    cancelledEntries_ += action.queued_;
    CompactIfWorthIt();
}

// Sweeps only when at least 64 cancelled entries make up half or more of both queues together: 100
// of 200 are swept, 100 of 201 wait. Smaller leftovers are not worth a pass over everything.
void Scheduler::CompactIfWorthIt() {
    const std::size_t total = timeQueue_.size() + frameQueue_.size();
    if (running_ || cancelledEntries_ < kMinCancelledForCompaction ||
        cancelledEntries_ * 2 < total) {
        return;
    }
    std::vector<detail::Ref<detail::ScheduledAction>> dropped;
    // The tally covers both queues, so the vector does not have to grow midway.
    dropped.reserve(cancelledEntries_);
    auto compact = [&dropped](auto& queue) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            if (queue[i].action->cancelled_) {
                --queue[i].action->queued_;
                dropped.push_back(std::move(queue[i].action));
            } else {
                if (kept != i) {
                    queue[kept] = std::move(queue[i]);
                }
                ++kept;
            }
        }
        queue.resize(kept);
        // Closing the gaps can break the heap order, so it is rebuilt.
        std::make_heap(queue.begin(), queue.end(), Later{});
    };
    compact(timeQueue_);
    compact(frameQueue_);
    cancelledEntries_ = 0;
    // `dropped` is released here, with the queues consistent again.
}

}  // namespace arena::rx
