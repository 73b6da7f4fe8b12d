/*
 * Puts a disc under a car and, by polling the remaining shield time of the parent's PlayerDeath
 * each frame, dims it in pulses near the end and then deactivates it.
 */
#include "content/spawn_shield.h"

#include <cmath>

#include "content/game_templates.h"
#include "content/palette.h"
#include "game/death/death.h"

namespace arena::content {

namespace {
namespace pal = palette;
// Diameter of the disc in the car object's units: a level-1 car is about 2 long.
constexpr float kDiscSize = 4.2f;
// Just above the car's shadow.
constexpr float kDiscHeight = 0.05f;
}  // namespace

void SpawnShield::OnStart() {
    GameObject* car =
        GetTransform().Parent() != nullptr ? &GetTransform().Parent()->GetGameObject() : nullptr;
    death_ =
        car != nullptr ? car->GetComponent<GameAssets::Scripts::Death::PlayerDeath>() : nullptr;
    disc_ = GetComponent<render::SpriteRenderer>();
    // Kept so each blink dims from the original alpha; reading it back from the disc would
    // compound the dimming.
    colour_ = disc_ ? disc_->GetColor() : pal::kShield;
    OnFrame();
}

void SpawnShield::OnFrame() {
    const GameAssets::Scripts::Death::PlayerDeath* death = death_.Get();
    const float left = death != nullptr ? death->ShieldTimeLeft() : 0.0f;
    // A missing PlayerDeath counts as no time left, so the disc hides here too.
    if (left <= 0) {
        GetGameObject().SetActive(false);
        return;
    }
    if (render::SpriteRenderer* disc = disc_.Get()) {
        Color c = colour_;
        // Odd eighths of the last second are dim: 0.9 s left gives floor(7.2) = 7, dim; 0.8 s
        // gives 6, full.
        if (left < kBlinkFrom && static_cast<int>(std::floor(left * kBlinkRate)) % 2 == 1) {
            c.a *= 0.25f;
        }
        disc->SetColor(c);
    }
}

void AddSpawnShield(GameObject& carObject, const GameSettings& settings) {
    if (settings.SpawnShieldTime() <= 0) {
        return;
    }
    GameObject& shield =
        carObject.GetEngine().CreateObject("SpawnShield", &carObject.GetTransform());
    shield.GetTransform().SetLocalPosition({0, kDiscHeight, 0});
    shield.AddComponent<render::SpriteRenderer>(
        render::SpriteDef{.size = {kDiscSize, kDiscSize},
                          .color = pal::kShield,
                          .shape = render::SpriteShape::Circle,
                          .flat = true});
    // Added after the renderer, which OnStart looks up on this same object.
    shield.AddComponent<SpawnShield>();
}

}  // namespace arena::content
