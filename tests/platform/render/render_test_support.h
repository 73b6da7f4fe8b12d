#pragma once

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/base/assert.h"
#include "platform/core/engine.h"
#include "platform/render/renderer.h"

namespace arena::render::testing {

// Turns failed engine-layer checks into exceptions for the length of a test.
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

// An engine with a headless renderer on a surface of the given size.
class RenderFixture : public ::testing::Test {
protected:
    explicit RenderFixture(int width = 200, int height = 100)
        : renderer(engine.RequireSystem<Renderer>()) {
        renderer.SetSurface({width, height, width, height});
    }

    // A camera at `position` looking along `forward`.
    Camera& MakeCamera(Vec3 position, Vec3 forward, const CameraDef& def = {}) {
        GameObject& o = engine.CreateObject("Camera");
        o.GetTransform().SetPositionAndRotation(position, Quat::LookRotation(forward));
        return o.AddComponent<Camera>(def);
    }

    Engine engine;
    Renderer& renderer;
};

}  // namespace arena::render::testing
