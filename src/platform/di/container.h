#pragma once

// Dependency-injection container: a set of services registered by type, resolved by type,
// looking in a parent container for what a container lacks.
//
// Services are registered on a ContainerBuilder, then Build() makes the container:
//   - an instance: an object someone else owns (or a shared_ptr the container shares);
//   - a singleton: made the first time it is resolved, owned by the container;
//   - a component found in the builder's scene: located and injected during Build();
//   - an entry point: a singleton made during Build() and started (IStartable::Start) after
//     the build, in registration order.
//
// How a class receives its dependencies (C++ has no reflection, so each class says it):
//   - a public `void Inject(const di::Container& c)` method, called once the object exists
//     (components found in the scene, singletons, entry points); it pulls what it needs with
//     `c.Resolve<T>()`;
//   - or, for singletons and entry points, a constructor taking `const di::Container&`;
//   - or a factory given at registration: `std::unique_ptr<T>(const di::Container&)`.
// A singleton is made by its factory, else by its `const Container&` constructor, else by its
// default constructor; then its Inject runs if it has one.
//
// Resolving a type that neither the container nor a parent registered fails at once with a
// message naming the type. Everything is single-threaded.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/base/assert.h"
#include "platform/core/engine.h"

namespace arena::di {

class Container;

// An entry point: the container starts it after the build, in registration order.
class IStartable {
public:
    virtual ~IStartable() = default;
    virtual void Start() = 0;
};

template <class T>
using Factory = std::function<std::unique_ptr<T>(const Container&)>;

// A class that takes its dependencies in `void Inject(const Container&)`.
template <class T>
concept Injectable = requires(T& t, const Container& c) {
    t.Inject(c);
};

namespace detail {

// Readable name of a type, for messages ("Game::GameState").
template <class T>
constexpr std::string_view TypeName() {
    std::string_view f = __PRETTY_FUNCTION__;
    size_t begin = f.find("T = ");
    if (begin == std::string_view::npos) {
        return f;
    }
    begin += 4;
    size_t end = f.find(';', begin);
    if (end == std::string_view::npos) {
        end = f.rfind(']');
    }
    return f.substr(begin, end - begin);
}

enum class Kind { Instance, Singleton, Component, EntryPoint };

struct Registration {
    Kind kind = Kind::Instance;
    std::string_view typeName;
    void* object = nullptr;        // the service once it exists
    ObjectId componentOwner{};     // a scene component's object, to notice it is gone
    std::shared_ptr<void> shared;  // a shared instance
    // Makes a singleton or entry point; returns the object and takes ownership into `owned`.
    std::function<void*(const Container&, std::shared_ptr<void>& owned)> make;
    // Finds a scene component; returns the component and its object's id.
    std::function<void*(Scene&, ObjectId& owner)> find;
    std::function<void(void*, const Container&)> inject;
    IStartable* (*startable)(void*) = nullptr;
    bool making = false;
};

template <class T>
void InjectInto(T& object, const Container& c) {
    if constexpr (Injectable<T>) {
        object.Inject(c);
    }
}

template <class T>
std::unique_ptr<T> MakeDefault(const Container& c) {
    if constexpr (std::is_constructible_v<T, const Container&>) {
        return std::make_unique<T>(c);
    } else {
        static_assert(std::is_default_constructible_v<T>,
                      "a singleton needs a factory, a constructor taking const di::Container&, "
                      "or a default constructor");
        return std::make_unique<T>();
    }
}

}  // namespace detail

// Resolves registered services by type. Made by ContainerBuilder::Build(); lives as long as
// its owner (a LifetimeScope, or whoever built it) keeps it; Dispose() or destruction destroys
// the singletons it made, in reverse order of their making.
class Container {
public:
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    ~Container();

    // The service of type T from this container, else from its parents; makes a singleton on
    // first use. Fails at once, naming T, when no container of the chain registered it.
    template <class T>
    T& Resolve() const;
    // Like Resolve, but nullptr when T is not registered anywhere in the chain.
    template <class T>
    T* TryResolve() const;
    // True when this container (not its parents) registered T.
    template <class T>
    bool Has() const {
        return registrations_.count(std::type_index(typeid(T))) != 0;
    }

    // Destroys the singletons this container made and drops every registration; resolving
    // afterwards fails. Idempotent.
    void Dispose();
    bool IsDisposed() const { return disposed_; }
    // The parent container, or nullptr for a root (or a parent already disposed).
    std::shared_ptr<const Container> Parent() const { return parent_.lock(); }

private:
    friend class ContainerBuilder;
    friend class LifetimeScope;
    Container() = default;

    // The service from this container or a parent; nullptr when none registered it.
    void* Lookup(std::type_index type) const;
    [[noreturn]] static void Missing(std::string_view typeName);
    void* Provide(detail::Registration& r) const;
    // Locates and injects the scene components, then makes the entry points.
    void Run(Scene* scene);
    // Starts the entry points, in registration order.
    void StartEntryPoints();

    mutable std::unordered_map<std::type_index, detail::Registration> registrations_;
    std::vector<std::type_index> order_;  // registration order
    std::weak_ptr<Container> parent_;
    bool hasParent_ = false;
    bool disposed_ = false;
    mutable std::vector<std::shared_ptr<void>> made_;  // singletons in order of completion
};

// Collects registrations, then builds a Container. Registering one type twice fails.
class ContainerBuilder {
public:
    // `scene` is where RegisterComponentInHierarchy looks; a scope passes its own scene.
    explicit ContainerBuilder(Scene* scene = nullptr) : scene_(scene) {}

