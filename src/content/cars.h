#pragma once

// The family of car models, one per level of the level table, smallest first. Each model is
// a template whose root stands on the ground (y = 0) facing +z, with these children:
//
//   "Body"               the mesh renderer of the car
//   "Shadow"             a soft round shadow on the ground (a flat sprite)
//   "CarTrigger"         where the car's trigger volume goes: the game adds the trigger
//                        collider (radius CarModelSpec::triggerRadius) and its CarTrigger
//   "DashVisual"         the dash marker at the tail, where traps are dropped
//   "Trail_BL_Position"  wheel-trail markers on the ground under the back-left,
//   "Trail_BR_Position"  back-right, front-left and front-right wheels
//   "Trail_FL_Position"
//   "Trail_FR_Position"
//
// The template names are "Car01" to "Car10" (the names the level table uses).

#include <functional>

#include "platform/core/engine.h"
#include "platform/render/mesh.h"

namespace arena::content {

inline constexpr const char* kCarBodyName = "Body";
inline constexpr const char* kCarShadowName = "Shadow";
inline constexpr const char* kCarTriggerName = "CarTrigger";
inline constexpr const char* kDashMarkerName = "DashVisual";
inline constexpr const char* kTrailBackLeftName = "Trail_BL_Position";
inline constexpr const char* kTrailBackRightName = "Trail_BR_Position";
inline constexpr const char* kTrailFrontLeftName = "Trail_FL_Position";
inline constexpr const char* kTrailFrontRightName = "Trail_FR_Position";

struct CarModelSpec {
    const char* templateName;  // "Car01"...
    const char* displayName;   // "Kart"...
    float length;              // along z, bumper to bumper
    float width;               // along x, wheels included
    float height;
    float wheelRadius;
    float halfTrack;  // x of the wheel centres
    float frontAxle;  // z of the front wheels
    float rearAxle;   // z of the rear wheels
    float triggerRadius;
    render::Color body;
};

int CarModelCount();
// `index` 0 is the level-1 model.
const CarModelSpec& CarModel(int index);
// The shared mesh of a model.
render::MeshRef CarMesh(int index);

struct CarMarkers {
    GameObject* body = nullptr;
    GameObject* trigger = nullptr;
    GameObject* dash = nullptr;
    GameObject* trailBackLeft = nullptr;
    GameObject* trailBackRight = nullptr;
    GameObject* trailFrontLeft = nullptr;
    GameObject* trailFrontRight = nullptr;
};

// Builds model `index` under `root` (the children listed above).
CarMarkers BuildCarModel(int index, GameObject& root);
// A template of model `index`; `decorate` (optional) runs after the model is built, to add
// the game's components to the markers.
Template CarModelTemplate(int index,
                          std::function<void(GameObject& root, const CarMarkers&)> decorate = {});

}  // namespace arena::content
