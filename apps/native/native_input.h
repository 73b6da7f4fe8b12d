#pragma once

// Forwards a GLFW window's keys, text, mouse and focus to the engine's input system, in
// framebuffer pixels.

struct GLFWwindow;

namespace arena::input {
class Input;
}

namespace arena::native {

void ForwardInput(GLFWwindow* window, input::Input& input);
// Framebuffer pixels per window unit (above 1 on high-density screens).
float FramebufferScale(GLFWwindow* window);

}  // namespace arena::native
