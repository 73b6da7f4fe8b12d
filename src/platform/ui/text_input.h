#pragma once

// The hook between input fields and the platform's text entry. While a field is being
// edited, a backend turns what the user types into the field's text. The default backend
// reads the keyboard through the input module; the browser app installs one that puts a real
// HTML <input> over the field, so a phone shows its keyboard.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/types.h"

namespace arena::ui {

struct TextEditRequest {
    uint32_t fieldId = 0;
    std::string text;
    int characterLimit = 0;  // in code points; 0: none
    Rect screenRect;         // pixels
    float fontPixelSize = 0;
};

// Where a visible field is on screen this frame, so a backend can keep native inputs over it.
struct TextFieldPlacement {
    uint32_t fieldId = 0;
    Rect screenRect;
    bool editing = false;
};

// What a backend reports back; calls naming a field that is not being edited are ignored.
class TextEditSink {
public:
    virtual ~TextEditSink() = default;
    // The field's whole text is now `utf8` (cut to the field's limit).
    virtual void SetEditText(uint32_t fieldId, std::string_view utf8) = 0;
    // The user finished (enter, done, or the native input lost focus).
    virtual void FinishEdit(uint32_t fieldId) = 0;
    // The user focused the field through the platform (tapped a native input over it).
    virtual void BeginEditFromPlatform(uint32_t fieldId) = 0;
};

class TextInputBackend {
public:
    virtual ~TextInputBackend() = default;
    // Editing starts; report changes through the sink.
    virtual void BeginEdit(const TextEditRequest& request, TextEditSink& sink) = 0;
    // Editing ended on the toolkit's side (the user tapped elsewhere, or the field went away);
    // also called after the backend's own FinishEdit.
    virtual void EndEdit(uint32_t fieldId) = 0;
    // Once a frame while a field is being edited, in the UI system's frame step.
    virtual void Update(TextEditSink& /*sink*/) {}
    // Once a frame with every visible field.
    virtual void PlaceFields(std::span<const TextFieldPlacement> /*fields*/) {}
};

}  // namespace arena::ui
