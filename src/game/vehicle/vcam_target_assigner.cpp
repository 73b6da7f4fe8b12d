/*
 * Gives the camera component on the same object one transform both to follow and to look at, once,
 * in the start step.
 */
#include "game/vehicle/vcam_target_assigner.h"

#include "platform/core/wiring.h"
#include "platform/render/follow_camera.h"

namespace GameAssets::Scripts {

VCamTargetAssigner::VCamTargetAssigner() : VCamTargetAssigner(Def{}) {}

VCamTargetAssigner::VCamTargetAssigner(const Def& def) : target_(def.target) {}

void VCamTargetAssigner::OnStart() {
    arena::render::FollowCamera* camera =
        arena::Wired(GetComponent<arena::render::FollowCamera>(), *this, "VCamTargetAssigner",
                     "the FollowCamera on its object");
    // Kept before the target check, so the camera reference is set even when no target was
    // assigned.
    virtualCamera_ = camera;
    arena::Transform* target = target_.Get();
    if (target == nullptr) {
        return;  // no target assigned: the camera stays as it is
    }
    camera->SetFollow(target);
    camera->SetLookAt(target);
}

}  // namespace GameAssets::Scripts
