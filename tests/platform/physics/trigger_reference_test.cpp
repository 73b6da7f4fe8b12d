// Random scenes stepped through the physics world and, alongside, through a plain model of its
// trigger rules that tests every pair of colliders on every step. Both must report the same
// events in the same order, hold the same pairs and answer sphere queries alike, while cars
// drive into walls, gears are picked up and laid out again, traps move, grow and change kind,
// colliders are switched off and on, destroyed (some by their own handlers) and made anew.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "platform/rx/rx.h"

namespace arena::physics {
namespace {

// One collider of the scene, with what the model knows of it.
struct Piece {
    std::string name;
    GameObject* object = nullptr;  // the object that holds the collider
    Collider* collider = nullptr;
    // A leaf holds nothing but its collider (and maybe its own kinematic body): it is switched
    // with its object and may be destroyed. The others are switched with the component.
    bool leaf = true;
    bool fixed = false;  // walls and the wide trigger: never switched, moved or destroyed
    int body = -1;       // the car it moves with; -1 for none
    bool destroyCalled = false;

    // The model's side.
    bool registered = false;
    int registration = 0;  // grows with each registration
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool destroying = false;
    bool gone = false;

    // As read when the step's pairs were found.
    struct Seen {
        bool registered = false;
        bool trigger = false;
        int body = -1;
        bool sphere = true;
        SphereShape sphereShape;
        BoxShape boxShape;
    } seen;
};

// Runs a function in every frame, after the frame's physics steps and before the objects
// destroyed in the frame are removed.
class FrameHook final : public Component {
public:
    explicit FrameHook(std::function<void()> f) : f_(std::move(f)) {}

protected:
    void OnFrame() override { f_(); }

private:
    std::function<void()> f_;
};

// What a handler does on an enter.
enum class Act { None, SwitchOffSelf, SwitchOffOther, DestroySelf };

Act PolicyFor(int step, const Piece& self, const Piece& other) {
    const uint32_t h = static_cast<uint32_t>(step) * 2654435761u ^
                       static_cast<uint32_t>(std::hash<std::string>{}(self.name)) ^
                       static_cast<uint32_t>(std::hash<std::string>{}(other.name)) * 40503u;
    switch ((h >> 7) % 11) {
        case 0:
            return Act::SwitchOffSelf;
        case 1:
            return Act::SwitchOffOther;
        case 2:
            return Act::DestroySelf;
        default:
            return Act::None;
    }
}

struct SceneCase {
    const char* name;
    uint64_t seed;
    int gears;
    int traps;
    int cars;
    float half;      // half the side of the walled floor
    float cellSize;  // 0: the world's own choice
};

class Scene {
public:
    explicit Scene(const SceneCase& c) : case_(c), random_(c.seed) {
        world_.Settings().cellSize = c.cellSize;
        engine_.CreateObject("hook").AddComponent<FrameHook>([this] { Snap(); });
        const float h = c.half;
        for (int side = 0; side < 4; ++side) {
            const bool alongX = side < 2;
            const float offset = (side % 2 == 0 ? 1.0f : -1.0f) * (h + 1);
            Piece& wall = Add("wall" + std::to_string(side), nullptr);
            wall.fixed = true;
            wall.object->GetTransform().SetPosition(alongX ? Vec3{0, 0, offset}
                                                           : Vec3{offset, 0, 0});
            const Vec3 size = alongX ? Vec3{2 * h + 4, 4, 2} : Vec3{2, 4, 2 * h + 4};
            Attach(wall, wall.object->AddComponent<BoxCollider>(BoxColliderDef{.size = size}));
        }
        for (int i = 0; i < 2; ++i) {
            Piece& zone = Add("zone" + std::to_string(i), nullptr);
            zone.object->GetTransform().SetPositionAndRotation(Point(), Quat::Euler(0, Angle(), 0));
            Attach(zone, zone.object->AddComponent<BoxCollider>(BoxColliderDef{
                             .size = {random_.Range(2.0f, 8.0f), 2, random_.Range(1.0f, 4.0f)},
                             .isTrigger = true}));
        }
        // Sees everything: too wide for the grid.
        Piece& everything = Add("everything", nullptr);
        everything.fixed = true;
        Attach(everything, everything.object->AddComponent<SphereCollider>(
                               SphereColliderDef{.radius = 2 * h, .isTrigger = true}));
        for (int i = 0; i < c.cars; ++i) {
            AddCar(i);
        }
        for (int i = 0; i < c.gears; ++i) {
            AddGear("gear" + std::to_string(i));
        }
        for (int i = 0; i < c.traps; ++i) {
            Piece& trap = Add("trap" + std::to_string(i), nullptr);
            trap.object->GetTransform().SetPosition(Point());
            Attach(trap, trap.object->AddComponent<SphereCollider>(SphereColliderDef{
                             .radius = random_.Range(0.4f, 1.2f), .isTrigger = i % 4 != 0}));
        }
    }

