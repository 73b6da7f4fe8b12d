/*
 * Finds a scope's parent, builds the scope's container on top of the parent's, and disposes that
 * container with the scope. EnsureBuilt runs from the creation step or from a child that needs its
 * parent first, so a parent is built before its children whatever the creation order. The parent
 * is set directly or looked up by type at build time, and the later of the two settings wins.
 */
#include "platform/di/lifetime_scope.h"

#include <string>

namespace arena::di {

void LifetimeScope::SetParent(LifetimeScope* parent) {
    ARENA_ASSERT(parent != this, "di: a scope cannot be its own parent");
    parent_ = Ref<LifetimeScope>(parent);
    // Kept apart from parent_ so that FindParent can tell a scope that never had a parent from one
    // whose parent has since gone.
    parentSet_ = parent != nullptr;
    parentFinder_ = nullptr;
    parentTypeName_ = {};
}

const Container& LifetimeScope::GetContainer() const {
    ARENA_ASSERT(container_ != nullptr, "di: the scope's container is not built yet");
    ARENA_ASSERT(!container_->IsDisposed(), "di: the scope was destroyed with its container");
    return *container_;
}

LifetimeScope* LifetimeScope::FindParent() const {
    if (parentFinder_ != nullptr) {
        LifetimeScope* parent = parentFinder_(GetEngine());
        ARENA_ASSERT(parent != nullptr,
                     (std::string("di: the parent scope of type '") + std::string(parentTypeName_) +
                      "' is not in the loaded scenes")
                         .c_str());
        ARENA_ASSERT(parent != this, "di: a scope cannot be its own parent");
        return parent;
    }
    if (parentSet_) {
        LifetimeScope* parent = parent_.Get();
        ARENA_ASSERT(parent != nullptr && !parent->GetGameObject().IsDestroying(),
                     "di: the parent scope set on this scope is gone");
        return parent;
    }
    return nullptr;
}

void LifetimeScope::EnsureBuilt() {
    if (container_ != nullptr) {
        return;
    }
    // building_ is still set while the parents build, so with A under B under A the second entry
    // into A stops here instead of recursing without end.
    ARENA_ASSERT(!building_, "di: scope parents form a cycle");
    building_ = true;
    std::shared_ptr<Container> parentContainer;
    if (LifetimeScope* parent = FindParent()) {
        // A parent made in the same batch but later than this scope builds first.
        parent->EnsureBuilt();
        ARENA_ASSERT(!parent->container_->IsDisposed(), "di: the parent scope was destroyed");
        parentContainer = parent->container_;
    }
    ContainerBuilder builder(GetGameObject().GetScene());
    if (parentContainer == nullptr) {
        builder.RegisterInstance<Engine>(GetEngine());
    }
    Configure(builder);
    container_ = builder.BuildUnstarted(parentContainer);
    building_ = false;
    // Started once the scope holds its container: what they make may already look it up.
    container_->StartEntryPoints();
}

LifetimeScope::~LifetimeScope() {
    if (container_ != nullptr) {
        container_->Dispose();
    }
}

}  // namespace arena::di
