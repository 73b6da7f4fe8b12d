/*
 * Checks generated content piece by piece, without loading a scene or playing a match. Meshes are
 * tested for winding, normals and bounds, car models for their named markers and for sizes that
 * differ, flags by reading their pixels. The effect tests step an engine until each effect object
 * is gone, while the trap's particles are checked on their definition alone. Child and
 * ExpectWindingMatchesNormals are the shared helpers, and CarModelTest supplies an engine to the
 * tests that instantiate templates.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/arena_meshes.h"
#include "content/cars.h"
#include "content/effects.h"
#include "content/flags.h"
#include "content/mesh_builder.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"

namespace arena::content {
namespace {

// Finds a direct child by exact name and returns the first match, or null. Grandchildren are not
// searched, so a marker nested deeper in a car counts as missing.
GameObject* Child(GameObject& root, const std::string& name) {
    for (size_t i = 0; i < root.GetTransform().ChildCount(); ++i) {
        GameObject& c = root.GetTransform().Child(i).GetGameObject();
        if (c.Name() == name) {
            return &c;
        }
    }
    return nullptr;
}

// Every triangle is wound so that its front (clockwise on screen, the GPU's front side)
// faces along its normal, and the normals are unit length.
void ExpectWindingMatchesNormals(const render::Mesh& mesh, const char* what) {
    const auto& v = mesh.Vertices();
    const auto& idx = mesh.Indices();
    // The index list holds three entries per triangle, so t / 3 in the message is the triangle's
    // number.
    for (size_t t = 0; t < idx.size(); t += 3) {
        const render::Vertex& a = v[idx[t]];
        const render::Vertex& b = v[idx[t + 1]];
        const render::Vertex& c = v[idx[t + 2]];
        // The cross product of two edges points to the side the winding faces. Corners (0,0,0),
        // (0,1,0) and (1,0,0) give (0,0,-1), so the normal must lean towards negative z. A
        // triangle without area gives zero and fails too.
        Vec3 n = Cross(b.position - a.position, c.position - a.position);
        ASSERT_GT(Dot(n, a.normal), 0.0f) << what << ": triangle " << t / 3 << " faces inwards";
        ASSERT_NEAR(a.normal.Length(), 1.0f, 1e-4f) << what;
    }
}

TEST(MeshBuilderTest, BoxFacesPointOutwardsWhateverTheCornerOrder) {
    MeshBuilder b;
    b.Box({1, 2, 3}, {2, 4, 6}, render::Color::White());
    render::MeshRef mesh = b.Build();
    // Six faces of two triangles with three indices each make 36.
    ASSERT_EQ(mesh->Indices().size(), 36u);
    ExpectWindingMatchesNormals(*mesh, "box");
    for (const render::Vertex& v : mesh->Vertices()) {
        // Seen from the centre (1,2,3), a corner must lie on the side its normal points to. Corner
        // (2,4,6) is offset by (1,2,3), which gives 1 with the normal (1,0,0).
        EXPECT_GT(Dot(v.normal, v.position - Vec3{1, 2, 3}), 0.0f);
    }
    // Half the size on either side of the centre: 1 - 1 = 0 and 1 + 1 = 2 along x, and likewise 0
    // to 4 along y and 0 to 6 along z.
    EXPECT_TRUE(ApproxEqual(mesh->BoundsMin(), {0, 0, 0}));
    EXPECT_TRUE(ApproxEqual(mesh->BoundsMax(), {2, 4, 6}));
}

TEST(MeshBuilderTest, EveryShippedMeshIsWoundOutwards) {
    ExpectWindingMatchesNormals(*GearMesh(), "gear");
    ExpectWindingMatchesNormals(*TrapMesh(), "trap");
    ExpectWindingMatchesNormals(*MakeFloorMesh(), "floor");
    ExpectWindingMatchesNormals(*MakeWallMesh(), "walls");
    for (int i = 0; i < CarModelCount(); ++i) {
        ExpectWindingMatchesNormals(*CarMesh(i), CarModel(i).displayName);
    }
}

// Gtest builds a new fixture for each test, so objects left in one engine do not reach the next
// test.
class CarModelTest : public ::testing::Test {
protected:
    Engine engine;
};

TEST_F(CarModelTest, EveryModelCarriesTheMarkersTheGameLooksFor) {
    ASSERT_GE(CarModelCount(), 10);
    const char* markers[] = {kCarBodyName,        kCarTriggerName,     kDashMarkerName,
                             kTrailBackLeftName,  kTrailBackRightName, kTrailFrontLeftName,
                             kTrailFrontRightName};
    for (int i = 0; i < CarModelCount(); ++i) {
        Template t = CarModelTemplate(i);
        char expected[16];
        // Model indices count from 0 and names from 1 with two digits: index 0 gives Car01 and
        // index 9 gives Car10.
        std::snprintf(expected, sizeof expected, "Car%02d", i + 1);
        EXPECT_EQ(t.name, expected);
        GameObject& car = engine.Instantiate(t, {}, Quat::Identity());
        const CarModelSpec& s = CarModel(i);
        for (const char* m : markers) {
            EXPECT_NE(Child(car, m), nullptr) << s.displayName << " lacks " << m;
        }
        // Wheel markers sit on the ground at the corners they name.
        Vec3 bl = Child(car, kTrailBackLeftName)->GetTransform().LocalPosition();
        Vec3 fr = Child(car, kTrailFrontRightName)->GetTransform().LocalPosition();
        // Negative x is left and negative z is back, so two opposite corners are enough to catch
        // swapped or mirrored names.
        EXPECT_LT(bl.x, 0);
        EXPECT_LT(bl.z, 0);
        EXPECT_GT(fr.x, 0);
        EXPECT_GT(fr.z, 0);
        EXPECT_LT(bl.y, 0.1f);
        EXPECT_LT(Child(car, kDashMarkerName)->GetTransform().LocalPosition().z, 0) << "tail";
        EXPECT_GT(s.triggerRadius, 0);
        engine.Destroy(car);
    }
}

// Compares each model with the one before it for length, and with all earlier ones for its
// outline.
TEST_F(CarModelTest, ModelsGrowAndHaveDistinctSilhouettes) {
    std::set<std::string> names;
    for (int i = 0; i < CarModelCount(); ++i) {
        const CarModelSpec& s = CarModel(i);
        names.insert(s.displayName);
        if (i > 0) {
            EXPECT_GT(s.length, CarModel(i - 1).length) << s.displayName;
        }
        render::MeshRef m = CarMesh(i);
        Vec3 size = m->BoundsMax() - m->BoundsMin();
        // The tolerances leave room for parts that stick out of the nominal length and width or
        // fall short of them.
        EXPECT_NEAR(size.z, s.length, 0.3f) << s.displayName;
        EXPECT_NEAR(size.x, s.width, 0.25f) << s.displayName;
        // No two models share the same box outline.
        for (int j = 0; j < i; ++j) {
            render::MeshRef o = CarMesh(j);
            Vec3 other = o->BoundsMax() - o->BoundsMin();
            // Measures the distance between the two size vectors, so a clear difference in one
            // dimension is enough to tell two models apart.
            EXPECT_GT((size - other).Length(), 0.1f)
                << s.displayName << " vs " << CarModel(j).displayName;
        }
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(CarModelCount()));
    // Compares the pointers, not the contents: asking twice for the same model must return the
    // same mesh object.
    EXPECT_EQ(CarMesh(0), CarMesh(0)) << "models share one mesh";
}

TEST(FlagTest, SixteenDistinctOpaqueFlagsOfTheAskedSize) {
    std::vector<FlagImage> flags = MakeFlags(48, 32);
    ASSERT_EQ(flags.size(), 16u);
    // Sets drop duplicates, so equal sizes at the end prove that no two flags share a picture or a
    // name.
    std::set<std::vector<uint8_t>> pictures;
    std::set<std::string> names;
    for (const FlagImage& f : flags) {
        ASSERT_EQ(f.width, 48);
        ASSERT_EQ(f.height, 32);
        ASSERT_EQ(f.rgba.size(), 48u * 32u * 4u);
        std::set<uint32_t> colours;
        for (size_t p = 0; p < f.rgba.size(); p += 4) {
            EXPECT_EQ(f.rgba[p + 3], 255) << f.displayName;
            // Packs red, green and blue into one number, so that a colour can be counted in a set:
            // (1,2,3) becomes 1 + 512 + 196608 = 197121. Alpha is checked on its own above.
            colours.insert(f.rgba[p] | (f.rgba[p + 1] << 8) | (f.rgba[p + 2] << 16));
        }
        // A flag of a single colour would mean that its pattern was not drawn.
        EXPECT_GE(colours.size(), 2u) << f.displayName;
        pictures.insert(f.rgba);
        names.insert(f.name);
    }
    EXPECT_EQ(pictures.size(), flags.size());
    EXPECT_EQ(names.size(), flags.size());
    EXPECT_EQ(flags.front().name, "Flag01");
}

TEST(FlagTest, StripesLandWhereTheyBelong) {
    // France: blue at the pole, white in the middle, red at the fly; Japan: red centre.
    FlagImage france = MakeFlag(0, 30, 20);
    // Pixels lie row by row, four bytes each. At width 30, the pixel at x 2, y 10 is number 302
    // and starts at byte 1208.
    auto at = [](const FlagImage& f, int x, int y) {
        const uint8_t* p = f.rgba.data() + (y * f.width + x) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The stripes are 10 pixels wide, so x 2, 15 and 27 fall into the first, second and third. The
    // last one is also checked for low blue, because white would pass the red check as well.
    EXPECT_GT(at(france, 2, 10)[2], 150);
    EXPECT_GT(at(france, 15, 10)[0], 240);
    EXPECT_GT(at(france, 27, 10)[0], 200);
    EXPECT_LT(at(france, 27, 10)[2], 100);
    FlagImage japan = MakeFlag(3, 30, 20);
    // Green tells the two colours apart here, since white and red are both high in the red
    // channel.
    EXPECT_LT(at(japan, 15, 10)[1], 60);
    EXPECT_GT(at(japan, 1, 1)[1], 240);
}

TEST_F(CarModelTest, EffectsRemoveThemselvesOnceTheyHavePlayed) {
    for (const Template& t : {ExplosionEffect(), PickupEffect()}) {
        GameObject& fx = engine.Instantiate(t, {1, 2, 3}, Quat::Identity());
        // The Ref reads as null once the object is destroyed, so the loop can ask about the effect
        // without touching a dead object.
        Ref<GameObject> ref = &fx;
        int frames = 0;
        // Stops after 300 frames, or five seconds, if the effect stays. A normal one must last
        // more than 10 frames and fewer than 150, which is 2.5 seconds.
        while (ref.Get() != nullptr && frames < 300) {
            engine.Step(1.0 / 60);
            ++frames;
        }
        EXPECT_EQ(ref.Get(), nullptr) << t.name;
        EXPECT_LT(frames, 150) << t.name << " lingers";
        EXPECT_GT(frames, 10) << t.name << " vanished before playing";
    }
}

// The argument is the duration, and it must come back unchanged. Emission goes by distance
// travelled, so a rate of 1 means one particle per unit moved.
TEST(TrapEffectTest, StartsSwitchedOffAndEmitsOnePerUnitOnceOn) {
    render::ParticleSystemDef d = TrapEffectParticles(4.0f);
    EXPECT_FALSE(d.emission.enabled);
    EXPECT_FLOAT_EQ(d.emission.rateOverDistance, 1.0f);
    EXPECT_FLOAT_EQ(d.duration, 4.0f);
    EXPECT_TRUE(d.looping);
}

}  // namespace
}  // namespace arena::content
