#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/step_log.h"

// Scenes going away while their own objects still act: requests made from destruction steps
// during a scene's teardown and during the engine's shutdown.

namespace arena {
namespace {

using testing::Log;
using testing::Steps;

// A scene torn down by a single load whose objects ask for that scene's unload on the way out.
TEST(SceneTeardown, UnloadAskedWhileTheSceneIsTornDownIsDropped) {
    Log log;
    Engine engine;
    constexpr double kFrame = 1.0 / 60.0;
    class UnloadsOwnScene : public Component {
    protected:
        void OnDestroy() override { GetEngine().UnloadScene("A"); }
    };
    engine.RegisterScene("A",
                         [](Scene& s) { s.CreateObject("a").AddComponent<UnloadsOwnScene>(); });
    engine.RegisterScene("B",
                         [&log](Scene& s) { s.CreateObject("b").AddComponent<Steps>(log, "b"); });
    engine.LoadScene("A");
    engine.Step(kFrame);
    engine.LoadScene("B");
    engine.Step(kFrame);
    engine.Step(kFrame);

    ASSERT_NE(engine.FindScene("B"), nullptr);
    EXPECT_EQ(engine.FindScene("A"), nullptr);
    EXPECT_EQ(log, (Log{"b:enable"}));
    EXPECT_EQ(engine.ObjectCount(), 1u);
}

// An additive scene's unload: its objects are gone at the start of the next frame (lookups,
// handles, the count) as the contract says, while their memory goes back over the frames after,
// each object after its children, every one of them in the end, the engine's shutdown included.
TEST(SceneTeardown, UnloadedObjectsAreGoneAtOnceAndFreedChildrenFirstOverLaterFrames) {
    class Freed : public Component {
    public:
        Freed(std::vector<std::string>& freed, std::string name)
            : freed_(freed), name_(std::move(name)) {}
        ~Freed() override { freed_.push_back(name_); }

    private:
        std::vector<std::string>& freed_;
        std::string name_;
    };
    constexpr double kFrame = 1.0 / 60.0;
    constexpr int kChildren = 1500;  // more than a frame frees
    for (const bool shutDownEarly : {false, true}) {
        SCOPED_TRACE(shutDownEarly ? "engine shut down right after the unload" : "frames go on");
        std::vector<std::string> freed;
        std::vector<ObjectId> ids;
        {
            Engine engine;
            engine.RegisterScene("Menu", [](Scene& s) { s.CreateObject("menu"); });
            engine.RegisterScene("Arena", [&](Scene& s) {
                GameObject& field = s.CreateObject("field");
                field.AddComponent<Freed>(freed, "field");
                ids.push_back(field.Id());
                for (int i = 0; i < kChildren; ++i) {
                    GameObject& car = s.CreateObject("car", &field.GetTransform());
                    car.AddComponent<Freed>(freed, "car");
                    GameObject& wheel = s.CreateObject("wheel", &car.GetTransform());
                    wheel.AddComponent<Freed>(freed, "wheel" + std::to_string(i));
                    ids.push_back(wheel.Id());
                }
                s.CreateObject("other root").AddComponent<Freed>(freed, "other root");
            });
            engine.LoadScene("Menu");
            engine.LoadScene("Arena", LoadMode::Additive);
            engine.Step(kFrame);
            ASSERT_EQ(engine.ObjectCount(), 1u + 2 + 2u * kChildren);

            engine.UnloadScene("Arena");
            engine.Step(kFrame);
            EXPECT_EQ(engine.FindScene("Arena"), nullptr);
            EXPECT_EQ(engine.ObjectCount(), 1u);
            for (ObjectId id : ids) {
                ASSERT_EQ(ResolveObject(id), nullptr);
            }
            EXPECT_LT(freed.size(), 2u + 2u * kChildren) << "all freed in the frame of the unload";
            // Ids given out now do not bring the unloaded objects back.
            engine.CreateObject("new");
            for (ObjectId id : ids) {
                ASSERT_EQ(ResolveObject(id), nullptr);
            }
            for (int frame = 0; !shutDownEarly && frame < 100; ++frame) {
                engine.Step(kFrame);
            }
            if (!shutDownEarly) {
                EXPECT_EQ(freed.size(), 2u + 2u * kChildren) << "some never freed";
                EXPECT_EQ(engine.ObjectCount(), 2u);
            }
        }
        ASSERT_EQ(freed.size(), 2u + 2u * kChildren);
        // In the order an unload at once would free them: the roots from the last made, each
        // car after its wheel, the field after every car.
        EXPECT_EQ(freed[0], "other root");
        EXPECT_EQ(freed[1], "wheel0");
        EXPECT_EQ(std::count(freed.begin(), freed.end(), "car"), kChildren);
        const auto field = std::find(freed.begin(), freed.end(), "field");
        EXPECT_EQ(std::count(field, freed.end(), "car"), 0);
        for (size_t i = 1; i < freed.size(); ++i) {
            if (freed[i] == "car") {
                ASSERT_TRUE(freed[i - 1].starts_with("wheel")) << i;
            }
        }
    }
}

// Shutdown tears the scenes down from the last one; an object made on the way out (an effect
// spawned by a destruction step) goes to a scene still there and is torn down too.
TEST(EngineShutdown, ObjectsMadeDuringShutdownAreTornDownToo) {
    class SpawnsOnDestroy : public Component {
    public:
        explicit SpawnsOnDestroy(Log& log) : log_(log) {}

    protected:
        void OnDestroy() override {
            GetEngine().CreateObject("effect").AddComponent<Steps>(log_, "effect");
        }

    private:
        Log& log_;
    };
    Log log;
    {
        Engine engine;
        engine.RegisterScene("First", [&](Scene& s) {
            s.CreateObject("spawner").AddComponent<SpawnsOnDestroy>(log);
        });
        engine.RegisterScene("Second", [](Scene& s) { s.CreateObject("x"); });
        engine.LoadScene("First");
        engine.LoadScene("Second", LoadMode::Additive);
        engine.Step(1.0 / 60.0);
        engine.SetActiveScene(engine.FindScene("Second"));
    }
    EXPECT_EQ(log, (Log{"effect:enable", "effect:disable", "effect:destroy"}));
}

}  // namespace
}  // namespace arena
