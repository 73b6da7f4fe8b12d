#pragma once

// Turns failed engine-layer checks into exceptions for the length of a test, so a test can
// expect a misuse to be refused without dying.

#include <stdexcept>

#include "platform/base/assert.h"

namespace arena::testing {

class AssertThrows {
public:
    AssertThrows() : previous_(SetAssertHook(&Throw)) {}
    ~AssertThrows() { SetAssertHook(previous_); }
    AssertThrows(const AssertThrows&) = delete;
    AssertThrows& operator=(const AssertThrows&) = delete;

private:
    static void Throw(const char*, const char* message, const char*, int) {
        throw std::logic_error(message);
    }
    AssertHook previous_;
};

}  // namespace arena::testing
