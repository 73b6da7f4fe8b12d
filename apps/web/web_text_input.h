#pragma once

// Text entry in the browser through real HTML <input> elements, so a phone shows its own
// keyboard, autocorrect and composition. Every visible input field of the UI gets an input
// element laid over it: see-through while idle (a tap on it focuses it natively, which is what
// makes phones open the keyboard), shown and styled like the field while editing.

#include <span>
#include <unordered_map>

#include "platform/ui/text_input.h"

namespace arena::web {

class WebTextInput final : public ui::TextInputBackend {
public:
    // Reports to `sink` (the UI system's) for as long as it lives; the fields show their text in
    // the page's own fonts, as the labels do. One per page.
    explicit WebTextInput(ui::TextEditSink& sink);
    ~WebTextInput() override;
    WebTextInput(const WebTextInput&) = delete;
    WebTextInput& operator=(const WebTextInput&) = delete;

    void BeginEdit(const ui::TextEditRequest& request, ui::TextEditSink& sink) override;
    void EndEdit(uint32_t fieldId) override;
    void PlaceFields(std::span<const ui::TextFieldPlacement> fields) override;

    // From the page's input elements.
    void OnFocus(uint32_t fieldId);
    void OnText(uint32_t fieldId, const char* utf8);
    void OnBlur(uint32_t fieldId);

private:
    ui::TextEditSink* sink_;
    uint32_t editing_ = 0;  // field being edited, 0: none
    int limit_ = 0;         // its character limit
    bool ending_ = false;   // inside EndEdit: the element's blur is ours, not the user's
    std::unordered_map<uint32_t, ui::TextFieldPlacement> placed_;
};

}  // namespace arena::web
