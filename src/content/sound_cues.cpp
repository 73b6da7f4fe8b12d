/*
 * Turns what happens in the game into sound cues for its listeners. Sources are picked up as they
 * appear: a car added to the registry has its streams subscribed in OnCar, and a loaded scene is
 * searched for buttons. Their events go through Raise, which picks a row of the fixed cue table by
 * event, whose it is and who killed, and hands the listeners a Cue with the time, car name and
 * position. Nothing is played here, and an event with no row is dropped silently.
 */
#include "content/sound_cues.h"

#include <array>
#include <functional>

#include "game/dash/dash.h"
#include "game/death/death.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/rx/rx.h"
#include "platform/ui/button.h"

namespace arena::content {

namespace gs = GameAssets::Scripts;
using gs::Car::VehicleLevelManager;

namespace {

using E = GameEvent;
using W = Whose;
using K = Killer;

// The mix: everything at once stays under full scale through the mixer's headroom, so these
// say what matters more (priority) and how loud each is next to the others.
constexpr std::array kCues = {
    CueRow{E::GearPickup, W::Player, K::Anyone, "gearPickup", "gear", 0.28f, 2, false},
    CueRow{E::GearPickup, W::Other, K::Anyone, "gearPickupNear", "gear", 0.10f, 0, true},
    CueRow{E::LevelUp, W::Player, K::Anyone, "levelUp", "levelUp", 0.50f, 5, false},
    CueRow{E::DashStart, W::Player, K::Anyone, "dashStart", "dashStart", 0.42f, 4, false},
    CueRow{E::DashStart, W::Other, K::Anyone, "dashStartNear", "dashStart", 0.22f, 1, true},
    CueRow{E::DashEnd, W::Player, K::Anyone, "dashEnd", "dashEnd", 0.28f, 3, false},
    CueRow{E::TrapLaid, W::Player, K::Anyone, "trapLaid", "trap", 0.22f, 2, false},
    CueRow{E::TrapLaid, W::Other, K::Anyone, "trapLaidNear", "trap", 0.14f, 1, true},
    CueRow{E::CarDestroyed, W::Other, K::Player, "playerKill", "explosion", 0.70f, 6, true},
    CueRow{E::CarDestroyed, W::Other, K::NotPlayer, "carDestroyed", "explosion", 0.38f, 3, true},
    CueRow{E::CarDestroyed, W::Player, K::Anyone, "playerDeath", "playerDeath", 0.80f, 7, false},
    CueRow{E::UiTap, W::None, K::Anyone, "uiTap", "tap", 0.30f, 2, false},
};

}  // namespace

std::span<const CueRow> CueTable() {
    return kCues;
}

// The first fitting row wins. Another car destroyed with Killer::NotPlayer passes over playerKill
// and stops at carDestroyed, while another car's level up has no row and gives nullptr. Anyone is
// a wildcard only in the table: passed as the argument for another car's destruction it matches
// neither row.
const CueRow* FindCue(GameEvent event, Whose whose, Killer killer) {
    for (const CueRow& row : kCues) {
        if (row.event == event && row.whose == whose &&
            (row.killer == Killer::Anyone || row.killer == killer)) {
            return &row;
        }
    }
    return nullptr;
}

// Named after the parent object when there is one. Cars other than the player's may share a name,
// so the root's id index is added: a root called Car with index 42 gives Car#42.
std::string CarLogName(const GameObject& carObject, bool isPlayer) {
    const Transform* parent = carObject.GetTransform().Parent();
    const GameObject& root = parent != nullptr ? parent->GetGameObject() : carObject;
    std::string name = root.Name();
    if (!isPlayer) {
        name += "#" + std::to_string(root.Id().index);
    }
    return name;
}

SoundCues::SoundCues(Engine& engine) : engine_(engine) {
    using namespace rx;
    // The registry of cars is shared by every engine of the process: only this one's count.
    cars_ = VehicleLevelManager::ObserveLevelManagers().ObserveAdd() |
            Subscribe([this](const CollectionAddEvent<Ref<VehicleLevelManager>>& added) {
                VehicleLevelManager* manager = added.value.Get();
                if (manager != nullptr && &manager->GetEngine() == &engine_) {
                    OnCar(manager->GetGameObject());
                }
            });
    scenes_ = engine.ObserveSceneLoaded() |
              Subscribe([this](const SceneLoaded& loaded) { OnScene(loaded); });
}

SoundCues::~SoundCues() = default;

void SoundCues::Raise(GameEvent event, Whose whose, Killer killer, std::string car, Vec3 position) {
    const CueRow* row = FindCue(event, whose, killer);
    if (row == nullptr) {
        return;
    }
    Cue cue{.row = row, .time = engine_.Time().time, .car = std::move(car), .position = position};
    if (event == GameEvent::GearPickup && whose == Whose::Player) {
        // The step climbs 0, 1, 2 and so on up to kGearRunTop while each pickup follows the
        // previous one within kGearRunGap. The gap is measured from the last pickup, not from the
        // start of the run, and a longer pause starts again at 0.
        run_ = cue.time - lastPickup_ < kGearRunGap ? std::min(run_ + 1, kGearRunTop) : 0;
        lastPickup_ = cue.time;
        cue.step = run_;
    }
    std::erase_if(listeners_,
                  [](const Listener& l) { return l.owned && l.owner.Get() == nullptr; });
    // A listener added while the cue is heard hears the next one.
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count; ++i) {
        // Checked again for each listener, because one called earlier in this loop may have
        // destroyed the owner of a later one.
        if (!listeners_[i].owned || listeners_[i].owner.Get() != nullptr) {
            listeners_[i].f(cue);
        }
    }
}

