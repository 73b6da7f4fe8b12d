/*
 * Builds the geometry of the arena floor, its walls, a cog and a spiked trap from coloured faces
 * and simple solids. Each function fills a local MeshBuilder and returns what Build() gives. Floor
 * and walls are laid out from the ArenaDef passed in and built again on every call, while the cog
 * and the trap take no input and are kept in function statics. The floor parts are flat and face
 * up, so their heights alone decide which one shows on top.
 */
#include "content/arena_meshes.h"

#include <cmath>

#include "content/mesh_builder.h"
#include "content/palette.h"

namespace arena::content {

namespace pal = palette;

// Stacks flat layers by height: grass at -0.05, the line-coloured slab at 0, tiles at 0.01, ring
// and wall band at 0.02. The small steps keep overlapping layers from competing for the same
// depth, so a new layer that overlaps these needs its own height.
render::MeshRef MakeFloorMesh(const ArenaDef& def) {
    MeshBuilder b;
    const Vec3 up = Vec3::Up();
    const float g = def.surroundSize;
    b.Face({{-g, -0.05f, -g}, {g, -0.05f, -g}, {g, -0.05f, g}, {-g, -0.05f, g}}, pal::kGrass, up);

    const float h = def.halfSize + def.wallThickness;
    b.Face({{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}}, pal::kFloorLine, up);

    // Rounds to a whole number of tiles, which are then stretched to fit, so the grid ends exactly
    // at halfSize: 80 / 4 gives 20 tiles of 4, and a tileSize of 3 would give 27 tiles of about
    // 2.96.
    const int tiles =
        std::max(1, static_cast<int>(std::lround(2.0f * def.halfSize / def.tileSize)));
    const float size = 2.0f * def.halfSize / static_cast<float>(tiles);
    // No line is drawn as such: every tile gives up half a line width on each side and the slab
    // below shows through. With the defaults a tile is 3.88 wide and the gap to its neighbour
    // 0.12.
    const float inset = def.lineWidth * 0.5f;
    for (int i = 0; i < tiles; ++i) {
        for (int j = 0; j < tiles; ++j) {
            float x0 = -def.halfSize + size * static_cast<float>(i) + inset;
            float z0 = -def.halfSize + size * static_cast<float>(j) + inset;
            float x1 = x0 + size - 2 * inset, z1 = z0 + size - 2 * inset;
            const Color& c = (i + j) % 2 == 0 ? pal::kFloorA : pal::kFloorB;
            b.Face({{x0, 0.01f, z0}, {x1, 0.01f, z0}, {x1, 0.01f, z1}, {x0, 0.01f, z1}}, c, up);
        }
    }

    // Centre ring, drawn as a band of quads just above the tiles.
    const int segments = 40;
    const float r0 = 5.2f, r1 = 5.8f;
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / segments;
        float a1 = 2 * kPi * static_cast<float>(i + 1) / segments;
        Vec3 p0{Cos(a0) * r0, 0.02f, Sin(a0) * r0};
        Vec3 p1{Cos(a0) * r1, 0.02f, Sin(a0) * r1};
        Vec3 p2{Cos(a1) * r1, 0.02f, Sin(a1) * r1};
        Vec3 p3{Cos(a1) * r0, 0.02f, Sin(a1) * r0};
        b.Face({p0, p1, p2, p3}, pal::kFloorCentre, up);
    }
    // A band along the walls.
    const float e = def.halfSize, w = 0.7f;
    const Color band = pal::kFloorCentre;
    b.Face({{-e, 0.02f, -e}, {e, 0.02f, -e}, {e, 0.02f, -e + w}, {-e, 0.02f, -e + w}}, band, up);
    b.Face({{-e, 0.02f, e - w}, {e, 0.02f, e - w}, {e, 0.02f, e}, {-e, 0.02f, e}}, band, up);
    // These two strips stop w short of both ends because the first two already cover the corners
    // at the same height.
    b.Face(
        {{-e, 0.02f, -e + w}, {-e + w, 0.02f, -e + w}, {-e + w, 0.02f, e - w}, {-e, 0.02f, e - w}},
        band, up);
    b.Face({{e - w, 0.02f, -e + w}, {e, 0.02f, -e + w}, {e, 0.02f, e - w}, {e - w, 0.02f, e - w}},
           band, up);
    return b.Build();
}

