#pragma once

// A camera on a scene object: it looks along its transform's forward axis (+z) with its up
// axis (+y). Screen points are in framebuffer pixels, origin at the top-left corner of the
// whole surface, y growing downwards (the pixels the UI painter draws in).

#include <cstdint>

#include "platform/core/engine.h"
#include "platform/render/color.h"

namespace arena::render {

class Renderer;

enum class ClearMode { Color, DepthOnly, None };

// A part of the surface, as fractions of its size; origin top-left.
struct ViewportRect {
    float x = 0, y = 0, width = 1, height = 1;
};

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct CameraDef {
    float fieldOfView = 50.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 400.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;  // half the view height in world units
    Color clearColor = Color::Hex(0x8fd3f4);
    ClearMode clearMode = ClearMode::Color;
    ViewportRect viewport{};
    int depth = 0;               // cameras draw in increasing depth
    uint32_t cullingMask = ~0u;  // layers this camera draws
    float fogStart = 60.0f;      // distance where the scene starts fading to the fog colour
    float fogEnd = 220.0f;
    bool fog = true;  // fog colour = clear colour
};

class Camera : public Component {
public:
    explicit Camera(const CameraDef& def = {}) : def_(def) {}

    // Settings; changes apply from the next draw.
    CameraDef& Def() { return def_; }
    const CameraDef& Def() const { return def_; }
    void SetFieldOfView(float degrees) { def_.fieldOfView = degrees; }
    float FieldOfView() const { return def_.fieldOfView; }
    void SetClearColor(const Color& c) { def_.clearColor = c; }

    // Width over height of this camera's viewport on the current surface.
    float Aspect() const;
    // The viewport in framebuffer pixels (x, y from the top-left, width, height).
    void ViewportPixels(int& x, int& y, int& width, int& height) const;

    Mat4 View() const;
    Mat4 Projection() const;
    Mat4 ViewProjection() const;

    // Pixel position (x, y) of a world point, and its depth in world units along the view
    // (negative behind the camera, where x and y are mirrored and meaningless).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // The ray from the camera through a pixel (x, y).
    Ray ScreenPointToRay(Vec2 screen) const;

    Renderer& GetRenderer() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    CameraDef def_;
    Renderer* renderer_ = nullptr;
};

// The scene's sun: light travels along the transform's forward axis.
struct LightDef {
    Color color = Color::Hex(0xfff4e0);
    float intensity = 0.72f;
    Color skyAmbient = Color::Hex(0xb9d4ee);     // ambient from above
    Color groundAmbient = Color::Hex(0x6a6470);  // ambient from below
    float ambientIntensity = 0.5f;
    float rim = 0.22f;  // brightening of silhouettes, 0 switches it off
};

class DirectionalLight : public Component {
public:
    explicit DirectionalLight(const LightDef& def = {}) : def_(def) {}
    LightDef& Def() { return def_; }
    const LightDef& Def() const { return def_; }
    Vec3 Direction() const { return GetTransform().Forward(); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    LightDef def_;
};

}  // namespace arena::render
