#pragma once

// What the player hears, as data: the cue table says which game event raises which named cue,
// for the player's car and for the others apart, and how loud its sound plays. SoundCues
// watches the game's own streams (pickups, levels, dashes, traps, explosions, button clicks)
// and raises the cues; the sound (GameSound) and the headless runner's log listen to them.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/rx/operators.h"

namespace arena::ui {
class Button;
}

namespace arena::content {

// Game events that can be heard.
enum class GameEvent { GearPickup, LevelUp, DashStart, DashEnd, TrapLaid, CarDestroyed, UiTap };

// Whose car an event is about: the player's, another's, or no car (a button).
enum class Whose { Player, Other, None };
// Who destroyed the car (CarDestroyed only; Anyone for other events).
enum class Killer { Anyone, Player, NotPlayer };

struct CueRow {
    GameEvent event;
    Whose whose;
    Killer killer;
    std::string_view cue;    // the name raised
    std::string_view sound;  // the sound it plays (SynthesiseSounds' names)
    float gain;              // the mix: peak gain of the sound, before distance
    int priority;            // higher keeps its voice when the mixer is busy
    bool positional;         // quieter with distance to the player, culled far away
};

// Every row. An event with no row for its car raises nothing.
std::span<const CueRow> CueTable();
// The row of an event, or nullptr.
const CueRow* FindCue(GameEvent event, Whose whose, Killer killer = Killer::Anyone);

// The engine hum of the player's car: not a cue but a loop that follows its speed and boost.
struct HumMix {
    std::string_view sound = "engine";
    float idleGain = 0.10f, fullGain = 0.18f, boostGain = 0.24f;
    float idlePitch = 0.70f, fullPitch = 1.35f, boostPitch = 1.65f;
    int priority = 10;
};
inline constexpr HumMix kHum{};

// Pickups of the player closer together than this make a run: each one a semitone higher,
// up to an octave.
inline constexpr double kGearRunGap = 0.6;
inline constexpr int kGearRunTop = 12;

// A cue as raised.
struct Cue {
    const CueRow* row = nullptr;
    double time = 0;  // game clock
    std::string car;  // the car's name as the logs name it; empty for a button
    Vec3 position{};
    int step = 0;  // the player's gear run: 0 for the first pickup, then up to kGearRunTop
};

// Calls `f` with every value of `stream` until `owner` is destroyed.
template <typename T, typename F>
void Listen(const rx::Observable<T>& stream, GameObject& owner, F f) {
    (stream | rx::Subscribe(std::move(f))).AddTo(owner);
}

// The name the logs give a car: its root's name, with the object's index for computer cars.
std::string CarLogName(const GameObject& carObject, bool isPlayer);

// Raises the cues of one engine's game. Made by RequireSystem<SoundCues>() before the first
// scene loads; buttons of each loaded scene are heard as UI taps, and WatchButton adds others.
class SoundCues : public System {
public:
    explicit SoundCues(Engine& engine);
    ~SoundCues() override;

    // `f` hears every cue from now on, inside the frame it is raised in; with an owner, until
    // that object is destroyed.
    void AddListener(std::function<void(const Cue&)> f, GameObject* owner = nullptr);
    // Every click of this button raises a UI tap (a button watched twice still raises one).
    void WatchButton(ui::Button& button);
    // Raises a cue of the table (tests, and the apps' own buttons).
    void Raise(GameEvent event, Whose whose, Killer killer, std::string car, Vec3 position);

private:
    void OnCar(GameObject& carObject);
    void OnScene(const SceneLoaded& loaded);

    Engine& engine_;
    rx::Subscription cars_;
    rx::Subscription scenes_;
    struct Listener {
        std::function<void(const Cue&)> f;
        bool owned = false;
        Ref<GameObject> owner;
    };
    std::vector<Listener> listeners_;
    std::vector<Ref<ui::Button>> watched_;
    double lastPickup_ = -1e9;
    int run_ = 0;
};

}  // namespace arena::content
