#pragma once

// Floating number popups: a number that appears at a world position, pops, rises and fades,
// then removes itself. Spawn them from a template made by MakeFloatingNumberTemplate (or any
// template whose root carries a FloatingNumber over a world canvas with a Label below it).

#include <string>

#include "platform/ui/element.h"

namespace arena::ui {

struct FloatingNumberDef {
    float fontSize = 56;  // canvas units
    Color color = Color::Hex(0xffd23f);
    Color shadowColor = Color::Hex(0x000000, 0.45f);
    std::string prefix = "+";
    float rise = 120;        // canvas units over the lifetime
    float duration = 0.9f;   // seconds of game time
    float popScale = 1.35f;  // scale at the start, easing to 1
};

class FloatingNumber : public Component {
public:
    explicit FloatingNumber(const FloatingNumberDef& def = {}) : def_(def) {}

    void SetNumber(int value);
    int Number() const { return number_; }
    // 0 at the spawn, 1 when it removes itself.
    float Progress() const;

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void Apply();

    FloatingNumberDef def_;
    int number_ = 0;
    float age_ = 0;
};

// A template whose instances are floating numbers: a world canvas, a label and the animation.
Template MakeFloatingNumberTemplate(const FloatingNumberDef& def = {});
// Instantiates `tmpl` at `worldPosition` showing `value`.
FloatingNumber& SpawnFloatingNumber(Engine& engine, const Template& tmpl, Vec3 worldPosition,
                                    int value);

}  // namespace arena::ui
