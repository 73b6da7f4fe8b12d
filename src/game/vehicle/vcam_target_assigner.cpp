/*
 * Looks up the follow camera beside it at start and gives it one transform both to follow and to
 * look at; if either the camera or the target is missing, nothing is changed.
 */
#include "game/vehicle/vcam_target_assigner.h"

#include "platform/render/follow_camera.h"

namespace GameAssets::Scripts {

VCamTargetAssigner::VCamTargetAssigner() : VCamTargetAssigner(Def{}) {}

VCamTargetAssigner::VCamTargetAssigner(const Def& def) : target_(def.target) {}

void VCamTargetAssigner::OnStart() {
    virtualCamera_ = GetComponent<arena::render::FollowCamera>();
    arena::render::FollowCamera* camera = virtualCamera_.Get();
    arena::Transform* target = target_.Get();
    if (camera == nullptr || target == nullptr) {
        return;
    }
    camera->SetFollow(target);
    camera->SetLookAt(target);
}

}  // namespace GameAssets::Scripts
