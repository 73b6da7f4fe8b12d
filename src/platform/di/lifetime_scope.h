#pragma once

// Scope components: the dependency-injection container of a scene object.
//
// A scope builds its container in its creation step, which runs before every other creation
// step of the same batch (scene load or instantiation), so registered scene components are
// injected before their own creation steps run. The container, and every singleton it made,
// is disposed when the scope's object is destroyed, once it is removed at the end of the
// frame: the destruction steps of everything destroyed with it (its children, the rest of
// its scene) still find the services they were given. A root scope also provides the Engine.
//
// A game scope derives LifetimeScope and overrides Configure:
//
//   class AppScope : public di::LifetimeScope {
//   public:
//       GameSettings* gameSettings = nullptr;  // set by the scene builder
//   protected:
//       void Configure(di::ContainerBuilder& builder) override {
//           builder.RegisterInstance<GameSettings>(*gameSettings);
//           builder.RegisterSingleton<GameState>();
//           builder.RegisterComponentInHierarchy<UINavigator>();
//           builder.RegisterEntryPoint<GameSceneManager>();
//       }
//   };
//   // in the arena scene's builder: scope.SetParentType<AppScope>();
//
// and a component that takes its dependencies (public, called once while the scope builds):
//
//   class UINavigator : public Component {
//   public:
//       void Inject(const di::Container& c) { gameState_ = &c.Resolve<GameState>(); }
//   private:
//       GameState* gameState_ = nullptr;
//   };

#include <memory>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/di/container.h"

namespace arena::di {

class LifetimeScope : public Component {
public:
    // Creation priority of every scope: above any other component's.
    static constexpr int kCreationPriority = 1 << 30;

    LifetimeScope() { SetCreationPriority(kCreationPriority); }
    ~LifetimeScope() override;

    // The parent scope is this one (must outlive this scope's build). Call before creation.
    void SetParent(LifetimeScope* parent);
    // The parent scope is the first scope of type T in the loaded scenes at build time; the
    // build fails when there is none. Call before creation.
    template <class T>
    void SetParentType();

    bool IsBuilt() const { return container_ != nullptr && !container_->IsDisposed(); }
    // The built container; fails before the build and after the scope's object was destroyed.
    const Container& GetContainer() const;

protected:
    // Registers this scope's services; runs once, in the creation step.
    virtual void Configure(ContainerBuilder& builder) = 0;

    void OnCreate() final { EnsureBuilt(); }

private:
    using ParentFinder = LifetimeScope* (*)(const Engine&);

    void EnsureBuilt();
    LifetimeScope* FindParent() const;

    Ref<LifetimeScope> parent_;
    bool parentSet_ = false;
    ParentFinder parentFinder_ = nullptr;
    std::string_view parentTypeName_;
    std::shared_ptr<Container> container_;
    bool building_ = false;
};

// The first scope of type T in the loaded scenes (inactive objects included), or nullptr.
template <class T>
T* FindScope(const Engine& engine) {
    static_assert(std::is_base_of_v<LifetimeScope, T>, "FindScope needs a LifetimeScope type");
    return engine.FindFirstObjectOfType<T>(true);
}

// The container of the first scope of type T in the loaded scenes; fails when there is none.
template <class T>
const Container& FindContainer(const Engine& engine) {
    T* scope = FindScope<T>(engine);
    ARENA_ASSERT(scope != nullptr, (std::string("di: no scope of type '") +
                                    std::string(detail::TypeName<T>()) + "' in the loaded scenes")
                                       .c_str());
    return scope->GetContainer();
}

template <class T>
void LifetimeScope::SetParentType() {
    static_assert(std::is_base_of_v<LifetimeScope, T>, "a parent scope must be a LifetimeScope");
    parent_ = Ref<LifetimeScope>();
    parentSet_ = false;
    parentFinder_ = [](const Engine& engine) -> LifetimeScope* { return FindScope<T>(engine); };
    parentTypeName_ = detail::TypeName<T>();
}

}  // namespace arena::di
