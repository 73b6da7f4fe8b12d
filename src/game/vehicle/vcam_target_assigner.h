#pragma once

// Points the follow camera on its own object at a target when the scene starts.

#include "platform/core/object.h"

namespace arena::render {
class FollowCamera;
}

namespace GameAssets::Scripts {

class VCamTargetAssigner : public arena::Component {
public:
    // Values the editor assigns.
    struct Def {
        arena::Transform* target = nullptr;  // none: the camera is left as it is
    };

    VCamTargetAssigner();
    explicit VCamTargetAssigner(const Def& def);

protected:
    void OnStart() override;

private:
    arena::Ref<arena::Transform> target_;
    arena::Ref<arena::render::FollowCamera> virtualCamera_;
};

}  // namespace GameAssets::Scripts
