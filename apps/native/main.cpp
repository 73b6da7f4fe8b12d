// The desktop app: opens a window with an OpenGL ES 3 context and runs the game from the main
// menu (the mouse acts as a finger: Play starts a match, the stick steers; Space dashes).
//
//   arena_native [--frames N] [--screenshot FILE] [--start SECONDS] [--autopilot] [--ai N]
//                [--settings FILE] [--overlay FILE] [--seed N] [--size WxH] [--msaa N]
//                [--measure] [--names] [--audio device|null] [--report] [--reduced-motion]
//
// --frames N renders N frames of 1/60 s each and exits; --screenshot FILE saves the last one
// as a PNG; --start fires StartGame once the game clock reaches SECONDS; --autopilot lets the
// player's car head for gears and dash by itself; --ai N sets the first wave of computer cars
// in place of the setting; --overlay FILE lays a JSON object of setting fields over the settings
// (the browser tests' e2e/overlays/, e.g. quickdeath.json), checked as the settings file is;
// --measure prints the wall-clock frame times
// (GPU work included) at exit; --names lays nameplate-like labels in many scripts over the
// scene; --audio null plays into the null backend instead of the sound device (which is also
// used when no device opens); --report prints at exit what was heard and remembered: the audio
// backend, its start-up time and each sound's starts, the profile the menu gave and the mute;
// --reduced-motion shows the match's banners without their punch (as the page does for a
// system that asks for less motion).
// The player's name, flag, mute and best scores are kept in
// $XDG_CONFIG_HOME/gear-arena/preferences.txt (or ~/.config/gear-arena/...).

#include <GLES3/gl3.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "content/app_controls.h"
#include "content/app_start.h"
#include "content/game_sound.h"
#include "content/match_feedback.h"
#include "content/scenes.h"
#include "content/text_sample.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/player.h"
#include "game/flow/scopes/app_scope.h"
#include "native_input.h"
#include "platform/audio/audio.h"
#include "platform/di/lifetime_scope.h"
#include "platform/input/input.h"
#include "platform/render/app_loop.h"
#include "platform/render/renderer.h"
#include "platform/rx/operators.h"
#include "platform/store/store.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#ifndef ARENA_DEFAULT_SETTINGS
// A relative path, so the default settings are looked up from the working directory; a build can
// define its own path, and --settings overrides either one.
#define ARENA_DEFAULT_SETTINGS "assets/settings.json"
#endif

