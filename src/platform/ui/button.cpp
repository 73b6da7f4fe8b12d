/*
 * Turns matched pointer presses and releases into clicks, with pressedBy_ holding the pointer
 * whose release counts.
 */
#include "platform/ui/button.h"

namespace arena::ui {

void Button::SetInteractable(bool interactable) {
    def_.interactable = interactable;
    if (!interactable) {
        pressedBy_ = kNone;  // a press under way no longer clicks
    }
}

void Button::Click() {
    if (def_.interactable && IsActiveAndEnabled()) {
        click_.OnNext(rx::Unit{});
    }
}

Color Button::StateTint() const {
    if (!def_.interactable) {
        return def_.disabledTint;
    }
    return IsPressed() ? def_.pressedTint : Color::White();
}

void Button::OnPointerDown(const PointerEvent& e) {
    if (def_.interactable && IsActiveAndEnabled()) {
        // A second pointer going down takes over the press, so the first one's release is then
        // ignored.
        pressedBy_ = e.pointerId;
    }
}

void Button::OnPointerUp(const PointerEvent& e, bool inside) {
    if (pressedBy_ != e.pointerId) {
        return;
    }
    // Cleared before Click so that subscribers already see the button as released.
    pressedBy_ = kNone;
    if (inside) {
        Click();
    }
}

}  // namespace arena::ui
