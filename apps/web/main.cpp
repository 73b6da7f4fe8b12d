// The phone browser app: the engine on a WebGL 2 canvas that fills the page, stepped once per
// animation frame, paused while the page is hidden.
//
// Query parameters of the page arrive as arguments: ?gears=2000 -> --gears 2000.
//   --gears N       gears in the scene (0 to 100000)
//   --autodrive 0|1 whether the car drives itself until steered
//   --field 1       adds a name field over the scene (checks text entry until the menu has one)
//   --names 1       adds nameplate-like labels in many scripts over the scene (the text service)
//   --msaa N        antialiasing on when N is above 1; by default only on screens of less than
//                   2 pixels per CSS pixel (denser screens hide the steps, and save the fill)
//   --governor 0|1  whether long frames lower the resolution (render/resolution_governor.h);
//                   on by default

#include <GLFW/glfw3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <charconv>
#include <memory>
#include <string_view>

#include "content/smoke_scene.h"
#include "content/text_sample.h"
#include "page.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/app_loop.h"
#include "platform/render/renderer.h"
#include "platform/render/resolution_governor.h"
#include "platform/rx/operators.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_system.h"
#include "web_input.h"
#include "web_text_input.h"

namespace {

using arena::web::Figure;

struct Options {
    int gears = -1;      // -1: the scene's own count
    int autoDrive = -1;  // 0 or 1; -1: the scene's own choice
    int msaa = -1;       // samples per pixel (WebGL: on above 1, else off); -1: by density
    int field = 0;       // 1: add the name field
    int governor = 1;    // 0: always draw at the full (capped) pixel ratio
    int names = 0;       // 1: add the text sample
};

bool ParseInt(std::string_view text, int lo, int hi, int& out) {
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < lo || n > hi) {
        return false;
    }
    out = n;
    return true;
}

// Reads --name value pairs; unknown names and malformed values are left at their defaults,
// since anyone can type a query string.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const std::string_view value = argv[i + 1];
        if (name == "--gears") {
            ParseInt(value, 0, 100000, options.gears);
        } else if (name == "--autodrive") {
            ParseInt(value, 0, 1, options.autoDrive);
        } else if (name == "--field") {
            ParseInt(value, 0, 1, options.field);
        } else if (name == "--names") {
            ParseInt(value, 0, 1, options.names);
        } else if (name == "--msaa") {
            ParseInt(value, 0, 16, options.msaa);
        } else if (name == "--governor") {
            ParseInt(value, 0, 1, options.governor);
        }
    }
    return options;
}

// Code points in UTF-8 text.
double CodePoints(std::string_view utf8) {
    double n = 0;
    for (char c : utf8) {
        n += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
    }
    return n;
}

struct App {
    GLFWwindow* window = nullptr;
    std::unique_ptr<arena::Engine> engine;
    arena::render::Renderer* renderer = nullptr;
    arena::input::Input* input = nullptr;
    arena::ui::UiSystem* ui = nullptr;
    std::unique_ptr<arena::web::WebTextInput> textInput;
    std::unique_ptr<arena::render::FrameLoop> loop;
    arena::web::TestFigures figures;
    arena::render::ResolutionGovernor governor;
    bool governed = true;
    arena::Ref<arena::content::SmokeDriver> car;
    arena::Ref<arena::ui::Button> button;
    bool nameField = false;
    bool names = false;
    arena::rx::Subscription sceneLoads;
    double lastFrameMs = 0;
    double lastDrawnMs = 0;
    bool paused = false;
};

// A name field in the middle of the screen; the hook counts its end-of-edit events and the
// length of the text they carried.
void AddNameField(App& app) {
    auto& engine = *app.engine;
    auto& canvas = engine.CreateObject("FieldCanvas");
    canvas.AddComponent<arena::ui::Canvas>(arena::ui::CanvasDef{.sortOrder = 5});
    auto& object = engine.CreateObject("NameField", &canvas.GetTransform());
    object.AddComponent<arena::ui::RectTransform>(arena::ui::RectDef::At({0.5f, 0.5f}, {600, 110}));
    auto& field = object.AddComponent<arena::ui::InputField>(
        arena::ui::InputFieldDef{.placeholder = "Your name", .characterLimit = 12});
    (field.ObserveEndEdit() | arena::rx::Subscribe([&app](const std::string& text) {
         app.figures.Add(Figure::FieldEdits, 1);
         app.figures.Set(Figure::FieldText, CodePoints(text));
     })).AddTo(object);
}

