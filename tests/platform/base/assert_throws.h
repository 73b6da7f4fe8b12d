#pragma once

// Turns failed engine-layer checks into exceptions for the length of a test, so a test can
// expect a misuse to be refused without dying. A check that fails inside a pipeline without
// an error handler reaches the test too: the pipeline ends, and the exception goes on to
// the emitter instead of ending quietly.

#include <exception>
#include <stdexcept>

#include "platform/base/assert.h"
#include "platform/rx/observable.h"

namespace arena::testing {

class AssertThrows {
public:
    AssertThrows()
        : previous_(SetAssertHook(&Throw)), previousRx_(rx::SetUnhandledErrorHook(&Rethrow)) {}
    ~AssertThrows() {
        SetAssertHook(previous_);
        rx::SetUnhandledErrorHook(previousRx_);
    }
    AssertThrows(const AssertThrows&) = delete;
    AssertThrows& operator=(const AssertThrows&) = delete;

private:
    static void Throw(const char*, const char* message, const char*, int) {
        throw std::logic_error(message);
    }
    static void Rethrow(std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::logic_error&) {
            throw;
        } catch (...) {
        }
    }
    AssertHook previous_;
    rx::UnhandledErrorHook previousRx_;
};

}  // namespace arena::testing
