#pragma once

// What a new player needs in the first minute of a match, around the match's own views: the
// car's start pose and a camera that leads it, taps on the stick's zone that count for the
// double tap, the HUD's feedback (kills and time, a level-up banner, a kill popup and a hint
// for the first match) and the end screen's line on how the match ended.

#include <string>

#include "platform/core/engine.h"
#include "platform/ui/types.h"

namespace arena::content {

// On the player's car object: at its first step, once the spawner has placed the car, turns it
// to face the middle of the arena, where the open floor is.
void AddStartPose(GameObject& playerCar);

// On the follow camera's object: shifts the view (the offset extension's x and y, the camera's
// right and up) along the car's heading so that the floor ahead of the car is on screen. The
// offset's z is left to the level-ups.
void AddLookAhead(GameObject& camera, GameObject& playerCar);

// On the player's car object: records what destroyed it (a car or a trap, and that car's level)
// for the end screen.
void AddDeathReport(GameObject& playerCar);

// On the stick's zone (the element with the joystick): a tap there that does not drag counts as
// a tap of the double-tap area below, which the stick's zone otherwise covers.
void AddStickTaps(GameObject& stickZone);

// The in-game panel's feedback: the kills and time card, the level-up banner, the kill popup and
// the first match's hint beside the stick's zone and the dash button.
void BuildMatchFeedback(Scene& scene, GameObject& safe, GameObject& dashButton);

// The end screen's line under the three values: how the match ended.
void BuildEndCause(Scene& scene, GameObject& card, const ui::Rect& place);

// The end screen, on the object of its view, made ahead while hidden: its texts, the match's
// included, are laid out and drawn while the player's car blows up, before the screen opens.
void PrepareEndScreenOnDeath(GameObject& screen);

// How the player's last match ended, in the words of the end screen's line ("" before any).
std::string EndCauseText(const Engine& engine);

// Less motion on screen, as the player's system asks (prefers-reduced-motion): the level-up
// banner and the kill popup fade in and out without their punch. Off until set.
void SetReducedMotion(Engine& engine, bool reduced);
bool ReducedMotion(const Engine& engine);

// Whether the first match's hint still shows its steering and dash parts.
struct HintState {
    bool steer = false, dash = false;
};
HintState ReadHint(const Engine& engine);

}  // namespace arena::content