namespace {

namespace gs = GameAssets::Scripts;

struct Options {
    int frames = 0;  // 0: until the window closes
    std::string screenshot;
    std::string settings = ARENA_DEFAULT_SETTINGS;
    std::string overlay;  // empty: none
    double start = -1;    // < 0: the player starts the match
    bool autopilot = false;
    int ai = -1;  // -1: the settings' own count
    int seed = 1;
    int width = 540;
    int height = 960;
    bool measure = false;
    bool names = false;
    int samples = 4;
    bool nullAudio = false;
    bool report = false;
    bool reducedMotion = false;
};

void Usage() {
    std::fprintf(
        stderr,
        "usage: arena_native [--frames N] [--screenshot FILE] [--start SECONDS] "
        "[--autopilot] [--ai N] [--settings FILE] [--overlay FILE] [--seed N] [--size WxH] "
        "[--msaa N] "
        "[--measure] [--names] [--audio device|null] [--report] [--reduced-motion]\n");
}

// Accepts the text only if all of it is a number within lo..hi, and leaves out untouched
// otherwise. "12x" fails because strtol stops at the x, and "" fails because nothing was consumed.
// A number too large for long is clamped by strtol to its limit, which still lies beyond every hi
// passed here.
bool ParseInt(const char* text, int lo, int hi, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        auto fail = [&](const char* what) {
            std::fprintf(stderr, "arena_native: %s %s\n", a.c_str(), what);
            return false;
        };
        if (a == "--names") {
            o.names = true;
            continue;
        }
        if (a == "--measure") {
            o.measure = true;
            continue;
        }
        if (a == "--autopilot") {
            o.autopilot = true;
            continue;
        }
        if (a == "--report") {
            o.report = true;
            continue;
        }
        if (a == "--reduced-motion") {
            o.reducedMotion = true;
            continue;
        }
        if (next == nullptr) {
            return fail("needs a value");
        }
        ++i;
        if (a == "--frames") {
            if (!ParseInt(next, 1, 1000000, o.frames))
                return fail("wants a frame count from 1");
        } else if (a == "--audio") {
            if (std::strcmp(next, "device") != 0 && std::strcmp(next, "null") != 0)
                return fail("wants device or null");
            o.nullAudio = std::strcmp(next, "null") == 0;
        } else if (a == "--screenshot") {
            o.screenshot = next;
        } else if (a == "--settings") {
            o.settings = next;
        } else if (a == "--overlay") {
            o.overlay = next;
        } else if (a == "--ai") {
            if (!ParseInt(next, 0, 50, o.ai))
                return fail("wants 0 to 50 cars");
        } else if (a == "--seed") {
            if (!ParseInt(next, 1, 1000000000, o.seed))
                return fail("wants a seed from 1");
        } else if (a == "--start") {
            int seconds = 0;
            if (!ParseInt(next, 0, 100000, seconds))
                return fail("wants whole seconds from 0");
            o.start = seconds;
        } else if (a == "--msaa") {
            if (!ParseInt(next, 0, 16, o.samples))
                return fail("wants 0 to 16 samples");
        } else if (a == "--size") {
            int w = 0, h = 0;
            if (std::sscanf(next, "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 8192 ||
                h > 8192) {
                return fail("wants WIDTHxHEIGHT, e.g. 540x960");
            }
            o.width = w;
            o.height = h;
        } else {
            std::fprintf(stderr, "arena_native: unknown option %s\n", a.c_str());
            return false;
        }
    }
    if (!o.screenshot.empty() && o.frames == 0) {
        o.frames = 30;
    }
    return true;
}

// Tries the platform's default way of making a context first and EGL second, since some drivers
// offer OpenGL ES through only one of them. GLFW must be initialised; the caller owns the window,
// and null means that both attempts failed.
GLFWwindow* OpenWindow(const Options& o) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Window hints persist between glfwCreateWindow calls, so each attempt starts again from
        // the defaults.
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
        glfwWindowHint(GLFW_DEPTH_BITS, 24);
        glfwWindowHint(GLFW_SAMPLES, o.samples);
        glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
        if (attempt == 1) {
            glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
        }
        if (GLFWwindow* w = glfwCreateWindow(o.width, o.height, "Gear Arena", nullptr, nullptr)) {
            return w;
        }
    }
    return nullptr;
}

// Reads back the frame just rendered, so it has to run before the buffers are swapped. False
// covers both a failed read and a file that could not be written.
bool SavePng(arena::render::Renderer& renderer, const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!renderer.ReadPixels(rgba, w, h)) {
        return false;
    }
    // The rows are passed as tightly packed RGBA: an image 540 pixels wide has a stride of 2160
    // bytes.
    return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

// Fires StartGame as the Play button would; false while the menu is not up yet.
bool StartMatch(arena::Engine& engine) {
    using gs::GameManagement::StateTriggers;
    auto* state = arena::content::CurrentGameState(engine);
    if (state == nullptr || !state->CanFire(StateTriggers::StartGame)) {
        return false;
    }
    state->Fire(StateTriggers::StartGame);
    return true;
}

