/*
 * Places a camera from its targets each late frame. `Goal` computes the wanted placement,
 * `FitFraming` adapts field of view and distance to the aspect ratio, and `SmoothDamp` moves the
 * position there with `velocity_` carried between frames. The first placement jumps through
 * `Snap`, so the camera does not glide in from where it was created.
 */
#include "platform/render/follow_camera.h"

#include <cmath>

#include "platform/render/camera.h"

namespace arena::render {

namespace {

// Critically damped spring towards `goal` (per axis), exact for any step length.
Vec3 SmoothDamp(Vec3 current, Vec3 goal, Vec3& velocity, float smoothTime, float dt) {
    if (smoothTime <= 1e-4f) {
        velocity = Vec3::Zero();
        return goal;
    }
    if (dt <= 0.0f) {
        return current;
    }
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x): x = 1 gives about 0.368. It stays between 0 and 1 for positive x, so a
    // long frame cannot make the spring blow up.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - goal;
    Vec3 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * decay;
    return goal + (change + temp) * decay;
}

float HalfTan(float degrees) {
    return Tan(degrees * 0.5f * kDegToRad);
}
float FovFromHalfTan(float t) {
    return 2.0f * Atan(t) * kRadToDeg;
}

}  // namespace

FollowFraming FitFraming(const FollowCameraDef& def, float aspect) {
    FollowFraming f{def.baseFieldOfView, 1.0f};
    if (!def.fitToAspect || aspect <= 0.0f) {
        return f;
    }
    // Horizontal half-width per unit distance that must stay visible.
    float needed = HalfTan(def.minHorizontalFieldOfView);
    // With the defaults, aspect 0.6 needs a half-tangent of 0.364 / 0.6 = 0.607, about 62.5
    // degrees. Aspect 0.5 needs 0.728, above the 65-degree cap of 0.637, so the distance grows by
    // about 1.14 instead.
    if (HalfTan(def.baseFieldOfView) * aspect >= needed) {
        return f;
    }
    float vertical = needed / aspect;
    float cap = HalfTan(def.maxFieldOfView);
    if (vertical <= cap) {
        f.fieldOfView = FovFromHalfTan(vertical);
        return f;
    }
    f.fieldOfView = def.maxFieldOfView;
    f.distanceScale = needed / (cap * aspect);
    return f;
}

void FollowCamera::Goal(Vec3& position, Quat& rotation) const {
    const Transform& self = GetTransform();
    Transform* follow = follow_.Get();
    Transform* look = lookAt_.Get();
    if (follow == nullptr && look == nullptr) {
        position = self.Position();
        rotation = self.Rotation();
        return;
    }
    float distanceScale = 1.0f;
    if (const Camera* cam = GetComponent<Camera>()) {
        distanceScale = FitFraming(def_, cam->Aspect()).distanceScale;
    }
    // With one target missing, the other serves as both pivot and aim.
    Vec3 pivot = follow != nullptr ? follow->Position() : look->Position();
    Vec3 aim = (look != nullptr ? look->Position() : pivot) + def_.lookOffset;
    Vec3 base = pivot + def_.followOffset * distanceScale;
    rotation = Quat::LookRotation(aim - base, Vec3::Up());
    position = base;
    // Added after the rotation is fixed, so the offset shifts the picture without turning the view
    // back to the aim point.
    if (const CameraOffset* extension = GetComponent<CameraOffset>()) {
        // The extension is in the camera's own axes: x right, y up, z along the view.
        position = base + rotation * extension->Offset();
    }
}

void FollowCamera::ApplyFraming() {
    if (!def_.fitToAspect) {
        return;
    }
    if (Camera* cam = GetComponent<Camera>()) {
        cam->SetFieldOfView(FitFraming(def_, cam->Aspect()).fieldOfView);
    }
}

void FollowCamera::Snap() {
    ApplyFraming();
    Vec3 p;
    Quat r;
    Goal(p, r);
    GetTransform().SetPositionAndRotation(p, r);
    // Speed left from earlier smoothing would otherwise carry the camera past its new place.
    velocity_ = Vec3::Zero();
    snapped_ = true;
}

void FollowCamera::OnStart() {
    Snap();
}

void FollowCamera::OnLateFrame() {
    // Covers a late frame that comes before any snap.
    if (!snapped_) {
        Snap();
        return;
    }
    ApplyFraming();
    Vec3 goal;
    Quat rotation;
    Goal(goal, rotation);
    float dt = GetEngine().Time().deltaTime;
    Vec3 p = SmoothDamp(GetTransform().Position(), goal, velocity_, def_.positionDamping, dt);
    // The view direction stays the rig's: the camera translates, it does not swing.
    GetTransform().SetPositionAndRotation(p, rotation);
}

}  // namespace arena::render
