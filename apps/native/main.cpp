// The desktop app: opens a window with an OpenGL ES 3 context and runs the smoke scene.
//
//   arena_native [--frames N] [--screenshot FILE] [--gears N] [--size WxH] [--measure] [--names]
//
// --frames N renders N frames of 1/60 s each and exits; --screenshot FILE saves the last one
// as a PNG; --measure prints the wall-clock frame times (GPU work included) at exit; --names
// lays nameplate-like labels in many scripts over the scene.

#include <GLES3/gl3.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "content/smoke_scene.h"
#include "content/text_sample.h"
#include "native_input.h"
#include "platform/input/input.h"
#include "platform/render/app_loop.h"
#include "platform/render/renderer.h"
#include "platform/rx/operators.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

struct Options {
    int frames = 0;  // 0: until the window closes
    std::string screenshot;
    int gears = 300;
    int width = 540;
    int height = 960;
    bool measure = false;
    bool names = false;
    int samples = 4;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: arena_native [--frames N] [--screenshot FILE] [--gears N] [--size WxH] "
                 "[--msaa N] [--measure] [--names]\n");
}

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
        if (a == "--measure") {
            o.measure = true;
            continue;
        }
        if (a == "--names") {
            o.names = true;
            continue;
        }
        if (next == nullptr) {
            return fail("needs a value");
        }
        ++i;
        if (a == "--frames") {
            if (!ParseInt(next, 1, 1000000, o.frames))
                return fail("wants a frame count from 1");
        } else if (a == "--screenshot") {
            o.screenshot = next;
        } else if (a == "--gears") {
            if (!ParseInt(next, 0, 100000, o.gears))
                return fail("wants a count from 0 to 100000");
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

GLFWwindow* OpenWindow(const Options& o) {
    for (int attempt = 0; attempt < 2; ++attempt) {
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

bool SavePng(arena::render::Renderer& renderer, const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!renderer.ReadPixels(rgba, w, h)) {
        return false;
    }
    return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        Usage();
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
        arena::Engine engine;
        auto& input = engine.RequireSystem<arena::input::Input>();
        auto& renderer = engine.RequireSystem<Renderer>();
        renderer.InitGpu();
        arena::native::ForwardInput(window, input);
        arena::content::RegisterSmokeScene(engine, {.gearCount = options.gears});
        arena::rx::Subscription names;
        if (options.names) {
            names = engine.ObserveSceneLoaded() |
                    arena::rx::Subscribe([&engine](const arena::SceneLoaded&) {
                        arena::content::AddTextSample(engine);
                    });
        }
        engine.LoadScene(arena::content::kSmokeSceneName);

        FrameLoop loop(engine, renderer, {.fixedDelta = options.frames > 0 ? 1.0 / 60.0 : 0.0});
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        std::vector<double> frameMs;
        while (glfwWindowShouldClose(window) == 0) {
            glfwPollEvents();
            if (input.GetKey(arena::input::Key::Escape)) {
                break;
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
                "frames %zu, gears %d, mean %.2f ms, median %.2f ms, p95 %.2f ms; last frame: %d "
                "mesh batches, %d instances drawn, %d culled, %d particles, %d trail segments, %d "
                "UI "
                "draw commands\n",
                steady.size(), options.gears, sum / static_cast<double>(steady.size()),
                steady[steady.size() / 2], steady[steady.size() * 95 / 100], stats.meshBatches,
                stats.meshInstances, stats.culledInstances, stats.particles, stats.trailSegments,
                stats.overlayCommands);
        }
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return status;
}
