/*
 * Resolves services by type along a chain of containers, and makes, starts and destroys the
 * singletons among them. The builder hands over a filled container, Run then locates scene
 * components and makes entry points, and StartEntryPoints follows once all of them exist. Lazy
 * resolves and the build both go through Provide, which records what it makes in made_ so that
 * Dispose can unwind it.
 */
#include "platform/di/container.h"

namespace arena::di {

namespace {

std::string Named(std::string_view before, std::string_view typeName, std::string_view after) {
    std::string s(before);
    s += typeName;
    s += after;
    return s;
}

}  // namespace

Container::~Container() {
    Dispose();
}

void Container::Missing(std::string_view typeName) {
    std::string msg =
        Named("di: no registration of type '", typeName, "' in this container or its parents");
    AssertFailed("registered", msg.c_str(), __FILE__, __LINE__);
}

void* Container::Lookup(std::type_index type) const {
    ARENA_ASSERT(!disposed_, "di: resolving from a disposed container (its scope was destroyed)");
    auto it = registrations_.find(type);
    if (it != registrations_.end()) {
        return Provide(it->second);
    }
    // hasParent_ tells a root from a container whose parent has expired; the weak pointer alone is
    // null in both cases.
    if (!hasParent_) {
        return nullptr;
    }
    std::shared_ptr<const Container> parent = parent_.lock();
    ARENA_ASSERT(parent != nullptr, "di: the parent container is gone (its scope was destroyed)");
    // The parent makes its services with itself as the container, so their factories receive the
    // parent and not the child that asked.
    return parent->Lookup(type);
}

void* Container::Provide(detail::Registration& r) const {
    switch (r.kind) {
        case detail::Kind::Instance:
            return r.object;
        case detail::Kind::Component:
            ARENA_ASSERT(ResolveObject(r.componentOwner) != nullptr,
                         Named("di: the registered component '", r.typeName,
                               "' was destroyed while its container lives")
                             .c_str());
            return r.object;
        case detail::Kind::Singleton:
        case detail::Kind::EntryPoint:
            break;
    }
    if (r.object != nullptr) {
        return r.object;
    }
    ARENA_ASSERT(!r.making,
                 Named("di: circular dependency: making '", r.typeName, "' needs itself").c_str());
    // Stays set through the factory and Inject: if A resolves B and B resolves A, the second
    // request for A finds no object yet and trips the assertion above instead of recursing.
    r.making = true;
    std::shared_ptr<void> owned;
    void* object = r.make(*this, owned);
    r.making = false;
    r.object = object;
    made_.push_back(std::move(owned));
    return object;
}

// Components are all located before the first is injected, so an Inject can resolve one registered
// later. Entry points come last; one already made by an earlier resolve is reused by Provide.
void Container::Run(Scene* scene) {
    for (std::type_index type : order_) {
        detail::Registration& r = registrations_.at(type);
        if (r.kind != detail::Kind::Component) {
            continue;
        }
        r.object = r.find(*scene, r.componentOwner);
        ARENA_ASSERT(
            r.object != nullptr,
            (Named("di: no component of type '", r.typeName, "' in scene '") + scene->Name() + "'")
                .c_str());
    }
    for (std::type_index type : order_) {
        detail::Registration& r = registrations_.at(type);
        if (r.kind == detail::Kind::Component && r.inject) {
            r.inject(r.object, *this);
        }
    }
    for (std::type_index type : order_) {
        detail::Registration& r = registrations_.at(type);
        if (r.kind == detail::Kind::EntryPoint) {
            Provide(r);
        }
    }
}

void Container::StartEntryPoints() {
    for (std::type_index type : order_) {
        detail::Registration& r = registrations_.at(type);
        if (r.kind == detail::Kind::EntryPoint) {
            r.startable(r.object)->Start();
        }
    }
}

void Container::Dispose() {
    if (disposed_) {
        return;
    }
    // Set before teardown, so a nested Dispose returns at once and a destructor that resolves from
    // here meets the assertion in Lookup.
    disposed_ = true;
    // Reverse order of making: a singleton goes before the ones it was made from.
    while (!made_.empty()) {
        std::shared_ptr<void> last = std::move(made_.back());
        made_.pop_back();
        last.reset();
    }
    registrations_.clear();
    order_.clear();
}

std::shared_ptr<Container> ContainerBuilder::Build(const std::shared_ptr<Container>& parent) {
    std::shared_ptr<Container> c = BuildUnstarted(parent);
    c->StartEntryPoints();
    return c;
}

std::shared_ptr<Container> ContainerBuilder::BuildUnstarted(
    const std::shared_ptr<Container>& parent) {
    ARENA_ASSERT(!built_, "di: ContainerBuilder::Build called twice");
    built_ = true;
    std::shared_ptr<Container> c(container_.release());
    if (parent != nullptr) {
        ARENA_ASSERT(!parent->IsDisposed(), "di: building under a disposed parent container");
        c->parent_ = parent;
        c->hasParent_ = true;
    }
    // The parent link must be in place by now, since injection and the making of entry points may
    // already resolve through it.
    c->Run(scene_);
    return c;
}

}  // namespace arena::di
