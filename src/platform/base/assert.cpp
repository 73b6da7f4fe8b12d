/*
 * Ends the process after a failed check: an installed hook runs first, and unless it leaves by
 * throwing, the message is printed and abort follows.
 */
#include "platform/base/assert.h"

#include <cstdio>
#include <cstdlib>

namespace arena {
namespace {
AssertHook g_hook = nullptr;
}

AssertHook SetAssertHook(AssertHook hook) {
    AssertHook previous = g_hook;
    g_hook = hook;
    return previous;
}

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
    if (g_hook != nullptr) {
        g_hook(condition, message, file, line);
    }
    std::fprintf(stderr, "%s:%d: check failed: %s: %s\n", file, line, condition, message);
    std::abort();
}

}  // namespace arena
