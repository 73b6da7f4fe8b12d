/*
 * Builds the game's particle effects and the gear and trap props as templates or onto a given
 * root. The explosion and pickup effects are made of one-shot bursts and carry an EffectLifetime,
 * which collects the particle systems when it starts and destroys the object once all have died.
 * The trap effect is only a set of particle settings, and it loops. Gears and traps take an
 * optional function that adds to the object after its visual is built.
 */
#include "content/effects.h"

#include <algorithm>
#include <cstddef>

#include "content/arena_meshes.h"
#include "content/palette.h"
#include "platform/render/mesh_renderer.h"

namespace arena::content {

namespace pal = palette;
using render::Color;
using render::ParticleSystem;
using render::ParticleSystemDef;

namespace {

// The whole burst is emitted at once, with no particles by time or distance, and maxParticles
// equals the count so that none is cut off. It must not loop, since EffectLifetime waits for its
// systems to die out.
ParticleSystemDef Burst(int count) {
    ParticleSystemDef d;
    d.duration = 0.1f;
    d.looping = false;
    d.emission = {.enabled = true, .rateOverTime = 0, .rateOverDistance = 0, .burstCount = count};
    d.maxParticles = count;
    return d;
}
}  // namespace

// The hierarchy is searched once, so a system added after the start is not waited for.
void EffectLifetime::OnStart() {
    std::vector<ParticleSystem*> systems;
    GetGameObject().GetComponentsInChildren<ParticleSystem>(systems, true);
    // Five systems would split into three in first_ and two in rest_. The explosion's three fit in
    // first_ and leave rest_ empty, and the pickup's single one leaves two null entries behind it.
    const size_t inPlace = std::min(systems.size(), first_.size());
    std::copy_n(systems.begin(), inPlace, first_.begin());
    rest_.assign(systems.begin() + static_cast<std::ptrdiff_t>(inPlace), systems.end());
}

void EffectLifetime::OnLateFrame() {
    for (const ParticleSystem* p : first_) {
        // The array is filled from the front, so the first null ends the list. With no systems at
        // all both loops find nothing and the object is destroyed at its first late step.
        if (p == nullptr) {
            break;
        }
        if (p->IsAlive()) {
            return;
        }
    }
    for (const ParticleSystem* p : rest_) {
        if (p->IsAlive()) {
            return;
        }
    }
    // Reached only when no system is alive; this takes the root and its children together, so a
    // short burst stays until the longest one is over.
    GetEngine().Destroy(GetGameObject());
}

Template ExplosionEffect() {
    return Template{.name = "ExplosionFx", .build = [](GameObject& root) {
                        Engine& engine = root.GetEngine();
                        ParticleSystemDef fire = Burst(36);
                        fire.startLifetime = {0.35f, 0.8f};
                        fire.startSpeed = {3.0f, 9.0f};
                        fire.startSize = {0.6f, 1.3f};
                        fire.startColor = Color::Hex(0xff6b1a);
                        fire.startColorAlt = Color::Hex(0xffd43b);
                        // The size factor is relative to the start size: fire shrinks to 0.3 of
                        // it, while smoke below swells to 1.9, so a puff of 1.5 ends at 2.85.
                        fire.endSizeFactor = 0.3f;
                        fire.drag = 2.5f;
                        fire.shape = render::EmitterShape::Sphere;
                        fire.shapeRadius = 0.6f;
                        root.AddComponent<ParticleSystem>(fire);

                        ParticleSystemDef smoke = Burst(16);
                        // The longest lifetime of the three bursts, so the smoke decides how long
                        // the explosion object exists.
                        smoke.startLifetime = {0.8f, 1.4f};
                        smoke.startSpeed = {1.0f, 3.0f};
                        smoke.startSize = {0.8f, 1.5f};
                        smoke.startColor = Color::Hex(0x495057, 0.7f);
                        smoke.startColorAlt = Color::Hex(0x868e96, 0.6f);
                        smoke.endSizeFactor = 1.9f;
                        // Negative gravity lets the smoke rise, where the debris below is pulled
                        // down hard.
                        smoke.gravity = -1.5f;
                        smoke.drag = 1.2f;
                        smoke.shape = render::EmitterShape::Hemisphere;
                        smoke.shapeRadius = 0.8f;
                        GameObject& s = engine.CreateObject("Smoke", &root.GetTransform());
                        s.AddComponent<ParticleSystem>(smoke);

                        ParticleSystemDef debris = Burst(18);
                        debris.startLifetime = {0.6f, 1.0f};
                        debris.startSpeed = {5.0f, 10.0f};
                        debris.startSize = {0.18f, 0.32f};
                        debris.startColor = pal::kDark;
                        debris.startColorAlt = Color::Hex(0xffa94d);
                        // Debris stays solid to the end of its life instead of fading like the
                        // other particles.
                        debris.fadeOut = false;
                        debris.endSizeFactor = 0.6f;
                        debris.gravity = 18.0f;
                        debris.shape = render::EmitterShape::Hemisphere;
                        debris.shapeRadius = 0.3f;
                        GameObject& d = engine.CreateObject("Debris", &root.GetTransform());
                        d.AddComponent<ParticleSystem>(debris);

                        root.AddComponent<EffectLifetime>();
                    }};
}

Template PickupEffect() {
    return Template{.name = "PickupFx", .build = [](GameObject& root) {
                        ParticleSystemDef sparks = Burst(14);
                        sparks.startLifetime = {0.3f, 0.55f};
                        sparks.startSpeed = {2.0f, 4.5f};
                        sparks.startSize = {0.2f, 0.36f};
                        sparks.startColor = pal::kGear;
                        sparks.startColorAlt = Color::Hex(0xfff3bf);
                        sparks.endSizeFactor = 0.2f;
                        sparks.gravity = 5.0f;
                        sparks.shape = render::EmitterShape::Hemisphere;
                        sparks.shapeRadius = 0.25f;
                        root.AddComponent<ParticleSystem>(sparks);
                        root.AddComponent<EffectLifetime>();
                    }};
}

ParticleSystemDef TrapEffectParticles(float duration) {
    ParticleSystemDef d;
    d.duration = duration;
    d.looping = true;
    d.startLifetime = {0.45f, 0.8f};
    d.startSpeed = {0.3f, 1.2f};
    d.startSize = {0.3f, 0.55f};
    d.startColor = pal::kTrap;
    d.startColorAlt = Color::Hex(0xe599f7);
    d.endSizeFactor = 0.25f;
    d.gravity = -0.8f;
    d.shape = render::EmitterShape::Cone;
    d.coneAngle = 35.0f;
    d.shapeRadius = 0.2f;
    // Distance is the only source of particles, so a standing car leaves none even when emission
    // is on.
    d.emission = {.enabled = false, .rateOverTime = 0, .rateOverDistance = 1, .burstCount = 0};
    // At one particle per unit and at most 0.8 s of life, a car would need to pass 250 units per
    // second to reach this cap.
    d.maxParticles = 200;
    return d;
}

void BuildGearVisual(GameObject& root) {
    GameObject& model = root.GetEngine().CreateObject("Model", &root.GetTransform());
    // The cog's radius is about 0.5 and its mesh is centred, so after the tilt its lowest teeth
    // hang roughly 0.2 above the ground.
    model.GetTransform().SetLocalPosition({0, 0.65f, 0});
    // Leaning back towards the follow camera's side so the teeth read from above, turning
    // about its own axle.
    model.GetTransform().SetLocalRotation(Quat::LookRotation({0, 0.55f, -1.0f}));
    // The cog's axle is its local z axis, so spinning about forward turns it in its own plane
    // whatever the tilt.
    model.AddComponent<render::MeshRenderer>(GearMesh()).SetSpin(Vec3::Forward(), 90.0f);
}

Template GearTemplate(std::function<void(GameObject&)> decorate) {
    // The function is moved into the template, which can then build any number of gears after the
    // caller's own copy is gone. It runs last, so it can rely on the "Model" child being there.
    return Template{.name = "Gear", .build = [decorate = std::move(decorate)](GameObject& root) {
                        BuildGearVisual(root);
                        if (decorate) {
                            decorate(root);
                        }
                    }};
}

void BuildTrapVisual(GameObject& root) {
    // The mesh already has its base at y = 0, so unlike the gear it needs no child object to lift
    // it.
    root.AddComponent<render::MeshRenderer>(TrapMesh());
}

Template TrapTemplate(std::function<void(GameObject&)> decorate) {
    return Template{.name = "Trap", .build = [decorate = std::move(decorate)](GameObject& root) {
                        BuildTrapVisual(root);
                        if (decorate) {
                            decorate(root);
                        }
                    }};
}

}  // namespace arena::content
