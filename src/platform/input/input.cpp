/*
 * Queues raw touch, mouse and key events and turns them into a state that holds still for a whole
 * frame. Feeding an event stamps it with the next frame number and appends it to pending_. The
 * key, touch and text queries first run Sync, which steps frame_ up to the engine's frame count
 * through BeginFrame. BeginFrame clears the one-frame state and hands due events to Apply, which
 * may refuse one; a refused event stays queued for the following frame. The presented state is
 * mutable because this stepping happens inside const queries.
 */
#include "platform/input/input.h"

#include <algorithm>

namespace arena::input {

namespace {

size_t Index(Key key) {
    ARENA_ASSERT(key < Key::Count, "key out of range");
    return static_cast<size_t>(key);
}

}  // namespace

// The lead byte carries the top bits and each following byte six more, so 0x20AC becomes E2 82 AC.
// Values from 0x110000 up append nothing.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x110000) {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

Input::Input(Engine& engine) : engine_(engine) {
    // Starting at the current frame keeps the first Sync from stepping through all the frames that
    // passed before this object existed.
    frame_ = engine.Time().frameCount;
}

void Input::SetScreen(Vec2 sizePixels, float pixelDensity) {
    ARENA_ASSERT(sizePixels.x > 0 && sizePixels.y > 0, "screen size must be positive");
    ARENA_ASSERT(pixelDensity > 0, "pixel density must be positive");
    // The first call has no earlier buffer to scale from, since screenSize_ still holds its 1 by 1
    // default, so it only stores the size.
    if (screenSet_ && sizePixels != screenSize_) {
        // The drawing buffer changed size under fingers that are down (a window resize, or the
        // app lowering its resolution): what is stored and what waits to show was measured in
        // the old buffer's pixels, and later events come in the new ones.
        const Vec2 k{sizePixels.x / screenSize_.x, sizePixels.y / screenSize_.y};
        const auto rescale = [k](Vec2 p) { return Vec2{p.x * k.x, p.y * k.y}; };
        for (Touch& t : touches_) {
            t.position = rescale(t.position);
            t.delta = rescale(t.delta);
            t.startPosition = rescale(t.startPosition);
        }
        // Cancel and key events are scaled too, which does no harm because Apply never reads their
        // position.
        for (Event& e : pending_) {
            e.position = rescale(e.position);
        }
    }
    screenSet_ = true;
    screenSize_ = sizePixels;
    pixelDensity_ = pixelDensity;
}

void Input::Push(Event e) {
    // Replaces the placeholder 0 the Feed calls pass. The current frame may already have been
    // queried, so its state must not change any more.
    e.frame = engine_.Time().frameCount + 1;
    pending_.push_back(e);
}

void Input::FeedTouchBegan(int id, Vec2 position) {
    Push({.kind = EventKind::TouchBegan, .frame = 0, .touchId = id, .position = position});
}
void Input::FeedTouchMoved(int id, Vec2 position) {
    Push({.kind = EventKind::TouchMoved, .frame = 0, .touchId = id, .position = position});
}
void Input::FeedTouchEnded(int id, Vec2 position) {
    Push({.kind = EventKind::TouchEnded, .frame = 0, .touchId = id, .position = position});
}
void Input::FeedTouchCancelled(int id) {
    Push({.kind = EventKind::TouchCancelled, .frame = 0, .touchId = id});
}

void Input::FeedMouseButton(bool down, Vec2 position) {
    // mouseDown_ follows what was fed, not what is presented, so a repeated down or a stray up
    // makes no event even while the earlier one is still queued.
    if (down && !mouseDown_) {
        FeedTouchBegan(kMouseTouchId, position);
    } else if (!down && mouseDown_) {
        FeedTouchEnded(kMouseTouchId, position);
    }
    mouseDown_ = down;
}

void Input::FeedMouseMoved(Vec2 position) {
    if (mouseDown_) {
        FeedTouchMoved(kMouseTouchId, position);
    }
}

void Input::FeedKeyDown(Key key) {
    // Called only for its range check, so a bad key is caught at the call that fed it rather than
    // later in Apply.
    Index(key);
    Push({.kind = EventKind::KeyDown, .frame = 0, .key = key});
}
void Input::FeedKeyUp(Key key) {
    Index(key);
    Push({.kind = EventKind::KeyUp, .frame = 0, .key = key});
}
void Input::FeedKeyRepeat(Key key) {
    Index(key);
    Push({.kind = EventKind::KeyRepeat, .frame = 0, .key = key});
}
void Input::FeedText(char32_t character) {
    // Zero is reserved: in a TypedInput it marks an editing key instead of a character.
    if (character != 0) {
        Push({.kind = EventKind::Text, .frame = 0, .character = character});
    }
}

void Input::FeedFocusLost() {
    // A button release that arrives after the focus loss then finds no press to end and is
    // ignored.
    mouseDown_ = false;
    // Afterwards touches_ and held_ describe the current frame and pending_ holds just what has
    // not shown yet, so the two can be combined below.
    Sync();
    // Ends what is down now and what is still waiting to show.
    std::vector<int> ids;
    for (const Touch& t : touches_) {
        if (t.IsDown()) {
            ids.push_back(t.id);
        }
    }
    std::vector<Key> keys;
    for (size_t k = 0; k < static_cast<size_t>(Key::Count); ++k) {
        if (held_[k]) {
            keys.push_back(static_cast<Key>(k));
        }
    }
    // Replays the queue over the ids and keys collected so far to find what would be left down at
    // its end. An id may be listed twice; the extra cancel or release finds nothing down and is
    // dropped by Apply.
    for (const Event& e : pending_) {
        if (e.kind == EventKind::TouchBegan) {
            ids.push_back(e.touchId);
        } else if (e.kind == EventKind::TouchEnded || e.kind == EventKind::TouchCancelled) {
            std::erase(ids, e.touchId);
        } else if (e.kind == EventKind::KeyDown) {
            keys.push_back(e.key);
        } else if (e.kind == EventKind::KeyUp) {
            std::erase(keys, e.key);
        }
    }
    // The cancels and releases go behind the queued events, so a press that is still waiting is
    // shown before it is ended. Feeding appends to pending_, which is why this waits until the
    // loop over it is done.
    for (int id : ids) {
        FeedTouchCancelled(id);
    }
    for (Key k : keys) {
        FeedKeyUp(k);
    }
}

// May return a touch that ended or was cancelled this frame, so Apply checks IsDown as well. The
// pointer is good until touches_ next grows or shrinks.
Touch* Input::Find(int id) const {
    auto it =
        std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == id; });
    return it == touches_.end() ? nullptr : &*it;
}

