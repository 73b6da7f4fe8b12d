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

// Device pixel ratios above this draw no sharper on a phone, only slower.
inline constexpr float kMaxPixelRatio = 2.0f;

// Matches the canvas's drawing buffer to its box on the page times the device pixel ratio (at
// most kMaxPixelRatio) times `scale` (the frame-time governor's). Call once per frame, before
// drawing.
CanvasSize SyncCanvas(float scale = 1.0f);

// Tells the page whether a match runs (it keeps the screen on while one does). The app calls
// it when a match starts and when it ends (the end screen); repeats are harmless.
void SetMatchRunning(bool running);

// Calls `onChange(hidden, user)` whenever the page is hidden or shown again.
void ObserveVisibility(void (*onChange)(bool hidden, void* user), void* user);

// Milliseconds since the page's navigation started.
double NowMs();

// Hides the loading screen; the first frame is on screen.
void NotifyFirstFrame();

// Replaces the loading screen's text with a message: the game cannot run here.
void ShowFailure(const char* message);

// WebGL names from the lowest free one of their kind, as a GL driver gives them, in place of
// the runtime's own count that never gives a name twice: each of its tables of GL objects
// (textures, buffers, vertex arrays...) has a slot for every name ever given of any kind, so
// with meshes and textures made and deleted each match they would grow for as long as the page
// is played. Called before the first GL context is made.
void ReuseGlNames();

// The numbers `window.arenaTest` reads, by name (FigureName). Written by the app only.
enum class Figure {
    Frames,        // frames drawn
    MainMs,        // navigation start to the start of main (bundle in, runtime up)
    FirstFrameMs,  // navigation start to the end of the first frame, -1 before it
    Paused,        // 1 while the page is hidden and the loop paused
    Width,         // drawing buffer, pixels
    Height,
    PixelRatio,
    CarX,  // the player's car, world position
    CarY,
    CarZ,
    Touches,  // fingers (and the mouse button) down this frame
    Clicks,   // clicks received by the scene's button
    ButtonX,  // centre of that button, CSS pixels from the canvas's top-left corner
    ButtonY,
    ButtonReady,     // 1 while it is interactable
    FieldEdits,      // end-of-edit events of the name field (--field 1)
    FieldText,       // code points of the text the last one carried
    Gears,           // gears in the scene
    DrawnInstances,  // last frame: mesh instances drawn and culled, UI commands and vertices
    CulledInstances,
    UiCommands,
    UiVertices,
    FrameCpuMs,     // CPU time spent inside the frame function, summed over all frames
    SampleColours,  // distinct colours in a grid sample of the first frame
    SampleLumaMin,  // darkest and brightest sampled luma of the first frame, 0..1
    SampleLumaMax,
    ResolutionScale,  // the frame-time governor's scale of the pixel ratio, 1 at full
    GameTime,         // the engine's game clock at the last drawn frame, seconds
    GpuLost,          // 1 while the WebGL context is lost
    GpuRestores,      // times the context was given back and the GPU's objects made again
    AudioState,       // 0: no audio context, 1: not running yet, 2: running after a gesture
    AudioPlayed,      // sounds started
    AudioMuted,       // 1 while the player's mute is on
    AudioPeak,        // the highest sum of playing voices' peaks so far (1: full scale)
    AudioStartupMs,   // the sound's start-up: every buffer synthesised and handed to the device
    AudioDeviceMs,    // opening the device (the page's audio context)
    MatchPaused,      // 1 while the match's pause button holds the clock
    CarHeading,       // the player's car: heading in degrees from world +z towards +x
    CarLevel,         // its level, and the cars it destroyed this match
    CarKills,
    Count
};

// The name of a figure on `window.arenaTest` (a switch, so a new figure without a name does not
// build).
constexpr std::string_view FigureName(Figure figure) {
    switch (figure) {
        case Figure::Frames:
            return "frames";
        case Figure::MainMs:
            return "mainMs";
        case Figure::FirstFrameMs:
            return "firstFrameMs";
        case Figure::Paused:
            return "paused";
        case Figure::Width:
            return "width";
        case Figure::Height:
            return "height";
        case Figure::PixelRatio:
            return "pixelRatio";
        case Figure::CarX:
            return "carX";
        case Figure::CarY:
            return "carY";
        case Figure::CarZ:
            return "carZ";
        case Figure::Touches:
            return "touches";
        case Figure::Clicks:
            return "clicks";
        case Figure::ButtonX:
            return "buttonX";
        case Figure::ButtonY:
            return "buttonY";
        case Figure::ButtonReady:
            return "buttonReady";
        case Figure::FieldEdits:
            return "fieldEdits";
        case Figure::FieldText:
            return "fieldText";
        case Figure::Gears:
            return "gears";
        case Figure::DrawnInstances:
            return "drawnInstances";
        case Figure::CulledInstances:
            return "culledInstances";
        case Figure::UiCommands:
            return "uiCommands";
        case Figure::UiVertices:
            return "uiVertices";
        case Figure::FrameCpuMs:
            return "frameCpuMs";
        case Figure::SampleColours:
            return "sampleColours";
        case Figure::SampleLumaMin:
            return "sampleLumaMin";
        case Figure::SampleLumaMax:
            return "sampleLumaMax";
        case Figure::CarHeading:
            return "carHeading";
        case Figure::CarLevel:
            return "carLevel";
        case Figure::CarKills:
            return "carKills";
        case Figure::ResolutionScale:
            return "resolutionScale";
        case Figure::GameTime:
            return "time";
        case Figure::GpuLost:
            return "gpuLost";
        case Figure::GpuRestores:
            return "gpuRestores";
        case Figure::AudioState:
            return "audioState";
        case Figure::AudioPlayed:
            return "audioPlayed";
        case Figure::AudioMuted:
            return "audioMuted";
        case Figure::AudioPeak:
            return "audioPeak";
        case Figure::AudioStartupMs:
            return "audioStartupMs";
        case Figure::AudioDeviceMs:
            return "audioDeviceMs";
        case Figure::MatchPaused:
            return "matchPaused";
        case Figure::Count:
            break;
    }
    return "";
}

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
// browser) on a grid and records colour count and luma range into the Sample* figures. The app
// samples its first frame, and the first after the WebGL context comes back.
void SampleFrame(int width, int height, TestFigures& figures);

}  // namespace arena::web
