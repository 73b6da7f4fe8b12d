/*
 * Bridges the game's C++ and the browser page. Small JavaScript bodies size the canvas, call
 * optional hooks on `Module`, change how WebGL names are handed out and expose figures to tests,
 * and thin C++ functions wrap them. Values travel either through an out array in the wasm heap or,
 * for the test figures, by the page reading the app's doubles in place. `SampleFrame` fills some
 * of those figures by reading pixels back from the framebuffer.
 */
#include "page.h"

#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// The page-side halves of the calls below (JavaScript, kept out of clang-format's way).
// clang-format off

// out[0..3]: drawing buffer width and height, CSS box width and height.
EM_JS(void, arena_page_sync_canvas, (int* out, float maxRatio, float scale), {
    var canvas = Module['canvas'];
    var box = canvas.getBoundingClientRect();
    var ratio = Math.min(window.devicePixelRatio || 1, maxRatio) * scale;
    var w = Math.max(1, Math.round(box.width * ratio));
    var h = Math.max(1, Math.round(box.height * ratio));
    if (canvas.width != w) canvas.width = w;
    if (canvas.height != h) canvas.height = h;
    var i = out >> 2;
    HEAP32[i] = w;
    HEAP32[i + 1] = h;
    HEAP32[i + 2] = Math.max(1, Math.round(box.width));
    HEAP32[i + 3] = Math.max(1, Math.round(box.height));
});

EM_JS(void, arena_page_first_frame, (), {
    if (Module['arenaFirstFrame']) Module['arenaFirstFrame']();
});

EM_JS(void, arena_page_match_running, (int running), {
    if (Module['arenaMatchRunning']) Module['arenaMatchRunning'](running != 0);
});

// The text is decoded to a JavaScript string before the hook sees it, so the hook may keep it
// after the C++ buffer is gone.
EM_JS(void, arena_page_fail, (const char* message), {
    if (Module['arenaFail']) Module['arenaFail'](UTF8ToString(message));
});

// A free slot is one the runtime set to null when its object was deleted; slot 0 stays GL's
// null name. The runtime's counter stays above every name given (it checks names against it).
EM_JS(void, arena_page_reuse_gl_names, (), {
    GL.getNewId = function(table) {
        // For example, a table of [null, A, null, B] gives 2, and once that slot is filled the
        // next name is 4, the table's length.
        for (var i = 1; i < table.length; i++) {
            if (table[i] === null || table[i] === undefined) {
                return i;
            }
        }
        // Without this an empty table would give its length, 0, which GL reads as "no object".
        if (table.length === 0) table[0] = null;
        var id = table.length;
        GL.counter = Math.max(GL.counter, id + 1);
        return id;
    };
});

// names: the figure names joined by commas; values: the app's array of doubles, one per name.
EM_JS(void, arena_page_install_test_hook, (const char* names, const double* values), {
    var hook = {};
    var base = values >> 3;
    UTF8ToString(names).split(',').forEach(function(name, i) {
        // Each read goes to the heap again, so tests see the current value without C++ pushing it.
        // The array must therefore keep its address for as long as the page may read the hook.
        Object.defineProperty(hook, name, {
            enumerable: true,
            get: function() { return HEAPF64[base + i]; }
        });
    });
    window['arenaTest'] = Object.freeze(hook);
});

// clang-format on

namespace arena::web {

CanvasSize SyncCanvas(float scale) {
    int out[4] = {1, 1, 1, 1};
    arena_page_sync_canvas(out, kMaxPixelRatio, scale);
    return {.framebufferWidth = out[0],
            .framebufferHeight = out[1],
            .cssWidth = out[2],
            .cssHeight = out[3]};
}

namespace {

struct VisibilityListener {
    void (*onChange)(bool hidden, void* user) = nullptr;
    void* user = nullptr;
};

// One slot for the whole program: a second `ObserveVisibility` replaces the first listener.
VisibilityListener g_visibility;

EM_BOOL OnVisibilityChange(int /*eventType*/, const EmscriptenVisibilityChangeEvent* event,
                           void* /*user*/) {
    if (g_visibility.onChange != nullptr) {
        g_visibility.onChange(event->hidden != 0, g_visibility.user);
    }
    return EM_FALSE;
}

}  // namespace

void ObserveVisibility(void (*onChange)(bool hidden, void* user), void* user) {
    // Stored before the callback is registered, so an event finds the listener already in place.
    // `user` is kept as a bare pointer and must outlive the listening.
    g_visibility = {onChange, user};
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibilityChange);
}

double NowMs() {
    return emscripten_get_now();
}

void SetMatchRunning(bool running) {
    arena_page_match_running(running ? 1 : 0);
}

void NotifyFirstFrame() {
    arena_page_first_frame();
}

void ShowFailure(const char* message) {
    arena_page_fail(message);
}

void ReuseGlNames() {
    arena_page_reuse_gl_names();
}

// Joins the names in enum order, so the i-th name meets the i-th double on the JavaScript side. A
// name containing a comma would shift all those after it. This object must not be moved or
// destroyed once installed, as the page holds its array's address.
void TestFigures::Install() {
    std::string names;
    for (size_t i = 0; i < values_.size(); ++i) {
        if (i > 0) {
            names += ',';
        }
        names += FigureName(static_cast<Figure>(i));
    }
    arena_page_install_test_hook(names.c_str(), values_.data());
}

void SampleFrame(int width, int height, TestFigures& figures) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Rows come back without padding, which the index `y * width + x` below relies on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    constexpr int kGrid = 32;
    std::unordered_set<uint32_t> colours;
    // Both start at the opposite end of the range, so the first sample replaces them.
    float lumaMin = 1;
    float lumaMax = 0;
    for (int gy = 0; gy < kGrid; ++gy) {
        for (int gx = 0; gx < kGrid; ++gx) {
            // The centre of each grid cell: at width 640 the columns run 10, 30 ... 630, so the
            // index stays inside the image. Width and height must be at least 1.
            const int x = (2 * gx + 1) * width / (2 * kGrid);
            const int y = (2 * gy + 1) * height / (2 * kGrid);
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // 5 bits a channel: dithering and blending noise do not count as colours.
            colours.insert(static_cast<uint32_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3));
            const float luma = (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.0f;
            lumaMin = std::min(lumaMin, luma);
            lumaMax = std::max(lumaMax, luma);
        }
    }
    figures.Set(Figure::SampleColours, static_cast<double>(colours.size()));
    figures.Set(Figure::SampleLumaMin, lumaMin);
    figures.Set(Figure::SampleLumaMax, lumaMax);
}

}  // namespace arena::web
