#pragma once

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/base/assert.h"
#include "platform/base/assert_throws.h"
#include "platform/core/engine.h"
#include "platform/render/renderer.h"

namespace arena::render::testing {

using arena::testing::AssertThrows;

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
