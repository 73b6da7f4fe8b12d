// The phone browser app: the engine on a WebGL 2 canvas that fills the page, stepped once per
// animation frame, paused while the page is hidden.
//
// Query parameters of the page arrive as arguments: ?gears=2000 -> --gears 2000.

#include <GLFW/glfw3.h>
#include <emscripten/emscripten.h>

#include <charconv>
#include <memory>
#include <string_view>

#include "page.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/app_loop.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "web_input.h"

namespace {

using arena::web::Figure;

struct Options {
    int gears = -1;  // -1: the scene's own count
};

// Reads --name value pairs; unknown names and malformed values are left at their defaults,
// since anyone can type a query string.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const std::string_view value = argv[i + 1];
        if (name == "--gears") {
            int n = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (error == std::errc() && end == value.data() + value.size() && n >= 0 &&
                n <= 100000) {
                options.gears = n;
            }
        }
    }
    return options;
}

// A cube of side 1 with one colour, for the scene below.
arena::render::MeshRef CubeMesh(arena::render::Color color) {
    using arena::Vec3;
    std::vector<arena::render::Vertex> vertices;
    std::vector<uint32_t> indices;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 v = Cross(n, u);
        const auto base = static_cast<uint32_t>(vertices.size());
        for (int k = 0; k < 4; ++k) {
            const float a = (k == 0 || k == 3) ? -0.5f : 0.5f;
            const float b = (k < 2) ? -0.5f : 0.5f;
            vertices.push_back({n * 0.5f + u * a + v * b, n, arena::render::PackRgba8(color)});
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
            indices.push_back(base + i);
        }
    }
    return std::make_shared<arena::render::Mesh>(std::move(vertices), std::move(indices));
}

// Stands in for the game's scenes while they are being written: a floor, a few blocks, a camera.
void BuildPlaceholderScene(arena::Engine& engine) {
    using arena::Quat;
    using arena::Vec3;
    using arena::render::Color;
    auto& camera = engine.CreateObject("Camera");
    camera.AddComponent<arena::render::Camera>();
    camera.GetTransform().SetPosition({0, 14, -16});
    camera.GetTransform().LookAt({0, 0, 0});
    auto& sun = engine.CreateObject("Sun");
    sun.AddComponent<arena::render::DirectionalLight>();
    sun.GetTransform().SetRotation(Quat::Euler(50, -30, 0));
    auto& floor = engine.CreateObject("Floor");
    floor.AddComponent<arena::render::MeshRenderer>(CubeMesh(Color::Hex(0x7fb069)));
    floor.GetTransform().SetLocalScale({30, 0.2f, 30});
    const auto block = CubeMesh(Color::Hex(0xf5b82e));
    for (int i = 0; i < 5; ++i) {
        auto& b = engine.CreateObject("Block");
        b.AddComponent<arena::render::MeshRenderer>(block);
        b.GetTransform().SetPosition({-8.0f + 4.0f * static_cast<float>(i), 0.6f, 0});
    }
}

struct App {
    GLFWwindow* window = nullptr;
    std::unique_ptr<arena::Engine> engine;
    arena::render::Renderer* renderer = nullptr;
    arena::input::Input* input = nullptr;
    std::unique_ptr<arena::render::FrameLoop> loop;
    arena::web::TestFigures figures;
    double lastFrameMs = 0;
    bool paused = false;
};

void Frame(void* arg) {
    auto& app = *static_cast<App*>(arg);
    const double start = arena::web::NowMs();
    const double delta = (start - app.lastFrameMs) / 1000.0;
    app.lastFrameMs = start;
    const arena::web::CanvasSize size = arena::web::SyncCanvas();
    const float ratio =
        static_cast<float>(size.framebufferWidth) / static_cast<float>(size.cssWidth);
    app.input->SetScreen(
        {static_cast<float>(size.framebufferWidth), static_cast<float>(size.framebufferHeight)},
        ratio);
    const bool drew = app.loop->Frame(delta, {.framebufferWidth = size.framebufferWidth,
                                              .framebufferHeight = size.framebufferHeight,
                                              .windowWidth = size.cssWidth,
                                              .windowHeight = size.cssHeight});
    if (!drew) {
        return;
    }
    auto& figures = app.figures;
    figures.Set(Figure::Width, size.framebufferWidth);
    figures.Set(Figure::Height, size.framebufferHeight);
    figures.Set(Figure::PixelRatio, ratio);
    const bool first = figures.Get(Figure::Frames) == 0;
    if (first) {
        arena::web::SampleFrame(size.framebufferWidth, size.framebufferHeight, figures);
    }
    figures.Add(Figure::Frames, 1);
    const double end = arena::web::NowMs();
    figures.Add(Figure::FrameCpuMs, end - start);
    if (first) {
        figures.Set(Figure::FirstFrameMs, end);
        arena::web::NotifyFirstFrame();
    }
}

void OnVisibility(bool hidden, void* arg) {
    auto& app = *static_cast<App*>(arg);
    if (hidden == app.paused) {
        return;
    }
    app.paused = hidden;
    app.figures.Set(Figure::Paused, hidden ? 1 : 0);
    if (hidden) {
        app.input->FeedFocusLost();
        emscripten_pause_main_loop();
    } else {
        // The time away is not game time.
        app.lastFrameMs = arena::web::NowMs();
        emscripten_resume_main_loop();
    }
}

}  // namespace

int main(int argc, char** argv) {
    static App app;
    app.figures.Set(Figure::FirstFrameMs, -1);
    app.figures.Install();
    const Options options = ParseOptions(argc, argv);

    if (glfwInit() != GLFW_TRUE) {
        arena::web::ShowFailure("This browser cannot start the game.");
        return 1;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);  // an opaque canvas: the page never shows through
    glfwWindowHint(GLFW_SAMPLES, 4);
    app.window = glfwCreateWindow(360, 640, "Gear Arena", nullptr, nullptr);
    if (app.window == nullptr) {
        arena::web::ShowFailure("This browser cannot show WebGL 2, which the game needs.");
        return 1;
    }
    glfwMakeContextCurrent(app.window);

    app.engine = std::make_unique<arena::Engine>();
    app.input = &app.engine->RequireSystem<arena::input::Input>();
    app.renderer = &app.engine->RequireSystem<arena::render::Renderer>();
    app.renderer->InitGpu();
    app.loop = std::make_unique<arena::render::FrameLoop>(*app.engine, *app.renderer);
    arena::web::ConnectInput(*app.input);
    arena::web::ObserveVisibility(OnVisibility, &app);
    (void)options;
    BuildPlaceholderScene(*app.engine);

    app.lastFrameMs = arena::web::NowMs();
    emscripten_set_main_loop_arg(Frame, &app, 0, false);
    return 0;
}