    // Changes between steps, as game code makes them.
    void Script(int step) {
        for (Car& car : cars_) {
            if (random_.Range(0, 40) == 0) {
                car.body->SetVelocity(Velocity());
            }
        }
        for (int k = 0; k < 6; ++k) {
            Piece& p = *pieces_[static_cast<size_t>(random_.Range(0, Count()))];
            if (p.destroyCalled || p.fixed) {
                continue;
            }
            switch (random_.Range(0, 9)) {
                case 0:
                case 1:  // moved by its transform
                    if (p.body < 0 || p.leaf) {
                        p.object->GetTransform().Translate(
                            {random_.Range(-3.0f, 3.0f), 0, random_.Range(-3.0f, 3.0f)},
                            Space::World);
                    }
                    break;
                case 2:  // switched off (picked up, sent back to its pool)
                    SwitchOff(p, true);
                    break;
                case 3:  // switched on where it is, or laid out again elsewhere
                    if (p.body < 0 && random_.Range(0, 2) == 0) {
                        p.object->GetTransform().SetPosition(Point());
                    }
                    SwitchOn(p);
                    break;
                case 4:
                    if (p.leaf && p.body < 0) {
                        Destroy(p, true);
                    }
                    break;
                case 5:
                    p.collider->SetTrigger(!p.collider->IsTrigger());
                    break;
                case 6:
                    if (auto* s = dynamic_cast<SphereCollider*>(p.collider)) {
                        s->SetRadius(random_.Range(0.3f, 1.6f));
                    }
                    break;
                case 7:  // taken along by a car, or let go
                    if (p.leaf && p.name.starts_with("trap") && !cars_.empty()) {
                        Transform& t = p.object->GetTransform();
                        if (t.Parent() == nullptr) {
                            const int car = random_.Range(0, static_cast<int>(cars_.size()));
                            t.SetParent(&cars_[static_cast<size_t>(car)].root->GetTransform());
                            p.body = car;
                        } else {
                            t.SetParent(nullptr);
                            p.body = -1;
                        }
                    }
                    break;
                default:  // made anew
                    AddGear("new" + std::to_string(step) + "_" + std::to_string(k));
                    break;
            }
        }
    }

