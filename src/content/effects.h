#pragma once

// Effects and small props: explosion and pickup effects that remove themselves once played,
// the trap effect's particle settings, and the gear and trap visuals.

#include <array>
#include <functional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/particle_system.h"

namespace arena::content {

// Destroys its object once no particle system in its hierarchy is alive any more.
class EffectLifetime : public Component {
protected:
    void OnStart() override;
    void OnLateFrame() override;

private:
    // The systems of its hierarchy: the first few held in the component itself, which the
    // late step reads anyway, so that the check every frame costs no visit to another block.
    std::array<const render::ParticleSystem*, 3> first_{};
    std::vector<const render::ParticleSystem*> rest_;
};

// A fireball, smoke and flying debris; gone about 1.5 s after it was made.
Template ExplosionEffect();
// A burst of golden sparks where a gear was picked up; gone after about half a second.
Template PickupEffect();
// The trap effect of a car: looping with a cycle of `duration` seconds (the traps' lifetime),
// emission switched off, one particle per unit of distance once switched on.
render::ParticleSystemDef TrapEffectParticles(float duration = 5.0f);

// A gear: a child "Model" with the gear mesh standing upright, spinning (drawn turning: the
// model's transform stays still, and a gear no camera sees does no work for its turn).
void BuildGearVisual(GameObject& root);
Template GearTemplate(std::function<void(GameObject& root)> decorate = {});
// A trap: the trap mesh on the root.
void BuildTrapVisual(GameObject& root);
Template TrapTemplate(std::function<void(GameObject& root)> decorate = {});

}  // namespace arena::content