void SoundCues::AddListener(std::function<void(const Cue&)> f, GameObject* owner) {
    // Whether there is an owner is kept apart from the reference: an empty reference alone could
    // not tell a listener without an owner from one whose owner is gone.
    listeners_.push_back({std::move(f), owner != nullptr, Ref<GameObject>(owner)});
}

namespace {

// What a stream of a car raises: one callable type for every stream of every car (the page
// stays small).
struct CarEvent {
    SoundCues* cues;
    GameEvent event;
    Whose whose;
    std::shared_ptr<const std::string> name;
    // May be empty by the time an event arrives; Raise then gives the zero vector as the position.
    Ref<GameObject> car;
    // The level last seen (level ups), or the values still to let pass (a dash's end: the
    // first value is the state at subscription, not an end).
    std::shared_ptr<int> state;

    void Raise(Killer killer = Killer::Anyone) const {
        const GameObject* o = car.Get();
        cues->Raise(event, whose, killer, *name,
                    o != nullptr ? o->GetTransform().Position() : Vec3{});
    }
    void operator()(const int& value) const {
        if (event == GameEvent::LevelUp) {
            // The level is remembered on the way down too, so regaining a lost level counts again:
            // from 3, a change to 4 raises, 2 is silent and 3 raises.
            const bool up = value > *state;
            *state = value;
            if (!up) {
                return;
            }
        }
        Raise();
    }
    void operator()(const rx::Unit&) const {
        // With a count of 1 the first value only lowers it to 0 and later ones raise. The count
        // sits behind a shared pointer so that copies of this callable lower the same one.
        if (state != nullptr && *state > 0) {
            --*state;
            return;
        }
        Raise();
    }
    void operator()(GameObject* const&) const { Raise(); }
    void operator()(const gs::Death::Death::Record& r) const {
        // A missing killer, or one without a VehicleLevelManager, counts as NotPlayer.
        const auto* killer =
            r.killer != nullptr ? r.killer->GetComponent<VehicleLevelManager>() : nullptr;
        Raise(killer != nullptr && killer->IsPlayer() ? Killer::Player : Killer::NotPlayer);
    }
};

}  // namespace

void SoundCues::OnCar(GameObject& carObject) {
    // The object must carry a VehicleLevelManager; the constructor's subscription passes the
    // manager's own object. Whether it is the player's car is read once here and fixed for all its
    // streams.
    auto* manager = carObject.GetComponent<VehicleLevelManager>();
    const bool player = manager->IsPlayer();
    const CarEvent base{.cues = this,
                        .event = GameEvent::GearPickup,
                        .whose = player ? Whose::Player : Whose::Other,
                        .name = std::make_shared<const std::string>(CarLogName(carObject, player)),
                        .car = &carObject};
    auto on = [&base](GameEvent event, std::shared_ptr<int> state = nullptr) {
        CarEvent e = base;
        e.event = event;
        e.state = std::move(state);
        return e;
    };
    Listen(manager->ObserveGearPickup(), carObject, on(GameEvent::GearPickup));
    Listen(manager->CarLevel().AsObservable(), carObject,
           on(GameEvent::LevelUp, std::make_shared<int>(manager->Level())));
    // The dash may sit beside the car object rather than below it, so the search starts at the
    // parent.
    Transform* parent = carObject.GetTransform().Parent();
    GameObject& top = parent != nullptr ? parent->GetGameObject() : carObject;
    if (auto* dash = top.GetComponentInChildren<gs::VehicleControls::Dash>(true)) {
        Listen(dash->ObserveStart(), carObject, on(GameEvent::DashStart));
        Listen(dash->ObserveFinish(), carObject, on(GameEvent::DashEnd, std::make_shared<int>(1)));
        Listen(dash->ObserveTrapLaid(), carObject, on(GameEvent::TrapLaid));
    }
    if (auto* death = carObject.GetComponent<gs::Death::Death>()) {
        Listen(death->ObserveExplode(), carObject, on(GameEvent::CarDestroyed));
    }
}

void SoundCues::WatchButton(ui::Button& button) {
    using namespace rx;
    std::erase_if(watched_, [](const Ref<ui::Button>& b) { return b.Get() == nullptr; });
    // Without this check a button met twice would raise two taps for one click.
    for (const Ref<ui::Button>& b : watched_) {
        if (b.Get() == &button) {
            return;
        }
    }
    watched_.emplace_back(&button);
    Listen(button.ObserveClick(), button.GetGameObject(), [this](const rx::Unit&) {
        Raise(GameEvent::UiTap, Whose::None, Killer::Anyone, "", {});
    });
}

void SoundCues::OnScene(const SceneLoaded& loaded) {
    Scene* scene = engine_.FindScene(loaded.name);
    if (scene == nullptr) {
        return;
    }
    // The search runs once for each load, so buttons created later are not found by it.
    std::vector<ui::Button*> buttons;
    for (const auto& root : scene->Roots()) {
        root->GetComponentsInChildren(buttons, true);
    }
    for (ui::Button* b : buttons) {
        WatchButton(*b);
    }
}

}  // namespace arena::content
