#pragma once

// Buttons: a click stream and an interactable switch. A click is a pointer that goes down on
// the button and comes up over it while the button is interactable. The button tints its
// element and everything under it: darker while pressed, dimmed while not interactable.

#include "platform/ui/element.h"

namespace arena::ui {

struct ButtonDef {
    bool interactable = true;
    Color pressedTint{0.80f, 0.80f, 0.84f, 1.0f};
    Color disabledTint{0.58f, 0.58f, 0.62f, 0.85f};
};

class Button : public Component, public PointerHandler {
public:
    explicit Button(const ButtonDef& def = {}) : def_(def) {}

    // Emits at each click; completes when the button is destroyed.
    rx::Observable<rx::Unit> ObserveClick() const { return click_.AsObservable(); }
    bool Interactable() const { return def_.interactable; }
    void SetInteractable(bool interactable);
    bool IsPressed() const { return pressedBy_ != kNone; }
    // Clicks as a tap would: emits only while interactable and active.
    void Click();
    // The colour multiplier of the button's element and its children for its state.
    Color StateTint() const;

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e, bool inside) override;

protected:
    void OnDisable() override { pressedBy_ = kNone; }
    void OnDestroy() override { click_.OnCompleted(); }

private:
    static constexpr int kNone = -1000000;

    ButtonDef def_;
    int pressedBy_ = kNone;
    rx::Subject<rx::Unit> click_;
};

}  // namespace arena::ui
