#include "platform/rx/observable.h"

namespace arena::rx {

void Subscription::Dispose() {
    if (!node_) {
        return;
    }
    // Cleared before the call so that a re-entrant Dispose finds nothing to do; the local
    // reference keeps the node alive until its Dispose has returned.
    detail::Ref<detail::Node> node = std::move(node_);
    node->Dispose();
}

void DisposeBag::Add(Subscription subscription) {
    if (subscription.IsHeld()) {
        subscriptions_.push_back(std::move(subscription));
    }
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
