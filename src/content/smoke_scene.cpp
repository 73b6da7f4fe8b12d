/*
 * Builds a drivable arena and runs its per-frame rules. RegisterSmokeScene hands the engine a
 * builder, and BuildSmokeScene creates the walls, car, camera, traps and gears in turn, ending
 * with the HUD, which needs the finished car. Each frame SmokeDriver settles on one steering
 * vector (joystick first, then keys, then demo) and passes it to the VehiclePhysics on the same
 * object. GearField watches the car's position, moves the gears it reaches and raises the driver's
 * count.
 */
#include "content/smoke_scene.h"

#include <vector>

#include "content/cars.h"
#include "content/effects.h"
#include "content/palette.h"
#include "content/smoke_hud.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/follow_camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/vehicle/vehicle_physics.h"

namespace arena::content {

namespace pal = palette;

namespace {

constexpr float kDashSeconds = 1.5f;
constexpr float kPickupRadius = 1.7f;
// Indexed by model number in the showcase loop, so it needs an entry for every model
// CarModelCount() reports.
const float kShowcaseScales[10] = {1.0f, 1.1f, 1.2f, 1.3f, 1.42f, 1.54f, 1.66f, 1.8f, 1.95f, 2.1f};

// Braces evaluate left to right, so x is drawn before z and a given random state yields the same
// spots.
Vec3 RandomSpot(Random& r, float half) {
    return {r.Range(-half, half), 0, r.Range(-half, half)};
}

}  // namespace

// Collects the gears the car drives through and lays them out again elsewhere.
class GearField : public Component {
public:
    GearField(Transform& car, float half) : car_(&car), half_(half) {}
    // Keeps a bare pointer, so the gear must live as long as the field. The builder ensures this
    // by parenting gears to the field's own object.
    void Add(Transform& gear) { gears_.push_back(&gear); }

protected:
    void OnFrame() override {
        Transform* car = car_.Get();
        if (car == nullptr) {
            return;
        }
        Vec3 c = car->Position();
        Random& random = GetEngine().GetRandom();
        for (Transform* g : gears_) {
            Vec3 p = g->Position();
            float dx = p.x - c.x, dz = p.z - c.z;
            // Compares squares on the ground plane, ignoring height: offsets 1.0 and 1.3 give
            // 2.69, under 2.89, and collect; 1.2 and 1.3 give 3.13 and do not.
            if (dx * dx + dz * dz > kPickupRadius * kPickupRadius) {
                continue;
            }
            GetEngine().Instantiate(PickupEffect(), p + Vec3{0, 0.6f, 0}, Quat::Identity());
            // The gear is moved, not destroyed, so the list stays unchanged during the loop and
            // the arena keeps its gear count. A new spot may be near the car, and then it is
            // collected next frame.
            g->SetPosition(RandomSpot(random, half_));
            if (auto* driver = car->GetGameObject().GetComponent<SmokeDriver>()) {
                ++driver->collected_;
            }
        }
    }

private:
    Ref<Transform> car_;
    float half_;
    std::vector<Transform*> gears_;
};

void SmokeDriver::OnStart() {
    // The demo's timed dash cannot fire on its first frame, where the clock equals dt and the test
    // reads dt < dt. Without this call the first dash would wait seven seconds.
    if (autoDrive_) {
        Dash();
    }
}

// Sets the timer rather than adding to it: a call with 0.4 s left goes back to 1.5 s. OnFrame
// checks IsDashing() before calling.
void SmokeDriver::Dash() {
    dashLeft_ = kDashSeconds;
    if (auto* v = GetComponent<vehicle::VehiclePhysics>()) {
        v->Boost();
    }
    // Found by type, so a second particle system under the car could be switched instead of
    // TrapFx.
    if (auto* fx = GetGameObject().GetComponentInChildren<render::ParticleSystem>()) {
        fx->Emission().enabled = true;
    }
}

void SmokeDriver::OnFrame() {
    const float dt = GetEngine().Time().deltaTime;
    auto* v = GetComponent<vehicle::VehiclePhysics>();
    if (v == nullptr) {
        return;
    }
    // Works on a copy, so keys never overwrite the joystick's stored value.
    Vec2 steer = steer_;
    if (const auto* in = GetEngine().GetSystem<input::Input>()) {
        using input::Key;
        // Opposite keys cancel to 0, which also leaves the demo running.
        Vec2 keys{(in->GetKey(Key::Right) ? 1.0f : 0.0f) - (in->GetKey(Key::Left) ? 1.0f : 0.0f),
                  (in->GetKey(Key::Up) ? 1.0f : 0.0f) - (in->GetKey(Key::Down) ? 1.0f : 0.0f)};
        if (keys.SqrLength() > 0) {
            autoDrive_ = false;
            if (steer.SqrLength() == 0) {
                steer = keys;
            }
        }
        if (in->GetKeyDown(Key::Space) && !IsDashing()) {
            autoDrive_ = false;
            Dash();
        }
    }
    // Nothing in this class sets the flag again, so the first real steering ends the demo for
    // good.
    if (steer.SqrLength() > 0) {
        autoDrive_ = false;
    }
    if (autoDrive_) {
        demoClock_ += dt;
        // The turn swings between 0.07 and 0.57, always to the right, so the car circles with a
        // changing radius.
        steer = {0.32f + 0.25f * Sin(demoClock_ * 0.7f), 1.0f};
        // True only in the frame that passes a multiple of seven: from 6.99 with dt 0.02 the clock
        // reads 7.01, and 0.01 < 0.02.
        if (!IsDashing() && std::fmod(demoClock_, 7.0f) < dt) {
            Dash();
        }
    }
    // Only the sign of y counts, so a slight push accelerates like a full one; x is passed on as
    // an amount.
    if (steer.y > 0) {
        v->Accelerate();
    } else if (steer.y < 0) {
        v->Brake();
    }
    v->Turn(steer.x);

    // The outer test stops the ending from running twice, since the timer is left at or below
    // zero.
    if (dashLeft_ > 0) {
        dashLeft_ -= dt;
        if (dashLeft_ <= 0) {
            v->StopBoost();
            if (auto* fx = GetGameObject().GetComponentInChildren<render::ParticleSystem>()) {
                fx->Emission().enabled = false;
            }
        }
    }
}

void BuildSmokeScene(Scene& scene, const SmokeSceneDef& def) {
    Engine& engine = scene.GetEngine();
    engine.RequireSystem<physics::PhysicsWorld>();
    Random& random = engine.GetRandom();
    const float half = def.arena.halfSize;

    GameObject& sun = scene.CreateObject("Sun");
    sun.GetTransform().SetRotation(Quat::LookRotation(Vec3{0.45f, -1.0f, 0.6f}));
    sun.AddComponent<render::DirectionalLight>();

    GameObject& floor = scene.CreateObject("Floor");
    floor.AddComponent<render::MeshRenderer>(MakeFloorMesh(def.arena));
    GameObject& walls = scene.CreateObject("Walls");
    walls.AddComponent<render::MeshRenderer>(MakeWallMesh(def.arena));
    const float t = def.arena.wallThickness;
    // The extra 2t closes the corners: with half 40 and t 2, the z walls run from -42 to 42, and
    // their inner faces sit at 40.
    const float span = 2 * (half + t);
    const Vec3 wallCentres[4] = {{0, 1, -(half + t / 2)},
                                 {0, 1, half + t / 2},
                                 {-(half + t / 2), 1, 0},
                                 {half + t / 2, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        GameObject& w = scene.CreateObject("WallCollider", &walls.GetTransform());
        w.GetTransform().SetPosition(wallCentres[i]);
        Vec3 size = i < 2 ? Vec3{span, 2, t} : Vec3{t, 2, span};
        w.AddComponent<physics::BoxCollider>(physics::BoxColliderDef{.size = size});
    }

    // The player's car: physics sphere, body and vehicle on the root, the model below.
    const int model = std::min(std::max(def.playerModel, 0), CarModelCount() - 1);
    const CarModelSpec& carShape = CarModel(model);
    GameObject& car = scene.CreateObject(kSmokeCarName);
    car.GetTransform().SetPosition({0, 0, -6});
    car.AddComponent<physics::SphereCollider>(
        physics::SphereColliderDef{.center = {0, 0.6f, 0}, .radius = 0.6f});
    car.AddComponent<physics::Rigidbody>();
    vehicle::HandlingSettings handling;
    handling.acceleration = 9;
    handling.drift = 0.8f;
    handling.vehicleBodyTilt = 0.8f;
    handling.forwardTilt = 7;
    handling.strafeTilt = 7;
    handling.steeringMultiplier = 1;
    auto& physicsCar = car.AddComponent<vehicle::VehiclePhysics>(vehicle::VehiclePhysicsDef{
        .maxSpeed = 16, .boostSpeed = 30, .steering = 2.4f, .handling = handling});
    car.AddComponent<SmokeDriver>(def.autoDrive);
    GameObject& visual = engine.Instantiate(CarModelTemplate(model), &car.GetTransform());
    physicsCar.SetModelTransform(&visual.GetTransform());
    for (const char* name :
         {kTrailBackLeftName, kTrailBackRightName, kTrailFrontLeftName, kTrailFrontRightName}) {
        // Looks at direct children only. The trail goes under the marker, so the list being walked
        // does not grow.
        for (size_t i = 0; i < visual.GetTransform().ChildCount(); ++i) {
            GameObject& marker = visual.GetTransform().Child(i).GetGameObject();
            if (marker.Name() == name) {
                GameObject& trail = scene.CreateObject("Trail", &marker.GetTransform());
                trail.AddComponent<render::TrailRenderer>(
                    render::TrailDef{.time = 0.5f,
                                     .startWidth = 0.28f,
                                     .endWidth = 0.2f,
                                     .startColor = render::Color::Hex(0x2f3640, 0.22f),
                                     .endColor = render::Color::Hex(0x2f3640, 0.0f),
                                     .minVertexDistance = 0.3f,
                                     .alignment = render::TrailAlignment::Flat});
            }
        }
    }
    GameObject& trapFx = scene.CreateObject("TrapFx", &car.GetTransform());
    trapFx.GetTransform().SetLocalPosition({0, 0.3f, -carShape.length * 0.5f});
    trapFx.AddComponent<render::ParticleSystem>(TrapEffectParticles());

    GameObject& cam = scene.CreateObject("Camera");
    cam.AddComponent<render::Camera>(render::CameraDef{.clearColor = pal::kSky});
    cam.AddComponent<render::CameraOffset>();
    auto& rig = cam.AddComponent<render::FollowCamera>();
    rig.SetFollow(&car.GetTransform());
    rig.SetLookAt(&car.GetTransform());

    if (def.showcase) {
        const int n = CarModelCount();
        for (int i = 0; i < n; ++i) {
            // The half step centres each car in its slice: with ten models the first stands at 18
            // degrees, about (20.9, 0, 6.8), facing along the circle.
            float a = 2 * kPi * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
            Vec3 at{Cos(a) * 22.0f, 0, Sin(a) * 22.0f};
            Quat facing = Quat::LookRotation({-Sin(a), 0, Cos(a)});
            GameObject& parked = engine.Instantiate(CarModelTemplate(i), at, facing);
            parked.GetTransform().SetLocalScale(Vec3(kShowcaseScales[i]));
        }
    }

    GameObject& traps = scene.CreateObject("Traps");
    for (int i = 0; i < 8; ++i) {
        GameObject& trap = engine.Instantiate(TrapTemplate(), &traps.GetTransform());
        trap.GetTransform().SetPosition(RandomSpot(random, half - 4));
    }

    GameObject& gears = scene.CreateObject("Gears");
    // Uses the same range as the first layout below, so moved gears stay in the same square.
    auto& field = gears.AddComponent<GearField>(car.GetTransform(), half - 2);
    const Template gear = GearTemplate();
    for (int i = 0; i < def.gearCount; ++i) {
        GameObject& g = engine.Instantiate(gear, &gears.GetTransform());
        g.GetTransform().SetPosition(RandomSpot(random, half - 2));
        // Needs the template to have a child. Multiplying on the right turns it about its own
        // forward axis, giving each gear a different starting angle.
        Transform& spin = g.GetTransform().Child(0);
        spin.SetLocalRotation(spin.LocalRotation() *
                              Quat::AngleAxis(random.Range(0.0f, 360.0f), Vec3::Forward()));
        field.Add(g.GetTransform());
    }

    BuildSmokeHud(scene, car);
}

void RegisterSmokeScene(Engine& engine, const SmokeSceneDef& def) {
    // Captures def by value, because the default argument is a temporary that is gone by the time
    // the scene is built.
    engine.RegisterScene(kSmokeSceneName, [def](Scene& s) { BuildSmokeScene(s, def); });
}

}  // namespace arena::content
