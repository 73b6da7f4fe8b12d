// The phone browser app: the engine on a WebGL 2 canvas that fills the page, stepped once per
// animation frame, paused while the page is hidden. When the browser takes the WebGL context
// away the game plays on undrawn, and once it gives it back the renderer makes its GPU objects
// again from the scene: the match goes on.
//
// The game opens on the main menu; Play starts a match. Query parameters of the page arrive as
// arguments: ?gears=2000 -> --gears 2000.
//   --gears N       gears scattered when a match starts (0 to 100000), in place of the setting
//   --start S       fires StartGame once the game clock reaches S seconds (tests, demos)
//   --ai N          computer cars of the initial wave (0 to 50), in place of the setting
//   --autodrive 1   the player's car heads for gears and dashes by itself (demos)
//   --field 1       adds a name field over the scene (checks text entry until the menu has one)
//   --overlay JSON  a JSON object of setting fields laid over the shipped settings, checked by
//                   the settings reader as the file is (?overlay=<the object, URL-encoded>); the
//                   browser tests' modes are such objects (e2e/overlays/: quickdeath.json, a
//                   match that ends soon; calm.json, one that lasts). A refused overlay stops
//                   the page with its failure message, as a refused settings file does
//   --names 1|2     adds nameplate-like labels in many scripts over the scene (the text service);
//                   2: the same labels, none of them ever changing
//   --fixed 1       every drawn frame advances the game by exactly 1/60 s, however long it took
//                   (tests that count what happens in so many frames)
//   --governor 0|1  whether long frames lower the resolution (render/resolution_governor.h);
//                   on by default
//   --msaa N        antialiasing on when N is above 1; by default only on screens of less than
//                   2 pixels per CSS pixel (denser screens hide the steps, and save the fill)

#include <GLFW/glfw3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio_page.h"
#include "content/app_controls.h"
#include "content/app_start.h"
#include "content/arena_meshes.h"
#include "content/cars.h"
#include "content/game_templates.h"
#include "content/match_feedback.h"
#include "content/scenes.h"
#include "content/text_sample.h"
#include "game/flow/constants.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/scopes/app_scope.h"
#include "game/vehicle/player_stats.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "page.h"
#include "platform/core/engine.h"
#include "platform/di/lifetime_scope.h"
#include "platform/input/input.h"
#include "platform/render/app_loop.h"
#include "platform/render/renderer.h"
#include "platform/render/resolution_governor.h"
#include "platform/rx/operators.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_system.h"
#include "screens.h"
#include "web_input.h"
#include "web_text_input.h"

