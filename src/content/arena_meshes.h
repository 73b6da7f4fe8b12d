#pragma once

// Meshes of the arena and its props, built in code and shared (each call after the first
// returns the same mesh).

#include "platform/render/mesh.h"

namespace arena::content {

struct ArenaDef {
    float halfSize = 40.0f;   // the drivable square is [-halfSize, halfSize] in x and z
    float tileSize = 4.0f;    // grid spacing
    float lineWidth = 0.12f;  // grid lines between tiles
    float wallHeight = 1.1f;
    float wallThickness = 1.0f;   // walls stand outside the drivable square
    float wallSegment = 4.0f;     // length of one colour block of the wall
    float surroundSize = 160.0f;  // grass around the arena, half size
};

// The floor: checkered tiles over grid lines, a centre mark, and the grass around it.
render::MeshRef MakeFloorMesh(const ArenaDef& def = {});
// The four walls with alternating colour blocks and corner posts.
render::MeshRef MakeWallMesh(const ArenaDef& def = {});
// A cog standing in the x-y plane (axis along z), radius about 0.5, centred.
render::MeshRef GearMesh();
// A spiked trap lying on the ground, radius about 0.45, base at y = 0.
render::MeshRef TrapMesh();

}  // namespace arena::content