void Input::Sync() const {
    const uint64_t now = engine_.Time().frameCount;
    // Frames nobody queried are still played one by one, so late queries see the right edges. With
    // a press stamped 11 and a release stamped 12, a first query in frame 12 applies the press in
    // step 11 and reports the release.
    while (frame_ < now) {
        bool quiet =
            pending_.empty() && typed_.empty() &&
            std::all_of(touches_.begin(), touches_.end(),
                        [](const Touch& t) { return t.phase == TouchPhase::Stationary; }) &&
            std::none_of(std::begin(down_), std::end(down_), [](bool b) { return b; }) &&
            std::none_of(std::begin(up_), std::end(up_), [](bool b) { return b; });
        // Nothing is queued and no one-frame state is left to expire, so further steps would
        // change nothing and the gap is skipped at once. Held keys do not count, as they persist
        // from frame to frame.
        if (quiet) {
            frame_ = now;
            break;
        }
        BeginFrame(frame_ + 1);
    }
}

void Input::BeginFrame(uint64_t frame) const {
    frame_ = frame;
    // Must come before the phases are reset: a finished touch set to Stationary would count as
    // down again.
    std::erase_if(touches_, [](const Touch& t) { return !t.IsDown(); });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.delta = {};
    }
    std::fill(std::begin(down_), std::end(down_), false);
    std::fill(std::begin(up_), std::end(up_), false);
    typed_.clear();

    // Events of one touch or key stay in order: once one waits, the later ones wait with it.
    std::vector<int> waitingTouches;
    std::vector<Key> waitingKeys;
    std::vector<Event> later;
    // Take begin, end, begin of one touch, all stamped 11. Frame 11 shows the begin, refuses the
    // end and holds back the second begin. Frame 12 shows the end and refuses the second begin,
    // because the old touch is still listed. Frame 13 erases that touch and shows the new one.
    for (Event& e : pending_) {
        bool wait = e.frame > frame;
        bool isTouch = e.kind == EventKind::TouchBegan || e.kind == EventKind::TouchMoved ||
                       e.kind == EventKind::TouchEnded || e.kind == EventKind::TouchCancelled;
        bool isKey = e.kind == EventKind::KeyDown || e.kind == EventKind::KeyUp;
        if (!wait && isTouch) {
            wait = std::find(waitingTouches.begin(), waitingTouches.end(), e.touchId) !=
                   waitingTouches.end();
        }
        if (!wait && isKey) {
            wait = std::find(waitingKeys.begin(), waitingKeys.end(), e.key) != waitingKeys.end();
        }
        if (!wait && !Apply(e)) {
            wait = true;
            // Only the refused event gets a new stamp; those queued behind it keep theirs and are
            // already due when the next frame tries them.
            e.frame = frame + 1;
        }
        if (wait) {
            if (isTouch) {
                waitingTouches.push_back(e.touchId);
            }
            if (isKey) {
                waitingKeys.push_back(e.key);
            }
            later.push_back(e);
        }
    }
    pending_ = std::move(later);
}

