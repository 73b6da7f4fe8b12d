#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace arena::ui::testing {

// An engine with the input and UI systems on a portrait phone screen of 1080 x 1920 pixels,
// where one canvas unit is one pixel.
class UiTest : public ::testing::Test {
protected:
    Engine engine;
    input::Input& input = engine.RequireSystem<input::Input>();
    UiSystem& ui = engine.RequireSystem<UiSystem>();

    UiTest() { input.SetScreen({1080, 1920}); }

    void Step() { engine.Step(1.0 / 60.0); }

    GameObject& MakeCanvas(const CanvasDef& def = {}) {
        GameObject& o = engine.CreateObject("Canvas");
        o.AddComponent<Canvas>(def);
        return o;
    }
    GameObject& MakeElement(GameObject& parent, const RectDef& rect, std::string name = "Element") {
        GameObject& o = engine.CreateObject(std::move(name), &parent.GetTransform());
        o.AddComponent<RectTransform>(rect);
        return o;
    }
    // A tap: down in one frame, up in the next.
    void Tap(Vec2 p, int finger = 1) {
        input.FeedTouchBegan(finger, p);
        Step();
        input.FeedTouchEnded(finger, p);
        Step();
    }
};

}  // namespace arena::ui::testing
