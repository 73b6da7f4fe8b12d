#include "platform/rx/observable.h"

#include <algorithm>

#include "platform/rx/scheduler.h"

namespace arena::rx {

namespace {
UnhandledErrorHook g_unhandledErrorHook = nullptr;
// A plain count: pipelines live on the one thread of the engine (see observable.h).
std::size_t g_liveNodes = 0;
}  // namespace

std::size_t detail::LiveNodeCount() noexcept {
    return g_liveNodes;
}

void detail::CountNode(int delta) noexcept {
    if (delta > 0) {
        ++g_liveNodes;
    } else {
        --g_liveNodes;
    }
}

UnhandledErrorHook SetUnhandledErrorHook(UnhandledErrorHook hook) {
    UnhandledErrorHook previous = g_unhandledErrorHook;
    g_unhandledErrorHook = hook;
    return previous;
}

void detail::ReportUnhandledError(std::exception_ptr error) {
    if (g_unhandledErrorHook != nullptr) {
        g_unhandledErrorHook(std::move(error));
    }
}

void Subscription::Dispose() {
    if (!node_) {
        return;
    }
    // Cleared before the call so that a re-entrant Dispose finds nothing to do; the local
    // reference keeps the node alive until its Dispose has returned.
    detail::Ref<detail::Node> node = std::move(node_);
    node->Dispose();
}

void Subscription::Detach() {
    if (IsFinished()) {
        node_.reset();  // ended already: nothing to keep
        return;
    }
    Scheduler::Current().KeepUntilEnd(std::move(*this));
}

void DisposeBag::Sweep() {
    std::erase_if(subscriptions_, [](const Subscription& s) { return s.IsFinished(); });
    sweepAt_ = std::max(kFirstSweep, subscriptions_.size() * 2);
}

void DisposeBag::Add(Subscription subscription) {
    if (subscription.IsFinished()) {
        return;  // nothing left to end; the handle lets go of it here
    }
    if (subscriptions_.size() >= sweepAt_) {
        Sweep();
    }
    subscriptions_.push_back(std::move(subscription));
}

void DisposeBag::DisposeAll() {
    while (!subscriptions_.empty()) {
        std::vector<Subscription> taken = std::move(subscriptions_);
        subscriptions_.clear();
        for (Subscription& subscription : taken) {
            subscription.Dispose();
        }
    }
}

}  // namespace arena::rx
