/*
 * Turns a failed wiring check into an assertion failure whose message locates the component by its
 * hierarchy path.
 */
#include "platform/core/wiring.h"

#include "platform/base/assert.h"
#include "platform/core/object.h"

namespace arena {

std::string HierarchyPath(const Component& component) {
    std::string path;
    for (const Transform* t = &component.GetTransform(); t != nullptr; t = t->Parent()) {
        // The walk goes from leaf to root, so each name is prepended: "Nameplate", then
        // "Car/Nameplate"; the empty test avoids a trailing slash.
        path = path.empty() ? t->GetGameObject().Name() : t->GetGameObject().Name() + "/" + path;
    }
    return path;
}

namespace detail {

void WiringFailed(const Component& who, const char* component, const char* what, const char* file,
                  int line) {
    const std::string message = std::string(component) + " on '" + HierarchyPath(who) +
                                "': " + what + " was not found at creation";
    // This call must not return, because WiringFailed is declared [[noreturn]].
    AssertFailed("wired", message.c_str(), file, line);
}

}  // namespace detail
}  // namespace arena
