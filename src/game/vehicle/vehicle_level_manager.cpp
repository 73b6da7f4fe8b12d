/*
 * Turns gear pickups into experience, experience into levels and levels into the car's look. A
 * trigger hit adds experience; the experience stream subtracts the requirement and raises the
 * level; the level stream asks for a model, rescales the car and, on the player's car, moves the
 * camera. Each new model signals back, and pickups are then observed on its trigger. Much of this
 * runs nested inside value assignments, so the order of statements around them matters. Creation
 * finds the parts and registers the car; the start step begins observing.
 */
#include "game/vehicle/vehicle_level_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/flow/constants.h"
#include "game/vehicle/gear_level_manager.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_model_controller.h"
#include "platform/core/engine.h"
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
// Numbers are handed out once and not reused, which keeps RegistryOrders sorted by appending
// alone.
uint64_t nextRegistration = 0;

void Register(const arena::Ref<VehicleLevelManager>& manager, uint64_t order) {
    RegistryOrders().push_back(order);
    Registry().Add(manager);
}

// With orders 3, 5 and 9, removing 5 finds index 1 and drops that index from both lists. An order
// that is not listed changes nothing.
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

// Adds in 64 bits and clamps to the int range: 2147483600 plus 100 gives 2147483647, where a plain
// int sum would overflow.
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
    gearLevelManager_ = GameManagerComponent<GearLevelManager>(engine);
    vehicleUIManager_ = GetComponentInChildren<INameplate>(true);
    if (auto* nameplate = vehicleUIManager_.Get()) {
        // Labels not assigned with the car are the nameplate's own.
        if (!levelText_) {
            levelText_ = nameplate->LevelTextLabel();
        }
        if (!nameText_) {
            nameText_ = nameplate->NameTextLabel();
        }
    }
    // The search starts one level up, so a dash lying beside the car object is found too.
    if (arena::Transform* parent = GetTransform().Parent()) {
        dash_ = parent->GetGameObject().GetComponentInChildren<IDashState>(true);
    } else {
        dash_ = GetComponentInChildren<IDashState>(true);
    }
    PlayerVehicle* own = GetComponentInParent<PlayerVehicle>();
    isPlayer_ = own != nullptr;
    if (isPlayer_) {
        playerVehicle_ = own;
    } else {
        playerVehicle_ = engine.FindFirstObjectOfType<PlayerVehicle>();
        minimapSpriteRenderer_ = GetComponentInChildren<arena::ui::MinimapMarker>(true);
        waypointIndicator_ = GetComponentInChildren<arena::ui::OffscreenIndicator>(true);
    }

    // In the registry from now until the scene object is destroyed (a disabled car stays).
    const arena::Ref<VehicleLevelManager> self(this);
    arena::GameObject& object = GetGameObject();
    registrationOrder_ = nextRegistration++;
    // Subscribing registers the car at once; the stream then waits for the destroy signal and
    // takes the entry out. The destructor tests the same flag, so only one of the two removes it.
    registration_ = rx::Just() | rx::Do([this, self] {
                        registered_ = true;
                        Register(self, registrationOrder_);
                    }) |
                    rx::SwitchToLatest([&object] { return object.ObserveDestroy(); }) |
                    rx::Filter([this] { return registered_; }) | rx::Subscribe([this] {
                        registered_ = false;
                        Unregister(registrationOrder_);
                    });

    vehicleModelController_ = GetComponentInChildren<VehicleModelController>(true);
}

void VehicleLevelManager::OnStart() {
    // Must come before observing: the experience stream sends its current 0 on subscription, and
    // against the initial requirement of 0 the filter would pass and raise the level.
    expRequiredToNextLevel_ = RequirementAt(Level());
    StartObserving();
    if (!isPlayer_) {
        ChangeAIColors();
    }
}

