#pragma once

// Fail-fast checks for misuse of the engine layer. A failed check prints the condition, the
// message and the place, calls the installed hook (tests install one that throws) and aborts.

namespace arena {

using AssertHook = void (*)(const char* condition, const char* message, const char* file, int line);

// Replaces the hook called on a failed check; returns the previous one. nullptr restores the
// default (print to stderr, then abort).
AssertHook SetAssertHook(AssertHook hook);

[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file,
                               int line);

}  // namespace arena

#define ARENA_ASSERT(cond, msg)                                      \
    do {                                                             \
        if (!(cond)) {                                               \
            ::arena::AssertFailed(#cond, (msg), __FILE__, __LINE__); \
        }                                                            \
    } while (false)
