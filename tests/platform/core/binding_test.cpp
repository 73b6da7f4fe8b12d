#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/rx/rx.h"

// Binding pipelines to the objects their callbacks touch. Run under AddressSanitizer these
// tests show that a callback never reaches an object that has been freed: each case frees the
// touched object first (two frames after Destroy) and then makes the source emit.

namespace arena {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Something with a stream of its own, like a car's level manager.
class Emitter : public Component {
public:
    rx::Observable<int> Observe() const { return subject_.AsObservable(); }
    void Emit(int v) { subject_.OnNext(v); }

private:
    rx::Subject<int> subject_;
};

// What a callback touches, like a target registry.
class Board : public Component {
public:
    std::vector<int> entries;
};

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = &engine.CreateObject("source").AddComponent<Emitter>();
        board = &engine.CreateObject("board").AddComponent<Board>();
        engine.Step(kFrame);
    }
    void FreeAfterDestroy(Component& c) {
        engine.Destroy(c.GetGameObject());
        engine.Step(kFrame);  // destroyed and freed at the end of this frame
        engine.Step(kFrame);
    }

    Engine engine;
    Emitter* source = nullptr;
    Board* board = nullptr;
};

TEST_F(BindingTest, BoundToEveryObjectItTouchesEndsWhenTheTouchedOneGoes) {
    Board* touched = board;
    (source->Observe() | rx::Subscribe([touched](int v) {
         touched->entries.push_back(v);
     })).AddTo(*source, *board);
    source->Emit(1);
    ASSERT_EQ(board->entries, (std::vector<int>{1}));
    FreeAfterDestroy(*board);
    source->Emit(2);  // would write into the freed board
    EXPECT_EQ(engine.FindFirstObjectOfType<Board>(), nullptr);
    source->GetGameObject().Disposables().Sweep();
    EXPECT_EQ(source->GetGameObject().Disposables().Size(), 0u)
        << "the pipeline ended with the board";
}

TEST_F(BindingTest, BoundToEveryObjectItTouchesEndsWhenTheSourceGoes) {
    Board* touched = board;
    (source->Observe() | rx::Subscribe([touched](int v) {
         touched->entries.push_back(v);
     })).AddTo(*source, *board);
    FreeAfterDestroy(*source);
    EXPECT_TRUE(board->entries.empty());
    board->Disposables().Sweep();
    EXPECT_EQ(board->Disposables().Size(), 0u) << "the pipeline ended with the source";
}

// A value waiting in a delay when the touched object is destroyed is dropped with the
// pipeline: it is never delivered to freed memory.
TEST_F(BindingTest, ValuesWaitingInADelayOrFrameDelayDieWithTheBinding) {
    int runs = 0;
    Board* touched = board;
    (source->Observe() | rx::Delay(0.25) | rx::Subscribe([touched, &runs](int v) {
         ++runs;
         touched->entries.push_back(v);
     })).AddTo(*source, *board);
    (source->Observe() | rx::DelayFrames(3) | rx::Subscribe([touched, &runs](int v) {
         ++runs;
         touched->entries.push_back(v);
     })).AddTo(*source, *board);
    source->Emit(1);
    FreeAfterDestroy(*board);
    for (int i = 0; i < 30; ++i) {
        engine.Step(kFrame);
    }
    EXPECT_EQ(runs, 0);
}

// The registry of live cars: in from creation, out at destruction, through a pipeline bound
// to nothing that ends when the destroy signal completes.
TEST_F(BindingTest, APipelineBoundToNothingEndsWithItsStreamAndIsLetGo) {
    static std::vector<const Board*> registry;
    registry.clear();
    Board& car = engine.CreateObject("car").AddComponent<Board>();
    rx::Just() | rx::Do([&car] { registry.push_back(&car); }) |
        rx::SwitchToLatest([&car] { return car.GetGameObject().ObserveDestroy(); }) |
        rx::SubscribeUntilEnd([&car] { std::erase(registry, &car); });
    EXPECT_EQ(registry.size(), 1u);
    rx::Scheduler& scheduler = engine.GetScheduler();
    EXPECT_EQ(scheduler.KeptUntilEnd(), 1u);
    car.GetGameObject().SetActive(false);  // switched off stays registered
    EXPECT_EQ(registry.size(), 1u);
    engine.Destroy(car.GetGameObject());
    engine.Step(kFrame);
    EXPECT_TRUE(registry.empty());
    for (uint64_t i = 0; i < rx::Scheduler::kDetachedSweepFrames; ++i) {
        engine.Step(kFrame);
    }
    EXPECT_EQ(scheduler.KeptUntilEnd(), 0u);
}

}  // namespace
}  // namespace arena
