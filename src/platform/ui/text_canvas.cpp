// The browser's text rasteriser: runs go to the page's 2D canvas (text_canvas.js), which draws
// them with the page's own fonts; the pixels come back into the heap for upload.
#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include <string>

#include "platform/ui/text.h"

extern "C" {
// The service's requests become C calls into the page: the run goes out as a C string with its
// style as plain numbers, and sizes and metrics come back through small float arrays. Drawing
// takes two calls in a fixed order, since arena_text_copy is given only a destination: it has to
// follow the arena_text_draw whose pixels it fetches. The one state kept here is a string buffer
// reused from run to run.
void arena_text_init();
void arena_text_measure(const char* utf8, float px, int bold, float* out);
int arena_text_draw(const char* utf8, float px, int bold, uint32_t fill, uint32_t outline,
                    float outlineWidth, uint32_t shadow, float shadowX, float shadowY,
                    int decorationOnly, float* out);
void arena_text_copy(uint8_t* dst);
void arena_text_frame(int rasterizations, int deferrals, int layouts, double workMs, double fillMs);
}

namespace arena::ui {

namespace {

class CanvasRasterizer final : public TextRasterizer {
public:
    CanvasRasterizer() { arena_text_init(); }

    TextMetrics Measure(std::string_view utf8, float pixelSize, FontStyle weight) override {
        // A string_view need not end in a zero byte, so c_str() of this copy is what the page
        // reads.
        text_.assign(utf8);
        float out[4] = {};
        arena_text_measure(text_.c_str(), pixelSize, weight == FontStyle::Bold ? 1 : 0, out);
        return {out[0], out[1], out[2], out[3]};
    }

    void Rasterize(std::string_view utf8, float pixelSize, const TextStyle& style,
                   TextBitmap& out) override {
        out = {};
        text_.assign(utf8);
        // Filled with width, height and the origin's x and y, in that order. A zero return leaves
        // `out` as the empty bitmap set above.
        float box[4] = {};
        if (arena_text_draw(text_.c_str(), pixelSize, style.weight == FontStyle::Bold ? 1 : 0,
                            style.color.Packed(), style.outlineColor.Packed(), style.outlineWidth,
                            style.shadowColor.Packed(), style.shadowOffset.x, style.shadowOffset.y,
                            style.decorationOnly ? 1 : 0, box) == 0) {
            return;
        }
        out.width = static_cast<int>(box[0]);
        out.height = static_cast<int>(box[1]);
        out.origin = {box[2], box[3]};
        // The copy is told no length, so the buffer must have its full size first: 120 x 40 pixels
        // take 19200 bytes.
        out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
        arena_text_copy(out.rgba.data());
        // See-through pixels take the fill's colour, so that filtering at the edges blends
        // towards it rather than towards black.
        const uint32_t fill = style.color.Packed();
        // The packed colour holds red in its lowest byte: 0xff3366cc gives red 0xcc, green 0x66
        // and blue 0x33. Alpha stays 0.
        for (size_t i = 0; i < out.rgba.size(); i += 4) {
            if (out.rgba[i + 3] == 0) {
                out.rgba[i] = static_cast<uint8_t>(fill & 0xffu);
                out.rgba[i + 1] = static_cast<uint8_t>((fill >> 8) & 0xffu);
                out.rgba[i + 2] = static_cast<uint8_t>((fill >> 16) & 0xffu);
            }
        }
    }

    double NowMs() override { return emscripten_get_now(); }

    void FrameEnded(const TextFrame& f) override {
        arena_text_frame(f.rasterizations, f.deferrals, f.layouts, f.workMs, f.fillMs);
    }

private:
    std::string text_;
};

}  // namespace

std::unique_ptr<TextRasterizer> MakePlatformTextRasterizer() {
    return std::make_unique<CanvasRasterizer>();
}

}  // namespace arena::ui

#endif  // __EMSCRIPTEN__
