/*
 * Turns browser pointer, keyboard and focus events into Feed calls on one shared Input object.
 * ConnectInput stores that object and then registers the listeners. Pointer events are scaled to
 * drawing-buffer pixels in JavaScript and enter C++ through an exported function, which splits
 * mouse from touch. Key events arrive through Emscripten callbacks and may yield both a key and a
 * typed character.
 */
#include "web_input.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <string_view>

#include "platform/base/assert.h"
#include "platform/input/input.h"

namespace {

// Not owned. It is null until ConnectInput, and nothing here removes the listeners, so the Input
// must outlive them. OnKey and OnBlur use it unchecked because they are registered after it is
// set.
arena::input::Input* g_input = nullptr;

// The script below passes these values as plain numbers, so both sides must change together.
enum PointerKind { kPointerDown = 0, kPointerMove = 1, kPointerUp = 2, kPointerCancel = 3 };

}  // namespace

// Called by the page's pointer listeners below.
extern "C" EMSCRIPTEN_KEEPALIVE void arena_web_pointer(int kind, int id, int mouse, float x,
                                                       float y) {
    if (g_input == nullptr) {
        return;
    }
    const arena::Vec2 p{x, y};
    if (mouse != 0) {
        if (kind == kPointerMove) {
            g_input->FeedMouseMoved(p);
        } else {
            // Up and cancel both arrive here as a release, so a cancelled press does not leave the
            // button held.
            g_input->FeedMouseButton(kind == kPointerDown, p);
        }
        return;
    }
    switch (kind) {
        case kPointerDown:
            g_input->FeedTouchBegan(id, p);
            break;
        case kPointerMove:
            g_input->FeedTouchMoved(id, p);
            break;
        case kPointerUp:
            g_input->FeedTouchEnded(id, p);
            break;
        default:
            g_input->FeedTouchCancelled(id);
            break;
    }
}

// clang-format off

// Pointer events cover fingers, pens and the mouse alike and give fractional positions. A
// pointer is captured on the canvas when it goes down, so its moves and release arrive even
// off the canvas. Only the mouse's left button counts.
EM_JS(void, arena_web_listen_pointers, (), {
    var canvas = Module['canvas'];
    var send = Module['_arena_web_pointer'];
    function post(kind, e) {
        // The box is measured per event, so positions stay right after the canvas moves or
        // resizes. With a 780 pixel buffer in a 390 pixel box at left 10, clientX 110 becomes (110
        // - 10) * 2 = 200.
        var box = canvas.getBoundingClientRect();
        var sx = box.width > 0 ? canvas.width / box.width : 1;
        var sy = box.height > 0 ? canvas.height / box.height : 1;
        send(kind, e.pointerId, e.pointerType == 'mouse' ? 1 : 0, (e.clientX - box.left) * sx,
             (e.clientY - box.top) * sy);
    }
    var down = {};
    canvas.addEventListener('pointerdown', function(e) {
        if (e.pointerType == 'mouse' && e.button != 0) return;
        down[e.pointerId] = true;
        try {
            // Capture throws if the pointer is no longer active, as with scripted events; the
            // press is still posted.
            canvas.setPointerCapture(e.pointerId);
        } catch (err) {
        }
        post(0, e);
        e.preventDefault();
    });
    canvas.addEventListener('pointermove', function(e) {
        // A mouse also reports moves with no button held, for hovering; other pointers count only
        // between down and end.
        if (e.pointerType == 'mouse' || down[e.pointerId]) post(1, e);
    });
    function end(kind) {
        return function(e) {
            // Makes a press end once. Releasing a captured pointer also fires lostpointercapture,
            // which would otherwise post a cancel after the up.
            if (!down[e.pointerId]) return;
            if (e.pointerType == 'mouse' && kind == 2 && e.button != 0) return;
            delete down[e.pointerId];
            post(kind, e);
        };
    }
    canvas.addEventListener('pointerup', end(2));
    canvas.addEventListener('pointercancel', end(3));
    canvas.addEventListener('lostpointercapture', end(3));
});

// clang-format on

