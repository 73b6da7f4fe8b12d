/*
 * Checks that a world's hash is reproducible and sensitive: equal seeds and step counts give equal
 * hashes, and a change in seed, duration, placement, activity or name shows. Each scripted run
 * owns its engine, so runs share no random state.
 */
#include "platform/core/world_hash.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace arena {
namespace {

// Moves its object along a path drawn from the engine's random source.
class Wanderer : public Component {
protected:
    void OnPhysicsStep() override {
        Random& r = GetEngine().GetRandom();
        // The braces fix the order of the two draws, left to right. In a plain argument list that
        // order would be unspecified and could differ between compilers.
        GetTransform().Translate({r.Range(-1.0f, 1.0f), 0, r.Range(-1.0f, 1.0f)});
        GetTransform().Rotate(Vec3::Up(), r.Range(0.0f, 30.0f));
    }
};

uint64_t RunScripted(uint64_t seed, int frames) {
    Engine engine(EngineDef{.seed = seed});
    engine.RegisterScene("Field", [](Scene& s) {
        for (int i = 0; i < 20; ++i) {
            GameObject& o = s.CreateObject("w" + std::to_string(i));
            o.AddComponent<Wanderer>();
            s.CreateObject("marker", &o.GetTransform()).GetTransform().SetLocalPosition({0, 1, 0});
        }
    });
    engine.LoadScene("Field");
    for (int f = 0; f < frames; ++f) {
        engine.Step(1.0 / 60.0);
    }
    return WorldHash(engine);
}

TEST(WorldHash, SameSeedAndStepsGiveTheSameWorld) {
    EXPECT_EQ(RunScripted(7, 120), RunScripted(7, 120));
    EXPECT_NE(RunScripted(7, 120), RunScripted(8, 120));
    // 120 frames are 2 seconds, or 100 physics steps of 0.02 s; 130 frames are about 2.17 seconds,
    // which holds 108 whole steps.
    EXPECT_NE(RunScripted(7, 120), RunScripted(7, 130));  // 108 physics steps, not 100
}

TEST(WorldHash, SeesPlacementActivityAndNames) {
    Engine engine;
    GameObject& o = engine.CreateObject("a");
    uint64_t before = WorldHash(engine);
    o.GetTransform().SetLocalScale({1, 1, 1.001f});
    uint64_t scaled = WorldHash(engine);
    EXPECT_NE(before, scaled);
    o.SetActive(false);
    EXPECT_NE(scaled, WorldHash(engine));
    o.SetActive(true);
    // The hash depends on the current state, not on how often it was toggled, so restoring
    // activity restores the value.
    EXPECT_EQ(scaled, WorldHash(engine));
    o.SetName("b");
    EXPECT_NE(scaled, WorldHash(engine));
}

}  // namespace
}  // namespace arena