// What --report prints at exit.
void Report(arena::Engine& engine, double deviceMs, double audioMs) {
    auto& sound = engine.RequireSystem<arena::content::GameSound>();
    auto& mixer = sound.GetMixer();
    std::printf("audio backend %s, device %.2f ms, start-up %.2f ms, muted %d\n",
                std::string(mixer.GetBackend().Name()).c_str(), deviceMs, audioMs,
                sound.Muted() ? 1 : 0);
    for (int i = 0; i < mixer.SoundCount(); ++i) {
        std::printf("sound %s played %d\n", mixer.SoundName(i).c_str(),
                    sound.Played(mixer.SoundName(i)));
    }
    if (auto* scope = arena::di::FindScope<gs::DI::AppScope>(engine);
        scope != nullptr && scope->IsBuilt()) {
        const auto& player = scope->GetContainer().Resolve<gs::GameManagement::Player>();
        std::printf("profile name \"%s\" flag %s\n", player.Name().c_str(),
                    player.Flag().name.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        Usage();
        return 2;
    }
    const arena::content::AppSettings settings = arena::content::LoadAppSettings(
        {.path = options.settings, .overlayPath = options.overlay, .aiCount = options.ai});
    if (!settings.Ok()) {
        std::fprintf(stderr, "%s\n", settings.error.c_str());
        return 2;
    }
    glfwSetErrorCallback(
        [](int, const char* message) { std::fprintf(stderr, "arena_native: %s\n", message); });
    if (glfwInit() != GLFW_TRUE) {
        std::fprintf(stderr, "arena_native: no display to open a window on\n");
        return 1;
    }
    GLFWwindow* window = OpenWindow(options);
    if (window == nullptr) {
        std::fprintf(stderr, "arena_native: could not make an OpenGL ES 3 window\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    // Timed runs go as fast as they can; interactive ones follow the display.
    glfwSwapInterval(options.frames > 0 ? 0 : 1);

    int status = 0;
    {
        using arena::render::FrameLoop;
        using arena::render::Renderer;
        arena::Engine engine(arena::EngineDef{.seed = static_cast<uint64_t>(options.seed)});
        auto& input = engine.RequireSystem<arena::input::Input>();
        auto& renderer = engine.RequireSystem<Renderer>();
        renderer.InitGpu();
        arena::native::ForwardInput(window, input);
        // What the player chose last time, and the sound (synthesised here).
        const arena::content::SoundStart sound = arena::content::StartSound(
            engine, {.memory = arena::store::OpenConfigFile("gear-arena", "preferences.txt"),
                     .device = !options.nullAudio});
        arena::content::SetReducedMotion(engine, options.reducedMotion);
        using arena::content::BotMode;
        arena::rx::Subscription sceneLoads = arena::content::StartScenes(
            engine, settings.settings,
            {.bot = options.autopilot ? std::optional(BotMode::Gears) : std::nullopt,
             .onLoaded = [&engine, &options](const arena::SceneLoaded& loaded) {
                 if (loaded.name == gs::GameManagement::GameSceneManager::MenuScene) {
                     if (arena::Scene* scene = engine.FindScene(loaded.name)) {
                         arena::content::AddAppControls(*scene);
                     }
                 }
                 if (options.names) {
                     arena::content::AddTextSample(engine);
                 }
             }});
        bool started = false;

        FrameLoop loop(engine, renderer, {.fixedDelta = options.frames > 0 ? 1.0 / 60.0 : 0.0});
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        std::vector<double> frameMs;
        while (glfwWindowShouldClose(window) == 0) {
            glfwPollEvents();
            if (input.GetKey(arena::input::Key::Escape)) {
                break;
            }
            if (!started && options.start >= 0 && engine.Time().time >= options.start) {
                started = StartMatch(engine);
            }
            int fw = 0, fh = 0, ww = 0, wh = 0;
            glfwGetFramebufferSize(window, &fw, &fh);
            glfwGetWindowSize(window, &ww, &wh);
            float xs = 1, ys = 1;
            glfwGetWindowContentScale(window, &xs, &ys);
            input.SetScreen({static_cast<float>(fw), static_cast<float>(fh)},
                            std::max(xs, arena::native::FramebufferScale(window)));
            auto start = Clock::now();
            double dt = std::chrono::duration<double>(start - last).count();
            last = start;
            if (!loop.Frame(dt, {fw, fh, ww, wh})) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            bool lastFrame =
                options.frames > 0 && loop.Steps() >= static_cast<uint64_t>(options.frames);
            if (lastFrame && !options.screenshot.empty() &&
                !SavePng(renderer, options.screenshot)) {
                std::fprintf(stderr, "arena_native: could not write %s\n",
                             options.screenshot.c_str());
                status = 1;
            }
            if (options.measure) {
                glFinish();
                frameMs.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            glfwSwapBuffers(window);
            if (lastFrame) {
                break;
            }
        }
        if (options.report) {
            Report(engine, sound.deviceMs, sound.startupMs);
        }
        if (options.measure && !frameMs.empty()) {
            // The first frames build the GPU caches; report the steady state.
            std::vector<double> steady(
                frameMs.begin() + static_cast<long>(std::min<size_t>(10, frameMs.size() - 1)),
                frameMs.end());
            std::sort(steady.begin(), steady.end());
            double sum = 0;
            for (double v : steady)
                sum += v;
            const auto& stats = renderer.Stats();
            std::printf(
                "frames %zu, mean %.2f ms, median %.2f ms, p95 %.2f ms; last frame: %d "
                "mesh batches, %d instances drawn, %d culled, %d particles, %d trail segments, %d "
                "UI "
                "draw commands\n",
                steady.size(), sum / static_cast<double>(steady.size()), steady[steady.size() / 2],
                steady[steady.size() * 95 / 100], stats.meshBatches, stats.meshInstances,
                stats.culledInstances, stats.particles, stats.trailSegments, stats.overlayCommands);
        }
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return status;
}
