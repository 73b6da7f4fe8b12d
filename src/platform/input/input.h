#pragma once

// Touch, mouse and keyboard state for one frame, fed by the app between frames.
//
// The app (or a test) reports what happened since the last frame through the Feed calls;
// everything fed between two engine steps becomes visible together in the next step and stays
// as it is for that whole frame: GetKeyDown is true in exactly the frame after the press was
// fed, a touch reads Began in one frame and Ended in a later one. A press and a release fed
// between the same two steps still show as a press in one frame and a release in the next, so
// a quick tap is never lost.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace arena::input {

enum class Key : uint8_t {
    Unknown,
    Space,
    Enter,
    Escape,
    Backspace,
    Delete,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Count
};

enum class TouchPhase : uint8_t {
    Began,       // went down this frame
    Moved,       // moved this frame
    Stationary,  // down, and did not move this frame
    Ended,       // lifted this frame; gone next frame
    Cancelled,   // taken away by the system this frame (focus lost); gone next frame
};

// Id of the touch that the left mouse button makes on a desktop.
inline constexpr int kMouseTouchId = -1;

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;         // pixels, origin top-left, y down
    Vec2 delta;            // movement during this frame, pixels
    Vec2 startPosition;    // where it went down
    double beginTime = 0;  // game time of the frame in which it began
    bool fromMouse = false;

    bool IsDown() const { return phase != TouchPhase::Ended && phase != TouchPhase::Cancelled; }
};

// One typed event for text entry, in the order typed: a character (key Unknown) or an
// editing key pressed or auto-repeated (character 0).
struct TypedInput {
    char32_t character = 0;
    Key key = Key::Unknown;
};

class Input : public System {
public:
    explicit Input(Engine& engine);

    // ---- fed by the app between frames; takes effect in the next engine step ----

    // Size of the drawable area in pixels and pixels per device-independent pixel. Takes
    // effect at once. Positions are pixels of the size last set: on a change of size, the
    // touches that are down and the events still waiting are rescaled to the new size, so
    // feed positions measured at the old size before the call and at the new one after it.
    void SetScreen(Vec2 sizePixels, float pixelDensity = 1.0f);
    void FeedTouchBegan(int id, Vec2 position);
    void FeedTouchMoved(int id, Vec2 position);
    void FeedTouchEnded(int id, Vec2 position);
    void FeedTouchCancelled(int id);
    // The left mouse button drives touch kMouseTouchId; moves without the button are ignored.
    void FeedMouseButton(bool down, Vec2 position);
    void FeedMouseMoved(Vec2 position);
    void FeedKeyDown(Key key);
    void FeedKeyUp(Key key);
    // An auto-repeat of a held key: a TypedInput for text fields, not a new key-down.
    void FeedKeyRepeat(Key key);
    // A typed character (already translated by the platform's keyboard layout).
    void FeedText(char32_t character);
    // Window or page lost focus: every touch is cancelled and every key released.
    void FeedFocusLost();

    // ---- queries, valid for the current frame ----

    bool GetKey(Key key) const;
    // True during the frame in which the key went down.
    bool GetKeyDown(Key key) const;
    // True during the frame in which the key was released.
    bool GetKeyUp(Key key) const;

    // Touches of this frame in the order they began: down ones, and those that ended or were
    // cancelled this frame.
    std::span<const Touch> Touches() const;
    // The touch with that id in this frame, or nullptr.
    const Touch* FindTouch(int id) const;
    // Characters and editing keys typed this frame, in order.
    std::span<const TypedInput> Typed() const;
    // The characters typed this frame as UTF-8.
    std::string TypedText() const;

    Vec2 ScreenSize() const { return screenSize_; }
    float PixelDensity() const { return pixelDensity_; }

private:
    enum class EventKind : uint8_t {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        KeyDown,
        KeyUp,
        KeyRepeat,
        Text
    };
    struct Event {
        EventKind kind;
        uint64_t frame;  // the frame in which it becomes visible
        int touchId = 0;
        Vec2 position;
        Key key = Key::Unknown;
        char32_t character = 0;
    };

    void Push(Event e);
    // Brings the presented state up to the engine's current frame.
    void Sync() const;
    void BeginFrame(uint64_t frame) const;
    // Applies one event to the presented frame; false if it must wait for the next frame.
    bool Apply(const Event& e) const;
    Touch* Find(int id) const;

    Engine& engine_;
    Vec2 screenSize_{1, 1};
    bool screenSet_ = false;
    float pixelDensity_ = 1;
    bool mouseDown_ = false;

    mutable std::vector<Event> pending_;
    mutable uint64_t frame_ = 0;  // the frame whose state is presented
    mutable std::vector<Touch> touches_;
    mutable std::vector<TypedInput> typed_;
    mutable bool held_[static_cast<size_t>(Key::Count)] = {};
    mutable bool down_[static_cast<size_t>(Key::Count)] = {};
    mutable bool up_[static_cast<size_t>(Key::Count)] = {};
};

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace arena::input
