#include "game/vehicle/vehicle_level_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/flow/constants.h"
#include "game/vehicle/gear_level_manager.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_model_controller.h"
#include "platform/core/engine.h"
#include "platform/core/wiring.h"
#include "platform/physics/rigidbody.h"
#include "platform/pool/object_pool.h"
#include "platform/rx/operators.h"
#include "platform/rx/time.h"
#include "platform/ui/floating_number.h"
#include "platform/ui/indicator.h"
#include "platform/ui/label.h"
#include "platform/ui/minimap.h"

namespace GameAssets::Scripts::Car {

namespace rx = arena::rx;
using GameManagement::Constants;

namespace {
rx::ReactiveCollection<arena::Ref<VehicleLevelManager>>& Registry() {
    static rx::ReactiveCollection<arena::Ref<VehicleLevelManager>> registry;
    return registry;
}

// The registration numbers of the registry's entries, in its order (so ascending): a removal
// finds its entry by a binary search instead of comparing every entry. Kept in step with the
// registry before each of its changes announces itself.
std::vector<uint64_t>& RegistryOrders() {
    static std::vector<uint64_t> orders;
    return orders;
}
uint64_t nextRegistration = 0;

void Register(const arena::Ref<VehicleLevelManager>& manager, uint64_t order) {
    RegistryOrders().push_back(order);
    Registry().Add(manager);
}

void Unregister(uint64_t order) {
    std::vector<uint64_t>& orders = RegistryOrders();
    const auto it = std::lower_bound(orders.begin(), orders.end(), order);
    if (it == orders.end() || *it != order) {
        return;
    }
    const auto index = static_cast<size_t>(it - orders.begin());
    orders.erase(it);
    Registry().RemoveAt(index);
}

int SaturatingAdd(int a, int b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (sum < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(sum);
}

template <class T>
T* GameManagerComponent(const arena::Engine& engine) {
    arena::GameObject* manager = engine.FindWithTag(Constants::GameManager);
    return manager != nullptr ? manager->GetComponent<T>() : nullptr;
}
}  // namespace

VehicleLevelManager::VehicleLevelManager(const Def& def)
    : gameSettings(def.gameSettings),
      pickupFx_(def.pickupFx),
      xpTextTemplate_(def.xpTextTemplate),
      levelText_(def.levelText),
      nameText_(def.nameText) {}

VehicleLevelManager::~VehicleLevelManager() {
    // The destroy signal has removed the entry already; this covers a manager freed without one.
    if (registered_) {
        registered_ = false;
        Unregister(registrationOrder_);
    }
}

const rx::ReactiveCollection<arena::Ref<VehicleLevelManager>>&
VehicleLevelManager::ObserveLevelManagers() {
    return Registry();
}

const std::vector<arena::Ref<VehicleLevelManager>>& VehicleLevelManager::LevelManagers() {
    return Registry().Items();
}

bool VehicleLevelManager::IsPlayer() const {
    return isPlayer_;
}

const rx::ReactiveProperty<int>& VehicleLevelManager::Exp() const {
    return exp_;
}

const rx::ReactiveProperty<int>& VehicleLevelManager::CarLevel() const {
    return carLevel_;
}

int VehicleLevelManager::ExpRequiredToNextLevel() const {
    return expRequiredToNextLevel_;
}

arena::Transform& VehicleLevelManager::GetTransform() const {
    return arena::Component::GetTransform();
}

rx::Observable<rx::Unit> VehicleLevelManager::ObserveDisable() const {
    return GetGameObject().ObserveDisable();
}

int VehicleLevelManager::Level() const {
    return carLevel_.Value();
}

void VehicleLevelManager::SetLevel(int level) {
    carLevel_.SetValue(level);
}

rx::Observable<int> VehicleLevelManager::ObserveLevel() const {
    // Ends when the object is destroyed, dropping a level still waiting in the delay.
    return carLevel_.AsObservable() | rx::DelayFrames(1) |
           rx::TakeUntil(GetGameObject().ObserveDestroy());
}

rx::Observable<arena::Ref<VehicleLevelManager>> VehicleLevelManager::ObserveLevelForLeaderboard() {
    return carLevel_.AsObservable() |
           rx::Map([this] { return arena::Ref<VehicleLevelManager>(this); });
}

void VehicleLevelManager::ResetLevel() {
    carLevel_.SetValue(1);
    exp_.SetValue(0);
}

void VehicleLevelManager::OnCreate() {
    arena::Engine& engine = GetEngine();
    gearLevelManager_ =
        arena::Wired(GameManagerComponent<GearLevelManager>(engine), *this, "VehicleLevelManager",
                     "the GearLevelManager of the \"GameManager\" object");
    INameplate* nameplate = arena::Wired(GetComponentInChildren<INameplate>(true), *this,
                                         "VehicleLevelManager", "the car's nameplate");
    vehicleUIManager_ = nameplate;
    if (nameplate != nullptr) {
        arena::Wired(nameplate->PlateTransform().ChildCount() > 0
                         ? &nameplate->PlateTransform().Child(0)
                         : nullptr,
                     *this, "VehicleLevelManager", "the first child of the nameplate");
        // Labels not assigned with the car are the nameplate's own.
        if (!levelText_) {
            levelText_ = nameplate->LevelTextLabel();
        }
        if (!nameText_) {
            nameText_ = nameplate->NameTextLabel();
        }
    }
    arena::Transform* parent = GetTransform().Parent();
    dash_ = arena::Wired(parent != nullptr
                             ? parent->GetGameObject().GetComponentInChildren<IDashState>(true)
                             : GetComponentInChildren<IDashState>(true),
                         *this, "VehicleLevelManager", "the Dash under the car object's parent");
    PlayerVehicle* own = GetComponentInParent<PlayerVehicle>();
    isPlayer_ = own != nullptr;
    if (isPlayer_) {
        playerVehicle_ = own;
    } else {
        // Not checked: a computer car created after the player's car was switched off at its
        // death (a replacement in the last moments of a match) finds no active one.
        playerVehicle_ = engine.FindFirstObjectOfType<PlayerVehicle>();
        minimapSpriteRenderer_ =
            arena::Wired(GetComponentInChildren<arena::ui::MinimapMarker>(true), *this,
                         "VehicleLevelManager", "the computer car's minimap marker");
        waypointIndicator_ =
            arena::Wired(GetComponentInChildren<arena::ui::OffscreenIndicator>(true), *this,
                         "VehicleLevelManager", "the computer car's off-screen indicator");
    }

    // In the registry from now until the scene object is destroyed (a disabled car stays).
    const arena::Ref<VehicleLevelManager> self(this);
    arena::GameObject& object = GetGameObject();
    registrationOrder_ = nextRegistration++;
    registration_ = rx::Just() | rx::Do([this, self] {
                        registered_ = true;
                        Register(self, registrationOrder_);
                    }) |
                    rx::SwitchToLatest([&object] { return object.ObserveDestroy(); }) |
                    rx::Filter([this] { return registered_; }) | rx::Subscribe([this] {
                        registered_ = false;
                        Unregister(registrationOrder_);
                    });

    vehicleModelController_ =
        arena::Wired(GetComponentInChildren<VehicleModelController>(true), *this,
                     "VehicleLevelManager", "the car's VehicleModelController");
}

void VehicleLevelManager::OnStart() {
    expRequiredToNextLevel_ = RequirementAt(Level());
    StartObserving();
    if (!isPlayer_) {
        ChangeAIColors();
    }
}

void VehicleLevelManager::StartObserving() {
    ObserveExperience();
    ObserveLevelUp();
    (vehicleModelController_->ObserveModelInstantiation() | rx::Subscribe([this] {
         SetUpPickup();
     })).AddTo(*this);
}

void VehicleLevelManager::ObserveExperience() {
    (exp_.AsObservable() | rx::Filter([this](int exp) { return exp >= expRequiredToNextLevel_; }) |
     rx::Subscribe([this] {
         LevelUpStep();
     })).AddTo(*this);
}

void VehicleLevelManager::ObserveLevelUp() {
    (carLevel_.AsObservable() | rx::Subscribe([this](int level) {
         LevelChangeStep(level);
     })).AddTo(*this);
}

void VehicleLevelManager::SetUpPickup() {
    CarTrigger* trigger = GetComponentInChildren<CarTrigger>();
    if (trigger == nullptr) {
        return;  // a car switched off (the player's after its death) has no active trigger
    }
    (trigger->ObserveTriggerEnter() | rx::Filter([](arena::physics::Collider* other) {
         return other->GetGameObject().CompareTag(Constants::GearTag);
     }) |
     rx::Map([](arena::physics::Collider* other) { return other->AttachedRigidbody(); }) |
     rx::Filter([](arena::physics::Rigidbody* body) { return body != nullptr; }) |
     rx::Do([this](arena::physics::Rigidbody* body) { PickUp(*body); }) | rx::Subscribe([] {
     })).AddTo(*this, *trigger);
}

void VehicleLevelManager::PickUp(arena::physics::Rigidbody& gear) {
    if (!gear.GetGameObject().ActiveInHierarchy()) {
        // Another car took this gear earlier in the same physics step: the pairs of a step
        // are all delivered, but a gear is worth its experience once.
        return;
    }
    const int worth = GearWorth();
    IncreaseExperience(worth);
    arena::Engine& engine = GetEngine();
    if (isPlayer_ && xpTextTemplate_) {
        arena::ui::SpawnFloatingNumber(engine, *xpTextTemplate_, GetTransform().Position(),
                                       GearWorth());
    }
    if (pickupFx_) {
        engine.Instantiate(*pickupFx_, gear.GetTransform().Position(), arena::Quat{});
    }
    arena::pool::Despawn(gear.GetGameObject());
    gearPickup_.OnNext(worth);
}

void VehicleLevelManager::IncreaseExperience(int amount) {
    exp_.SetValue(SaturatingAdd(exp_.Value(), amount));
    vehicleUIManager_->UpdateXpBar(exp_.Value(), expRequiredToNextLevel_);
}

void VehicleLevelManager::LevelUpStep() {
    if (subtracting_) {
        // The subtraction below re-entered the filter: one more step, counted by the loop.
        reentered_ = true;
        return;
    }
    // Every step of a chain subtracts the requirement as it stood when the chain began; the
    // innermost step then renews the requirement and raises the level first, the outermost
    // last, each reading the level the steps before it left.
    const int requirement = expRequiredToNextLevel_;
    int steps = 0;
    subtracting_ = true;
    do {
        ++steps;
        reentered_ = false;
        exp_.SetValue(exp_.Value() - requirement);
    } while (reentered_ && steps < kStepsOneByOne);
    int atOnce = 0;
    if (reentered_ && requirement > 0) {
        // The rest of the chain: every requirement the experience still holds, at once.
        atOnce = exp_.Value() / requirement;
        reentered_ = false;
        exp_.SetValue(exp_.Value() - atOnce * requirement);
    }
    subtracting_ = false;
    for (int i = 0; i < steps; ++i) {
        expRequiredToNextLevel_ = RequirementAt(Level());
        IDashState* dash = dash_.Get();
        if (dash != nullptr && dash->DashRunning().Value()) {
            (dash->DashRunning() | rx::First([](bool dashing) { return !dashing; }) |
             rx::Subscribe([this] {
                 RaiseLevel();
             })).AddTo(*this);
        } else {
            RaiseLevel();
        }
    }
    if (atOnce > 0) {
        // The requirement as the last of these steps would have left it.
        IDashState* dash = dash_.Get();
        if (dash != nullptr && dash->DashRunning().Value()) {
            expRequiredToNextLevel_ = RequirementAt(Level());
            (dash->DashRunning() | rx::First([](bool dashing) { return !dashing; }) |
             rx::Subscribe([this, atOnce] {
                 RaiseLevelBy(atOnce);
             })).AddTo(*this);
        } else {
            expRequiredToNextLevel_ = RequirementAt(SaturatingAdd(Level(), atOnce - 1));
            RaiseLevelBy(atOnce);
        }
    }
}

void VehicleLevelManager::RaiseLevel() {
    SetLevel(Level() + 1);
}

void VehicleLevelManager::RaiseLevelBy(int levels) {
    // The levels passed over within the table raise the nameplate as one step each would.
    const int from = Level();
    const int to = SaturatingAdd(from, levels);
    const int passed = std::min(to - 1, gameSettings.TotalModelCount()) - from;
    if (passed > 0) {
        RaiseNameplate(gameSettings.VehicleUIPositionIncrease() * static_cast<float>(passed));
    }
    SetLevel(to);
}

void VehicleLevelManager::LevelChangeStep(int level) {
    const int total = gameSettings.TotalModelCount();
    if (level <= total) {
        vehicleModelController_->ChangeVehicleModel(level);
        ScaleUp();
    }
    if (level == 0) {
        exp_.SetValue(0);
    }
    if (isPlayer_ && level >= 2 && level <= total) {
        playerVehicle_->SetCameraPosition();
    }
}

void VehicleLevelManager::ScaleUp() {
    if (gameSettings.levels.empty()) {
        return;
    }
    const float s = gameSettings.GetLevel(Level()).VehicleScale();
    GetTransform().SetLocalScale(arena::Vec3{s, s, s});
    if (s != 0.0f) {  // a car shrunk to nothing keeps its nameplate's scale
        const float m = gameSettings.VehicleUIScaleMultiplier() / s;
        vehicleUIManager_->PlateTransform().SetLocalScale(arena::Vec3{m, m, m});
    }
    RaiseNameplate(gameSettings.VehicleUIPositionIncrease());
}

void VehicleLevelManager::ScaleUpMaxLevelAI() {
    if (gameSettings.levels.empty()) {
        return;
    }
    const float s = gameSettings.GetLevel(Level()).VehicleScale();
    GetTransform().SetLocalScale(arena::Vec3{s, s, s});
    if (s != 0.0f) {
        const float m = gameSettings.VehicleUIScaleMultiplier() / s;
        vehicleUIManager_->PlateTransform().SetLocalScale(arena::Vec3{m, m, m});
    }
    RaiseNameplate(gameSettings.VehicleUIPositionIncrease() *
                   static_cast<float>(gameSettings.TotalModelCount()));
}

void VehicleLevelManager::RaiseNameplate(float height) {
    arena::Transform& rect = vehicleUIManager_->PlateTransform().Child(0);
    rect.SetPosition(rect.Position() + arena::Vec3{0, height, 0});
}

void VehicleLevelManager::ChangeAIColors() {
    const arena::Ref<PlayerVehicle> player = playerVehicle_;
    (carLevel_.AsObservable() | rx::DelayFrames(1) | rx::SwitchToLatest([player] {
         if (PlayerVehicle* p = player.Get()) {
             return p->observePlayerLevel.AsObservable();
         }
         return rx::Just(0);
     }) |
     rx::Subscribe([this] {
         Recolour();
     })).AddTo(*this);
}

void VehicleLevelManager::Recolour() {
    const GameSettingsNamespace::GameSettings& s = gameSettings;
    const int own = Level();
    const int player = PlayerVehicle::Level;
    GameSettingsNamespace::Color minimap = s.MinimapSameLevelPlayerColor();
    GameSettingsNamespace::Color waypoint = s.WaypointSamePlayerLevelColor();
    if (own < player) {
        minimap = s.MinimapBelowPlayerLevelColor();
        waypoint = s.WaypointBelowPlayerLevelColor();
    } else if (own > player) {
        minimap = s.MinimapAbovePlayerLevelColor();
        waypoint = s.WaypointAbovePlayerLevelColor();
    }
    const arena::Color mapColor = arena::Color::FromVec4(minimap);
    minimapSpriteRenderer_->SetColor(mapColor);
    if (auto* label = levelText_.Get()) {
        label->SetColor(mapColor);
    }
    if (auto* label = nameText_.Get()) {
        label->SetColor(mapColor);
    }
    waypointIndicator_->SetColor(arena::Color::FromVec4(waypoint));
}

int VehicleLevelManager::RequirementAt(int level) const {
    if (gameSettings.levels.empty()) {
        return 0;
    }
    const int requirement = gameSettings.GetLevel(level).ExpRequirement();
    return requirement > 0 ? requirement : 0;
}

int VehicleLevelManager::GearWorth() const {
    return gearLevelManager_->GearExpWorth();
}

}  // namespace GameAssets::Scripts::Car
