#include "web_text_input.h"

#include <emscripten/emscripten.h>

#include <vector>

#include "platform/base/assert.h"
#include "platform/ui/input_field.h"

namespace {

arena::web::WebTextInput* g_backend = nullptr;

enum TextEvent { kFocus = 0, kText = 1, kBlur = 2 };

}  // namespace

// Called by the input elements' listeners below; `utf8` is the element's text for kText.
extern "C" EMSCRIPTEN_KEEPALIVE void arena_web_text_event(int kind, int fieldId, const char* utf8) {
    if (g_backend == nullptr) {
        return;
    }
    const auto id = static_cast<uint32_t>(fieldId);
    switch (kind) {
        case kFocus:
            g_backend->OnFocus(id);
            break;
        case kText:
            g_backend->OnText(id, utf8);
            break;
        default:
            g_backend->OnBlur(id);
            break;
    }
}

// clang-format off

// The input elements, one per placed field id, children of <body> above the canvas. Rectangles
// arrive in drawing-buffer pixels and are turned into CSS pixels over the canvas.
// The page's side, set up once: placing an input over its field's rectangle, and the lift.
// A phone's keyboard covers the bottom of the page. Where the browser resizes the page for it
// (the viewport's interactive-widget=resizes-content) the canvas shrinks and the game lays the
// menu out above it. Where it only shrinks the visual viewport, the canvas, and the inputs with
// it, are lifted while a field is edited, just enough to show the field above the keyboard
// (taps still land: the game maps them through the canvas's box). The game's own focus uses
// preventScroll, so the browser never pans the page on top of this.
EM_JS(void, arena_text_setup, (), {
    Module['arenaTextLiftBy'] = 0;
    // Rectangles arrive in drawing-buffer pixels and are turned into CSS pixels over the canvas
    // as it sits now.
    Module['arenaTextPosition'] = function(input) {
        var r = input.arenaRect;
        if (!r) return;
        var canvas = Module['canvas'];
        var box = canvas.getBoundingClientRect();
        var scale = box.width > 0 ? box.width / canvas.width : 1;
        input.style.left = (box.left + r[0] * scale) + 'px';
        input.style.top = (box.top + r[1] * scale) + 'px';
        input.style.width = (r[2] * scale) + 'px';
        input.style.height = (r[3] * scale) + 'px';
    };
    Module['arenaTextLift'] = function() {
        var canvas = Module['canvas'];
        var vv = window.visualViewport;
        var input = document.activeElement;
        var before = Module['arenaTextLiftBy'];
        var lift = 0;
        if (vv && input && input.classList && input.classList.contains('arena-text') &&
            input.classList.contains('editing')) {
            var r = input.getBoundingClientRect();
            var top = r.top + before, bottom = r.bottom + before;  // where it sits unlifted
            var gap = Math.max(8, r.height * 0.25);
            lift = Math.max(0, Math.min(bottom + gap - (vv.offsetTop + vv.height),
                                        top - gap - vv.offsetTop));
        }
        if (lift === before) return;
        Module['arenaTextLiftBy'] = lift;
        canvas.style.transform = lift > 0 ? 'translateY(' + (-lift) + 'px)' : "";
        var fields = Module['arenaTextFields'] || {};
        for (var id in fields) Module['arenaTextPosition'](fields[id]);
    };
    var vv = window.visualViewport;
    if (vv) {
        vv.addEventListener('resize', function() { Module['arenaTextLift'](); });
        vv.addEventListener('scroll', function() { Module['arenaTextLift'](); });
    }
});

EM_JS(void, arena_text_place, (int id, float x, float y, float w, float h), {
    var fields = Module['arenaTextFields'] || (Module['arenaTextFields'] = {});
    var input = fields[id];
    if (!input) {
        input = document.createElement('input');
        input.type = 'text';
        input.className = 'arena-text';
        input.autocomplete = 'off';
        input.spellcheck = false;
        input.setAttribute('autocorrect', 'off');
        input.setAttribute('autocapitalize', 'off');
        input.setAttribute('enterkeyhint', 'done');
        input.setAttribute('aria-label', 'Text');
        function send(kind, text) {
            if (text === undefined) {
                Module['_arena_web_text_event'](kind, id, 0);
                return;
            }
            var size = lengthBytesUTF8(text) + 1;
            var p = _malloc(size);
            stringToUTF8(text, p, size);
            Module['_arena_web_text_event'](kind, id, p);
            _free(p);
        }
        input.addEventListener('focus', function() { send(0); });
        input.addEventListener('input', function() { send(1, input.value); });
        input.addEventListener('blur', function() { send(2); });
        document.body.appendChild(input);
        fields[id] = input;
    }
    input.arenaRect = [x, y, w, h];
    Module['arenaTextPosition'](input);
});