bool Input::Apply(const Event& e) const {
    switch (e.kind) {
        case EventKind::TouchBegan: {
            Touch* t = Find(e.touchId);
            if (t != nullptr) {
                if (!t->IsDown()) {
                    return false;  // the id's previous touch ended this frame
                }
                // A second begin without an end: read it as a move.
                t->delta += e.position - t->position;
                t->position = e.position;
                if (t->phase != TouchPhase::Began) {
                    t->phase = TouchPhase::Moved;
                }
                return true;
            }
            touches_.push_back(Touch{.id = e.touchId,
                                     .phase = TouchPhase::Began,
                                     .position = e.position,
                                     .delta = {},
                                     .startPosition = e.position,
                                     .beginTime = engine_.Time().time,
                                     .fromMouse = e.touchId == kMouseTouchId});
            return true;
        }
        case EventKind::TouchMoved: {
            Touch* t = Find(e.touchId);
            if (t == nullptr || !t->IsDown()) {
                return true;  // a move of no live touch: dropped
            }
            // Adds up over the frame and must precede the position update: moves from x 10 to 14
            // to 11 give 4 - 3 = 1, the net movement.
            t->delta += e.position - t->position;
            t->position = e.position;
            // Began outranks Moved, so a touch that begins and moves in one frame reads Began with
            // a non-zero delta, and its end still waits a frame.
            if (t->phase != TouchPhase::Began) {
                t->phase = TouchPhase::Moved;
            }
            return true;
        }
        case EventKind::TouchEnded:
        case EventKind::TouchCancelled: {
            Touch* t = Find(e.touchId);
            if (t == nullptr || !t->IsDown()) {
                return true;
            }
            if (t->phase == TouchPhase::Began) {
                return false;  // show the begin for a whole frame first
            }
            if (e.kind == EventKind::TouchEnded) {
                t->delta += e.position - t->position;
                t->position = e.position;
                t->phase = TouchPhase::Ended;
            } else {
                // A cancel carries no position, so the touch keeps its last one.
                t->phase = TouchPhase::Cancelled;
            }
            return true;
        }
        case EventKind::KeyDown: {
            size_t k = Index(e.key);
            if (up_[k]) {
                return false;  // released this frame: the new press shows next frame
            }
            // A second press of a held key is consumed without a new edge or typed entry.
            if (!held_[k]) {
                held_[k] = true;
                down_[k] = true;
                typed_.push_back({0, e.key});
            }
            return true;
        }
        case EventKind::KeyUp: {
            size_t k = Index(e.key);
            if (down_[k]) {
                return false;  // pressed this frame: the release shows next frame
            }
            if (held_[k]) {
                held_[k] = false;
                up_[k] = true;
            }
            return true;
        }
        case EventKind::KeyRepeat:
            // A repeat for a key that is not held in the presented frame is dropped.
            if (held_[Index(e.key)]) {
                typed_.push_back({0, e.key});
            }
            return true;
        case EventKind::Text:
            typed_.push_back({e.character, Key::Unknown});
            return true;
    }
    return true;
}

bool Input::GetKey(Key key) const {
    Sync();
    return held_[Index(key)];
}

bool Input::GetKeyDown(Key key) const {
    Sync();
    return down_[Index(key)];
}

bool Input::GetKeyUp(Key key) const {
    Sync();
    return up_[Index(key)];
}

std::span<const Touch> Input::Touches() const {
    Sync();
    // The span views touches_ itself, so it must not be kept past the frame: the next Sync that
    // steps may erase or add elements.
    return touches_;
}

const Touch* Input::FindTouch(int id) const {
    Sync();
    return Find(id);
}

std::span<const TypedInput> Input::Typed() const {
    Sync();
    return typed_;
}

std::string Input::TypedText() const {
    Sync();
    std::string s;
    for (const TypedInput& t : typed_) {
        // Skips the editing keys, which share this list so that text fields can see them in order
        // with the characters.
        if (t.character != 0) {
            AppendUtf8(s, t.character);
        }
    }
    return s;
}

}  // namespace arena::input