namespace {

using arena::input::Key;

// Uses the physical key code, not the typed character, so bindings keep their place on any
// keyboard layout. Codes outside the table, the letters and the digit row give Unknown.
Key KeyFromCode(std::string_view code) {
    struct Named {
        std::string_view code;
        Key key;
    };
    static constexpr Named kNamed[] = {
        {"Space", Key::Space},
        {"Enter", Key::Enter},
        {"NumpadEnter", Key::Enter},
        {"Escape", Key::Escape},
        {"Backspace", Key::Backspace},
        {"Delete", Key::Delete},
        {"Tab", Key::Tab},
        {"ArrowLeft", Key::Left},
        {"ArrowRight", Key::Right},
        {"ArrowUp", Key::Up},
        {"ArrowDown", Key::Down},
        {"Home", Key::Home},
        {"End", Key::End},
        {"ShiftLeft", Key::LeftShift},
        {"ShiftRight", Key::RightShift},
        {"ControlLeft", Key::LeftControl},
        {"ControlRight", Key::RightControl},
        {"AltLeft", Key::LeftAlt},
        {"AltRight", Key::RightAlt},
    };
    for (const Named& n : kNamed) {
        if (n.code == code) {
            return n.key;
        }
    }
    // The size test comes first so that code[3] exists. "KeyW" gives Key::A + 22, which relies on
    // the letters being consecutive in Key; the digits below rely on the same.
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        return static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
    }
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
        return static_cast<Key>(static_cast<int>(Key::Num0) + (code[5] - '0'));
    }
    return Key::Unknown;
}

// The single code point `utf8` encodes, or 0 when it is empty, longer or malformed.
char32_t SingleCodePoint(std::string_view utf8) {
    if (utf8.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(utf8[0]);
    // The high bits of the first byte tell the sequence length; a stray continuation byte matches
    // none and gives 0.
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xe  ? 3
                          : (lead >> 3) == 0x1e ? 4
                                                : 0;
    if (length == 0 || utf8.size() != length) {
        return 0;
    }
    // The mask drops the length bits: for two bytes it is 0x1f. The bytes C3 A9 give 3, then 3 <<
    // 6 | 0x29 = 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x3f >> (length - 1));
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(utf8[i]);
        if ((next >> 6) != 0x2) {
            return 0;
        }
        c = (c << 6) | (next & 0x3f);
    }
    return c;
}

// The character a key event types, or 0: named keys ("Enter", "ArrowLeft") type none.
char32_t TypedCharacter(const EmscriptenKeyboardEvent& e) {
    // Shortcuts such as Ctrl+C must not type a letter. Alt is let through, since some layouts use
    // it to compose characters.
    if (e.ctrlKey || e.metaKey) {
        return 0;
    }
    const char32_t c = SingleCodePoint(std::string_view(e.key, strnlen(e.key, sizeof(e.key))));
    return c >= 0x20 && c != 0x7f ? c : 0;
}

// A press feeds the key first and its text second. Repeats feed text too, so a held key goes on
// typing. Text does not depend on the key being known: a comma has no entry in the table but still
// types.
EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* /*user*/) {
    const Key key = KeyFromCode(std::string_view(e->code, strnlen(e->code, sizeof(e->code))));
    const char32_t typed = type == EMSCRIPTEN_EVENT_KEYDOWN ? TypedCharacter(*e) : 0;
    if (type == EMSCRIPTEN_EVENT_KEYUP) {
        if (key != Key::Unknown) {
            g_input->FeedKeyUp(key);
        }
    } else if (key != Key::Unknown) {
        if (e->repeat) {
            g_input->FeedKeyRepeat(key);
        } else {
            g_input->FeedKeyDown(key);
        }
    }
    if (typed != 0) {
        g_input->FeedText(typed);
    }
    // Keep the browser's shortcuts; take the keys the game reads (no page scrolling on space or
    // the arrows, no focus moves on Tab).
    return (key != Key::Unknown && !e->ctrlKey && !e->metaKey && !e->altKey) ? EM_TRUE : EM_FALSE;
}

// Key releases made while another window has focus do not arrive here, so the Input is told that
// focus went.
EM_BOOL OnBlur(int /*type*/, const EmscriptenFocusEvent* /*e*/, void* /*user*/) {
    g_input->FeedFocusLost();
    return EM_FALSE;
}

}  // namespace

namespace arena::web {

void ConnectInput(input::Input& input) {
    ARENA_ASSERT(g_input == nullptr, "the page's input is connected once");
    // Set before the listeners are registered, because the key and blur handlers use it without a
    // check.
    g_input = &input;
    arena_web_listen_pointers();
    // Listening on the window in the capture phase gets keys whichever page element has focus,
    // before that element's own handlers.
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(window, nullptr, EM_TRUE, OnKey);
    emscripten_set_blur_callback(window, nullptr, EM_TRUE, OnBlur);
}

}  // namespace arena::web