EM_JS(void, arena_text_remove, (int id), {
    var fields = Module['arenaTextFields'] || {};
    var input = fields[id];
    if (!input) return;
    delete fields[id];
    input.remove();
});

// The element's text is set back when the field's limit cut what was typed. The element has
// no maxLength: it would count UTF-16 units and cut inside characters; the field's cut decides.
EM_JS(void, arena_text_set, (int id, const char* text), {
    var input = (Module['arenaTextFields'] || {})[id];
    if (!input) return;
    input.value = UTF8ToString(text);
    var end = input.value.length;
    try { input.setSelectionRange(end, end); } catch (e) {}
});

EM_JS(void, arena_text_begin, (int id, const char* text, float fontPixels), {
    var input = (Module['arenaTextFields'] || {})[id];
    if (!input) return;
    var canvas = Module['canvas'];
    var box = canvas.getBoundingClientRect();
    var scale = box.width > 0 ? box.width / canvas.width : 1;
    input.value = UTF8ToString(text);
    input.style.fontSize = Math.max(8, fontPixels * scale) + 'px';
    input.classList.add('editing');
    if (document.activeElement !== input) input.focus({ preventScroll: true });
    var end = input.value.length;
    try { input.setSelectionRange(end, end); } catch (e) {}
    Module['arenaTextLift']();
});

EM_JS(void, arena_text_end, (int id), {
    var input = (Module['arenaTextFields'] || {})[id];
    if (!input) return;
    input.classList.remove('editing');
    if (document.activeElement === input) input.blur();
    Module['arenaTextLift']();
});

// clang-format on

namespace arena::web {

WebTextInput::WebTextInput(ui::TextEditSink& sink) : sink_(&sink) {
    ARENA_ASSERT(g_backend == nullptr, "one web text input per page");
    g_backend = this;
    arena_text_setup();
}

WebTextInput::~WebTextInput() {
    for (const auto& [id, placement] : placed_) {
        arena_text_remove(static_cast<int>(id));
    }
    g_backend = nullptr;
}

void WebTextInput::BeginEdit(const ui::TextEditRequest& request, ui::TextEditSink& sink) {
    sink_ = &sink;
    editing_ = request.fieldId;
    const int id = static_cast<int>(request.fieldId);
    const ui::Rect& r = request.screenRect;
    arena_text_place(id, r.x, r.y, r.width, r.height);
    placed_[request.fieldId] = {.fieldId = request.fieldId, .screenRect = r, .editing = true};
    limit_ = request.characterLimit;
    arena_text_begin(id, request.text.c_str(), request.fontPixelSize);
}

void WebTextInput::EndEdit(uint32_t fieldId) {
    if (fieldId == editing_) {
        editing_ = 0;
    }
    ending_ = true;
    arena_text_end(static_cast<int>(fieldId));
    ending_ = false;
}

void WebTextInput::PlaceFields(std::span<const ui::TextFieldPlacement> fields) {
    // Elements of fields that are gone or hidden go too.
    std::vector<uint32_t> gone;
    for (const auto& [id, placement] : placed_) {
        bool shown = false;
        for (const ui::TextFieldPlacement& f : fields) {
            shown = shown || f.fieldId == id;
        }
        if (!shown) {
            gone.push_back(id);
        }
    }
    for (uint32_t id : gone) {
        placed_.erase(id);
        arena_text_remove(static_cast<int>(id));
    }
    for (const ui::TextFieldPlacement& f : fields) {
        auto it = placed_.find(f.fieldId);
        const ui::Rect& r = f.screenRect;
        if (it != placed_.end() && it->second.screenRect.x == r.x &&
            it->second.screenRect.y == r.y && it->second.screenRect.width == r.width &&
            it->second.screenRect.height == r.height) {
            continue;
        }
        placed_[f.fieldId] = f;
        arena_text_place(static_cast<int>(f.fieldId), r.x, r.y, r.width, r.height);
    }
}

void WebTextInput::OnFocus(uint32_t fieldId) {
    if (fieldId == editing_) {
        return;
    }
    sink_->BeginEditFromPlatform(fieldId);
    if (fieldId != editing_) {
        // The field refused (not interactable): no keyboard for it.
        EndEdit(fieldId);
    }
}

void WebTextInput::OnText(uint32_t fieldId, const char* utf8) {
    if (fieldId == editing_ && utf8 != nullptr) {
        const std::string_view typed(utf8);
        const std::string_view cut = ui::CutToLimit(typed, limit_);
        if (cut.size() != typed.size()) {
            arena_text_set(static_cast<int>(fieldId), std::string(cut).c_str());
        }
        sink_->SetEditText(fieldId, cut);
    }
}

void WebTextInput::OnBlur(uint32_t fieldId) {
    if (ending_ || fieldId != editing_) {
        return;
    }
    editing_ = 0;
    sink_->FinishEdit(fieldId);
}

}  // namespace arena::web
