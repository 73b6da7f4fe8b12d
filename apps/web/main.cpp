// The phone browser app: a GLFW window on the page's canvas with a WebGL 2 context, driven by
// the browser's animation frames, paused while the page is hidden.

#include <GLES3/gl3.h>
#include <GLFW/glfw3.h>
#include <emscripten/emscripten.h>

#include "page.h"

namespace {

struct App {
    GLFWwindow* window = nullptr;
    arena::web::TestFigures figures;
    double lastFrameMs = 0;
    bool paused = false;
};

void Frame(void* arg) {
    auto& app = *static_cast<App*>(arg);
    const double start = arena::web::NowMs();
    const arena::web::CanvasSize size = arena::web::SyncCanvas(app.window);

    glViewport(0, 0, size.framebufferWidth, size.framebufferHeight);
    glClearColor(0.08f, 0.11f, 0.16f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(size.framebufferWidth / 4, size.framebufferHeight / 4, size.framebufferWidth / 2,
              size.framebufferHeight / 2);
    glClearColor(0.96f, 0.72f, 0.18f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    using arena::web::Figure;
    auto& figures = app.figures;
    figures.Set(Figure::Width, size.framebufferWidth);
    figures.Set(Figure::Height, size.framebufferHeight);
    figures.Set(Figure::PixelRatio, static_cast<double>(size.framebufferWidth) / size.cssWidth);
    if (figures.Get(Figure::Frames) == 0) {
        arena::web::SampleFrame(size.framebufferWidth, size.framebufferHeight, figures);
    }
    figures.Add(Figure::Frames, 1);
    const double end = arena::web::NowMs();
    figures.Add(Figure::FrameCpuMs, end - start);
    if (figures.Get(Figure::Frames) == 1) {
        figures.Set(Figure::FirstFrameMs, end);
        arena::web::NotifyFirstFrame();
    }
    app.lastFrameMs = start;
}

void OnVisibility(bool hidden, void* arg) {
    auto& app = *static_cast<App*>(arg);
    if (hidden == app.paused) {
        return;
    }
    app.paused = hidden;
    app.figures.Set(arena::web::Figure::Paused, hidden ? 1 : 0);
    if (hidden) {
        emscripten_pause_main_loop();
    } else {
        app.lastFrameMs = arena::web::NowMs();
        emscripten_resume_main_loop();
    }
}

}  // namespace

int main() {
    static App app;
    app.figures.Set(arena::web::Figure::FirstFrameMs, -1);
    app.figures.Install();
    if (glfwInit() != GLFW_TRUE) {
        arena::web::ShowFailure("This browser cannot start the game.");
        return 1;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    app.window = glfwCreateWindow(360, 640, "Gear Arena", nullptr, nullptr);
    if (app.window == nullptr) {
        arena::web::ShowFailure("This browser cannot show WebGL 2, which the game needs.");
        return 1;
    }
    glfwMakeContextCurrent(app.window);
    arena::web::ObserveVisibility(OnVisibility, &app);
    app.lastFrameMs = arena::web::NowMs();
    emscripten_set_main_loop_arg(Frame, &app, 0, false);
    return 0;
}
