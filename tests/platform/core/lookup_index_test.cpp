// FindFirstObjectOfType and FindWithTag read indexes by type and by tag; these tests hold them
// to the depth-first walk of the loaded scenes they replace, across everything that changes
// what the walk would see.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace arena {
namespace {

// A Derived is also a Base, so a lookup by Base has to return whichever of the two comes first in
// the walk. Other shares only Component with them and must not appear in either of those lookups.
class Base : public Component {};
class Derived : public Base {};
class Other : public Component {};

// The walk the indexes stand for.
template <class T>
T* WalkForType(const Engine& engine, bool includeInactive) {
    for (Scene* scene : engine.LoadedScenes()) {
        for (const auto& root : scene->Roots()) {
            // Only the root's mark is looked at. A child marked for destruction under a living
            // root is still returned, which the test with LooksUp relies on.
            if (root->IsDestroying()) {
                continue;
            }
            if (T* t = root->GetComponentInChildren<T>(includeInactive)) {
                return t;
            }
        }
    }
    return nullptr;
}

GameObject* WalkForTag(GameObject& o, std::string_view tag) {
    // An inactive object ends its whole branch, since nothing below it can be active in the
    // hierarchy. After that the object is tested before its children, and the children in their
    // sibling order.
    if (!o.ActiveInHierarchy()) {
        return nullptr;
    }
    if (o.CompareTag(tag)) {
        return &o;
    }
    for (size_t i = 0; i < o.GetTransform().ChildCount(); ++i) {
        if (GameObject* g = WalkForTag(o.GetTransform().Child(i).GetGameObject(), tag)) {
            return g;
        }
    }
    return nullptr;
}

// Unlike the walk by type, this one does not skip roots marked for destruction: tagged objects
// under such a root are found until the Step that destroys them. Adding the check here would make
// the comparison disagree with the engine.
GameObject* WalkForTag(const Engine& engine, std::string_view tag) {
    for (Scene* scene : engine.LoadedScenes()) {
        for (const auto& root : scene->Roots()) {
            if (GameObject* g = WalkForTag(*root, tag)) {
                return g;
            }
        }
    }
    return nullptr;
}

void ExpectSameAsWalk(const Engine& engine, const std::string& where) {
    // Adds the text to each failure reported in this scope, so a mismatch among the random edits
    // names the step it came from.
    SCOPED_TRACE(where);
    for (bool inactive : {false, true}) {
        EXPECT_EQ(engine.FindFirstObjectOfType<Base>(inactive),
                  WalkForType<Base>(engine, inactive));
        EXPECT_EQ(engine.FindFirstObjectOfType<Derived>(inactive),
                  WalkForType<Derived>(engine, inactive));
        EXPECT_EQ(engine.FindFirstObjectOfType<Other>(inactive),
                  WalkForType<Other>(engine, inactive));
    }
    for (const char* tag : {"A", "B", ""}) {
        EXPECT_EQ(engine.FindWithTag(tag), WalkForTag(engine, tag));
    }
}

TEST(LookupIndex, FirstInLoadOrderDepthFirstWithBaseTypesAndComponentOrder) {
    Engine engine;
    GameObject& first = engine.CreateObject("first");
    GameObject& second = engine.CreateObject("second");
    GameObject& child = engine.CreateObject("child", &first.GetTransform());
    GameObject& grandchild = engine.CreateObject("grandchild", &child.GetTransform());
    GameObject& sibling = engine.CreateObject("sibling", &first.GetTransform());
    // Made in the reverse of the walk's order, so the order of creation cannot decide.
    auto& onSecond = second.AddComponent<Derived>();
    auto& onSibling = sibling.AddComponent<Base>();
    auto& onGrandchild = grandchild.AddComponent<Derived>();
    // The walk visits first, child, grandchild, sibling, second. Only the last three have
    // components so far, so grandchild wins although its component was added last.
    EXPECT_EQ(engine.FindFirstObjectOfType<Base>(), &onGrandchild);  // a Derived is a Base
    EXPECT_EQ(engine.FindFirstObjectOfType<Derived>(), &onGrandchild);
    auto& onChildLater = child.AddComponent<Other>();
    auto& onChild = child.AddComponent<Derived>();
    EXPECT_EQ(engine.FindFirstObjectOfType<Base>(), &onChild);  // a parent before its children
    EXPECT_EQ(engine.FindFirstObjectOfType<Other>(), &onChildLater);
    auto& onFirst = first.AddComponent<Base>();
    auto& onFirstSecond = first.AddComponent<Base>();
    EXPECT_EQ(engine.FindFirstObjectOfType<Base>(), &onFirst);  // the object's first component
    // Switching first off hides child, grandchild and sibling with it, so the plain lookup falls
    // through to second. With inactive objects included, first leads again.
    first.SetActive(false);
    EXPECT_EQ(engine.FindFirstObjectOfType<Base>(), &onSecond);
    EXPECT_EQ(engine.FindFirstObjectOfType<Base>(true), &onFirst);
    first.SetActive(true);
    // Moving the child after its sibling changes the order of the walk.
    child.GetTransform().SetParent(nullptr);
    // Reattached behind its sibling, child now comes later and the walk is first, sibling, child,
    // grandchild, second. This is why the tag lookup below finds sibling and not grandchild.
    child.GetTransform().SetParent(&first.GetTransform());
    engine.Destroy(onFirst.GetGameObject());  // a root marked for destruction no longer counts
    EXPECT_EQ(engine.FindFirstObjectOfType<Base>(), &onSecond);
    // Including inactive objects does not bring back a marked root or anything under it.
    EXPECT_EQ(engine.FindFirstObjectOfType<Base>(true), &onSecond);
    (void)onSibling;
    (void)onFirstSecond;

    sibling.SetTag("A");
    second.SetTag("A");
    grandchild.SetTag("A");
    EXPECT_EQ(engine.FindWithTag("A"), &sibling);  // still found during the frame of Destroy
    engine.Step(1.0 / 60);
    EXPECT_EQ(engine.FindWithTag("A"), &second);
    EXPECT_EQ(engine.FindFirstObjectOfType<Derived>(true), &onSecond);
    // Changing a tag must take the object out of the old tag's entry as well as put it into the
    // new one, so both are checked.
    second.SetTag("B");
    EXPECT_EQ(engine.FindWithTag("A"), nullptr);
    EXPECT_EQ(engine.FindWithTag("B"), &second);
}

TEST(LookupIndex, LaterScenesComeAfterAndUnloadedScenesAreGone) {
    Engine engine;
    Derived* inMenu = nullptr;
    Derived* inArena = nullptr;
    engine.RegisterScene("Menu", [&](Scene& s) {
        GameObject& o = s.CreateObject("menu");
        o.SetTag("A");
        inMenu = &o.AddComponent<Derived>();
    });
    engine.RegisterScene("Arena", [&](Scene& s) {
        GameObject& o = s.CreateObject("arena");
        o.SetTag("A");
        inArena = &o.AddComponent<Derived>();
    });
    // Both loads wait for the same Step and are carried out in the order asked, which puts Menu
    // ahead of Arena in the walk.
    engine.LoadScene("Menu");
    engine.LoadScene("Arena", LoadMode::Additive);
    engine.Step(1.0 / 60);
    EXPECT_EQ(engine.FindFirstObjectOfType<Base>(), inMenu);
    EXPECT_EQ(engine.FindWithTag("A"), &inMenu->GetGameObject());
    engine.UnloadScene("Menu");  // gone for lookups at once
    EXPECT_EQ(engine.FindFirstObjectOfType<Base>(), inArena);
    EXPECT_EQ(engine.FindWithTag("A"), &inArena->GetGameObject());
    engine.Step(1.0 / 60);
    ExpectSameAsWalk(engine, "after the unload");
    // The scene function assigns inMenu again during this load, so the comparison below is with
    // the new component and not with the unloaded one.
    engine.LoadScene("Menu");  // single: the arena goes too
    engine.Step(1.0 / 60);
    EXPECT_EQ(engine.FindFirstObjectOfType<Base>(), inMenu);
    ExpectSameAsWalk(engine, "after the single load");
}

// Looks itself up while its object is switched off and destroyed, as the walk would.
class LooksUp : public Base {
public:
    explicit LooksUp(std::vector<bool>& foundSelf) : foundSelf_(foundSelf) {}

protected:
    void OnDisable() override {
        // Passing true takes the active state out of the question, so the answer depends only on
        // whether the object still has its place in the scene.
        foundSelf_.push_back(GetEngine().FindFirstObjectOfType<LooksUp>(true) == this);
    }
    void OnDestroy() override {
        foundSelf_.push_back(GetEngine().FindFirstObjectOfType<LooksUp>(true) == this);
    }

private:
    std::vector<bool>& foundSelf_;
};

TEST(LookupIndex, AnObjectOnItsWayOutIsFoundUntilItLeavesItsScene) {
    // Declared before the engine so that it outlives the components that hold a reference to it.
    std::vector<bool> foundSelf;
    Engine engine;
    GameObject& root = engine.CreateObject("root");
    GameObject& child = engine.CreateObject("child", &root.GetTransform());
    child.AddComponent<LooksUp>(foundSelf);
    // The child is destroyed and not the root on purpose. A marked root is skipped by lookups by
    // type, so destroying the root would make both answers false.
    engine.Destroy(child);
    engine.Step(1.0 / 60);
    // Still under its root during its disable and destroy steps, gone after.
    EXPECT_EQ(foundSelf, (std::vector<bool>{true, true}));
    EXPECT_EQ(engine.FindFirstObjectOfType<LooksUp>(true), nullptr);
}

// Random edits of a small world, each followed by the comparison with the walk.
TEST(LookupIndex, StaysEqualToTheWalkAcrossRandomEdits) {
    Engine engine;
    engine.RegisterScene("One", [](Scene& s) { s.CreateObject("one"); });
    engine.RegisterScene("Two", [](Scene& s) { s.CreateObject("two"); });
    engine.LoadScene("One");
    engine.Step(1.0 / 60);
    // A fixed seed repeats the same edits on each run, so a failing step can be reproduced.
    Random random(7);
    std::vector<Ref<GameObject>> objects;
    auto pick = [&]() -> GameObject* {
        // Objects also disappear through steps and unloads, so dead references are dropped before
        // an index is drawn. Range leaves out its upper bound, so the size itself can be passed,
        // but only once the list is known not to be empty.
        std::erase_if(objects, [](const Ref<GameObject>& r) { return r.Get() == nullptr; });
        if (objects.empty()) {
            return nullptr;
        }
        GameObject* o =
            objects[static_cast<size_t>(random.Range(0, static_cast<int>(objects.size())))].Get();
        // An object already marked counts as no pick, so the edits leave it alone while the
        // lookups still have to cope with it.
        return o->IsDestroying() ? nullptr : o;
    };
    for (int step = 0; step < 2000; ++step) {
        GameObject* o = pick();
        GameObject* other = pick();
        const char* tags[] = {"A", "B", ""};
        // The draw gives 0 to 9. Creation has two of the ten values, while destruction has one and
        // then acts at most half the time, so objects are made more often than they are destroyed
        // directly.
        switch (random.Range(0, 10)) {
            case 0:
            case 1: {
                Transform* parent =
                    o != nullptr && random.Range(0, 3) > 0 ? &o->GetTransform() : nullptr;
                objects.emplace_back(engine.CreateObject("o", parent));
                break;
            }
            case 2:
                if (o != nullptr) {
                    switch (random.Range(0, 3)) {
                        case 0:
                            o->AddComponent<Base>();
                            break;
                        case 1:
                            o->AddComponent<Derived>();
                            break;
                        default:
                            o->AddComponent<Other>();
                            break;
                    }
                }
                break;
            case 3:
                if (o != nullptr) {
                    o->SetActive(!o->ActiveSelf());
                }
                break;
            case 4:
                if (o != nullptr) {
                    o->SetTag(tags[random.Range(0, 3)]);
                }
                break;
            case 5:
                // Moving an object under its own descendant would close a loop in the tree, so
                // such a pair is skipped. With no second object the first becomes a root.
                if (o != nullptr &&
                    (other == nullptr || !other->GetTransform().IsChildOf(o->GetTransform()))) {
                    o->GetTransform().SetParent(other != nullptr ? &other->GetTransform()
                                                                 : nullptr);
                }
                break;
            case 6:
                if (o != nullptr && random.Range(0, 2) == 0) {
                    engine.Destroy(*o);
                }
                break;
            case 7:
                // Only about one edit in ten runs a frame, so destroys and scene requests often
                // stay pending over several edits. The lookups have to match the walk in those
                // in-between states too.
                engine.Step(1.0 / 60);
                break;
            case 8:
                // One in twenty of one in ten edits gets here, so about 10 of the 2000 steps load
                // or unload the second scene.
                if (random.Range(0, 20) == 0) {
                    if (engine.FindScene("Two") != nullptr) {
                        engine.UnloadScene("Two");
                    } else {
                        engine.LoadScene("Two", LoadMode::Additive);
                    }
                }
                break;
            default:
                if (Scene* two = engine.FindScene("Two")) {
                    engine.SetActiveScene(random.Range(0, 2) == 0 ? two : nullptr);
                }
                break;
        }
        ExpectSameAsWalk(engine, "step " + std::to_string(step));
        // EXPECT checks do not stop a test. Without this return, one mismatch could be reported
        // again at each later step and bury the first.
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace arena