    // One frame with one physics step, checked against the model.
    void StepAndCheck(int step) {
        step_ = step;
        snapped_ = false;
        log_.clear();
        engine_.Step(0.02);
        std::vector<std::string> expected = ModelStep();
        ASSERT_EQ(log_, expected) << case_.name << ", step " << step;
        ASSERT_EQ(world_.TriggerPairCount(), found_) << case_.name << ", step " << step;
        for (int q = 0; q < 3; ++q) {
            CheckQuery(step, q);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }

    int Events() const { return events_; }

private:
    struct Car {
        GameObject* root = nullptr;
        Rigidbody* body = nullptr;
    };
    struct PairKey {
        const Piece* a;
        int ra;
        const Piece* b;
        int rb;
        bool operator==(const PairKey&) const = default;
    };

    int Count() const { return static_cast<int>(pieces_.size()); }
    float Angle() { return random_.Range(0.0f, 360.0f); }
    Vec3 Point() {
        const float h = case_.half;
        return {random_.Range(-h, h), 0, random_.Range(-h, h)};
    }
    Vec3 Velocity() { return {random_.Range(-25.0f, 25.0f), 0, random_.Range(-25.0f, 25.0f)}; }

    Piece& Add(std::string name, Transform* parent) {
        auto piece = std::make_unique<Piece>();
        piece->name = name;
        piece->object = &engine_.CreateObject(std::move(name), parent);
        pieces_.push_back(std::move(piece));
        return *pieces_.back();
    }
    // The collider is enabled as it is added: the model registers it too.
    void Attach(Piece& p, Collider& c) {
        p.collider = &c;
        byCollider_[&c] = &p;
        Register(p);
        Piece* self = &p;
        (c.ObserveTriggerEnter() | rx::Subscribe([this, self](Collider* other) {
             Heard(*self, other, true);
         })).AddTo(*p.object);
        (c.ObserveTriggerExit() | rx::Subscribe([this, self](Collider* other) {
             Heard(*self, other, false);
         })).AddTo(*p.object);
    }
    void AddCar(int index) {
        const std::string name = "car" + std::to_string(index);
        Piece& root = Add(name, nullptr);
        root.leaf = false;
        root.body = index;
        root.object->GetTransform().SetPosition(Point() * 0.8f);
        Attach(root, root.object->AddComponent<SphereCollider>(SphereColliderDef{.radius = 1}));
        auto& body = root.object->AddComponent<Rigidbody>(RigidbodyDef{.velocity = Velocity()});
        cars_.push_back({root.object, &body});
        Piece& volume = Add(name + ".volume", &root.object->GetTransform());
        volume.body = index;
        Attach(volume, volume.object->AddComponent<SphereCollider>(
                           SphereColliderDef{.radius = 1.5f, .isTrigger = true}));
        if (index % 2 == 0) {
            Piece& bumper = Add(name + ".bumper", &root.object->GetTransform());
            bumper.body = index;
            Attach(bumper, bumper.object->AddComponent<SphereCollider>(
                               SphereColliderDef{.center = {0, 0, 1.2f}, .radius = 0.6f}));
        }
    }
    void AddGear(std::string name) {
        Piece& gear = Add(std::move(name), nullptr);
        gear.object->GetTransform().SetPosition(Point());
        Attach(gear, gear.object->AddComponent<SphereCollider>(
                         SphereColliderDef{.radius = 0.5f, .isTrigger = true}));
        gear.object->AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    }

    // ---- the engine's side ----

    void SwitchOff(Piece& p, bool model) {
        if (p.leaf) {
            p.object->SetActive(false);
        } else {
            p.collider->SetEnabled(false);
        }
        if (model && p.registered) {
            Unregister(p);
        }
    }
    void SwitchOn(Piece& p) {
        if (p.leaf) {
            p.object->SetActive(true);
        } else {
            p.collider->SetEnabled(true);
        }
        if (!p.registered) {
            Register(p);
        }
    }
    void Destroy(Piece& p, bool model) {
        p.destroyCalled = true;
        engine_.Destroy(*p.object);
        if (model) {
            p.destroying = true;
            pendingDestroy_.push_back(&p);
        }
    }
    void Heard(Piece& self, Collider* otherCollider, bool enter) {
        Snap();  // the first handler of a step runs before anything moved since the pairs
        Piece& other = *byCollider_.at(otherCollider);
        log_.push_back(Line(enter, self, other));
        if (enter) {
            Perform(
                self, other, [&](Piece& p) { SwitchOff(p, false); },
                [&](Piece& p) { Destroy(p, false); },
                [](const Piece& p) { return !p.fixed && !p.destroyCalled; });
        }
    }

    // ---- the model ----

    static std::string Line(bool enter, const Piece& self, const Piece& other) {
        return std::string(enter ? "enter " : "exit ") + self.name + "<-" + other.name;
    }
    template <class Off, class Kill, class Free>
    void Perform(Piece& self, Piece& other, Off&& off, Kill&& kill, Free&& free) const {
        switch (PolicyFor(step_, self, other)) {
            case Act::SwitchOffSelf:
                if (free(self)) {
                    off(self);
                }
                break;
            case Act::SwitchOffOther:
                if (free(other)) {
                    off(other);
                }
                break;
            case Act::DestroySelf:
                if (free(self) && self.leaf && self.body < 0) {
                    kill(self);
                }
                break;
            case Act::None:
                break;
        }
    }

    // The world hands out the slot freed last first, else a new one; each registration of a
    // slot has a new generation.
    void Register(Piece& p) {
        if (!freeSlots_.empty()) {
            p.slot = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            p.slot = static_cast<uint32_t>(generations_.size());
            generations_.push_back(0);
        }
        p.generation = ++generations_[p.slot];
        p.registered = true;
        ++p.registration;
    }
    void Unregister(Piece& p) {
        p.registered = false;
        freeSlots_.push_back(p.slot);
    }

    // Every collider as the world saw it when the step's pairs were found.
    void Snap() {
        if (snapped_) {
            return;
        }
        snapped_ = true;
        for (auto& piece : pieces_) {
            Piece& p = *piece;
            p.seen = {};
            if (!p.registered) {
                continue;
            }
            p.seen.registered = true;
            p.seen.trigger = p.collider->IsTrigger();
            p.seen.body = p.body;
            if (auto* s = dynamic_cast<SphereCollider*>(p.collider)) {
                p.seen.sphereShape = s->WorldShape();
            } else {
                p.seen.sphere = false;
                p.seen.boxShape = static_cast<BoxCollider*>(p.collider)->WorldShape();
            }
        }
    }

    static bool Overlap(const Piece::Seen& a, const Piece::Seen& b) {
        if (a.sphere) {
            return b.sphere ? Overlaps(a.sphereShape, b.sphereShape)
                            : Overlaps(a.sphereShape, b.boxShape);
        }
        return b.sphere && Overlaps(b.sphereShape, a.boxShape);
    }

    // Every pair tested, then the events delivered in slot order as the world does, with the
    // handlers' deeds played on the model; returns the lines the handlers should have heard.
    std::vector<std::string> ModelStep() {
        std::vector<PairKey> now;
        for (size_t i = 0; i < pieces_.size(); ++i) {
            const Piece& a = *pieces_[i];
            if (!a.seen.registered) {
                continue;
            }
            for (size_t j = i + 1; j < pieces_.size(); ++j) {
                const Piece& b = *pieces_[j];
                if (!b.seen.registered || (!a.seen.trigger && !b.seen.trigger) ||
                    (a.seen.body >= 0 && a.seen.body == b.seen.body) || !Overlap(a.seen, b.seen)) {
                    continue;
                }
                const bool aFirst = a.slot < b.slot;
                now.push_back(aFirst ? PairKey{&a, a.registration, &b, b.registration}
                                     : PairKey{&b, b.registration, &a, a.registration});
            }
        }
        auto holds = [](const std::vector<PairKey>& pairs, const PairKey& k) {
            return std::find(pairs.begin(), pairs.end(), k) != pairs.end();
        };
        struct Event {
            PairKey pair;
            bool enter;
        };
        std::vector<Event> events;
        for (const PairKey& k : now) {
            if (!holds(pairs_, k)) {
                events.push_back({k, true});
            }
        }
        for (const PairKey& k : pairs_) {
            // A side switched off or destroyed since: the pair ends without a word.
            const bool alive = k.a->registered && k.a->registration == k.ra && k.b->registered &&
                               k.b->registration == k.rb;
            if (alive && !holds(now, k)) {
                events.push_back({k, false});
            }
        }
        auto order = [](const PairKey& k) {
            return std::make_tuple(k.a->slot, k.b->slot, k.a->generation, k.b->generation);
        };
        std::sort(events.begin(), events.end(),
                  [&](const Event& x, const Event& y) { return order(x.pair) < order(y.pair); });
        found_ = now.size();
        pairs_ = std::move(now);

        std::vector<std::string> heard;
        auto deliver = [&](const PairKey& k, bool enter, bool first) {
            Piece& self = const_cast<Piece&>(first ? *k.a : *k.b);
            Piece& other = const_cast<Piece&>(first ? *k.b : *k.a);
            if (!self.registered || self.registration != (first ? k.ra : k.rb)) {
                return;  // switched off meanwhile: it hears no more
            }
            heard.push_back(Line(enter, self, other));
            if (enter) {
                Perform(
                    self, other, [&](Piece& p) { SwitchOffModel(p); },
                    [&](Piece& p) { DestroyModel(p); },
                    [](const Piece& p) { return !p.fixed && !p.destroying; });
            }
        };
        for (const Event& e : events) {
            deliver(e.pair, e.enter, true);
            deliver(e.pair, e.enter, false);
        }
        // The end of the frame: destroyed objects leave the world in the order they were
        // destroyed.
        for (Piece* p : pendingDestroy_) {
            if (p->registered) {
                Unregister(*p);
            }
            p->gone = true;
        }
        pendingDestroy_.clear();
        std::erase_if(pairs_, [](const PairKey& k) { return k.a->gone || k.b->gone; });
        std::erase_if(pieces_, [&](const std::unique_ptr<Piece>& p) {
            if (!p->gone) {
                return false;
            }
            byCollider_.erase(p->collider);
            return true;
        });
        events_ += static_cast<int>(heard.size());
        return heard;
    }
    void SwitchOffModel(Piece& p) {
        if (p.registered) {
            Unregister(p);
        }
    }
    void DestroyModel(Piece& p) {
        p.destroying = true;
        pendingDestroy_.push_back(&p);
    }

    void CheckQuery(int step, int q) {
        const SphereShape query{Point(), random_.Range(0.5f, 6.0f)};
        const QueryTriggers mode = q == 0   ? QueryTriggers::UseGlobal
                                   : q == 1 ? QueryTriggers::Collide
                                            : QueryTriggers::Ignore;
        world_.SetQueriesHitTriggers(step % 2 == 0);
        const bool triggers =
            mode == QueryTriggers::UseGlobal ? step % 2 == 0 : mode == QueryTriggers::Collide;
        std::vector<const Piece*> expected;
        for (const auto& piece : pieces_) {
            const Piece& p = *piece;
            if (p.registered && (triggers || !p.seen.trigger) &&
                Overlap(Piece::Seen{.registered = true, .sphereShape = query}, p.seen)) {
                expected.push_back(&p);
            }
        }
        std::sort(expected.begin(), expected.end(),
                  [](const Piece* a, const Piece* b) { return a->slot < b->slot; });
        std::vector<std::string> want;
        for (const Piece* p : expected) {
            want.push_back(p->name);
        }
        std::vector<Collider*> hits;
        world_.OverlapSphere(query.center, query.radius, hits, mode);
        std::vector<std::string> got;
        for (Collider* c : hits) {
            got.push_back(byCollider_.at(c)->name);
        }
        ASSERT_EQ(got, want) << case_.name << ", step " << step << ", query " << q;
    }

    SceneCase case_;
    Random random_;
    Engine engine_;
    PhysicsWorld& world_ = engine_.RequireSystem<PhysicsWorld>();
    std::vector<std::unique_ptr<Piece>> pieces_;
    std::unordered_map<Collider*, Piece*> byCollider_;
    std::vector<Car> cars_;
    std::vector<uint32_t> freeSlots_;
    std::vector<uint32_t> generations_;
    std::vector<Piece*> pendingDestroy_;
    std::vector<PairKey> pairs_;
    size_t found_ = 0;  // pairs found in the last step
    std::vector<std::string> log_;
    int step_ = 0;
    bool snapped_ = false;
    int events_ = 0;
};

TEST(TriggerReference, RandomScenesReportWhatTestingEveryPairReports) {
    const SceneCase cases[] = {
        {"sparse field", 1, 80, 30, 6, 30, 0},
        {"crowded field", 2, 160, 60, 12, 18, 0},
        {"coarse fixed cells", 3, 120, 40, 8, 24, 6},
        {"fine fixed cells", 4, 120, 40, 8, 24, 0.6f},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c);
        for (int step = 0; step < 300; ++step) {
            scene.Script(step);
            scene.StepAndCheck(step);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
        // The scene is busy enough to say something.
        EXPECT_GT(scene.Events(), 300) << c.name;
    }
}

}  // namespace
}  // namespace arena::physics
