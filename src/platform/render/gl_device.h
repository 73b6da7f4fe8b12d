#pragma once

// The GL ES 3.0 / WebGL2 side of the renderer: shaders, buffers, the mesh cache and the draw
// calls. Internal to platform_render; only made once a context is current.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/color.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/ui/painter.h"

namespace arena::render {

struct ViewUniforms {
    Mat4 viewProjection;
    Vec3 eye;
    Vec3 right;
    Vec3 up;
    Vec3 lightDirection;  // the way the light travels, unit length
    Color lightColor;     // premultiplied by intensity
    Color skyAmbient;     // premultiplied by ambient intensity
    Color groundAmbient;
    float rim = 0;
    Color fogColor;
    float fogStart = 0;
    float fogEnd = 0;
    bool fog = false;
};

struct ViewRect {
    int x = 0, y = 0, width = 0, height = 0;  // pixels from the top-left
};

// Instance layouts shared with the renderer (floats, with colours as packed bytes).
inline constexpr int kMeshInstanceFloats = 13;     // 3 model rows, tint
inline constexpr int kSpriteInstanceFloats = 11;   // 2 axis columns, origin, colour, shape
inline constexpr int kParticleInstanceFloats = 5;  // position, size, colour
inline constexpr int kTrailVertexFloats = 4;       // position, colour

class GlDevice {
public:
    GlDevice();
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // Prepares a view: viewport, scissor and clearing.
    void BeginView(const ViewRect& rect, int framebufferHeight, bool clearColor, bool clearDepth,
                   const Color& clear);
    void SetView(const ViewUniforms& view);
    // Uploads the instances of one camera and draws each batch from its range.
    void DrawMeshes(const std::vector<DrawBatch>& batches, const std::vector<float>& instances);
    void DrawSprites(const std::vector<float>& instances, int count);
    void DrawParticles(const std::vector<float>& instances, int alphaCount, int additiveCount);
    void DrawTrails(const std::vector<float>& vertices, int vertexCount);
    // Makes the mesh's GPU copy now rather than at its first draw.
    void Preload(const MeshRef& mesh);
    // Drops GPU copies of meshes no renderer holds any more.
    void CollectMeshes();

    // UI.
    uint32_t CreateTexture(int width, int height, ui::TextureFormat format, const uint8_t* pixels);
    void UpdateTexture(uint32_t texture, int width, int height, ui::TextureFormat format,
                       const uint8_t* pixels);
    void DrawUi(const ui::DrawList& list, int width, int height,
                const std::vector<uint32_t>& textures, const std::vector<uint8_t>& alphaFlags);

    void ReadPixels(int width, int height, std::vector<uint8_t>& rgba);
    void EndFrame();
    // The context is lost and its objects with it: the destructor makes no GL calls.
    void Abandon() { abandoned_ = true; }

private:
    struct GpuMesh {
        std::weak_ptr<const Mesh> owner;
        uint32_t vao = 0, vbo = 0, ibo = 0;
        uint32_t version = 0;
        int indexCount = 0;
    };
    struct Program {
        uint32_t id = 0;
        int viewProjection = -1, eye = -1, right = -1, up = -1, lightDirection = -1,
            lightColor = -1, sky = -1, ground = -1, rim = -1, fogColor = -1, fogRange = -1,
            screen = -1, texture = -1, alphaTexture = -1;
    };
    GpuMesh& Upload(const MeshRef& mesh);
    // Draws once with every program in the state of its real draws: a browser's GL (and a
    // software one) compiles a program for a state at its first draw, which would otherwise
    // come in whatever frame first needs it.
    void Warm();
    void Use(const Program& p);
    static Program Link(const char* vs, const char* fs);
    void StreamBuffer(uint32_t buffer, const void* data, size_t bytes, size_t& capacity);

    Program lit_, sprite_, particle_, trail_, ui_;
    ViewUniforms view_{};
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    uint32_t instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;
    uint32_t quadBuffer_ = 0;
    uint32_t spriteVao_ = 0, particleVao_ = 0, trailVao_ = 0, uiVao_ = 0;
    uint32_t spriteBuffer_ = 0, particleBuffer_ = 0, trailBuffer_ = 0, uiVertexBuffer_ = 0,
             uiIndexBuffer_ = 0;
    size_t spriteCapacity_ = 0, particleCapacity_ = 0, trailCapacity_ = 0, uiVertexCapacity_ = 0,
           uiIndexCapacity_ = 0;
    uint32_t whiteTexture_ = 0;
    int framesSinceCollect_ = 0;
    bool abandoned_ = false;
};

}  // namespace arena::render
