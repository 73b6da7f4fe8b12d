#pragma once

// Lookups that must succeed inside a pipeline. A lookup that finds nothing throws a
// LookupError; thrown inside a pipeline's function (Map, Filter, Do, First, TakeWhile,
// SwitchToLatest(f) or the subscriber's onNext) it is an error inside the pipeline and ends
// it: the pipeline's error handler runs, or without one the pipeline ends quietly (see
// SetUnhandledErrorHook). Nothing is dereferenced, and the emitter sees no exception.

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/rx/operators.h"

namespace arena::rx {

// A required lookup found nothing; what() names what was looked for.
class LookupError : public std::runtime_error {
public:
    explicit LookupError(const std::string& what) : std::runtime_error("lookup failed: " + what) {}
};

// *p, or a LookupError naming `what` when p is null.
template <class T>
T& Require(T* p, const char* what) {
    if (p == nullptr) {
        throw LookupError(what);
    }
    return *p;
}

// Map(f) for a lookup f that returns a pointer: passes the pointer on when it is set, and
// ends the pipeline with a LookupError naming `what` when it is null.
template <class F>
auto MapRequired(F f, const char* what) {
    return Map([f = std::move(f), what](const auto& value) mutable {
        auto* found = detail::InvokeWith(f, value);
        static_assert(std::is_pointer_v<decltype(found)>,
                      "MapRequired needs a function that returns a pointer");
        return &Require(found, what);
    });
}

}  // namespace arena::rx
