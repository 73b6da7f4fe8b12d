#pragma once

// The wiring check of a component: a reference it needs, looked up at creation (in its own
// hierarchy, by tag, by type in the loaded scenes), must be there. In the debug builds (dev and
// sanitizers) a missing one stops the program through ARENA_ASSERT's hook, naming the component,
// its object and what was missing, at the file and line of the call; release builds skip the check.
// Past the check the component uses the reference without testing it again (a Ref that may go stale
// later, a pooled or destroyed target, is still tested where it is used). References a component
// may lack are looked up without it and stay silent.
//
//   levelManager_ = Wired(GetComponent<VehicleLevelManager>(), *this, "Death",
//   "VehicleLevelManager");

#include <source_location>
#include <string>

namespace arena {

class Component;

namespace detail {
[[noreturn]] void WiringFailed(const Component& who, const char* component, const char* what,
                               const std::source_location& where);
}  // namespace detail

template <class T>
T* Wired(T* found, [[maybe_unused]] const Component& who, [[maybe_unused]] const char* component,
         [[maybe_unused]] const char* what,
         [[maybe_unused]] const std::source_location& where = std::source_location::current()) {
#ifndef NDEBUG
    if (found == nullptr) {
        detail::WiringFailed(who, component, what, where);
    }
#endif
    return found;
}

// The object's place in its hierarchy, root first: "ComputerCar/Car/Nameplate".
std::string HierarchyPath(const Component& component);

}  // namespace arena
