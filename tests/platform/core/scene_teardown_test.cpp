#include <gtest/gtest.h>

#include <string>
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
