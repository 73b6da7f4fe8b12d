/*
 * Checks rotations, matrices and parent and child transforms against hand-worked values that fix
 * the signs, units and order of the maths. The hierarchy tests build objects in an Engine, set
 * values on one transform and read the result on another. The change list tests share a fixture
 * whose Take hands back the tags listed since the last call. Their order of calls matters: a
 * change is listed only if the watched transform was read since its previous change, which is why
 * many steps begin with a position read whose value is thrown away.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace arena {
namespace {

constexpr float kEps = 1e-4f;

// Each argument is evaluated once and compared per component. A bare braced list would be split at
// its commas into several macro arguments, so expected values are written Vec3(x, y, z).
#define EXPECT_VEC3_NEAR(a, b)               \
    do {                                     \
        Vec3 va = (a), vb = (b);             \
        EXPECT_NEAR(va.x, vb.x, kEps) << #a; \
        EXPECT_NEAR(va.y, vb.y, kEps) << #a; \
        EXPECT_NEAR(va.z, vb.z, kEps) << #a; \
    } while (false)

TEST(Quat, EulerAppliesZThenXThenY) {
    Quat q = Quat::Euler(0, 90, 0);
    EXPECT_VEC3_NEAR(q * Vec3::Forward(), Vec3::Right());
    EXPECT_VEC3_NEAR(Quat::Euler(-90, 0, 0) * Vec3::Forward(), Vec3::Up());
    Vec3 e{30, 45, 60};
    // The x angle stays clear of plus or minus 90, where the y and z angles could not be told
    // apart and would not come back as given.
    EXPECT_VEC3_NEAR(Quat::Euler(e).EulerAngles(), e);
}

TEST(Quat, LookRotationPointsForwardAlongDirection) {
    // The last direction is parallel to up, which then cannot serve as the second axis. {1, 1, 1}
    // is not of unit length, hence the normalized expectation.
    for (Vec3 dir : {Vec3{1, 0, 0}, Vec3{0, 0, -1}, Vec3{1, 1, 1}, Vec3{0, 1, 0}}) {
        Quat q = Quat::LookRotation(dir);
        EXPECT_VEC3_NEAR(q * Vec3::Forward(), dir.Normalized());
    }
    EXPECT_TRUE(ApproxEqual(Quat::LookRotation(Vec3::Zero()), Quat::Identity()));
}

TEST(Quat, SlerpHalfwayAndClamped) {
    Quat a = Quat::Identity();
    Quat b = Quat::Euler(0, 90, 0);
    EXPECT_TRUE(ApproxEqual(Slerp(a, b, 0.5f), Quat::Euler(0, 45, 0)));
    // A factor of 2 counts as 1, so the result stops at b instead of going on to 180 degrees.
    EXPECT_TRUE(ApproxEqual(Slerp(a, b, 2.0f), b));
    EXPECT_NEAR(Angle(a, b), 90.0f, 1e-2f);
}

TEST(Transform, WorldValuesFollowParent) {
    Engine engine;
    GameObject& parent = engine.CreateObject("parent");
    GameObject& child = engine.CreateObject("child", &parent.GetTransform());
    parent.GetTransform().SetPosition({10, 0, 0});
    parent.GetTransform().SetRotation(Quat::Euler(0, 90, 0));
    parent.GetTransform().SetLocalScale({2, 2, 2});
    child.GetTransform().SetLocalPosition({0, 0, 1});

    // Scale, then turn, then move: (0, 0, 1) doubles to (0, 0, 2), turns to (2, 0, 0) and lands on
    // x = 12.
    EXPECT_VEC3_NEAR(child.GetTransform().Position(), Vec3(12, 0, 0));
    EXPECT_VEC3_NEAR(child.GetTransform().Forward(), Vec3::Right());
    EXPECT_VEC3_NEAR(child.GetTransform().LossyScale(), Vec3(2, 2, 2));
    EXPECT_VEC3_NEAR(parent.GetTransform().InverseTransformPoint({12, 0, 0}), Vec3(0, 0, 1));
    // A vector takes scale and rotation but not position; the direction below takes rotation alone
    // and keeps its length of 1.
    EXPECT_VEC3_NEAR(parent.GetTransform().TransformVector({0, 0, 1}), Vec3(2, 0, 0));
    EXPECT_VEC3_NEAR(parent.GetTransform().InverseTransformVector({2, 0, 0}), Vec3(0, 0, 1));
    EXPECT_VEC3_NEAR(parent.GetTransform().TransformDirection({0, 0, 1}), Vec3(1, 0, 0));

    // Moving the parent moves the cached world position of the child.
    parent.GetTransform().Translate({0, 0, 5}, Space::World);
    EXPECT_VEC3_NEAR(child.GetTransform().Position(), Vec3(12, 0, 5));
}

TEST(Transform, SetParentKeepsWorldOrLocal) {
    Engine engine;
    GameObject& a = engine.CreateObject("a");
    a.GetTransform().SetPosition({5, 0, 0});
    a.GetTransform().SetLocalScale({2, 2, 2});
    GameObject& b = engine.CreateObject("b");
    b.GetTransform().SetPosition({7, 0, 0});

    // Keeping the world position gives a local x of (7 - 5) / 2 = 1. The later detach keeps the
    // local value instead, so that 1 becomes the world x.
    b.GetTransform().SetParent(&a.GetTransform(), true);
    EXPECT_VEC3_NEAR(b.GetTransform().Position(), Vec3(7, 0, 0));
    EXPECT_VEC3_NEAR(b.GetTransform().LocalPosition(), Vec3(1, 0, 0));
    EXPECT_EQ(a.GetTransform().ChildCount(), 1u);

    b.GetTransform().SetParent(nullptr, false);
    EXPECT_VEC3_NEAR(b.GetTransform().Position(), Vec3(1, 0, 0));
    EXPECT_EQ(a.GetTransform().ChildCount(), 0u);
}

TEST(Transform, RotateAndLookAt) {
    Engine engine;
    GameObject& o = engine.CreateObject("o");
    o.GetTransform().Rotate(Vec3::Up(), 90);
    EXPECT_VEC3_NEAR(o.GetTransform().Forward(), Vec3::Right());
    o.GetTransform().Translate({0, 0, 2});  // along its own forward
    EXPECT_VEC3_NEAR(o.GetTransform().Position(), Vec3(2, 0, 0));
    // Seen from (2, 0, 0) this target lies straight back along z.
    o.GetTransform().LookAt({2, 0, -5});
    EXPECT_VEC3_NEAR(o.GetTransform().Forward(), Vec3::Back());
}

TEST(Mat4, InverseUndoesTrs) {
    // Unequal scales with a rotation: transposing the rotation part alone would not undo this.
    Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(10, 20, 30), {2, 3, 4});
    Vec3 p{0.5f, -1.0f, 2.0f};
    EXPECT_VEC3_NEAR(m.Inverse().MultiplyPoint(m.MultiplyPoint(p)), p);
}

// The change list a system uses to read only the transforms that moved.
class ChangeListTest : public ::testing::Test {
protected:
    std::vector<uint32_t> Take() {
        std::vector<uint32_t> tags;
        list.Take([&](uint32_t tag) { tags.push_back(tag); });
        return tags;
    }
    TransformChangeList list;  // outlives the engine's objects, which unwatch themselves
    Engine engine;
    // A chain of three and one transform outside it. These initializers use engine, so they must
    // stay declared after it.
    Transform& root = engine.CreateObject("root").GetTransform();
    Transform& mid = engine.CreateObject("mid", &root).GetTransform();
    Transform& leaf = engine.CreateObject("leaf", &mid).GetTransform();
    Transform& other = engine.CreateObject("other").GetTransform();
};

TEST_F(ChangeListTest, ListsWatchedTransformsMovedThemselvesOrThroughAnAncestorOnceUntilTaken) {
    list.Watch(leaf, 7);
    list.Watch(other, 9);
    (void)leaf.Position();
    (void)other.Position();
    EXPECT_TRUE(Take().empty());

    other.SetPosition({1, 0, 0});
    root.SetPosition({0, 0, 5});  // two levels up
    mid.SetLocalScale({2, 2, 2});
    (void)leaf.Position();
    // Leaf was read again just before, but its tag is still waiting in the list, so this adds no
    // second 7.
    root.Rotate({0, 90, 0});
    EXPECT_EQ(Take(), (std::vector<uint32_t>{9, 7}));  // in the order of first changes, once
    EXPECT_TRUE(Take().empty());

    // A change to a transform nobody read since its last one moves no count and lists nothing;
    // read, then changed, it is listed again.
    uint32_t count = leaf.ChangeCount();
    // Leaf has not been read since the Rotate above, so it is already out of date and this changes
    // nothing for it.
    mid.SetLocalPosition({1, 0, 0});
    EXPECT_EQ(leaf.ChangeCount(), count);
    EXPECT_TRUE(Take().empty());
    (void)leaf.Position();
    mid.SetLocalPosition({2, 0, 0});
    EXPECT_NE(leaf.ChangeCount(), count);
    EXPECT_EQ(Take(), std::vector<uint32_t>{7});

    // Moved under another parent, with its world placement kept or not.
    (void)leaf.Position();
    // Listed even though the world position is kept.
    leaf.SetParent(&other);
    EXPECT_EQ(Take(), std::vector<uint32_t>{7});
    (void)leaf.Position();
    leaf.SetParent(nullptr, false);
    EXPECT_EQ(Take(), std::vector<uint32_t>{7});
}

TEST_F(ChangeListTest, RetagUnwatchAndDestroyWhileListed) {
    list.Watch(leaf, 1);
    list.Watch(other, 2);
    (void)leaf.Position();
    (void)other.Position();
    root.SetPosition({1, 0, 0});
    other.SetPosition({1, 0, 0});
    list.Watch(leaf, 3);  // a listed change goes with the new tag
    list.Unwatch(other);  // and an unwatched transform's is dropped
    EXPECT_FALSE(list.Watches(other));
    EXPECT_EQ(list.TagOf(leaf), 3u);
    EXPECT_EQ(Take(), std::vector<uint32_t>{3});
    (void)other.Position();
    other.SetPosition({2, 0, 0});
    EXPECT_TRUE(Take().empty());

    // A watched transform destroyed while listed leaves nothing behind to read.
    (void)leaf.Position();
    root.SetPosition({2, 0, 0});
    // The destruction takes effect in the Step, while leaf's tag is still in the list.
    engine.Destroy(root.GetGameObject());
    engine.Step(0.02);
    EXPECT_TRUE(Take().empty());
}

}  // namespace
}  // namespace arena
