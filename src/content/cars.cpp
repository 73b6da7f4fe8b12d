/*
 * Holds the measurements of the ten car models and builds their meshes and marker objects. An
 * index picks a row of the table and the body function at the same place in the builder list,
 * which fills a MeshBuilder with boxes and cylinders around the car's origin. The finished mesh is
 * cached per model and shared, while the child objects are created anew for each car. Most body
 * parts use literal numbers, so a change to a table row moves the wheels, shadow and markers but
 * leaves the bodywork where it is.
 */
#include "content/cars.h"

#include <array>

#include "content/mesh_builder.h"
#include "content/palette.h"
#include "platform/render/mesh_renderer.h"

namespace arena::content {

namespace pal = palette;

namespace {

//                          template  display    len  wid  hgt  wheelR track front  rear  trig
const std::array<CarModelSpec, 10> kCars = {{
    {"Car01", "Kart", 2.0f, 1.3f, 1.05f, 0.28f, 0.52f, 0.62f, -0.6f, 0.95f, Color::Hex(0x3d9bff)},
    {"Car02", "Buggy", 2.2f, 1.55f, 1.3f, 0.38f, 0.6f, 0.68f, -0.68f, 1.05f, Color::Hex(0xff8a1f)},
    {"Car03", "Hatchback", 2.4f, 1.45f, 1.3f, 0.32f, 0.6f, 0.75f, -0.75f, 1.1f,
     Color::Hex(0x3fcf5e)},
    {"Car04", "Coupe", 2.6f, 1.55f, 1.02f, 0.32f, 0.62f, 0.85f, -0.85f, 1.15f,
     Color::Hex(0xf03e3e)},
    {"Car05", "Pickup", 2.8f, 1.65f, 1.45f, 0.38f, 0.66f, 0.9f, -0.9f, 1.25f, Color::Hex(0x15b8cf)},
    {"Car06", "Muscle", 2.9f, 1.65f, 1.15f, 0.38f, 0.66f, 0.92f, -0.92f, 1.3f,
     Color::Hex(0x7950f2)},
    {"Car07", "Offroader", 3.0f, 1.75f, 1.75f, 0.4f, 0.72f, 0.95f, -0.95f, 1.35f,
     Color::Hex(0xf0609a)},
    {"Car08", "Van", 3.1f, 1.75f, 2.0f, 0.36f, 0.7f, 0.95f, -1.0f, 1.4f, Color::Hex(0xf8f9fa)},
    {"Car09", "Monster", 3.3f, 2.35f, 2.35f, 0.72f, 0.88f, 0.98f, -0.98f, 1.6f,
     Color::Hex(0x94d82d)},
    {"Car10", "Titan", 3.5f, 2.4f, 1.75f, 0.3f, 0.95f, 1.1f, -1.1f, 1.7f, Color::Hex(0xfcc419)},
}};

Color Darker(const Color& c, float f = 0.78f) {
    return c.Scaled(f);
}

// The centre sits one radius above the ground, so a wheel of any size touches y = 0. The hub goes
// on the outer side, chosen by the sign of x, and starts at the tyre's face: half the width plus
// half its own thickness of 0.03.
void Wheel(MeshBuilder& b, float x, float z, float r, float w) {
    b.Cylinder({x, r, z}, Axis::X, r, w, 8, pal::kTyre, pal::kTyre);
    float side = x > 0 ? 1.0f : -1.0f;
    b.Cylinder({x + side * (w * 0.5f + 0.015f), r, z}, Axis::X, r * 0.5f, 0.03f, 6, pal::kHub,
               pal::kHub);
}

void Wheels(MeshBuilder& b, const CarModelSpec& s, float w, float rearRadius = 0) {
    float rr = rearRadius > 0 ? rearRadius : s.wheelRadius;
    for (float x : {-s.halfTrack, s.halfTrack}) {
        Wheel(b, x, s.frontAxle, s.wheelRadius, w);
        Wheel(b, x, s.rearAxle, rr, w);
    }
}

// Headlights at the front face z, tail lights at the back face z.
void Lights(MeshBuilder& b, float halfX, float y, float front, float back, float size = 0.16f) {
    for (float x : {-halfX, halfX}) {
        // The lamps are 0.06 deep and centred on the z given, so callers pass a value close to the
        // body's end to leave part of the lamp standing out.
        b.Box({x, y, front}, {size * 1.4f, size * 0.8f, 0.06f}, pal::kLight);
        b.Box({x, y, back}, {size * 1.4f, size * 0.7f, 0.06f}, pal::kTailLight);
    }
}

// The literals agree with the table row: the helmet tops out at 0.9 + 0.15 = 1.05, the height, and
// the tyres reach 0.52 + 0.13 = 0.65, half the width. Change the row and these together.
void Kart(MeshBuilder& b, const CarModelSpec& s) {
    const Color& c = s.body;
    b.Box({0, 0.2f, 0}, {0.8f, 0.12f, 1.7f}, pal::kDark);
    b.TaperedBox({0, 0.34f, 0.55f}, {0.78f, 0.22f, 0.75f}, {0.5f, 0.55f}, 0.06f, c, c);
    for (float x : {-0.42f, 0.42f}) {
        b.Box({x, 0.32f, -0.05f}, {0.14f, 0.2f, 0.85f}, c);
    }
    b.Box({0, 0.27f, 0.93f}, {0.95f, 0.1f, 0.14f}, pal::kDark);
    b.Box({0, 0.25f, -0.92f}, {1.0f, 0.1f, 0.12f}, pal::kDark);
    b.Box({0, 0.46f, -0.42f}, {0.5f, 0.42f, 0.16f}, pal::kDark);
    b.Box({0, 0.4f, -0.73f}, {0.36f, 0.2f, 0.24f}, pal::kChrome);
    b.Box({0, 0.58f, -0.18f}, {0.42f, 0.34f, 0.3f}, pal::kChrome);    // driver
    b.Box({0, 0.9f, -0.14f}, {0.34f, 0.3f, 0.34f}, Darker(c, 0.9f));  // helmet
    b.Box({0, 0.92f, 0.03f}, {0.28f, 0.11f, 0.04f}, pal::kGlass);
    b.Box({0, 0.6f, 0.18f}, {0.32f, 0.06f, 0.06f}, pal::kDark);
    Wheels(b, s, 0.26f, 0.3f);
}

void Buggy(MeshBuilder& b, const CarModelSpec& s) {
    const Color& c = s.body;
    b.TaperedBox({0, 0.5f, -0.05f}, {0.95f, 0.32f, 1.8f}, {0.9f, 1.65f}, 0, c, c);
    b.TaperedBox({0, 0.55f, 0.85f}, {0.9f, 0.22f, 0.5f}, {0.66f, 0.36f}, -0.06f, Darker(c),
                 Darker(c));
    // The rails and crossbars are sized to end flush with the outer faces of the posts: 0.77 is
    // the post spacing of 0.7 plus one thickness of 0.07, and 0.87 is 0.8 plus 0.07.
    for (float x : {-0.4f, 0.4f}) {
        for (float z : {0.2f, -0.5f}) {
            b.Box({x, 0.95f, z}, {0.07f, 0.68f, 0.07f}, pal::kDark);
        }
        b.Box({x, 1.27f, -0.15f}, {0.07f, 0.07f, 0.77f}, pal::kDark);
    }
    for (float z : {0.2f, -0.5f}) {
        b.Box({0, 1.27f, z}, {0.87f, 0.07f, 0.07f}, pal::kDark);
    }
    b.Box({0, 0.82f, -0.3f}, {0.5f, 0.36f, 0.16f}, pal::kDark);
    b.Box({0, 0.98f, -0.12f}, {0.3f, 0.28f, 0.3f}, pal::kChrome);
    b.Cylinder({0, 0.78f, -1.0f}, Axis::Z, 0.27f, 0.18f, 8, pal::kTyre, pal::kTyre);
    b.Box({0, 0.72f, 0.62f}, {0.8f, 0.06f, 0.06f}, pal::kDark);
    for (float x : {-0.25f, 0.25f}) {
        b.Box({x, 0.8f, 0.62f}, {0.16f, 0.12f, 0.08f}, pal::kLight);
    }
    Wheels(b, s, 0.32f);
}

void Hatchback(MeshBuilder& b, const CarModelSpec& s) {
    const Color& c = s.body;
    b.TaperedBox({0, 0.52f, 0}, {1.3f, 0.46f, 2.3f}, {1.28f, 2.2f}, 0, c, c);
    // The parts are stacked by height: the lower body ends at 0.75, where the glass begins, and
    // the roof starts at 1.145, just under the top of the glass at 1.15, so no gap shows.
    b.TaperedBox({0, 0.95f, -0.22f}, {1.18f, 0.4f, 1.6f}, {1.0f, 1.2f}, -0.12f, pal::kGlass,
                 pal::kGlass);
    b.TaperedBox({0, 1.18f, -0.3f}, {1.02f, 0.07f, 1.24f}, {0.96f, 1.16f}, 0, c, c);
    b.Box({0, 0.35f, 1.17f}, {1.34f, 0.16f, 0.1f}, pal::kDark);
    b.Box({0, 0.35f, -1.17f}, {1.34f, 0.16f, 0.1f}, pal::kDark);
    Lights(b, 0.45f, 0.58f, 1.16f, -1.16f);
    Wheels(b, s, 0.26f);
}

void Coupe(MeshBuilder& b, const CarModelSpec& s) {
    const Color& c = s.body;
    b.TaperedBox({0, 0.42f, 0}, {1.42f, 0.38f, 2.55f}, {1.34f, 2.2f}, -0.08f, c, c);
    b.TaperedBox({0, 0.78f, -0.28f}, {1.12f, 0.34f, 1.3f}, {0.88f, 0.66f}, -0.22f, pal::kGlass,
                 pal::kGlass);
    b.Box({0, 0.96f, -0.4f}, {0.86f, 0.04f, 0.62f}, c);
    // The struts stand on the body's top at 0.61 and end at 0.87, inside the wing, which starts at
    // 0.85.
    for (float x : {-0.45f, 0.45f}) {
        b.Box({x, 0.74f, -1.12f}, {0.07f, 0.26f, 0.07f}, pal::kDark);
    }
    b.Box({0, 0.88f, -1.15f}, {1.36f, 0.06f, 0.32f}, pal::kDark);
    b.Box({0, 0.62f, 0.55f}, {0.1f, 0.02f, 1.0f}, pal::kWallWhite);  // bonnet stripe
    Lights(b, 0.5f, 0.45f, 1.28f, -1.28f, 0.14f);
    Wheels(b, s, 0.3f);
}

void Pickup(MeshBuilder& b, const CarModelSpec& s) {
    const Color& c = s.body;
    b.Box({0, 0.6f, 0}, {1.46f, 0.42f, 2.75f}, c);
    b.TaperedBox({0, 1.05f, 0.3f}, {1.3f, 0.48f, 1.0f}, {1.2f, 0.78f}, -0.06f, pal::kGlass,
                 pal::kGlass);
    b.Box({0, 1.32f, 0.25f}, {1.24f, 0.07f, 0.8f}, c);
    for (float x : {-0.68f, 0.68f}) {
        b.Box({x, 0.95f, -0.75f}, {0.1f, 0.3f, 1.2f}, c);
    }
    b.Box({0, 0.95f, -1.33f}, {1.46f, 0.3f, 0.1f}, Darker(c));
    // The dark bed floor lies on the body's top at 0.81. Its width of 1.26 is exactly the space
    // between the inner faces of the side walls, at 0.68 - 0.05 = 0.63 on either side.
    b.Box({0, 0.82f, -0.75f}, {1.26f, 0.02f, 1.15f}, pal::kDark);
    b.Box({0, 1.12f, -0.2f}, {1.3f, 0.08f, 0.08f}, pal::kChrome);
    b.Box({0, 0.42f, 1.4f}, {1.5f, 0.18f, 0.1f}, pal::kChrome);
    Lights(b, 0.5f, 0.68f, 1.38f, -1.38f);
    Wheels(b, s, 0.32f);
}

void Muscle(MeshBuilder& b, const CarModelSpec& s) {
    const Color& c = s.body;
    b.TaperedBox({0, 0.52f, 0}, {1.5f, 0.46f, 2.85f}, {1.44f, 2.75f}, 0, c, c);
    b.TaperedBox({0, 0.92f, -0.35f}, {1.2f, 0.36f, 1.2f}, {1.04f, 0.84f}, -0.1f, pal::kGlass,
                 pal::kGlass);
    b.Box({0, 1.12f, -0.4f}, {1.06f, 0.06f, 0.86f}, c);
    b.TaperedBox({0, 0.81f, 0.62f}, {0.42f, 0.14f, 0.6f}, {0.34f, 0.4f}, -0.05f, pal::kDark,
                 pal::kDark);
    // The stripes lie on the body's top at 0.75 and are only 0.01 thick. They come in two pieces
    // because the cabin stands between them.
    for (float x : {-0.16f, 0.16f}) {
        b.Box({x, 0.755f, 0.95f}, {0.12f, 0.01f, 0.9f}, pal::kWallWhite);
        b.Box({x, 0.755f, -1.15f}, {0.12f, 0.01f, 0.55f}, pal::kWallWhite);
    }
    for (float x : {-0.55f, 0.55f}) {
        b.Box({x, 0.86f, -1.3f}, {0.08f, 0.2f, 0.08f}, pal::kDark);
        b.Cylinder({x * 0.8f, 0.3f, -1.47f}, Axis::Z, 0.07f, 0.2f, 6, pal::kChrome, pal::kDark);
    }
    b.Box({0, 0.98f, -1.32f}, {1.56f, 0.06f, 0.36f}, Darker(c, 0.6f));
    Lights(b, 0.52f, 0.55f, 1.43f, -1.43f);
    Wheels(b, s, 0.34f, 0.42f);
}

void Offroader(MeshBuilder& b, const CarModelSpec& s) {
    const Color& c = s.body;
    b.Box({0, 0.7f, 0}, {1.56f, 0.62f, 2.95f}, c);
    b.Box({0, 1.22f, -0.18f}, {1.46f, 0.44f, 2.3f}, pal::kGlass);
    b.Box({0, 1.49f, -0.18f}, {1.52f, 0.1f, 2.36f}, c);
    for (float x : {-0.55f, 0.55f}) {
        b.Box({x, 1.6f, -0.18f}, {0.06f, 0.08f, 1.9f}, pal::kDark);
    }
    for (float z : {0.5f, -0.2f, -0.9f}) {
        b.Box({0, 1.63f, z}, {1.16f, 0.05f, 0.06f}, pal::kDark);
    }
    // The spare wheel's inner face is at -1.48, right behind the body's back at -1.475.
    b.Cylinder({0, 0.9f, -1.58f}, Axis::Z, 0.36f, 0.2f, 8, pal::kTyre, pal::kTyre);
    b.Box({0, 0.58f, 1.53f}, {1.24f, 0.36f, 0.08f}, pal::kChrome);
    for (float x : {-0.72f, 0.72f}) {
        b.Box({x, 0.72f, 0}, {0.16f, 0.1f, 2.7f}, Darker(c, 0.6f));  // side guards
    }
    Lights(b, 0.5f, 0.8f, 1.49f, -1.49f);
    Wheels(b, s, 0.34f);
}

void Van(MeshBuilder& b, const CarModelSpec& s) {
    const Color& c = s.body;
    const Color stripe = Color::Hex(0x1c7ed6);
    b.Box({0, 1.08f, -0.22f}, {1.6f, 1.5f, 2.66f}, c);
    b.TaperedBox({0, 0.6f, 1.28f}, {1.6f, 0.6f, 0.46f}, {1.58f, 0.4f}, -0.06f, c, c);
    b.Box({0, 1.38f, 1.12f}, {1.5f, 0.55f, 0.04f}, pal::kGlass);
    // The van's side is at 0.8. Panes and stripes 0.02 thick, centred at 0.805, sink slightly into
    // it and stand out by 0.015, so their outer faces never share a plane with the body.
    for (float x : {-0.805f, 0.805f}) {
        b.Box({x, 1.38f, 0.72f}, {0.02f, 0.45f, 0.6f}, pal::kGlass);
        b.Box({x, 0.95f, -0.22f}, {0.02f, 0.22f, 2.6f}, stripe);
    }
    b.Box({0, 0.95f, -1.56f}, {1.5f, 0.22f, 0.02f}, stripe);
    b.Box({0, 1.86f, -0.5f}, {0.9f, 0.08f, 1.2f}, pal::kDark);
    b.Box({0, 0.38f, 1.52f}, {1.62f, 0.16f, 0.1f}, pal::kDark);
    Lights(b, 0.55f, 0.7f, 1.5f, -1.56f);
    Wheels(b, s, 0.3f);
}

void Monster(MeshBuilder& b, const CarModelSpec& s) {
    const Color& c = s.body;
    b.Box({0, 0.78f, 0}, {1.1f, 0.24f, 2.4f}, pal::kDark);
    for (float x : {-0.5f, 0.5f}) {
        // The struts take their z from the table, so they stay over the axles. They reach from
        // inside the chassis to 1.15, just past the body's underside at 1.13, and so join the two.
        for (float z : {s.frontAxle, s.rearAxle}) {
            b.Box({x, 0.95f, z}, {0.14f, 0.4f, 0.14f}, pal::kChrome);
        }
    }
    b.TaperedBox({0, 1.38f, 0.05f}, {1.5f, 0.5f, 2.6f}, {1.46f, 2.5f}, 0, c, c);
    b.TaperedBox({0, 1.83f, -0.25f}, {1.3f, 0.42f, 1.1f}, {1.16f, 0.86f}, -0.05f, pal::kGlass,
                 pal::kGlass);
    b.Box({0, 2.08f, -0.25f}, {1.34f, 0.08f, 1.0f}, c);
    b.Box({0, 2.17f, 0.0f}, {1.0f, 0.1f, 0.14f}, pal::kLight);
    b.Box({0, 1.08f, 1.42f}, {1.6f, 0.16f, 0.12f}, pal::kChrome);
    b.Box({0, 1.08f, -1.32f}, {1.6f, 0.16f, 0.12f}, pal::kChrome);
    // The body is shifted forward by 0.05 and spans -1.25 to 1.35, hence the uneven lamp
    // positions, each 0.01 beyond its end.
    Lights(b, 0.5f, 1.42f, 1.36f, -1.26f);
    Wheels(b, s, 0.58f);
}

// Runs on two tracks and does not call Wheels. The axle and halfTrack values of its row still
// matter, since BuildCarModel places the trail markers by them.
void Titan(MeshBuilder& b, const CarModelSpec& s) {
    const Color& c = s.body;
    for (float x : {-0.92f, 0.92f}) {
        b.TaperedBox({x, 0.36f, 0}, {0.52f, 0.66f, 3.35f}, {0.52f, 3.05f}, 0, pal::kTyre,
                     pal::kTyre);
        for (int i = 0; i < 4; ++i) {
            // Four discs, 0.7 apart and centred on the track: -1.05, -0.35, 0.35 and 1.05. Their x
            // offset puts them on the track's outer face.
            float z = -1.05f + 0.7f * static_cast<float>(i);
            b.Cylinder({x + (x > 0 ? 0.27f : -0.27f), 0.32f, z}, Axis::X, 0.22f, 0.04f, 8,
                       pal::kHub, pal::kHub);
        }
        b.Box({x, 0.72f, 0}, {0.6f, 0.06f, 3.3f}, Darker(c, 0.7f));  // mudguards
    }
    b.TaperedBox({0, 0.88f, 0.05f}, {1.36f, 0.46f, 3.0f}, {1.3f, 2.5f}, 0.08f, c, c);
    b.TaperedBox({0, 1.3f, -0.25f}, {1.2f, 0.4f, 1.4f}, {1.0f, 1.06f}, 0, Darker(c, 0.88f),
                 Darker(c, 0.88f));
    // The barrel starts at z = 0.25, inside the turret, so its rear end is hidden. The muzzle
    // overlaps its front end and reaches 1.96, beyond half the table's length (1.75).
    b.Cylinder({0, 1.32f, 1.05f}, Axis::Z, 0.1f, 1.6f, 8, pal::kDark, pal::kDark);
    b.Cylinder({0, 1.32f, 1.86f}, Axis::Z, 0.14f, 0.2f, 8, pal::kDark, pal::kDark);
    b.Cylinder({0.28f, 1.53f, -0.4f}, Axis::Y, 0.22f, 0.07f, 8, pal::kDark, pal::kDark);
    b.Box({0, 1.12f, -0.95f}, {0.9f, 0.02f, 0.08f}, pal::kTailLight);
    Lights(b, 0.5f, 0.95f, 1.56f, -1.46f, 0.12f);
}

// Indexed like kCars, so both must keep the same order. The size of 10 is repeated in kCars and in
// the cache in CarMesh: a new model needs all three changed, and an entry left out here would be a
// null function pointer.
void (*const kBuilders[10])(MeshBuilder&, const CarModelSpec&) = {
    Kart, Buggy, Hatchback, Coupe, Pickup, Muscle, Offroader, Van, Monster, Titan};

void CheckIndex(int index) {
    ARENA_ASSERT(index >= 0 && index < CarModelCount(), "car model index out of range");
}

// Creates an empty child at a position relative to root. Callers add the components, if there are
// to be any.
GameObject& Marker(GameObject& root, const char* name, Vec3 at) {
    GameObject& o = root.GetEngine().CreateObject(name, &root.GetTransform());
    o.GetTransform().SetLocalPosition(at);
    return o;
}

}  // namespace

int CarModelCount() {
    return static_cast<int>(kCars.size());
}

const CarModelSpec& CarModel(int index) {
    CheckIndex(index);
    return kCars[static_cast<size_t>(index)];
}

render::MeshRef CarMesh(int index) {
    CheckIndex(index);
    // Filled on first use, one slot per model, and kept until the program ends, so all cars of a
    // model share one mesh. The slot is filled without a lock, so calls belong on one thread.
    static std::array<render::MeshRef, 10> meshes;
    render::MeshRef& m = meshes[static_cast<size_t>(index)];
    if (m == nullptr) {
        MeshBuilder b;
        kBuilders[index](b, kCars[static_cast<size_t>(index)]);
        m = b.Build();
    }
    return m;
}

// Expects a root that does not have these children yet, as every call adds a full set. Only the
// body and the shadow get a component here; the other markers are bare positions.
CarMarkers BuildCarModel(int index, GameObject& root) {
    const CarModelSpec& s = CarModel(index);
    CarMarkers m;
    m.body = &Marker(root, kCarBodyName, {});
    m.body->AddComponent<render::MeshRenderer>(CarMesh(index));
    // At 0.03 the shadow lies just above the highest floor layer, which is at 0.02. It is a little
    // larger than the car, so that its rim shows around the body.
    GameObject& shadow = Marker(root, kCarShadowName, {0, 0.03f, 0});
    shadow.AddComponent<render::SpriteRenderer>(
        render::SpriteDef{.size = {s.width * 1.25f, s.length * 1.15f},
                          .color = pal::kShadow,
                          .shape = render::SpriteShape::Circle,
                          .flat = true});
    m.trigger = &Marker(root, kCarTriggerName, {0, s.height * 0.5f, 0});
    // Lies 0.1 behind the tail: z = -1.1 for the first model, whose length is 2.0.
    m.dash = &Marker(root, kDashMarkerName, {0, 0.25f, -s.length * 0.5f - 0.1f});
    m.trailBackLeft = &Marker(root, kTrailBackLeftName, {-s.halfTrack, 0.02f, s.rearAxle});
    m.trailBackRight = &Marker(root, kTrailBackRightName, {s.halfTrack, 0.02f, s.rearAxle});
    m.trailFrontLeft = &Marker(root, kTrailFrontLeftName, {-s.halfTrack, 0.02f, s.frontAxle});
    m.trailFrontRight = &Marker(root, kTrailFrontRightName, {s.halfTrack, 0.02f, s.frontAxle});
    return m;
}

Template CarModelTemplate(int index, std::function<void(GameObject&, const CarMarkers&)> decorate) {
    // Checks when the template is made, so a bad index is reported here and not when the first car
    // is built.
    CheckIndex(index);
    return Template{.name = CarModel(index).templateName,
                    .build = [index, decorate = std::move(decorate)](GameObject& root) {
                        CarMarkers m = BuildCarModel(index, root);
                        // An empty std::function throws when called, so the default argument has
                        // to be skipped. The markers passed are a local of this build: decorate
                        // may copy the pointers but must not keep the reference.
                        if (decorate) {
                            decorate(root, m);
                        }
                    }};
}

}  // namespace arena::content
