/*
 * Animates a number popup from its age and builds the template it is spawned from. Each frame adds
 * game time to the age, and Apply recomputes text, height, alpha and scale from the resulting
 * progress, so no animation state builds up between calls. SetNumber and OnStart also call Apply,
 * which makes the popup right before its first frame step.
 */
#include "platform/ui/floating_number.h"

#include "platform/ui/canvas.h"
#include "platform/ui/label.h"

namespace arena::ui {

namespace {

// Fast at first, slowing to a stop: t = 0.5 already gives 0.75.
float EaseOut(float t) {
    return 1 - (1 - t) * (1 - t);
}

}  // namespace

void FloatingNumber::SetNumber(int value) {
    number_ = value;
    Apply();
}

float FloatingNumber::Progress() const {
    // A duration of 0 or less counts as finished, which also avoids dividing by zero.
    return def_.duration > 0 ? Clamp01(age_ / def_.duration) : 1.0f;
}

void FloatingNumber::OnStart() {
    Apply();
}

void FloatingNumber::OnFrame() {
    age_ += GetEngine().Time().deltaTime;
    if (age_ >= def_.duration) {
        GetEngine().Destroy(GetGameObject());
        return;
    }
    Apply();
}

void FloatingNumber::Apply() {
    Label* label = GetComponentInChildren<Label>(true);
    if (label == nullptr) {
        return;
    }
    label->SetText(def_.prefix + std::to_string(number_));
    float t = Progress();
    GameObject& text = label->GetGameObject();
    if (auto* rt = text.GetComponent<RectTransform>()) {
        rt->SetPosition({0, -def_.rise * EaseOut(t)});
        // Opaque for the first 60% of the lifetime, then a linear fade: progress 0.8 gives alpha
        // 0.5. The rise above is negative because y points down.
        rt->SetAlpha(t < 0.6f ? 1.0f : 1.0f - (t - 0.6f) / 0.4f);
    }
    // The pop settles within the first quarter: with popScale 1.35, progress 0.125 eases to 0.75
    // and gives scale 1.0875.
    float pop = t < 0.25f ? LerpF(def_.popScale, 1.0f, EaseOut(t / 0.25f)) : 1.0f;
    text.GetTransform().SetLocalScale({pop, pop, 1});
}

Template MakeFloatingNumberTemplate(const FloatingNumberDef& def) {
    return Template{
        .name = "FloatingNumber",
        .build =
            [def](GameObject& root) {
                root.AddComponent<Canvas>(CanvasDef{.space = CanvasSpace::World,
                                                    .sortOrder = 10,
                                                    .worldSize = {420, 140},
                                                    .worldPivot = {0.5f, 1.0f}});
                root.AddComponent<FloatingNumber>(def);
                GameObject& text = root.GetEngine().CreateObject("Text", &root.GetTransform());
                auto& rt = text.AddComponent<RectTransform>(RectDef::Stretch());
                // The rectangle still fills the panel, since its size equals the anchor box and
                // its position is zero.
                rt.SetPivot({0.5f, 1.0f});
                text.AddComponent<Label>(LabelDef{.fontSize = def.fontSize,
                                                  .color = def.color,
                                                  .style = FontStyle::Bold,
                                                  .shadowColor = def.shadowColor,
                                                  .shadowOffset = {0, 4}});
            },
    };
}

FloatingNumber& SpawnFloatingNumber(Engine& engine, const Template& tmpl, Vec3 worldPosition,
                                    int value) {
    GameObject& root = engine.Instantiate(tmpl, worldPosition, Quat::Identity());
    auto* number = root.GetComponent<FloatingNumber>();
    ARENA_ASSERT(number != nullptr,
                 "a floating-number template needs a FloatingNumber on its root");
    number->SetNumber(value);
    return *number;
}

}  // namespace arena::ui
