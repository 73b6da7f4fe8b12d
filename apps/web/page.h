#pragma once

// The game's side of our HTML page (index.html, shell.js): the canvas's drawing-buffer size at
// the device pixel ratio, the page's visibility, the end of loading, failures, and the read-only
// test hook `window.arenaTest`.

#include <array>
#include <string_view>

namespace arena::web {

struct CanvasSize {
    int framebufferWidth = 1;  // drawing-buffer pixels
    int framebufferHeight = 1;
    int cssWidth = 1;  // the canvas's box on the page, CSS pixels
    int cssHeight = 1;
};

// Matches the canvas's drawing buffer to its box on the page times the device pixel ratio. Call
// once per frame, before drawing.
CanvasSize SyncCanvas();

// Calls `onChange(hidden, user)` whenever the page is hidden or shown again.
void ObserveVisibility(void (*onChange)(bool hidden, void* user), void* user);

// Milliseconds since the page's navigation started.
double NowMs();

// Hides the loading screen; the first frame is on screen.
void NotifyFirstFrame();

// Replaces the loading screen's text with a message: the game cannot run here.
void ShowFailure(const char* message);

// The numbers `window.arenaTest` reads, by name (see kFigureNames). Written by the app only.
enum class Figure {
    Frames,        // frames drawn
    FirstFrameMs,  // navigation start to the end of the first frame, -1 before it
    Paused,        // 1 while the page is hidden and the loop paused
    Width,         // drawing buffer, pixels
    Height,
    PixelRatio,
    CarX,  // the player's car, world position
    CarY,
    CarZ,
    Clicks,         // clicks received by the scene's button
    Gears,          // gears in the scene
    FrameCpuMs,     // CPU time spent inside the frame function, summed over all frames
    SampleColours,  // distinct colours in a grid sample of the first frame
    SampleLumaMin,  // darkest and brightest sampled luma of the first frame, 0..1
    SampleLumaMax,
    Count
};

inline constexpr std::array<std::string_view, static_cast<size_t>(Figure::Count)> kFigureNames = {
    "frames",     "firstFrameMs", "paused",        "width",         "height",
    "pixelRatio", "carX",         "carY",          "carZ",          "clicks",
    "gears",      "frameCpuMs",   "sampleColours", "sampleLumaMin", "sampleLumaMax"};

class TestFigures {
public:
    // Installs `window.arenaTest` with one read-only getter per figure.
    void Install();
    void Set(Figure figure, double value) { values_[static_cast<size_t>(figure)] = value; }
    double Get(Figure figure) const { return values_[static_cast<size_t>(figure)]; }
    void Add(Figure figure, double delta) { values_[static_cast<size_t>(figure)] += delta; }

private:
    std::array<double, static_cast<size_t>(Figure::Count)> values_{};
};

// Samples the frame in the default framebuffer (call after drawing, before returning to the
// browser) on a grid and records colour count and luma range into the Sample* figures.
void SampleFrame(int width, int height, TestFigures& figures);

}  // namespace arena::web
