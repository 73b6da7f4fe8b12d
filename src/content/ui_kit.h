#pragma once

// What the game's screens share: the colours of their cards and type, and the way an element
// is made. The screens (ui_content), the apps' controls (app_controls) and the match's feedback
// (match_feedback) build with it; a colour only one of them uses stays with it.

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace arena::content::ui_kit {

// Dark translucent cards, white bold type, gold for values, orange for the main action.
inline constexpr ui::Color kInk = ui::Color::Hex(0x0d1420, 0.62f);
inline constexpr ui::Color kInkSolid = ui::Color::Hex(0x141b28, 0.97f);
inline constexpr ui::Color kGold = ui::Color::Hex(0xffc531);
inline constexpr ui::Color kOrange = ui::Color::Hex(0xff7a2f);
inline constexpr ui::Color kWhite = ui::Color::Hex(0xffffff);
inline constexpr ui::Color kMuted = ui::Color::Hex(0xc9d3e0);

// A child of `parent` named `name` with its rectangle: made in `scene`, or without one (a
// template's parts) in the parent's engine.
inline GameObject& Element(Scene* scene, GameObject& parent, const char* name,
                           const ui::RectDef& rect) {
    GameObject& o = scene != nullptr
                        ? scene->CreateObject(name, &parent.GetTransform())
                        : parent.GetEngine().CreateObject(name, &parent.GetTransform());
    o.AddComponent<ui::RectTransform>(rect);
    return o;
}
inline GameObject& Element(Scene& scene, GameObject& parent, const char* name,
                           const ui::RectDef& rect) {
    return Element(&scene, parent, name, rect);
}

}  // namespace arena::content::ui_kit