// After each scene load: the car the hook reports and the button whose clicks it counts. The
// smoke scene is the match this app has: it runs from its load on (the game's flow will say
// when a match starts and ends through SetMatchRunning).
void WatchScene(App& app) {
    auto& engine = *app.engine;
    arena::web::SetMatchRunning(true);
    if (app.nameField) {
        AddNameField(app);
    }
    if (app.names) {
        arena::content::AddTextSample(engine);
    }
    app.car = arena::Ref<arena::content::SmokeDriver>(
        engine.FindFirstObjectOfType<arena::content::SmokeDriver>());
    auto* button = engine.FindFirstObjectOfType<arena::ui::Button>();
    app.button = arena::Ref<arena::ui::Button>(button);
    if (button != nullptr) {
        (button->ObserveClick() | arena::rx::Subscribe([&app](arena::rx::Unit) {
             app.figures.Add(Figure::Clicks, 1);
         })).AddTo(button->GetGameObject());
    }
}

void Frame(void* arg) {
    auto& app = *static_cast<App*>(arg);
    const double start = arena::web::NowMs();
    const double delta = (start - app.lastFrameMs) / 1000.0;
    app.lastFrameMs = start;
    const float scale = app.governed ? app.governor.Scale() : 1.0f;
    const arena::web::CanvasSize size = arena::web::SyncCanvas(scale);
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
    // The governor judges drawn frames: a fast display calls more often than the game draws.
    app.governor.FrameDrawn(start - app.lastDrawnMs);
    app.lastDrawnMs = start;
    figures.Set(Figure::ResolutionScale, scale);
    if (const auto* car = app.car.Get()) {
        const arena::Vec3 p = car->GetTransform().Position();
        figures.Set(Figure::CarX, p.x);
        figures.Set(Figure::CarY, p.y);
        figures.Set(Figure::CarZ, p.z);
    }
    if (const auto* button = app.button.Get()) {
        if (const auto* rect = button->GetComponent<arena::ui::RectTransform>()) {
            const arena::ui::Rect r = rect->ScreenRect();
            figures.Set(Figure::ButtonX, (r.x + r.width / 2) / ratio);
            figures.Set(Figure::ButtonY, (r.y + r.height / 2) / ratio);
        }
        figures.Set(Figure::ButtonReady, button->Interactable() ? 1 : 0);
    }
    double down = 0;
    for (const arena::input::Touch& t : app.input->Touches()) {
        down += t.IsDown() ? 1 : 0;
    }
    figures.Set(Figure::Touches, down);
    const arena::render::RenderStats& stats = app.renderer->Stats();
    figures.Set(Figure::DrawnInstances, stats.meshInstances);
    figures.Set(Figure::CulledInstances, stats.culledInstances);
    figures.Set(Figure::UiCommands, stats.overlayCommands);
    figures.Set(Figure::UiVertices, static_cast<double>(app.ui->GetDrawList().vertices.size()));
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
        app.lastDrawnMs = app.lastFrameMs;
        emscripten_resume_main_loop();
    }
}

}  // namespace

int main(int argc, char** argv) {
    static App app;
    app.figures.Set(Figure::MainMs, arena::web::NowMs());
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
    const int samples =
        options.msaa >= 0 ? options.msaa : (emscripten_get_device_pixel_ratio() < 2 ? 4 : 0);
    glfwWindowHint(GLFW_SAMPLES, samples);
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
    auto& ui = app.engine->RequireSystem<arena::ui::UiSystem>();
    app.ui = &ui;
    app.textInput = std::make_unique<arena::web::WebTextInput>(ui.TextEdits());
    ui.SetTextInputBackend(app.textInput.get());
    app.loop = std::make_unique<arena::render::FrameLoop>(*app.engine, *app.renderer);
    arena::web::ConnectInput(*app.input);
    arena::web::ObserveVisibility(OnVisibility, &app);

    arena::content::SmokeSceneDef scene;
    if (options.gears >= 0) {
        scene.gearCount = options.gears;
    }
    if (options.autoDrive >= 0) {
        scene.autoDrive = options.autoDrive == 1;
    }
    app.figures.Set(Figure::Gears, scene.gearCount);
    app.nameField = options.field == 1;
    app.governed = options.governor == 1;
    app.names = options.names == 1;
    arena::content::RegisterSmokeScene(*app.engine, scene);
    app.sceneLoads = app.engine->ObserveSceneLoaded() |
                     arena::rx::Subscribe([](const arena::SceneLoaded&) { WatchScene(app); });
    app.engine->LoadScene(arena::content::kSmokeSceneName);

    app.lastFrameMs = arena::web::NowMs();
    app.lastDrawnMs = app.lastFrameMs;
    emscripten_set_main_loop_arg(Frame, &app, 0, false);
    return 0;
}
