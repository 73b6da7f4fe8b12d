#pragma once

// The wiring check of a component: a reference it needs, looked up at creation (in its own
// hierarchy, by tag, by type in the loaded scenes), must be there. In the debug builds (dev and
// sanitizers) a missing one stops the program through ARENA_ASSERT's hook, naming the
// component, its object and what was missing; release builds skip the check, and the
// component runs on without the reference as it would without an optional one. References a
// component may lack are looked up without it.
//
//   levelManager_ = Wired(GetComponent<VehicleLevelManager>(), *this, "Death",
//   "VehicleLevelManager");

#include <string>

namespace arena {

class Component;

namespace detail {
[[noreturn]] void WiringFailed(const Component& who, const char* component, const char* what);
}  // namespace detail

template <class T>
T* Wired(T* found, [[maybe_unused]] const Component& who, [[maybe_unused]] const char* component,
         [[maybe_unused]] const char* what) {
#ifndef NDEBUG
    if (found == nullptr) {
        detail::WiringFailed(who, component, what);
    }
#endif
    return found;
}

// The object's place in its hierarchy, root first: "ComputerCar/Car/Nameplate".
std::string HierarchyPath(const Component& component);

}  // namespace arena
