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

#include <string>

namespace arena {

class Component;

namespace detail {
[[noreturn]] void WiringFailed(const Component& who, const char* component, const char* what,
                               const char* file, int line);
}  // namespace detail

template <class T>
T* Wired(T* found, [[maybe_unused]] const Component& who, [[maybe_unused]] const char* component,
         [[maybe_unused]] const char* what,
         // The caller's place, as the compilers' builtins give it in a default argument
         // (std::source_location is missing from the clang and emscripten libraries here).
         [[maybe_unused]] const char* file = __builtin_FILE(),
         [[maybe_unused]] int line = __builtin_LINE()) {
#ifndef NDEBUG
    if (found == nullptr) {
        detail::WiringFailed(who, component, what, file, line);
    }
#endif
    return found;
}

// The object's place in its hierarchy, root first: "ComputerCar/Car/Nameplate".
std::string HierarchyPath(const Component& component);

}  // namespace arena