namespace {

using arena::web::Figure;
namespace gs = GameAssets::Scripts;

// The player's system asks for less motion on screen (prefers-reduced-motion).
// clang-format off
EM_JS(int, arena_page_reduced_motion, (), {
    if (typeof matchMedia != 'function') return 0;
    return matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
});
// clang-format on

// Where the page preloads the settings file.
constexpr const char* kSettingsPath = "/assets/settings.json";

struct Options {
    int gears = -1;       // -1: the settings' own count
    int start = -1;       // -1: the player starts the match
    int ai = -1;          // -1: the settings' own count
    int autoDrive = 0;    // 0 or 1
    int msaa = -1;        // samples per pixel (WebGL: on above 1, else off); -1: by density
    int field = 0;        // 1: add the name field
    std::string overlay;  // setting fields over the shipped settings (JSON); empty: none
    int governor = 1;     // 0: always draw at the full (capped) pixel ratio
    int names = 0;        // 1: add the text sample; 2: a still one
    int fixed = 0;        // 1: a fixed game step per frame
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
        } else if (name == "--ai") {
            ParseInt(value, 0, 50, options.ai);
        } else if (name == "--start") {
            ParseInt(value, 0, 100000, options.start);
        } else if (name == "--autodrive") {
            ParseInt(value, 0, 1, options.autoDrive);
        } else if (name == "--field") {
            ParseInt(value, 0, 1, options.field);
        } else if (name == "--overlay") {
            options.overlay = value;
        } else if (name == "--names") {
            ParseInt(value, 0, 2, options.names);
        } else if (name == "--fixed") {
            ParseInt(value, 0, 1, options.fixed);
        } else if (name == "--governor") {
            ParseInt(value, 0, 1, options.governor);
        } else if (name == "--msaa") {
            ParseInt(value, 0, 16, options.msaa);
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
    arena::Ref<arena::Transform> car;
    int start = -1;
    bool started = false;
    arena::Ref<arena::ui::Button> button;
    bool nameField = false;
    arena::rx::Subscription sceneLoads;
    arena::rx::Subscription matchRunning;
    arena::render::ResolutionGovernor governor;
    bool governed = true;
    int names = 0;
    double lastFrameMs = 0;
    double lastDrawnMs = 0;
    bool paused = false;
    bool sampleNext = false;  // sample the next drawn frame (the first after a restore)
};

// A drawing scale that tests set from the page (`Module._arena_web_force_scale(0.5)`) to step
// the resolution as a slow phone's governor would; 0 hands it back to the governor.
float g_forcedScale = 0;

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

// The button on the object of that name in the loaded scenes, shown or not.
arena::ui::Button* FindButton(const arena::Engine& engine, std::string_view name) {
    std::vector<arena::ui::Button*> buttons;
    for (arena::Scene* scene : engine.LoadedScenes()) {
        for (const auto& root : scene->Roots()) {
            root->GetComponentsInChildren(buttons, true);
        }
    }
    for (arena::ui::Button* b : buttons) {
        if (b->GetGameObject().Name() == name) {
            return b;
        }
    }
    return nullptr;
}

void WatchButton(App& app, arena::ui::Button* button) {
    app.button = arena::Ref<arena::ui::Button>(button);
    if (button != nullptr) {
        (button->ObserveClick() | arena::rx::Subscribe([&app](arena::rx::Unit) {
             app.figures.Add(Figure::Clicks, 1);
         })).AddTo(button->GetGameObject());
    }
}

// After each scene load: the car the hook reports and the button whose clicks it counts (Play
// in the menu, the dash button in a match); with --autodrive a bot is seated after this.
void WatchScene(App& app, const arena::SceneLoaded& loaded) {
    auto& engine = *app.engine;
    // Read at each scene load, so a change of the system's setting takes effect by the next match.
    arena::content::SetReducedMotion(engine, arena_page_reduced_motion() == 1);
    if (loaded.name == gs::GameManagement::GameSceneManager::ArenaScene) {
        if (auto* player = engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>()) {
            if (auto* level = player->GetVehicleLevelManager()) {
                app.car = &level->GetTransform();
            }
        }
        WatchButton(app, FindButton(engine, "Dash"));
        return;
    }
    if (app.nameField) {
        AddNameField(app);
    }
    if (app.names > 0) {
        arena::content::AddTextSample(engine, {.changeEvery = app.names == 2 ? 0 : 60});
    }
    if (arena::Scene* scene = engine.FindScene(loaded.name)) {
        arena::content::AddAppControls(*scene, arena::web::PageControls());
    }
    WatchButton(app, FindButton(engine, "Play"));
    // The page keeps the screen on while a match runs (a new menu scene: a new game flow).
    if (auto* state = arena::content::CurrentGameState(engine)) {
        app.matchRunning =
            state->ObserveStateComplete() |
            arena::rx::Subscribe([](const gs::GameManagement::Transition& t) {
                arena::web::SetMatchRunning(t.Destination == gs::GameManagement::States::Ingame);
            });
    }
}

void Frame(void* arg) {
    auto& app = *static_cast<App*>(arg);
    const double start = arena::web::NowMs();
    const double delta = (start - app.lastFrameMs) / 1000.0;
    app.lastFrameMs = start;
    const float scale =
        g_forcedScale > 0 ? g_forcedScale : (app.governed ? app.governor.Scale() : 1.0f);
    const arena::web::CanvasSize size = arena::web::SyncCanvas(scale);
    const float ratio =
        static_cast<float>(size.framebufferWidth) / static_cast<float>(size.cssWidth);
    app.input->SetScreen(
        {static_cast<float>(size.framebufferWidth), static_cast<float>(size.framebufferHeight)},
        ratio);
    if (!app.started && app.start >= 0 && app.engine->Time().time >= app.start) {
        using gs::GameManagement::StateTriggers;
        auto* state = arena::content::CurrentGameState(*app.engine);
        if (state != nullptr && state->CanFire(StateTriggers::StartGame)) {
            app.started = true;
            state->Fire(StateTriggers::StartGame);
        }
    }
    arena::web::UpdateSafeArea(*app.engine);
    arena::web::UpdateSound(*app.engine, app.figures);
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
    figures.Set(Figure::GameTime, app.engine->Time().time);
    if (const auto* car = app.car.Get()) {
        const arena::Vec3 p = car->Position();
        figures.Set(Figure::CarX, p.x);
        figures.Set(Figure::CarY, p.y);
        figures.Set(Figure::CarZ, p.z);
        const arena::Vec3 f = car->Forward();
        figures.Set(Figure::CarHeading, arena::Atan2(f.x, f.z) * 180.0f / arena::kPi);
        figures.Set(Figure::CarLevel, gs::Car::PlayerVehicle::Level);
        if (auto* manager = app.engine->FindWithTag(gs::GameManagement::Constants::GameManager)) {
            if (auto* stats = manager->GetComponent<gs::PlayerStats>()) {
                figures.Set(Figure::CarKills, stats->CarKilled());
            }
        }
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
    if ((first || app.sampleNext) && !app.renderer->GpuLost()) {
        app.sampleNext = false;
        arena::web::SampleFrame(size.framebufferWidth, size.framebufferHeight, figures);
    }
    figures.Add(Figure::Frames, 1);
    const double end = arena::web::NowMs();
    figures.Add(Figure::FrameCpuMs, end - start);
    arena::web::PublishScreens(*app.engine, ratio);  // for tests, outside the measured time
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
    arena::web::SilenceSound(*app.engine, hidden);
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

EM_BOOL OnContextLost(int /*eventType*/, const void* /*reserved*/, void* arg) {
    auto& app = *static_cast<App*>(arg);
    app.renderer->LoseGpu();
    app.figures.Set(Figure::GpuLost, 1);
    for (Figure f : {Figure::SampleColours, Figure::SampleLumaMin, Figure::SampleLumaMax}) {
        app.figures.Set(f, 0);  // until the first frame after the restore is sampled
    }
    return EM_TRUE;  // the browser may give the context back
}

EM_BOOL OnContextRestored(int /*eventType*/, const void* /*reserved*/, void* arg) {
    auto& app = *static_cast<App*>(arg);
    app.renderer->RestoreGpu();
    app.figures.Set(Figure::GpuLost, 0);
    app.figures.Add(Figure::GpuRestores, 1);
    app.sampleNext = true;
    return EM_TRUE;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void arena_web_force_scale(float scale) {
    g_forcedScale = scale > 0 ? std::min(scale, 1.0f) : 0.0f;
}

int main(int argc, char** argv) {
    static App app;
    app.figures.Set(Figure::MainMs, arena::web::NowMs());
    app.figures.Set(Figure::FirstFrameMs, -1);
    app.figures.Install();
    const Options options = ParseOptions(argc, argv);

    arena::web::ReuseGlNames();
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

    const arena::content::AppSettings settings =
        arena::content::LoadAppSettings({.path = kSettingsPath,
                                         .overlayText = options.overlay,
                                         .overlayName = "the page's overlay",
                                         .initialGears = options.gears,
                                         .aiCount = options.ai});
    if (!settings.Ok()) {
        std::fprintf(stderr, "%s\n", settings.error.c_str());
        arena::web::ShowFailure(settings.overlayRefused
                                    ? "The page's settings overlay could not be read."
                                    : "The game's settings could not be read.");
        return 1;
    }

    app.engine = std::make_unique<arena::Engine>();
    app.input = &app.engine->RequireSystem<arena::input::Input>();
    app.renderer = &app.engine->RequireSystem<arena::render::Renderer>();
    app.renderer->InitGpu();
    // The models a match shows only as cars of their level come in, uploaded now rather than in
    // the frame of the first such car.
    for (int i = 0; i < arena::content::CarModelCount(); ++i) {
        app.renderer->Preload(arena::content::CarMesh(i));
    }
    app.renderer->Preload(arena::content::GearMesh());
    app.renderer->Preload(arena::content::TrapMesh());
    auto& ui = app.engine->RequireSystem<arena::ui::UiSystem>();
    app.ui = &ui;
    // New text takes at most about 2 ms of a frame (and always its first new run): a screen of
    // new labels comes in over a few frames instead of in one long one.
    ui.Text().SetFrameBudget({.ms = 2});
    app.textInput = std::make_unique<arena::web::WebTextInput>(ui.TextEdits());
    ui.SetTextInputBackend(app.textInput.get());
    app.loop = std::make_unique<arena::render::FrameLoop>(
        *app.engine, *app.renderer,
        arena::render::FrameLoopDef{.fixedDelta = options.fixed == 1 ? 1.0 / 60.0 : 0.0});
    arena::web::ConnectInput(*app.input);
    arena::web::ObserveVisibility(OnVisibility, &app);
    emscripten_set_webglcontextlost_callback("#canvas", &app, EM_FALSE, OnContextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", &app, EM_FALSE, OnContextRestored);

    app.figures.Set(Figure::Gears, settings.settings->InitialGearAmount());
    app.nameField = options.field == 1;
    app.start = options.start;
    app.governed = options.governor == 1;
    app.names = options.names;
    arena::web::StartSound(*app.engine, app.figures);
    using arena::content::BotMode;
    app.sceneLoads = arena::content::StartScenes(
        *app.engine, settings.settings,
        {.bot = options.autoDrive == 1 ? std::optional(BotMode::Gears) : std::nullopt,
         .onLoaded = [](const arena::SceneLoaded& loaded) { WatchScene(app, loaded); }});

    app.lastFrameMs = arena::web::NowMs();
    app.lastDrawnMs = app.lastFrameMs;
    emscripten_set_main_loop_arg(Frame, &app, 0, false);
    return 0;
}
