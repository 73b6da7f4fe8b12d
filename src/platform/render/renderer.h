#pragma once

// The renderer: an engine System that draws every enabled camera in System::OnDraw, after
// the late step (the follow camera has moved by then), then the UI overlays on top.
//
// It starts headless: everything but the GL calls runs (batching, culling, particle and
// trail geometry, statistics), so tests and servers can use the components without a GPU.
// The app makes a GL ES 3.0 / WebGL2 context current and calls InitGpu() once; from then on
// OnDraw issues GL calls into the default framebuffer. The app presents (swaps) after Step.
//
//   auto& renderer = engine.RequireSystem<render::Renderer>();
//   renderer.InitGpu();                           // with the context current
//   renderer.SetSurface({fbW, fbH, winW, winH});  // every frame, before engine.Step
//   renderer.AddOverlay([&](ui::Painter& p, int w, int h) { p.Draw(list, w, h); });

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/ui/painter.h"

namespace arena::render {

// The drawable surface: framebuffer pixels and window (logical) size. They differ on
// high-density screens; pixelRatio = framebufferWidth / windowWidth.
struct Surface {
    int framebufferWidth = 1080;
    int framebufferHeight = 1920;
    int windowWidth = 1080;
    int windowHeight = 1920;
};

// What a frame's OnDraw builds.
enum class DrawMode {
    // Every camera's meshes, sprites, particles and trails, then the overlays (the default,
    // headless too: only the GL calls are left out then).
    Screen,
    // Nothing that only a picture shows: no camera's geometry, no overlay; the statistics stay
    // at zero. For headless runs that nobody looks at (the headless runner of matches): the
    // game's logic reads nothing that drawing builds. An overlay's work that logic can see
    // (the UI's layout with the drawn camera) is then the app's to do in its place.
    Nothing,
};

// Counts of the last drawn frame, summed over cameras.
struct RenderStats {
    int cameras = 0;
    int meshBatches = 0;      // instanced draw calls of meshes
    int meshInstances = 0;    // instances drawn
    int culledInstances = 0;  // instances outside a camera's view
    int sprites = 0;
    int particles = 0;
    int trailSegments = 0;
    int overlayCommands = 0;
};

// One group of mesh renderers sharing a mesh.
struct MeshBatchInfo {
    const Mesh* mesh = nullptr;
    size_t renderers = 0;
};

class GlDevice;
class UiPainter;
struct Frustum;

// A range of one camera's mesh instances that share a mesh.
struct DrawBatch {
    const MeshRef* mesh = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;
};

class Renderer : public System {
public:
    explicit Renderer(Engine& engine);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Starts drawing with the GL ES 3 context current on this thread. Once.
    void InitGpu();
    // False before InitGpu and while the context is lost.
    bool Headless() const { return device_ == nullptr; }

    // The context was lost (a browser may take it from a page at any time) and every GPU
    // object with it. Frames go on as when headless (the game runs, nothing is drawn) until
    // RestoreGpu. Harmless when lost already.
    void LoseGpu();
    // With the context given back (current again): the shaders, buffers and meshes are made
    // again, every texture is made again and its owner uploads its pixels anew (text images
    // are drawn again as labels use them; see ui::Painter::ContentsGeneration), and drawing
    // resumes. A renderer that never had a GPU makes none, but its textures' owners are told.
    void RestoreGpu();
    bool GpuLost() const { return gpuLost_; }
    // Times RestoreGpu made the GPU's objects again.
    int GpuRestores() const { return gpuRestores_; }

    // A mesh that scenes will show later (a model that only appears mid-match): its GPU copy is
    // made now when drawing on a GPU (else as InitGpu or RestoreGpu makes the GPU's objects),
    // so the frame that first shows it uploads nothing. Held until the renderer goes.
    void Preload(MeshRef mesh);

    void SetSurface(const Surface& surface);
    const Surface& GetSurface() const { return surface_; }
    float PixelRatio() const;

    // Screen until set; the app chooses it, before or between frames.
    void SetDrawMode(DrawMode mode) { drawMode_ = mode; }
    DrawMode GetDrawMode() const { return drawMode_; }

    const RenderStats& Stats() const { return stats_; }
    // The trail ribbons of the last camera drawn, headless too: x, y, z and a packed colour a
    // vertex, six vertices a segment. Ribbons wholly outside its view are left out.
    const std::vector<float>& TrailVertices() const { return trailVertices_; }
    // Batches of enabled mesh renderers, one per distinct mesh.
    std::vector<MeshBatchInfo> MeshBatches() const;

    // The painter for the UI toolkit's textures and draw lists (headless too).
    ui::Painter& Painter();
    // Called after the scene in every drawn frame (not in DrawMode::Nothing) with the painter and
    // the framebuffer size, in the order added. Returns an id for RemoveOverlay.
    using OverlayFn = std::function<void(ui::Painter&, int width, int height)>;
    int AddOverlay(OverlayFn fn);
    void RemoveOverlay(int id);

    // The enabled camera of lowest depth, or nullptr.
    Camera* MainCamera() const;

    // Reads the framebuffer (RGBA8, top row first) as last drawn; false when headless.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);

    void OnDraw() override;

private:
    friend class Camera;
    friend class DirectionalLight;
    friend class MeshRenderer;
    friend class SpriteRenderer;
    friend class ParticleSystem;
    friend class TrailRenderer;

    struct Batch {
        MeshRef mesh;
        std::vector<MeshRenderer*> members;
    };

    void Add(MeshRenderer& r);
    void Remove(MeshRenderer& r);
    template <class T>
    static void AddTo(std::vector<T*>& list, T& item);
    template <class T>
    static void RemoveFrom(std::vector<T*>& list, T& item);

    void DrawCamera(Camera& camera);
    // Appends the trail's ribbon to trailVertices_, unless it lies wholly outside the frustum.
    void BuildTrail(const TrailRenderer& trail, Vec3 eye, const Frustum& frustum);

    Engine& engine_;
    Surface surface_{};
    RenderStats stats_{};
    DrawMode drawMode_ = DrawMode::Screen;
    std::unique_ptr<GlDevice> device_;
    std::unique_ptr<UiPainter> painter_;
    bool gpuWanted_ = false;  // InitGpu was called
    bool gpuLost_ = false;
    int gpuRestores_ = 0;

    std::vector<Batch> batches_;
    std::unordered_map<const Mesh*, uint32_t> batchByMesh_;
    std::vector<Camera*> cameras_;
    std::vector<DirectionalLight*> lights_;
    std::vector<SpriteRenderer*> sprites_;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<TrailRenderer*> trails_;
    std::vector<std::pair<int, OverlayFn>> overlays_;
    std::vector<MeshRef> preloaded_;
    int nextOverlayId_ = 1;

    // Per-frame scratch, kept to avoid allocations in steady state.
    std::vector<float> meshInstances_;    // 12 floats of model rows + 1 packed tint each
    std::vector<DrawBatch> drawBatches_;  // instance ranges of this camera's batches
    std::vector<float> spriteInstances_;
    std::vector<float> particleInstances_;  // x, y, z, size, packed colour
    std::vector<uint32_t> particleAdditiveStart_;
    std::vector<float> trailVertices_;  // x, y, z, packed colour
    std::vector<Vec3> trailPoints_;     // one trail's points and ages, oldest first
    std::vector<float> trailAges_;
    std::vector<Camera*> sortedCameras_;
};

}  // namespace arena::render
