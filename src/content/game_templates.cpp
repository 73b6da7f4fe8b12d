/*
 * Assembles the object hierarchies of a match and hands them out as templates. Apart from
 * ComputerCarTemplateFor, the template getters build theirs on first use and return the same
 * shared pointer from then on, so templates can be compared by address. FindGameTemplate collects
 * these shared ones by name. BuildCar is the common path for the player's car and computer cars,
 * and it creates parts before the components whose definitions point at them.
 */
#include "content/game_templates.h"

#include <array>
#include <map>
#include <string>

#include "content/arena_meshes.h"
#include "content/cars.h"
#include "content/combat_content.h"
#include "content/effects.h"
#include "content/palette.h"
#include "content/ui_content.h"
#include "game/dash/dash.h"
#include "game/dash/dash_visual.h"
#include "game/flow/constants.h"
#include "game/gears/gear_instantiator.h"
#include "game/ui/vehicle_ui_manager.h"
#include "game/vehicle/car_identity.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/trail_positioner.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "game/vehicle/vehicle_model_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/ui/floating_number.h"
#include "platform/ui/indicator.h"
#include "platform/ui/minimap.h"
#include "platform/vehicle/vehicle_physics.h"

namespace arena::content {

namespace gs = GameAssets::Scripts;
using gs::GameManagement::Constants;

namespace {

// The car's physics sphere: radius and centre height above the car object's origin.
constexpr float kSphereRadius = 0.6f;
constexpr float kGearTriggerRadius = 0.7f;
constexpr float kTrapTriggerRadius = 0.55f;

GameObject& Child(GameObject& parent, const char* name) {
    return parent.GetEngine().CreateObject(name, &parent.GetTransform());
}

// Adds the game's behaviour to the marker objects of a car model. The markers are used without a
// null check, so a model has to supply all six. The trigger gets the same tag as the "Car" object
// in BuildCar, so a test by tag alone can't tell the two apart.
void DecorateModel(GameObject& /*root*/, const CarMarkers& m, float triggerRadius) {
    m.trigger->SetTag(std::string(Constants::VehicleTag));
    m.trigger->AddComponent<physics::SphereCollider>(
        physics::SphereColliderDef{.radius = triggerRadius, .isTrigger = true});
    m.trigger->AddComponent<gs::Car::CarTrigger>();
    m.dash->AddComponent<gs::VehicleControls::DashVisual>();
    m.trailBackLeft->AddComponent<gs::Car::Trail_BL_Position>();
    m.trailBackRight->AddComponent<gs::Car::Trail_BR_Position>();
    m.trailFrontLeft->AddComponent<gs::Car::Trail_FL_Position>();
    m.trailFrontRight->AddComponent<gs::Car::Trail_FR_Position>();
}

// Returns the component, not the object, because BuildCar passes the trails' addresses on to the
// TrailPositioner. The trail fades from 22% opacity to nothing along its length.
render::TrailRenderer& AddTrail(GameObject& parent, const char* name) {
    GameObject& trail = Child(parent, name);
    return trail.AddComponent<render::TrailRenderer>(
        render::TrailDef{.time = 0.5f,
                         .startWidth = 0.28f,
                         .endWidth = 0.2f,
                         .startColor = render::Color::Hex(0x2f3640, 0.22f),
                         .endColor = render::Color::Hex(0x2f3640, 0.0f),
                         .minVertexDistance = 0.3f,
                         .alignment = render::TrailAlignment::Flat});
}

}  // namespace

// Builds each model's template on its first request and keeps it for the rest of the run. The call
// to at() throws for an index outside 0 to 9, negative ones included, since the cast makes them
// huge. More than ten car models need a larger array here.
TemplateRef GameCarModel(int index) {
    static std::array<TemplateRef, 10> models;
    TemplateRef& m = models.at(static_cast<size_t>(index));
    if (m == nullptr) {
        // Captured by value, because the decorating function can run long after this call has
        // returned.
        const float radius = CarModel(index).triggerRadius;
        m = std::make_shared<Template>(
            CarModelTemplate(index, [radius](GameObject& root, const CarMarkers& markers) {
                DecorateModel(root, markers, radius);
            }));
    }
    return m;
}

TemplateRef GearPickupTemplate() {
    static const TemplateRef gear = std::make_shared<Template>(GearTemplate([](GameObject& root) {
        root.AddComponent<gs::Gear>();
        root.AddComponent<physics::Rigidbody>(physics::RigidbodyDef{.isKinematic = true});
        // The tag sits on the child that holds the collider, not on the root, so code that looks
        // for "Gear" has to test the collider's own object.
        GameObject& collider = Child(root, "Collider");
        collider.SetTag(std::string(Constants::GearTag));
        collider.GetTransform().SetLocalPosition({0, 0.5f, 0});
        collider.AddComponent<physics::SphereCollider>(
            physics::SphereColliderDef{.radius = kGearTriggerRadius, .isTrigger = true});
    }));
    return gear;
}

TemplateRef TrapObjectTemplate() {
    static const TemplateRef trap = std::make_shared<Template>(TrapTemplate([](GameObject& root) {
        root.SetTag(std::string(Constants::TrapTag));
        // Raised by 0.3 with a radius of 0.55, the trigger reaches from 0.25 below the trap's
        // origin to 0.85 above it.
        root.AddComponent<physics::SphereCollider>(physics::SphereColliderDef{
            .center = {0, 0.3f, 0}, .radius = kTrapTriggerRadius, .isTrigger = true});
        root.AddComponent<gs::VehicleControls::TrapOwner>();
    }));
    return trap;
}

TemplateRef ComputerCarTemplate() {
    // Stands for the computer car by name and by address. Its build function has no settings to
    // work with, so it asserts instead of building half a car.
    static const TemplateRef car = std::make_shared<Template>(
        Template{.name = kComputerCarTemplateName, .build = [](GameObject&) {
                     ARENA_ASSERT(false,
                                  "ComputerCar: instantiate ComputerCarTemplateFor(settings), "
                                  "the car's parts need the settings");
                 }});
    return car;
}

TemplateRef ComputerCarTemplateFor(const GameSettings& settings) {
    const TemplateRef& named = settings.AITemplateToSpawn();
    // Compares addresses, which works because ComputerCarTemplate returns the same pointer on each
    // call. A null template in the settings also ends here.
    if (named != ComputerCarTemplate()) {
        return nullptr;
    }
    // Works on a copy, so the shared template keeps its asserting build function and two arenas
    // can each have cars with their own settings.
    auto car = std::make_shared<Template>(*named);
    // Holds a reference, not a copy: the settings have to live as long as this template can still
    // be instantiated.
    car->build = [&settings](GameObject& root) { BuildCar(root, false, settings); };
    return car;
}

TemplateRef PickupFxTemplate() {
    static const TemplateRef fx = std::make_shared<Template>(PickupEffect());
    return fx;
}

TemplateRef ExplosionFxTemplate() {
    static const TemplateRef fx = std::make_shared<Template>(ExplosionEffect());
    return fx;
}

TemplateRef XpTextTemplate() {
    static const TemplateRef text = [] {
        auto t = std::make_shared<Template>(ui::MakeFloatingNumberTemplate());
        // Renamed because FindGameTemplate uses the template's own name as its key.
        t->name = kXpTextTemplateName;
        return t;
    }();
    return text;
}

TemplateRef FindGameTemplate(std::string_view name) {
    // Filled on the first lookup, which also creates the template of each car model. The
    // transparent comparison lets find take a string_view without making a string. Names must
    // differ, since a later template replaces an earlier one of the same name.
    static const std::map<std::string, TemplateRef, std::less<>> templates = [] {
        std::map<std::string, TemplateRef, std::less<>> t;
        for (int i = 0; i < CarModelCount(); ++i) {
            TemplateRef model = GameCarModel(i);
            t[model->name] = model;
        }
        for (const TemplateRef& other :
             {GearPickupTemplate(), TrapObjectTemplate(), ComputerCarTemplate(), PickupFxTemplate(),
              ExplosionFxTemplate(), XpTextTemplate()}) {
            t[other->name] = other;
        }
        return t;
    }();
    auto it = templates.find(name);
    return it == templates.end() ? nullptr : it->second;
}

// Builds from the root downwards and returns the two objects callers need. The settings are handed
// on to many components. The follow camera goes to PlayerVehicle and is ignored for a computer
// car.
CarObjects BuildCar(GameObject& root, bool isPlayer, const GameSettings& settings,
                    render::FollowCamera* followCamera) {
    CarObjects out;
    out.root = &root;
    root.AddComponent<gs::Car::CarIdentity>(gs::Car::CarIdentity::Def{.isPlayer = isPlayer});
    if (isPlayer) {
        root.AddComponent<gs::Car::PlayerVehicle>(
            gs::Car::PlayerVehicle::Def{.followCamera = followCamera, .gameSettings = settings});
    }

    GameObject& car = Child(root, kCarObjectName);
    out.car = &car;
    car.SetTag(std::string(Constants::VehicleTag));
    // Lifting the centre by one radius puts the sphere's lowest point at the car object's origin,
    // so it spans heights 0 to 1.2.
    auto& sphere = car.AddComponent<physics::SphereCollider>(
        physics::SphereColliderDef{.center = {0, kSphereRadius, 0}, .radius = kSphereRadius});
    car.AddComponent<physics::Rigidbody>();
    auto& physicsCar = car.AddComponent<vehicle::VehiclePhysics>();

    GameObject& models = Child(car, "Models");
    // Takes the addresses of the sphere and the vehicle physics, so both have to be added to the
    // car first.
    models.AddComponent<gs::Car::VehicleModelController>(
        gs::Car::VehicleModelController::Def{settings, &sphere, &physicsCar});

    GameObject& trails = Child(car, "Trails");
    // The definition points at the four trails, so they are made before the positioner that uses
    // them.
    gs::TrailPositioner::Def trailDef;
    trailDef.Trail_BL = &AddTrail(trails, "Trail_BL");
    trailDef.Trail_BR = &AddTrail(trails, "Trail_BR");
    trailDef.Trail_FL = &AddTrail(trails, "Trail_FL");
    trailDef.Trail_FR = &AddTrail(trails, "Trail_FR");
    Child(trails, "TrailPositioner").AddComponent<gs::TrailPositioner>(trailDef);

    // The nameplate, whose labels the level manager recolours.
    GameObject& nameplate = BuildNameplate(car);
    gs::Car::VehicleLevelManager::Def levelDef{.gameSettings = settings,
                                               .pickupFx = PickupFxTemplate(),
                                               .xpTextTemplate = XpTextTemplate()};
    // A nameplate without a VehicleUIManager is allowed: the level manager then gets its
    // definition without labels.
    if (auto* plate = nameplate.GetComponent<gs::VehicleUIManager>()) {
        levelDef.levelText = plate->levelText.Get();
        levelDef.nameText = plate->nameText.Get();
    }

    if (!isPlayer) {
        Child(car, "MinimapMarker").AddComponent<ui::MinimapMarker>();
        Child(car, "Indicator").AddComponent<ui::OffscreenIndicator>();
    }
    // Added after the nameplate, because the definition has to hold the labels by then.
    car.AddComponent<gs::Car::VehicleLevelManager>(levelDef);
    AddCarDeath(car, isPlayer, settings);

    // A child of the root, not of the "Car" object, so switching that object off leaves Dash and
    // TrapFx active.
    Child(root, "Dash")
        .AddComponent<gs::VehicleControls::Dash>(gs::VehicleControls::Dash::Def{settings});
    GameObject& trapFx = Child(root, "TrapFx");
    trapFx.AddComponent<render::ParticleSystem>(TrapEffectParticles(kTrapEffectDuration));
    trapFx.AddComponent<gs::VehicleControls::TrapFXPositioner>();
    if (!isPlayer) {
        // Comes last, so that the computer car's own parts find the shared hierarchy already in
        // place.
        AddComputerCarParts(root, car, settings);
    }
    return out;
}

}  // namespace arena::content
