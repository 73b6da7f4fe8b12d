#pragma once

// A one-line text entry: a rounded box showing the text, or a placeholder while empty. A tap
// starts editing through the UI system's text input backend; editing ends with enter, a tap
// elsewhere, or the field being hidden, and then the end-of-edit stream emits the text.

#include <string>

#include "platform/ui/element.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"

namespace arena::ui {

// `utf8` cut to at most `limit` code points (0: no limit) at a character boundary: the cut
// never splits a cluster (a letter and its marks, an emoji sequence, a flag), so it keeps
// the longest run of whole clusters that fits; a text ending, at the limit, with half a flag
// loses that half. Every text entry backend and the field itself cut with this.
std::string_view CutToLimit(std::string_view utf8, int limit);

struct InputFieldDef {
    std::string text;
    std::string placeholder = "Enter text...";
    int characterLimit = 0;  // in code points, cut by CutToLimit; 0: none
    float fontSize = 40;
    FontStyle style = FontStyle::Regular;
    Color textColor = Color::Hex(0x1b2330);
    Color placeholderColor = Color::Hex(0x1b2330, 0.45f);
    Color background = Color::White();
    Color focusColor = Color::Hex(0x2f8cff);  // outline and caret while editing
    float cornerRadius = 18;
    float padding = 24;
};

class InputField : public Graphic, public PointerHandler {
public:
    explicit InputField(const InputFieldDef& def = {});

    const std::string& Text() const { return text_; }
    // Sets the text (cut to the limit) without an end-of-edit event.
    void SetText(std::string_view utf8);
    const std::string& Placeholder() const { return def_.placeholder; }
    void SetPlaceholder(std::string text) { def_.placeholder = std::move(text); }
    int CharacterLimit() const { return def_.characterLimit; }
    // Also cuts the current text to the new limit.
    void SetCharacterLimit(int limit);
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);

    // Emits the text each time editing ends; completes when the field is destroyed.
    rx::Observable<std::string> ObserveEndEdit() const { return endEdit_.AsObservable(); }
    // Emits the text at each change while editing.
    rx::Observable<std::string> ObserveValueChanged() const { return changed_.AsObservable(); }

    bool IsEditing() const { return editing_; }
    // Starts editing as a tap would (when interactable and active).
    void BeginEdit();
    // Ends editing, emitting the end-of-edit event; nothing when not editing.
    void EndEdit();
    uint32_t FieldId() const { return fieldId_; }
    const InputFieldDef& Def() const { return def_; }

    void OnPointerUp(const PointerEvent& e, bool inside) override;
    bool BlocksPointer() const override { return true; }

protected:
    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Fill(DrawContext& ctx, const Rect& screenRect) override;

private:
    friend class UiSystem;
    // From the backend: the new text while editing.
    void EditText(std::string_view utf8);
    // From the UI system when editing is over on its side.
    void FinishEditing();

    InputFieldDef def_;
    std::string text_;
    uint32_t fieldId_ = 0;
    bool editing_ = false;
    bool interactable_ = true;
    TextLayout shown_;  // the text as last drawn, kept so that drawing it copies no text
    rx::Subject<std::string> endEdit_;
    rx::Subject<std::string> changed_;
};

}  // namespace arena::ui
