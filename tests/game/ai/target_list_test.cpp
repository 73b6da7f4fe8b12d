// The target registry's list: the same entries, order and indices as a plain list under long
// runs of appends (duplicates included), removals of the first equal entry and lookups, across
// the squeezes that drop its holes.

#include "game/ai/target_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/rx/operators.h"

namespace GameAssets::Scripts::AI {
namespace {

// A target with nothing but an identity. The list compares references, so the level is a constant
// 0 and plays no part in these tests.
class Target : public arena::Component, public ITargetable {
public:
    arena::Transform& GetTransform() const override { return arena::Component::GetTransform(); }
    arena::rx::Observable<arena::rx::Unit> ObserveDisable() const override {
        return GetGameObject().ObserveDisable();
    }
    int Level() const override { return 0; }
    arena::rx::Observable<int> ObserveLevel() const override {
        return arena::rx::Just() | arena::rx::Map([] { return 0; });
    }
};

// Describes one random run. Out of ten operations the first `appendsIn10` append, the next
// `removalsIn10` remove and the rest are lookups, so the two must not add up to more than 10. With
// 4 and 4, draws 0 to 3 append, 4 to 7 remove, and 8 and 9 look up.
struct ChangeRun {
    const char* what;
    int targets;  // distinct targets drawn from
    int appendsIn10;
    int removalsIn10;
};

TEST(TargetListTest, MatchesAPlainListThroughLongRunsOfChanges) {
    const ChangeRun runs[] = {
        {"a few targets, many duplicates", 3, 4, 4},
        {"many targets, growing", 500, 6, 2},
        {"many targets, shrinking to empty and back", 200, 3, 5},
    };
    for (const ChangeRun& run : runs) {
        // A new engine for each run. It owns the targets that both lists refer to, so it is
        // declared before them and goes last.
        arena::Engine engine;
        std::vector<Target*> targets;
        for (int i = 0; i < run.targets; ++i) {
            targets.push_back(&engine.CreateObject("Target").AddComponent<Target>());
        }
        TargetList list;
        std::vector<arena::Ref<ITargetable>> plain;
        // A fixed seed, so a failure at a given step comes back at the same step.
        arena::Random random(11);
        for (int step = 0; step < 20000; ++step) {
            // The upper bound of Range is exclusive: this gives 0 to 9, and the index drawn below
            // stays inside `targets`.
            const int op = random.Range(0, 10);
            const arena::Ref<ITargetable> t(
                targets[static_cast<size_t>(random.Range(0, run.targets))]);
            if (op < run.appendsIn10) {
                list.Append(t);
                plain.push_back(t);
            } else if (op < run.appendsIn10 + run.removalsIn10) {
                // std::find stops at the first equal entry, which is the one RemoveFirst must take
                // when there are duplicates. Absent targets are drawn too, and then both lists
                // must stay as they are and the call must return false.
                auto it = std::find(plain.begin(), plain.end(), t);
                const bool there = it != plain.end();
                if (there) {
                    plain.erase(it);
                }
                ASSERT_EQ(list.RemoveFirst(t), there) << run.what << ", step " << step;
            } else {
                ASSERT_EQ(list.Contains(t), std::find(plain.begin(), plain.end(), t) != plain.end())
                    << run.what << ", step " << step;
            }
            ASSERT_EQ(list.size(), plain.size()) << run.what << ", step " << step;
            // Neither Range over the size nor back() works on an empty list. One random index and
            // the last one are probed per step; the last has the most possible holes before it, so
            // a wrong index shows there first.
            if (!plain.empty()) {
                const size_t at =
                    static_cast<size_t>(random.Range(0, static_cast<int>(plain.size())));
                ASSERT_TRUE(list[at] == plain[at])
                    << run.what << ", step " << step << ", index " << at;
                ASSERT_TRUE(list[plain.size() - 1] == plain.back())
                    << run.what << ", step " << step;
            }
        }
        // The full comparison is left to the end of the run, as doing it at each of the 20000
        // steps would be slow.
        EXPECT_EQ(list.Items(), plain) << run.what;
    }
}

TEST(TargetListTest, EraseIfKeepsTheOrderOfTheRest) {
    arena::Engine engine;
    std::vector<arena::Ref<ITargetable>> refs;
    TargetList list;
    for (int i = 0; i < 6; ++i) {
        refs.emplace_back(&engine.CreateObject("Target").AddComponent<Target>());
        list.Append(refs.back());
    }
    // Makes refs[1] a duplicate, so the list is 0 1 2 3 4 5 1. EraseIf must take both copies,
    // unlike RemoveFirst, and leave 0 2 3 5.
    list.Append(refs[1]);
    list.EraseIf(
        [&refs](const arena::Ref<ITargetable>& r) { return r == refs[1] || r == refs[4]; });
    EXPECT_EQ(list.Items(),
              (std::vector<arena::Ref<ITargetable>>{refs[0], refs[2], refs[3], refs[5]}));
    // Index 3 held refs[3] before the erase and must now give refs[5], so indexing has to skip the
    // removed entries.
    EXPECT_TRUE(list[3] == refs[5]);
    EXPECT_FALSE(list.Contains(refs[1]));
}

}  // namespace
}  // namespace GameAssets::Scripts::AI