    // An object owned elsewhere that outlives the container, as the service T.
    template <class T>
    void RegisterInstance(T& instance);
    // A shared object, as the service T; the container keeps a reference to it.
    template <class T>
    void RegisterInstance(std::shared_ptr<T> instance);
    // T, made on first resolve (see the header comment for how it is made).
    template <class T>
    void RegisterSingleton();
    template <class T>
    void RegisterSingleton(Factory<T> factory);
    // The first component of type T in the builder's scene (inactive objects included), found
    // and injected during Build(). Build fails when the scene holds none.
    template <class T>
    void RegisterComponentInHierarchy();
    // A singleton made during Build() and started after it, in registration order; also
    // resolvable as T.
    template <class T>
    void RegisterEntryPoint();
    template <class T>
    void RegisterEntryPoint(Factory<T> factory);

    // Makes the container: locates the scene components, injects them in registration order,
    // makes the entry points and starts them in registration order. `parent` (may be null)
    // serves what this container lacks; the container does not keep it alive.
    std::shared_ptr<Container> Build(const std::shared_ptr<Container>& parent = nullptr);

private:
    friend class LifetimeScope;

    // Build without starting the entry points: a scope holds its container before they start.
    std::shared_ptr<Container> BuildUnstarted(const std::shared_ptr<Container>& parent);

    template <class T>
    detail::Registration& Add(detail::Kind kind);
    template <class T>
    void SetMake(detail::Registration& r, Factory<T> factory);

    Scene* scene_;
    std::unique_ptr<Container> container_{new Container()};
    bool built_ = false;
};

// ---- implementation of the templates ----

template <class T>
T& Container::Resolve() const {
    void* p = Lookup(std::type_index(typeid(T)));
    if (p == nullptr) {
        Missing(detail::TypeName<T>());
    }
    return *static_cast<T*>(p);
}

template <class T>
T* Container::TryResolve() const {
    return static_cast<T*>(Lookup(std::type_index(typeid(T))));
}

template <class T>
detail::Registration& ContainerBuilder::Add(detail::Kind kind) {
    ARENA_ASSERT(!built_, "di: registering on a ContainerBuilder that was already built");
    auto [it, fresh] =
        container_->registrations_.try_emplace(std::type_index(typeid(T)), detail::Registration{});
    ARENA_ASSERT(fresh, (std::string("di: type '") + std::string(detail::TypeName<T>()) +
                         "' is registered twice in one container")
                            .c_str());
    container_->order_.push_back(std::type_index(typeid(T)));
    it->second.kind = kind;
    it->second.typeName = detail::TypeName<T>();
    return it->second;
}

template <class T>
void ContainerBuilder::SetMake(detail::Registration& r, Factory<T> factory) {
    ARENA_ASSERT(factory != nullptr, "di: a registration needs a factory");
    r.make = [factory = std::move(factory)](const Container& c,
                                            std::shared_ptr<void>& owned) -> void* {
        std::unique_ptr<T> made = factory(c);
        ARENA_ASSERT(made != nullptr, (std::string("di: the factory of '") +
                                       std::string(detail::TypeName<T>()) + "' returned null")
                                          .c_str());
        detail::InjectInto(*made, c);
        T* raw = made.get();
        owned = std::shared_ptr<T>(std::move(made));
        return raw;
    };
}

template <class T>
void ContainerBuilder::RegisterInstance(T& instance) {
    Add<T>(detail::Kind::Instance).object = &instance;
}

template <class T>
void ContainerBuilder::RegisterInstance(std::shared_ptr<T> instance) {
    ARENA_ASSERT(instance != nullptr, "di: RegisterInstance with a null shared_ptr");
    detail::Registration& r = Add<T>(detail::Kind::Instance);
    r.object = instance.get();
    r.shared = std::move(instance);
}

template <class T>
void ContainerBuilder::RegisterSingleton() {
    RegisterSingleton<T>([](const Container& c) { return detail::MakeDefault<T>(c); });
}

template <class T>
void ContainerBuilder::RegisterSingleton(Factory<T> factory) {
    SetMake<T>(Add<T>(detail::Kind::Singleton), std::move(factory));
}

template <class T>
void ContainerBuilder::RegisterComponentInHierarchy() {
    static_assert(std::is_base_of_v<Component, T>,
                  "RegisterComponentInHierarchy needs a Component");
    ARENA_ASSERT(scene_ != nullptr,
                 "di: RegisterComponentInHierarchy needs a builder with a scene (a scope's)");
    detail::Registration& r = Add<T>(detail::Kind::Component);
    r.find = [](Scene& scene, ObjectId& owner) -> void* {
        for (const auto& root : scene.Roots()) {
            if (root->IsDestroying()) {
                continue;
            }
            if (T* t = root->template GetComponentInChildren<T>(true)) {
                owner = t->GetGameObject().Id();
                return t;
            }
        }
        return nullptr;
    };
    r.inject = [](void* p, const Container& c) { detail::InjectInto(*static_cast<T*>(p), c); };
}

template <class T>
void ContainerBuilder::RegisterEntryPoint() {
    RegisterEntryPoint<T>([](const Container& c) { return detail::MakeDefault<T>(c); });
}

template <class T>
void ContainerBuilder::RegisterEntryPoint(Factory<T> factory) {
    static_assert(std::is_base_of_v<IStartable, T>, "an entry point must derive di::IStartable");
    detail::Registration& r = Add<T>(detail::Kind::EntryPoint);
    SetMake<T>(r, std::move(factory));
    r.startable = [](void* p) -> IStartable* { return static_cast<T*>(p); };
}

}  // namespace arena::di