void VehicleLevelManager::StartObserving() {
    ObserveExperience();
    // Subscribing also runs the level change step for the current level, which requests the car's
    // first model and sets its scale.
    ObserveLevelUp();
    if (auto* controller = vehicleModelController_.Get()) {
        (controller->ObserveModelInstantiation() | rx::Subscribe([this] {
             SetUpPickup();
         })).AddTo(*this);
    }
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

// Runs again for each new model. The subscription is tied to both this manager and the trigger; a
// trigger that outlived a model swap would gain a second one.
void VehicleLevelManager::SetUpPickup() {
    CarTrigger* trigger = GetComponentInChildren<CarTrigger>();
    if (trigger == nullptr) {
        return;
    }
    (trigger->ObserveTriggerEnter() | rx::Filter([](arena::physics::Collider* other) {
         // The tag is tested on the collider's object, but the pickup works on the body it is
         // attached to; a gear collider without a body is ignored.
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
    // Read before the experience is added, so the amount added and the amount signalled at the end
    // agree even if a level-up in between changes the worth.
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

// Assigning the experience runs the level-up steps before it returns, so the bar is given what
// they left. With a requirement of 10, 8 plus 5 makes 13 and the bar shows 3.
void VehicleLevelManager::IncreaseExperience(int amount) {
    exp_.SetValue(SaturatingAdd(exp_.Value(), amount));
    if (auto* nameplate = vehicleUIManager_.Get()) {
        nameplate->UpdateXpBar(exp_.Value(), expRequiredToNextLevel_);
    }
}

// With a requirement of 10 and 35 experience, the loop leaves 25, 15 and 5. That is three steps,
// so a car at level 1 that is not dashing reaches level 4.
void VehicleLevelManager::LevelUpStep() {
    if (subtracting_) {
        // The subtraction below re-entered the filter: one more step, counted by the loop.
        reentered_ = true;
        return;
    }
    // Every step of a chain subtracts the requirement as it stood when the chain began; the
    // innermost step then renews the requirement and raises the level first, the outermost
    // last, each reading the level the steps before it left.
    int steps = 0;
    subtracting_ = true;
    do {
        ++steps;
        reentered_ = false;
        exp_.SetValue(exp_.Value() - expRequiredToNextLevel_);
    } while (reentered_);
    // Cleared before the levels rise, so that experience added by a subscriber to the level starts
    // a chain of its own instead of only setting the re-entry flag.
    subtracting_ = false;
    for (int i = 0; i < steps; ++i) {
        expRequiredToNextLevel_ = RequirementAt(Level());
        IDashState* dash = dash_.Get();
        // While the car dashes, the raise waits for the dash to end, but the subtraction and the
        // new requirement already stand. Several waiting raises each read the level when they run,
        // so two of them add two levels.
        if (dash != nullptr && dash->DashRunning().Value()) {
            (dash->DashRunning() | rx::First([](bool dashing) { return !dashing; }) |
             rx::Subscribe([this] {
                 RaiseLevel();
             })).AddTo(*this);
        } else {
            RaiseLevel();
        }
    }
}

void VehicleLevelManager::RaiseLevel() {
    SetLevel(Level() + 1);
}

// With 5 models, levels up to 5 request a model and rescale the car, while level 6 leaves both as
// they are. Level 0 also clears the experience.
void VehicleLevelManager::LevelChangeStep(int level) {
    const int total = gameSettings.TotalModelCount();
    if (level <= total) {
        if (auto* controller = vehicleModelController_.Get()) {
            controller->ChangeVehicleModel(level);
        }
        ScaleUp();
    }
    if (level == 0) {
        exp_.SetValue(0);
    }
    // Level 1 is the starting value and not a level-up, so the camera stays; with 5 models it is
    // pulled back at levels 2 to 5.
    if (isPlayer_ && level >= 2 && level <= total) {
        if (auto* player = playerVehicle_.Get()) {
            player->SetCameraPosition();
        }
    }
}

void VehicleLevelManager::ScaleUp() {
    if (gameSettings.levels.empty()) {
        return;
    }
    const float s = gameSettings.GetLevel(Level()).VehicleScale();
    GetTransform().SetLocalScale(arena::Vec3{s, s, s});
    if (auto* nameplate = vehicleUIManager_.Get()) {
        if (s != 0.0f) {  // a car shrunk to nothing keeps its nameplate's scale
            // The nameplate inherits the car's scale, so dividing by it cancels the growth: with a
            // multiplier of 1 and a scale of 2 it gets 0.5, and 2 times 0.5 is 1.
            const float m = gameSettings.VehicleUIScaleMultiplier() / s;
            nameplate->PlateTransform().SetLocalScale(arena::Vec3{m, m, m});
        }
    }
    RaiseNameplate(gameSettings.VehicleUIPositionIncrease());
}

void VehicleLevelManager::ScaleUpMaxLevelAI() {
    if (gameSettings.levels.empty()) {
        return;
    }
    const float s = gameSettings.GetLevel(Level()).VehicleScale();
    GetTransform().SetLocalScale(arena::Vec3{s, s, s});
    if (auto* nameplate = vehicleUIManager_.Get()) {
        if (s != 0.0f) {
            const float m = gameSettings.VehicleUIScaleMultiplier() / s;
            nameplate->PlateTransform().SetLocalScale(arena::Vec3{m, m, m});
        }
    }
    // Lifts the nameplate in one go by what ScaleUp would add over the whole table: 5 models and
    // an increase of 0.2 give 1.0.
    RaiseNameplate(gameSettings.VehicleUIPositionIncrease() *
                   static_cast<float>(gameSettings.TotalModelCount()));
}

// Adds to the present height, so calls accumulate: three calls with 0.2 lift the plate's first
// child by 0.6. The plate itself is not moved.
void VehicleLevelManager::RaiseNameplate(float height) {
    auto* nameplate = vehicleUIManager_.Get();
    if (nameplate == nullptr || nameplate->PlateTransform().ChildCount() == 0) {
        return;
    }
    arena::Transform& rect = nameplate->PlateTransform().Child(0);
    rect.SetPosition(rect.Position() + arena::Vec3{0, height, 0});
}

// Runs Recolour when either level changes. Each own level, a frame later, replaces the
// subscription to the player's stream, which sends its current value at once; without a player car
// a single 0 stands in. The number is ignored, since Recolour reads both levels itself.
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
    // The static value can be read without a player car. A car at 3 against a player at 5 gets the
    // below colours.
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
    if (auto* marker = minimapSpriteRenderer_.Get()) {
        marker->SetColor(mapColor);
    }
    if (auto* label = levelText_.Get()) {
        label->SetColor(mapColor);
    }
    if (auto* label = nameText_.Get()) {
        label->SetColor(mapColor);
    }
    if (auto* indicator = waypointIndicator_.Get()) {
        indicator->SetColor(arena::Color::FromVec4(waypoint));
    }
}

// An empty table gives 0 without asking for a record, and a negative requirement counts as 0.
int VehicleLevelManager::RequirementAt(int level) const {
    if (gameSettings.levels.empty()) {
        return 0;
    }
    const int requirement = gameSettings.GetLevel(level).ExpRequirement();
    return requirement > 0 ? requirement : 0;
}

// Without a gear manager a pickup is worth 0; the gear is still taken and signalled.
int VehicleLevelManager::GearWorth() const {
    const GearLevelManager* gears = gearLevelManager_.Get();
    return gears != nullptr ? gears->GearExpWorth() : 0;
}

}  // namespace GameAssets::Scripts::Car
