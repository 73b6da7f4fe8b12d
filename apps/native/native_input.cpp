/*
 * Turns GLFW's window callbacks into calls on the engine's input system. ForwardInput stores the
 * Input in the window's user pointer and installs the callbacks, which GLFW then runs while events
 * are polled. Each one fetches the Input back, translates keys to the engine's own and scales the
 * cursor from window units to framebuffer pixels. The Input must therefore outlive event polling,
 * and nothing else may use the window's user pointer.
 */
#include "native_input.h"

#include <GLFW/glfw3.h>

#include "platform/input/input.h"

namespace arena::native {

namespace {

using input::Key;

// Letters and digits are mapped by offset, so Key must keep A to Z and Num0 to Num9 consecutive
// and in order: GLFW_KEY_C is 2 past A and becomes Key::A + 2. A key without a counterpart gives
// Unknown, which the key callback drops.
Key MapKey(int key) {
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) {
        return static_cast<Key>(static_cast<int>(Key::A) + (key - GLFW_KEY_A));
    }
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) {
        return static_cast<Key>(static_cast<int>(Key::Num0) + (key - GLFW_KEY_0));
    }
    switch (key) {
        case GLFW_KEY_SPACE:
            return Key::Space;
        case GLFW_KEY_ENTER:
            return Key::Enter;
        case GLFW_KEY_KP_ENTER:
            return Key::Enter;
        case GLFW_KEY_ESCAPE:
            return Key::Escape;
        case GLFW_KEY_BACKSPACE:
            return Key::Backspace;
        case GLFW_KEY_DELETE:
            return Key::Delete;
        case GLFW_KEY_TAB:
            return Key::Tab;
        case GLFW_KEY_LEFT:
            return Key::Left;
        case GLFW_KEY_RIGHT:
            return Key::Right;
        case GLFW_KEY_UP:
            return Key::Up;
        case GLFW_KEY_DOWN:
            return Key::Down;
        case GLFW_KEY_HOME:
            return Key::Home;
        case GLFW_KEY_END:
            return Key::End;
        case GLFW_KEY_LEFT_SHIFT:
            return Key::LeftShift;
        case GLFW_KEY_RIGHT_SHIFT:
            return Key::RightShift;
        case GLFW_KEY_LEFT_CONTROL:
            return Key::LeftControl;
        case GLFW_KEY_RIGHT_CONTROL:
            return Key::RightControl;
        case GLFW_KEY_LEFT_ALT:
            return Key::LeftAlt;
        case GLFW_KEY_RIGHT_ALT:
            return Key::RightAlt;
        default:
            return Key::Unknown;
    }
}

// Valid only after ForwardInput has set the pointer; there is no null check.
input::Input& Of(GLFWwindow* w) {
    return *static_cast<input::Input*>(glfwGetWindowUserPointer(w));
}

// One factor, taken from the widths, serves both axes: at scale 2 the cursor at (100, 50) becomes
// (200, 100).
Vec2 CursorPixels(GLFWwindow* w) {
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    float s = FramebufferScale(w);
    return {static_cast<float>(x) * s, static_cast<float>(y) * s};
}

}  // namespace

// 1080 pixels across a 540-unit window give 2. A window of zero width gives 1 instead of a
// division by zero.
float FramebufferScale(GLFWwindow* window) {
    int ww = 0, wh = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window, &ww, &wh);
    glfwGetFramebufferSize(window, &fw, &fh);
    return ww > 0 ? static_cast<float>(fw) / static_cast<float>(ww) : 1.0f;
}

// GLFW takes plain function pointers, so the lambdas cannot capture in and have to reach it
// through the window.
void ForwardInput(GLFWwindow* window, input::Input& in) {
    glfwSetWindowUserPointer(window, &in);
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int) {
        Key k = MapKey(key);
        if (k == Key::Unknown) {
            return;
        }
        if (action == GLFW_PRESS) {
            Of(w).FeedKeyDown(k);
        } else if (action == GLFW_RELEASE) {
            Of(w).FeedKeyUp(k);
        } else if (action == GLFW_REPEAT) {
            Of(w).FeedKeyRepeat(k);
        }
    });
    glfwSetCharCallback(
        window, [](GLFWwindow* w, unsigned int c) { Of(w).FeedText(static_cast<char32_t>(c)); });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
        if (button == GLFW_MOUSE_BUTTON_LEFT) {
            Of(w).FeedMouseButton(action == GLFW_PRESS, CursorPixels(w));
        }
    });
    glfwSetCursorPosCallback(
        window, [](GLFWwindow* w, double, double) { Of(w).FeedMouseMoved(CursorPixels(w)); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int focused) {
        // Only the loss is passed on: key releases that happen while another window has the focus
        // may never arrive here.
        if (focused == 0) {
            Of(w).FeedFocusLost();
        }
    });
}

}  // namespace arena::native
