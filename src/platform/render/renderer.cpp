/*
 * Keeps the lists of enabled drawable components and turns them, once per camera and frame, into
 * flat arrays of floats that the GL device uploads and draws. Components enter and leave through
 * their OnEnable and OnDisable; mesh renderers are grouped into one batch per shared mesh, the
 * others sit in plain lists. OnDraw orders the cameras by depth, DrawCamera filters by layer,
 * culls and packs for each, and the overlays paint last over the whole surface. Culling, packing
 * and counting also run without a device, so statistics do not depend on a GPU. The device can be
 * lost and made again while the registrations stay as they are.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/render/gl_device.h"
#include "platform/render/ui_painter.h"

namespace arena::render {

namespace {

// Copies the bits instead of converting the value, so a packed colour can travel in a float array
// and reach the GPU as the same four bytes.
inline float BitsAsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Default sun when the scene has no DirectionalLight.
const LightDef kDefaultLight{};
// Normalized because ViewUniforms expects a unit vector; this is the way the light travels, so the
// negative y shines downwards.
const Vec3 kDefaultLightDirection = Vec3{0.35f, -1.0f, 0.55f}.Normalized();

}  // namespace

// The six planes of a camera's view volume, taken from its view-projection matrix, with their
// normals pointing inwards. It tests world-space spheres.
struct Frustum {
    Vec4 planes[6];

    explicit Frustum(const Mat4& vp) {
        auto row = [&](int r) { return Vec4{vp(r, 0), vp(r, 1), vp(r, 2), vp(r, 3)}; };
        Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        auto add = [](Vec4 a, Vec4 b, float s) {
            return Vec4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w};
        };
        // A point is inside when its clip x, y and z lie between -w and w. The left side, x + w >=
        // 0, is therefore row 3 plus row 0 applied to the point, and the right side is row 3 minus
        // row 0; the other pairs follow the same way.
        planes[0] = add(r3, r0, 1);
        planes[1] = add(r3, r0, -1);
        planes[2] = add(r3, r1, 1);
        planes[3] = add(r3, r1, -1);
        planes[4] = add(r3, r2, 1);
        planes[5] = add(r3, r2, -1);
        // With unit normals the plane equation gives a distance in world units, which Sees needs
        // to compare it with a radius. A plane with almost no normal is left unscaled to avoid
        // dividing by zero.
        for (Vec4& p : planes) {
            float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            if (len > 1e-12f) {
                p = {p.x / len, p.y / len, p.z / len, p.w / len};
            }
        }
    }

    // Rejects a sphere only when it lies wholly behind one plane. One that is outside near a
    // corner may still pass, which costs a needless draw but never hides something visible.
    bool Sees(Vec3 c, float radius) const {
        for (const Vec4& p : planes) {
            if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -radius) {
                return false;
            }
        }
        return true;
    }
};

// ---- registration of components ----

template <class T>
void Renderer::AddTo(std::vector<T*>& list, T& item) {
    // A slot of ~0u means not registered, so adding twice leaves a single entry.
    if (item.slot_ != ~0u) {
        return;
    }
    item.slot_ = static_cast<uint32_t>(list.size());
    list.push_back(&item);
}

// Removes in constant time by moving the last item into the gap and telling it its new slot. The
// order of the list changes, and so does the draw order of what is in it.
template <class T>
void Renderer::RemoveFrom(std::vector<T*>& list, T& item) {
    if (item.slot_ == ~0u) {
        return;
    }
    uint32_t slot = item.slot_;
    list[slot] = list.back();
    list[slot]->slot_ = slot;
    list.pop_back();
    // Must come after the swap: when the item is itself the last one, the swap writes its old slot
    // back into it.
    item.slot_ = ~0u;
}

// A renderer without a mesh is not registered. The first one to use a mesh opens its batch, and
// later ones join it.
void Renderer::Add(MeshRenderer& r) {
    if (r.batch_ != ~0u || r.mesh_ == nullptr) {
        return;
    }
    // The offered index is the place the new batch will take, and it is ignored if the mesh is
    // already known. The raw pointer can serve as key because the batch holds a MeshRef, so the
    // address is not reused while the entry exists.
    auto [it, added] =
        batchByMesh_.try_emplace(r.mesh_.get(), static_cast<uint32_t>(batches_.size()));
    if (added) {
        batches_.push_back(Batch{r.mesh_, {}});
    }
    Batch& b = batches_[it->second];
    r.batch_ = it->second;
    r.slot_ = static_cast<uint32_t>(b.members.size());
    b.members.push_back(&r);
}

// Takes the renderer out by swapping in the batch's last member, then drops the batch if nobody is
// left in it, which also releases the renderer's hold on the mesh.
void Renderer::Remove(MeshRenderer& r) {
    if (r.batch_ == ~0u) {
        return;
    }
    uint32_t index = r.batch_;
    Batch& b = batches_[index];
    b.members[r.slot_] = b.members.back();
    b.members[r.slot_]->slot_ = r.slot_;
    b.members.pop_back();
    r.batch_ = ~0u;
    if (b.members.empty()) {
        // Keep the table dense: move the last batch into the freed place.
        batchByMesh_.erase(b.mesh.get());
        // With batches 0, 1 and 2, emptying 0 moves batch 2 there, and both its map entry and its
        // members' batch_ must change to 0. The emptied mesh's key is erased before this, while
        // `b` still refers to it; the move overwrites it.
        uint32_t last = static_cast<uint32_t>(batches_.size() - 1);
        if (index != last) {
            batches_[index] = std::move(batches_[last]);
            batchByMesh_[batches_[index].mesh.get()] = index;
            for (MeshRenderer* m : batches_[index].members) {
                m->batch_ = index;
            }
        }
        batches_.pop_back();
    }
}

// The packed tint is kept beside the colour so drawing need not pack it for each camera; SetColor
// updates the two together.
MeshRenderer::MeshRenderer(MeshRef mesh, Color tint, uint32_t layers)
    : mesh_(std::move(mesh)), tint_(tint), tintRgba_(PackRgba8(tint)), layers_(layers) {}

// The renderer has to leave the batch of its old mesh before joining another, since a batch draws
// one mesh for all its members. Changing to a null mesh leaves it unregistered, as Add turns it
// away.
void MeshRenderer::SetMesh(MeshRef mesh) {
    if (mesh == mesh_) {
        return;
    }
    Renderer* renderer = GetEngine().GetSystem<Renderer>();
    bool registered = batch_ != ~0u;
    if (registered && renderer != nullptr) {
        renderer->Remove(*this);
    }
    mesh_ = std::move(mesh);
    if (registered && renderer != nullptr) {
        renderer->Add(*this);
    }
}

void MeshRenderer::SetColor(const Color& tint) {
    tint_ = tint;
    tintRgba_ = PackRgba8(tint);
}

void MeshRenderer::SetSpin(Vec3 localAxis, float degreesPerSecond) {
    spinAxis_ = localAxis;
    spinSpeed_ = degreesPerSecond;
    // A new spin starts from angle 0, so changing the speed in mid-turn makes the mesh jump back
    // to its unturned pose.
    spinStart_ = GetEngine().Time().time;
}

float MeshRenderer::SpinAngle() const {
    if (spinSpeed_ == 0) {
        return 0;
    }
    const double turns = static_cast<double>(spinSpeed_) * (GetEngine().Time().time - spinStart_);
    // Worked out in double and reduced to one turn before the cast, so the angle stays
    // fine-grained after a long run. fmod keeps the sign: -90 degrees per second after one second
    // gives -90, returned as 270.
    const double angle = std::fmod(turns, 360.0);
    return static_cast<float>(angle < 0 ? angle + 360.0 : angle);
}

void MeshRenderer::OnEnable() {
    spinStart_ = GetEngine().Time().time;
    GetEngine().RequireSystem<Renderer>().Add(*this);
}
// Looked up instead of required, so a component disabled when there is no renderer simply does
// nothing.
void MeshRenderer::OnDisable() {
    if (Renderer* r = GetEngine().GetSystem<Renderer>()) {
        r->Remove(*this);
    }
}

void SpriteRenderer::OnEnable() {
    Renderer::AddTo(GetEngine().RequireSystem<Renderer>().sprites_, *this);
}
void SpriteRenderer::OnDisable() {
    if (Renderer* r = GetEngine().GetSystem<Renderer>()) {
        Renderer::RemoveFrom(r->sprites_, *this);
    }
}

// The pointer is kept so later calls need no lookup; GetRenderer asserts that this step has run.
void Camera::OnCreate() {
    renderer_ = &GetEngine().RequireSystem<Renderer>();
}
void Camera::OnEnable() {
    auto& list = GetRenderer().cameras_;
    if (std::find(list.begin(), list.end(), this) == list.end()) {
        list.push_back(this);
    }
}
// Erasing keeps the order of the rest, so cameras of equal depth go on drawing in the order they
// were enabled.
void Camera::OnDisable() {
    auto& list = GetRenderer().cameras_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}
Renderer& Camera::GetRenderer() const {
    ARENA_ASSERT(renderer_ != nullptr, "Camera: used before its creation step");
    return *renderer_;
}

void DirectionalLight::OnEnable() {
    auto& list = GetEngine().RequireSystem<Renderer>().lights_;
    if (std::find(list.begin(), list.end(), this) == list.end()) {
        list.push_back(this);
    }
}
// The order is kept here because DrawCamera uses the front light: when that one goes, the next
// earliest enabled takes over.
void DirectionalLight::OnDisable() {
    if (Renderer* r = GetEngine().GetSystem<Renderer>()) {
        r->lights_.erase(std::remove(r->lights_.begin(), r->lights_.end(), this), r->lights_.end());
    }
}

void ParticleSystem::OnEnable() {
    Renderer::AddTo(GetEngine().RequireSystem<Renderer>().particleSystems_, *this);
    // Movement made while disabled must not count as a path, or the first step would lay particles
    // by distance all along it.
    hasLastPosition_ = false;
    // A cycle time of 0 marks a system that has not advanced yet. One disabled in mid-cycle
    // carries on where it was, and a finished one-shot stays finished.
    if (def_.playOnAwake && !playing_ && cycleTime_ == 0.0f) {
        Play();
    }
}
void ParticleSystem::OnDisable() {
    if (Renderer* r = GetEngine().GetSystem<Renderer>()) {
        Renderer::RemoveFrom(r->particleSystems_, *this);
    }
}

void TrailRenderer::OnEnable() {
    Renderer& renderer = GetEngine().RequireSystem<Renderer>();
    Renderer::AddTo(renderer.trails_, *this);
    // Lets the late step see the draw mode and skip its work in frames that draw nothing.
    renderer_ = &renderer;
}
void TrailRenderer::OnDisable() {
    // Without this, enabling the trail again elsewhere could draw a ribbon from the old place to
    // the new one.
    Clear();
    if (Renderer* r = GetEngine().GetSystem<Renderer>()) {
        Renderer::RemoveFrom(r->trails_, *this);
    }
    renderer_ = nullptr;
}

// ---- Renderer ----

Renderer::Renderer(Engine& engine) : engine_(engine), painter_(std::make_unique<UiPainter>()) {}

Renderer::~Renderer() {
    // Components still registered lose their renderer quietly.
    for (Batch& b : batches_) {
        // Marking members as unregistered matters because a renderer may be disabled or given
        // another mesh after this point, and its index would lead nowhere.
        for (MeshRenderer* m : b.members) {
            m->batch_ = ~0u;
        }
    }
    for (SpriteRenderer* s : sprites_)
        s->slot_ = ~0u;
    for (ParticleSystem* p : particleSystems_)
        p->slot_ = ~0u;
    for (TrailRenderer* t : trails_) {
        t->slot_ = ~0u;
        t->renderer_ = nullptr;
    }
    // The painter goes first because it was handed a pointer to the device.
    painter_.reset();
    device_.reset();
}

void Renderer::InitGpu() {
    ARENA_ASSERT(!gpuWanted_, "Renderer::InitGpu called twice");
    // Stays set for good, through a loss as well, and tells RestoreGpu that a device is wanted.
    gpuWanted_ = true;
    device_ = std::make_unique<GlDevice>();
    painter_->AttachDevice(device_.get());
    // Meshes passed to Preload before the device existed were only listed; they are uploaded now.
    for (const MeshRef& mesh : preloaded_) {
        device_->Preload(mesh);
    }
}

void Renderer::LoseGpu() {
    if (gpuLost_) {
        return;
    }
    gpuLost_ = true;
    if (device_ != nullptr) {
        // The painter lets go of the device before it is destroyed, and Abandon comes before the
        // reset so that the destructor makes no GL calls on a lost context. Until RestoreGpu,
        // frames are still culled and counted but not drawn.
        painter_->DetachDevice();
        device_->Abandon();
        device_.reset();
    }
}

void Renderer::RestoreGpu() {
    if (gpuWanted_) {
        // The old device is gone (LoseGpu) or its objects are stale (a restore without a loss).
        if (device_ != nullptr) {
            painter_->DetachDevice();
            // The assignment below destroys the old device after the new one is built. Unless
            // abandoned, it would delete its objects by number, and those numbers may by then
            // belong to the new device.
            device_->Abandon();
        }
        device_ = std::make_unique<GlDevice>();
        painter_->AttachDevice(device_.get());
        for (const MeshRef& mesh : preloaded_) {
            device_->Preload(mesh);
        }
    }
    painter_->MarkContentsLost();
    gpuLost_ = false;
    ++gpuRestores_;
}

// The list shares ownership, so a preloaded mesh lives as long as the renderer and is uploaded
// again to each new device. Calling this before InitGpu is fine.
void Renderer::Preload(MeshRef mesh) {
    ARENA_ASSERT(mesh != nullptr, "Renderer::Preload: no mesh");
    if (device_ != nullptr) {
        device_->Preload(mesh);
    }
    preloaded_.push_back(std::move(mesh));
}

void Renderer::SetSurface(const Surface& surface) {
    ARENA_ASSERT(surface.framebufferWidth >= 0 && surface.framebufferHeight >= 0,
                 "Renderer::SetSurface: negative size");
    surface_ = surface;
}

// Framebuffer pixels per window unit: 2560 over 1280 gives 2. A window without width gives 1,
// avoiding a division by zero.
float Renderer::PixelRatio() const {
    return surface_.windowWidth > 0 ? static_cast<float>(surface_.framebufferWidth) /
                                          static_cast<float>(surface_.windowWidth)
                                    : 1.0f;
}

std::vector<MeshBatchInfo> Renderer::MeshBatches() const {
    std::vector<MeshBatchInfo> out;
    out.reserve(batches_.size());
    for (const Batch& b : batches_) {
        out.push_back({b.mesh.get(), b.members.size()});
    }
    return out;
}

ui::Painter& Renderer::Painter() {
    return *painter_;
}

int Renderer::AddOverlay(OverlayFn fn) {
    ARENA_ASSERT(fn != nullptr, "Renderer::AddOverlay: empty function");
    // Ids count up and are not reused after removal, so an old id cannot remove a newer overlay.
    int id = nextOverlayId_++;
    overlays_.emplace_back(id, std::move(fn));
    return id;
}

void Renderer::RemoveOverlay(int id) {
    // Keeps the order of the others, which is the order they paint in; an unknown id changes
    // nothing.
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(),
                                   [id](const auto& o) { return o.first == id; }),
                    overlays_.end());
}

// Picks the lowest depth, the camera that is drawn first. On a tie the one enabled earlier wins,
// and without cameras the result is null.
Camera* Renderer::MainCamera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras_) {
        if (best == nullptr || c->Def().depth < best->Def().depth) {
            best = c;
        }
    }
    return best;
}

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    // Without a device the output arguments are left untouched, so the caller must check the
    // result before using them.
    if (device_ == nullptr) {
        return false;
    }
    width = surface_.framebufferWidth;
    height = surface_.framebufferHeight;
    device_->ReadPixels(width, height, rgba);
    return true;
}

void Renderer::OnDraw() {
    // Cleared before the mode is checked, so a frame that draws nothing reports zeros and not the
    // last frame's counts.
    stats_ = RenderStats{};
    if (drawMode_ == DrawMode::Nothing) {
        return;
    }
    // Sorts a copy, leaving cameras_ in the order of enabling that breaks ties.
    sortedCameras_.assign(cameras_.begin(), cameras_.end());
    // Insertion sort: stable, no allocation, few cameras.
    for (size_t i = 1; i < sortedCameras_.size(); ++i) {
        Camera* c = sortedCameras_[i];
        size_t j = i;
        // The strict comparison leaves equal depths in order. Depths 2, 0, 1 become 0, 2, 1 after
        // the first insertion and 0, 1, 2 after the second.
        while (j > 0 && sortedCameras_[j - 1]->Def().depth > c->Def().depth) {
            sortedCameras_[j] = sortedCameras_[j - 1];
            --j;
        }
        sortedCameras_[j] = c;
    }
    // Clearing is otherwise done by the cameras, so with none of them the surface is cleared to
    // black here.
    if (device_ != nullptr && sortedCameras_.empty()) {
        device_->BeginView({0, 0, surface_.framebufferWidth, surface_.framebufferHeight},
                           surface_.framebufferHeight, true, true, Color::Black());
    }
    for (Camera* camera : sortedCameras_) {
        DrawCamera(*camera);
    }
    if (device_ != nullptr) {
        // The last camera may have left the viewport and scissor on its own part of the surface;
        // overlays need all of it, with the cameras' picture kept.
        device_->BeginView({0, 0, surface_.framebufferWidth, surface_.framebufferHeight},
                           surface_.framebufferHeight, false, false, Color::Black());
    }
    for (size_t i = 0; i < overlays_.size(); ++i) {
        overlays_[i].second(*painter_, surface_.framebufferWidth, surface_.framebufferHeight);
    }
    stats_.overlayCommands = painter_->TakeCommandCount();
    if (device_ != nullptr) {
        device_->EndFrame();
    }
}

// Fills the scratch arrays for one camera and then hands them to the device. The arrays are
// cleared, not freed, so their memory serves the next camera and frame. A camera with an empty
// viewport is skipped and not counted.
void Renderer::DrawCamera(Camera& camera) {
    ViewRect rect;
    camera.ViewportPixels(rect.x, rect.y, rect.width, rect.height);
    if (rect.width <= 0 || rect.height <= 0) {
        return;
    }
    ++stats_.cameras;
    const CameraDef& def = camera.Def();
    const uint32_t mask = def.cullingMask;
    const Mat4 vp = camera.ViewProjection();
    const Transform& ct = camera.GetTransform();
    const Vec3 eye = ct.Position();
    const Frustum frustum(vp);

    // Meshes: one instance range per batch.
    meshInstances_.clear();
    drawBatches_.clear();
    // Running count of packed instances, and so the first instance of the next batch's range.
    uint32_t total = 0;
    for (const Batch& b : batches_) {
        const Mesh& mesh = *b.mesh;
        const Vec3 center = mesh.BoundsCenter();
        const float radius = mesh.BoundsRadius();
        uint32_t count = 0;
        for (const MeshRenderer* r : b.members) {
            if ((r->layers_ & mask) == 0) {
                continue;
            }
            const Mat4* world = &r->GetTransform().LocalToWorld();
            const Mat4& m = *world;
            // Squared lengths of the matrix's three axis columns. The largest gives a scale at
            // which the bounding sphere still holds an unevenly scaled mesh: scales 1, 2 and 3
            // give 9, then 3.
            float sx = m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2];
            float sy = m.m[4] * m.m[4] + m.m[5] * m.m[5] + m.m[6] * m.m[6];
            float sz = m.m[8] * m.m[8] + m.m[9] * m.m[9] + m.m[10] * m.m[10];
            float scale = std::sqrt(std::max(sx, std::max(sy, sz)));
            Mat4 spun;
            if (r->spinSpeed_ != 0) {
                // Culled with a sphere that holds the mesh at every angle of its turn: centred
                // on the axis, grown by the bounds centre's distance from it.
                const Vec3 onAxis = r->spinAxis_ * Dot(center, r->spinAxis_);
                // For bounds centred at (3, 1, 0) with radius 1 and a turn about y, the sphere
                // sits at (0, 1, 0) and reaches 3 + 1 = 4. The projection onto the axis needs a
                // unit axis.
                const float reach = radius + (center - onAxis).Length();
                if (!frustum.Sees(m.MultiplyPoint(onAxis), reach * scale)) {
                    ++stats_.culledInstances;
                    continue;
                }
                // Multiplied on the right, so the mesh turns in its own space before the object's
                // transform places it. The angle is worked out only for meshes that passed the
                // culling test.
                spun = m * Mat4::TRS(Vec3{}, Quat::AngleAxis(r->SpinAngle(), r->spinAxis_),
                                     Vec3{1, 1, 1});
                world = &spun;
            } else if (!frustum.Sees(m.MultiplyPoint(center), radius * scale)) {
                ++stats_.culledInstances;
                continue;
            }
            // Three rows of four floats plus the tint make the 13 of kMeshInstanceFloats. The
            // fourth row is left out, being constant for a transform without projection.
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 4; ++col) {
                    meshInstances_.push_back((*world)(row, col));
                }
            }
            meshInstances_.push_back(BitsAsFloat(r->tintRgba_));
            ++count;
        }
        // Batches with nothing visible are not listed. With 3, 0 and 5 visible members, the ranges
        // are 3 from 0 and 5 from 3. The entry points at the batch's own MeshRef, so batches_ must
        // not change before the draw below.
        if (count > 0) {
            drawBatches_.push_back({&b.mesh, total, count});
            ++stats_.meshBatches;
        }
        total += count;
    }
    // Added up over the cameras, so a mesh seen by two of them counts twice.
    stats_.meshInstances += static_cast<int>(total);

    // Sprites: the quad's two axes and its centre.
    spriteInstances_.clear();
    int spriteCount = 0;
    for (const SpriteRenderer* s : sprites_) {
        const SpriteDef& sd = s->def_;
        if ((sd.layers & mask) == 0) {
            continue;
        }
        const Mat4& m = s->GetTransform().LocalToWorld();
        // The matrix columns carry the object's rotation and scale, so scaling them by the size
        // gives the quad's full edges in world space.
        Vec3 ax = Vec3{m.m[0], m.m[1], m.m[2]} * sd.size.x;
        Vec3 ay =
            (sd.flat ? Vec3{m.m[8], m.m[9], m.m[10]} : Vec3{m.m[4], m.m[5], m.m[6]}) * sd.size.y;
        Vec3 o{m.m[12], m.m[13], m.m[14]};
        // Half the quad's diagonal, which reaches its corners when the edges are perpendicular:
        // about 0.71 for a 1 by 1 sprite.
        float radius = 0.5f * std::sqrt(ax.SqrLength() + ay.SqrLength());
        if (!frustum.Sees(o, radius)) {
            continue;
        }
        // The order must match the sprite layout in gl_device.h. The colour keeps its bits, while
        // the shape is converted to a number, so Circle arrives as 1.0.
        const float vals[kSpriteInstanceFloats] = {ax.x,
                                                   ax.y,
                                                   ax.z,
                                                   ay.x,
                                                   ay.y,
                                                   ay.z,
                                                   o.x,
                                                   o.y,
                                                   o.z,
                                                   BitsAsFloat(PackRgba8(sd.color)),
                                                   static_cast<float>(sd.shape)};
        spriteInstances_.insert(spriteInstances_.end(), vals, vals + kSpriteInstanceFloats);
        ++spriteCount;
    }
    stats_.sprites += spriteCount;

    // Particles: alpha-blended ones first, then additive.
    particleInstances_.clear();
    int alphaCount = 0;
    int additiveCount = 0;
    // Going over the systems twice leaves each blend mode in one unbroken run, so two counts are
    // enough for the device to split the array.
    for (int pass = 0; pass < 2; ++pass) {
        ParticleBlend blend = pass == 0 ? ParticleBlend::Alpha : ParticleBlend::Additive;
        for (const ParticleSystem* ps : particleSystems_) {
            const ParticleSystemDef& pd = ps->def_;
            if (pd.blend != blend || (pd.layers & mask) == 0) {
                continue;
            }
            // Particles are packed without a frustum test; layers are the only filter.
            for (const Particle& p : ps->particles_) {
                float t = p.lifetime > 0 ? Clamp01(p.age / p.lifetime) : 1.0f;
                // A start size of 0.3 with an endSizeFactor of 0.5 is 0.225 halfway through its
                // life.
                float size = p.size * LerpF(1.0f, pd.endSizeFactor, t);
                uint32_t rgba = p.rgba;
                if (pd.fadeOut) {
                    // Alpha is the top byte of the packed colour. It falls linearly and is
                    // rounded: 255 at half the lifetime gives 127.5 + 0.5 = 128, and the other
                    // three bytes are put back unchanged.
                    uint32_t a = (rgba >> 24) & 0xffu;
                    a = static_cast<uint32_t>(static_cast<float>(a) * (1.0f - t) + 0.5f);
                    rgba = (rgba & 0x00ffffffu) | (a << 24);
                }
                const float vals[kParticleInstanceFloats] = {p.position.x, p.position.y,
                                                             p.position.z, size, BitsAsFloat(rgba)};
                particleInstances_.insert(particleInstances_.end(), vals,
                                          vals + kParticleInstanceFloats);
                (pass == 0 ? alphaCount : additiveCount)++;
            }
        }
    }
    stats_.particles += alphaCount + additiveCount;

    // Trails.
    trailVertices_.clear();
    for (const TrailRenderer* t : trails_) {
        if ((t->def_.layers & mask) != 0) {
            BuildTrail(*t, eye, frustum);
        }
    }
    // Four floats make a vertex and six vertices a segment.
    int trailVertexCount = static_cast<int>(trailVertices_.size() / kTrailVertexFloats);
    stats_.trailSegments += trailVertexCount / 6;

    // Placed after the packing so the statistics are complete without a GPU.
    if (device_ == nullptr) {
        return;
    }
    // One light serves the whole view: the earliest enabled, or the default when there is none.
    const DirectionalLight* light = lights_.empty() ? nullptr : lights_.front();
    const LightDef& ld = light != nullptr ? light->Def() : kDefaultLight;
    ViewUniforms u;
    u.viewProjection = vp;
    u.eye = eye;
    u.right = ct.Right();
    u.up = ct.Up();
    u.lightDirection = light != nullptr ? light->Direction().Normalized() : kDefaultLightDirection;
    u.lightColor = ld.color.Scaled(ld.intensity);
    u.skyAmbient = ld.skyAmbient.Scaled(ld.ambientIntensity);
    u.groundAmbient = ld.groundAmbient.Scaled(ld.ambientIntensity);
    u.rim = ld.rim;
    u.fog = def.fog;
    // Fog takes the clear colour, so distant things fade into the background.
    u.fogColor = def.clearColor;
    u.fogStart = def.fogStart;
    // Keeps the end at least 0.001 beyond the start, so the fog range cannot be zero or negative.
    u.fogEnd = std::max(def.fogEnd, def.fogStart + 1e-3f);
    // ClearMode::None leaves both colour and depth, Color clears both, and what remains clears
    // depth alone, keeping the picture underneath.
    device_->BeginView(rect, surface_.framebufferHeight, def.clearMode == ClearMode::Color,
                       def.clearMode != ClearMode::None, def.clearColor);
    device_->SetView(u);
    // Meshes go first so that the blended sprites and particles mix with a picture that already
    // holds them.
    device_->DrawMeshes(drawBatches_, meshInstances_);
    device_->DrawTrails(trailVertices_, trailVertexCount);
    device_->DrawSprites(spriteInstances_, spriteCount);
    device_->DrawParticles(particleInstances_, alphaCount, additiveCount);
}

// Appends the trail as separate triangles to trailVertices_, which all trails of the camera share.
// `eye` turns view-aligned ribbons towards the camera.
void Renderer::BuildTrail(const TrailRenderer& trail, Vec3 eye, const Frustum& frustum) {
    const TrailDef& td = trail.def_;
    const size_t laid = trail.count_;
    // The current position joins the laid points while emitting, so the ribbon reaches the object
    // even when it has not yet moved minVertexDistance from the last point.
    const bool head = td.emitting && trail.IsActiveAndEnabled();
    const size_t n = laid + (head ? 1 : 0);
    // A ribbon needs two points, which also makes pts[i - 1] valid at the last one; ages are
    // divided by the time, so it must be positive.
    if (n < 2 || td.time <= 0) {
        return;
    }
    // The ribbon's points, oldest first, with the live head last: the ring read once.
    const Vec3 headPos = trail.GetTransform().Position();
    trailPoints_.resize(n);
    trailAges_.resize(n);
    const double now = engine_.Time().time;
    const size_t ring = trail.points_.size();
    // The box starts at the object even when that point is not drawn; this can only make the test
    // below more generous.
    Vec3 lo = headPos, hi = headPos;
    for (size_t i = 0, j = trail.head_; i < laid; ++i) {
        const TrailPoint& p = trail.points_[j];
        trailPoints_[i] = p.position;
        trailAges_[i] = static_cast<float>(now - p.time);
        lo = {std::min(lo.x, p.position.x), std::min(lo.y, p.position.y),
              std::min(lo.z, p.position.z)};
        hi = {std::max(hi.x, p.position.x), std::max(hi.y, p.position.y),
              std::max(hi.z, p.position.z)};
        if (++j == ring) {
            j = 0;
        }
    }
    if (head) {
        trailPoints_[laid] = headPos;
        trailAges_[laid] = 0;
    }
    const float lift = td.alignment == TrailAlignment::Flat ? 0.02f : 0.0f;
    // Every vertex lies within the points' box grown by the widest half width (and the lift):
    // a ribbon wholly outside the view adds nothing to the picture.
    const float reach = 0.5f * std::max(std::abs(td.startWidth), std::abs(td.endWidth)) + lift;
    const Vec3 mid = (lo + hi) * 0.5f;
    if (!frustum.Sees(mid, (hi - lo).Length() * 0.5f + reach + 1e-3f)) {
        return;
    }

    const size_t base = trailVertices_.size();
    // Sized once so `out` can walk through without the vector moving: 5 points give 4 segments of
    // 6 vertices, or 96 floats.
    trailVertices_.resize(base + (n - 1) * 6 * kTrailVertexFloats);
    float* out = trailVertices_.data() + base;
    const Vec3* pts = trailPoints_.data();
    Vec3 prevLeft{}, prevRight{};
    uint32_t prevColor = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vec3 p = pts[i];
        // Each point looks towards the next; the last has none and uses the direction of the
        // segment leading to it.
        const Vec3 dir = i + 1 < n ? pts[i + 1] - p : p - pts[i - 1];
        // Flat ribbons turn the direction a quarter round in the x-z plane. The others take the
        // vector perpendicular to both the ribbon and the line to the eye, which shows their full
        // width to the camera.
        Vec3 side =
            td.alignment == TrailAlignment::Flat ? Vec3{dir.z, 0, -dir.x} : Cross(dir, eye - p);
        side = side.Normalized();
        const float t = Clamp01(trailAges_[i] / td.time);
        // Width and colour follow age, not position in the list. From 0.25 to 0 at t = 0.4 the
        // width is 0.15, so each edge lies 0.075 from the middle.
        const float halfWidth = 0.5f * LerpF(td.startWidth, td.endWidth, t);
        const uint32_t color = PackRgba8(LerpColor(td.startColor, td.endColor, t));
        const Vec3 left = p - side * halfWidth + Vec3{0, lift, 0};
        const Vec3 right = p + side * halfWidth + Vec3{0, lift, 0};
        if (i > 0) {
            const float pc = BitsAsFloat(prevColor);
            const float c = BitsAsFloat(color);
            auto put = [&out](Vec3 v, float packed) {
                out[0] = v.x;
                out[1] = v.y;
                out[2] = v.z;
                out[3] = packed;
                out += kTrailVertexFloats;
            };
            // Two triangles that share the diagonal from prevLeft to right. The older end keeps
            // its own colour, so the fade runs smoothly along the segment.
            put(prevLeft, pc);
            put(prevRight, pc);
            put(right, c);
            put(prevLeft, pc);
            put(right, c);
            put(left, c);
        }
        // The next segment starts from these same two corners, so the ribbon has no gaps at its
        // bends.
        prevLeft = left;
        prevRight = right;
        prevColor = color;
    }
}

}  // namespace arena::render
