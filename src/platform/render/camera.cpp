/*
 * Converts between world space and framebuffer pixels. The viewport's pixel rectangle gives the
 * aspect ratio, which shapes the projection; projection times view then serves both directions,
 * directly for world to screen and inverted for screen to ray. Nothing is cached, so a changed
 * surface, transform or setting shows in the next call.
 */
#include "platform/render/camera.h"

#include <cmath>

#include "platform/render/renderer.h"

namespace arena::render {

void Camera::ViewportPixels(int& x, int& y, int& width, int& height) const {
    const Surface& s = GetRenderer().GetSurface();
    const ViewportRect& r = def_.viewport;
    auto px = [](float f, int size) {
        return static_cast<int>(std::lround(f * static_cast<float>(size)));
    };
    x = px(r.x, s.framebufferWidth);
    y = px(r.y, s.framebufferHeight);
    // Edges are rounded, not sizes, so neighbouring viewports share a border. On 101 pixels two
    // halves become 51 and 50, with no gap or overlap.
    width = px(r.x + r.width, s.framebufferWidth) - x;
    height = px(r.y + r.height, s.framebufferHeight) - y;
}

float Camera::Aspect() const {
    int x, y, w, h;
    ViewportPixels(x, y, w, h);
    return h > 0 && w > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
}

Mat4 Camera::View() const {
    const Transform& t = GetTransform();
    return Mat4::View(t.Position(), t.Rotation());
}

Mat4 Camera::Projection() const {
    float aspect = Aspect();
    if (def_.orthographic) {
        float h = def_.orthographicSize;
        return Mat4::Orthographic(-h * aspect, h * aspect, -h, h, def_.nearClip, def_.farClip);
    }
    return Mat4::Perspective(def_.fieldOfView, aspect, def_.nearClip, def_.farClip);
}

Mat4 Camera::ViewProjection() const {
    return Projection() * View();
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    int vx, vy, vw, vh;
    ViewportPixels(vx, vy, vw, vh);
    Vec4 clip = ViewProjection().Multiply({world.x, world.y, world.z, 1.0f});
    // Keeps the division finite for points in the plane of the camera, where clip w is zero in
    // perspective.
    float w = std::fabs(clip.w) > 1e-7f ? clip.w : 1e-7f;
    float ndcX = clip.x / w;
    float ndcY = clip.y / w;
    const Transform& t = GetTransform();
    float depth = Dot(world - t.Position(), t.Forward());
    return {static_cast<float>(vx) + (ndcX * 0.5f + 0.5f) * static_cast<float>(vw),
            static_cast<float>(vy) + (0.5f - ndcY * 0.5f) * static_cast<float>(vh), depth};
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    int vx, vy, vw, vh;
    ViewportPixels(vx, vy, vw, vh);
    float ndcX =
        vw > 0 ? (screen.x - static_cast<float>(vx)) / static_cast<float>(vw) * 2.0f - 1.0f : 0.0f;
    float ndcY =
        vh > 0 ? 1.0f - (screen.y - static_cast<float>(vy)) / static_cast<float>(vh) * 2.0f : 0.0f;
    // Unprojecting both clip planes serves perspective and orthographic cameras alike; the ray
    // starts on the near plane, not at the camera's position.
    Mat4 inv = ViewProjection().Inverse();
    Vec3 nearPoint = inv.MultiplyPoint({ndcX, ndcY, -1.0f});
    Vec3 farPoint = inv.MultiplyPoint({ndcX, ndcY, 1.0f});
    return {nearPoint, (farPoint - nearPoint).Normalized()};
}

}  // namespace arena::render
