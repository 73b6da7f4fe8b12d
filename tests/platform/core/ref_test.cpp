#include <gtest/gtest.h>

#include <vector>

#include "platform/base/assert_throws.h"
#include "platform/core/engine.h"

// Ref to an interface that components implement: what registries of targets hold.

namespace arena {
namespace {

class IChaseable {
public:
    virtual ~IChaseable() = default;
    virtual int Level() const = 0;
};

// The interface comes first in the bases, so the interface pointer and the component pointer
// differ: the Ref must find the object through the dynamic type, not by address.
class Car final : public IChaseable, public Component {
public:
    int Level() const override { return 3; }
};

class NotAComponent final : public IChaseable {
public:
    int Level() const override { return 0; }
};

class RefTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    Engine engine;
};

TEST_F(RefTest, InterfaceRefFollowsTheImplementingComponentsObjectAndGoesStaleWithIt) {
    GameObject& o = engine.CreateObject("car");
    Car& car = o.AddComponent<Car>();
    IChaseable* target = &car;
    ASSERT_NE(static_cast<void*>(target), static_cast<void*>(static_cast<Component*>(&car)));

    const Ref<IChaseable> byPointer(target);
    const Ref<IChaseable> byConversion = Ref<Car>(car);
    EXPECT_EQ(byPointer.Id(), o.Id());
    EXPECT_EQ(byPointer.Get(), target);
    EXPECT_EQ(byConversion.Get(), target);
    EXPECT_TRUE(byPointer == byConversion);
    EXPECT_EQ(byPointer->Level(), 3);

    std::vector<Ref<IChaseable>> registry{byPointer};
    const Ref<Car> carRef(car);
    engine.Destroy(o);
    EXPECT_TRUE(registry[0]) << "still there until the end of the frame";
    engine.Step(kFrame);
    EXPECT_FALSE(registry[0]);
    EXPECT_EQ(registry[0].Get(), nullptr);
    EXPECT_FALSE(Ref<IChaseable>(carRef));  // a stale Ref converts to a null one
}

TEST_F(RefTest, InterfaceRefToSomethingThatIsNoComponentIsRefused) {
    testing::AssertThrows guard;
    NotAComponent loose;
    EXPECT_THROW(Ref<IChaseable>{&loose}, std::logic_error);
    EXPECT_FALSE(Ref<IChaseable>(static_cast<IChaseable*>(nullptr)));
}

}  // namespace
}  // namespace arena