render::MeshRef MakeWallMesh(const ArenaDef& def) {
    MeshBuilder b;
    const float e = def.halfSize;
    const float t = def.wallThickness;
    const float hgt = def.wallHeight;
    // Same fitting as for the floor tiles: whole blocks, at least one, resized to fill the side.
    const int blocks = std::max(1, static_cast<int>(std::lround(2 * e / def.wallSegment)));
    const float len = 2 * e / static_cast<float>(blocks);
    const float bevel = 0.25f;
    for (int side = 0; side < 4; ++side) {
        for (int i = 0; i < blocks; ++i) {
            float along = -e + len * (static_cast<float>(i) + 0.5f);
            const Color& c = i % 2 == 0 ? pal::kWallRed : pal::kWallWhite;
            Vec3 center;
            Vec3 size;
            Vec2 top;
            if (side < 2) {  // along x, at z = ±(e + t/2)
                center = {along, hgt * 0.5f, side == 0 ? -(e + t * 0.5f) : e + t * 0.5f};
                size = {len, hgt, t};
                // The top is given as x then z extent, and only the thickness is narrowed.
                // wallThickness therefore has to stay above the bevel of 0.25.
                top = {len, t - bevel};
            } else {  // along z, at x = ±(e + t/2)
                center = {side == 2 ? -(e + t * 0.5f) : e + t * 0.5f, hgt * 0.5f, along};
                size = {t, hgt, len};
                top = {t - bevel, len};
            }
            b.TaperedBox(center, size, top, 0.0f, c, c);
        }
    }
    // The walls run only from -e to e, which leaves a t by t gap at each corner. The posts are
    // wider than that gap, so they overlap the wall ends, and a centre at 0.7 of the height with
    // 1.4 of it as size puts their base at y = 0.
    for (int sx = -1; sx <= 1; sx += 2) {
        for (int sz = -1; sz <= 1; sz += 2) {
            Vec3 c{static_cast<float>(sx) * (e + t * 0.5f), hgt * 0.7f,
                   static_cast<float>(sz) * (e + t * 0.5f)};
            b.TaperedBox(c, {t * 1.5f, hgt * 1.4f, t * 1.5f}, {t * 1.1f, t * 1.1f}, 0,
                         pal::kWallPost, pal::kWallPost);
        }
    }
    return b.Build();
}

render::MeshRef GearMesh() {
    static const render::MeshRef mesh = [] {
        MeshBuilder b;
        const int teeth = 8;
        const float tip = 0.5f, root = 0.39f, hole = 0.15f, half = 0.09f;
        const float pitch = 2 * kPi / teeth;
        // Corner positions within one tooth, as fractions of the pitch: up from root to tip, along
        // the tip, back down. The stretch from 0.54 to the next tooth's 0 is the valley, closed by
        // the wrap-around of j below.
        const float steps[4] = {0.0f, 0.14f, 0.40f, 0.54f};
        const float radii[4] = {root, tip, tip, root};
        Vec3 outline[teeth * 4];
        float angles[teeth * 4];
        for (int t = 0; t < teeth; ++t) {
            for (int k = 0; k < 4; ++k) {
                float a = pitch * (static_cast<float>(t) + steps[k]);
                angles[t * 4 + k] = a;
                outline[t * 4 + k] = {Cos(a) * radii[k], Sin(a) * radii[k], 0};
            }
        }
        const int n = teeth * 4;
        for (int i = 0; i < n; ++i) {
            int j = (i + 1) % n;
            Vec3 o0 = outline[i], o1 = outline[j];
            Vec3 h0{Cos(angles[i]) * hole, Sin(angles[i]) * hole, 0};
            Vec3 h1{Cos(angles[j]) * hole, Sin(angles[j]) * hole, 0};
            Vec3 f{0, 0, half}, k{0, 0, -half};
            b.Face({h0 + f, o0 + f, o1 + f, h1 + f}, pal::kGear, Vec3::Forward());
            // Front and back list their corners in the same order and differ only in the direction
            // passed.
            b.Face({h0 + k, o0 + k, o1 + k, h1 + k}, pal::kGear, Vec3::Back());
            Vec3 mid = (o0 + o1) * 0.5f;
            b.Face({o0 + k, o1 + k, o1 + f, o0 + f}, pal::kGearDark, mid);
            Vec3 hm = (h0 + h1) * 0.5f;
            b.Face({h0 + k, h1 + k, h1 + f, h0 + f}, pal::kGearDark, -hm);
        }
        return b.Build();
    }();
    return mesh;
}

render::MeshRef TrapMesh() {
    static const render::MeshRef mesh = [] {
        MeshBuilder b;
        b.Cylinder({0, 0.05f, 0}, Axis::Y, 0.45f, 0.1f, 8, pal::kTrapDark, pal::kTrapDark);
        const int spikes = 6;
        for (int i = 0; i < spikes; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / spikes;
            Vec3 base{Cos(a) * 0.27f, 0.1f, Sin(a) * 0.27f};
            // The apex lies 0.11 further out than the base, so the ring of spikes leans away from
            // the middle one.
            Vec3 apex{Cos(a) * 0.38f, 0.42f, Sin(a) * 0.38f};
            b.Cone(base, 0.1f, apex, 4, pal::kTrap);
        }
        b.Cone({0, 0.1f, 0}, 0.13f, {0, 0.6f, 0}, 4, pal::kTrap);
        return b.Build();
    }();
    return mesh;
}

}  // namespace arena::content
