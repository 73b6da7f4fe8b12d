#pragma once

// Draws a shared mesh at its object's transform, lit by the scene's directional light. All
// enabled mesh renderers that share one mesh are drawn together in one instanced draw call.

#include <cstdint>

#include "platform/core/engine.h"
#include "platform/render/mesh.h"

namespace arena::render {

inline constexpr uint32_t kDefaultLayer = 1u << 0;

class MeshRenderer : public Component {
public:
    // `tint` multiplies the vertex colours; layers are matched against a camera's cullingMask.
    explicit MeshRenderer(MeshRef mesh, Color tint = Color::White(),
                          uint32_t layers = kDefaultLayer);

    const MeshRef& GetMesh() const { return mesh_; }
    void SetMesh(MeshRef mesh);
    Color GetColor() const { return tint_; }
    void SetColor(const Color& tint);
    uint32_t Layers() const { return layers_; }
    void SetLayers(uint32_t layers) { layers_ = layers; }

    // Draws the mesh turning about `localAxis` (a unit vector in the object's space) at
    // `degreesPerSecond` of game time, from the angle 0 when it was last enabled. The turn is
    // made at drawing, for the cameras that see the mesh: the transform stays as it is and a
    // mesh no camera sees costs nothing. 0 degrees per second: no turn.
    void SetSpin(Vec3 localAxis, float degreesPerSecond);
    // The turn's angle in degrees, in [0, 360), at the current game time.
    float SpinAngle() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;
    MeshRef mesh_;
    Color tint_;
    uint32_t tintRgba_;
    uint32_t layers_;
    uint32_t batch_ = ~0u;  // index of the renderer's batch while registered
    uint32_t slot_ = 0;     // position inside that batch
    Vec3 spinAxis_{0, 1, 0};
    float spinSpeed_ = 0;   // degrees per second
    double spinStart_ = 0;  // game time of the angle 0
};

enum class SpriteShape : uint8_t { Square, Circle, Triangle };

struct SpriteDef {
    Vec2 size{1, 1};  // world units
    Color color = Color::White();
    SpriteShape shape = SpriteShape::Square;
    // Flat sprites lie in the object's x-z plane facing +y (ground markers, shadows); the
    // others stand in the x-y plane. Both are visible from either side, unlit, alpha blended.
    bool flat = true;
    uint32_t layers = kDefaultLayer;
};

class SpriteRenderer : public Component {
public:
    explicit SpriteRenderer(const SpriteDef& def = {}) : def_(def) {}

    Color GetColor() const { return def_.color; }
    void SetColor(const Color& c) { def_.color = c; }
    SpriteDef& Def() { return def_; }
    const SpriteDef& Def() const { return def_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;
    SpriteDef def_;
    uint32_t slot_ = ~0u;
};

}  // namespace arena::render
