#pragma once

// A bot at the wheel of the player's car: the headless runner's and the soak's player, the
// page's and the window's autodrive, tests and demo runs. It always accelerates and steers
// inside the physics step, where the car's other commands are given, in one of two modes:
//
// - Gears: heads for the nearest gear, turns away from the nearest car that would win a
//   collision, and dashes now and then (at once when threatened). The apps' autodrive and
//   the runner's `--bot gears`.
// - Hunter: plays the fight. It keeps away from cars of its level or above and from other
//   cars' traps (the sum of their pushes, nearer ones stronger), dashes at a smaller car close
//   ahead, and otherwise collects the nearest gear, preferring those ahead of it. The runner's
//   default player (`--bot hunter`).

#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace arena::content {

enum class BotMode { Gears, Hunter };

class PlayerBot : public Component {
public:
    struct Def {
        BotMode mode = BotMode::Hunter;
        float threatRadius = 20.0f;  // cars of its level or above closer than this are fled
        float fullTurnAngle = 0.5f;  // radians off the aim at which it steers fully
        // Gears mode.
        float dashWaitMin = 0.5f;  // seconds after the gauge is full before a dash, drawn
        float dashWaitMax = 3.0f;  // between these two
        // A gear closer than this and further off the heading than abeamAngle (radians) lies
        // inside the car's tightest circle: it drives on straight until it can turn in on it.
        float abeamRadius = 5.0f;
        float abeamAngle = 1.0f;
        // Hunter mode.
        float trapRadius = 8.0f;      // foreign traps closer than this are steered around
        float preyRadius = 16.0f;     // smaller cars closer than this are chased
        float dashRange = 9.0f;       // a smaller car this close and ahead is dashed at
        float aheadCos = 0.8f;        // "ahead": within about 37 degrees of the heading
        float gearAheadBonus = 0.5f;  // a gear ahead counts as this fraction of its distance
    };
    // The mode's own tuning: the gear seeker flees only close cars and steers more gently.
    static Def DefFor(BotMode mode);

    explicit PlayerBot(BotMode mode = BotMode::Hunter) : def_(DefFor(mode)) {}
    explicit PlayerBot(const Def& def) : def_(def) {}

protected:
    void OnPhysicsStep() override;
    void OnFrame() override;

private:
    // The point to steer for this step (relative to the car), or nothing; `dashWanted_` says
    // whether to dash at once.
    bool AimForGears(const Transform& car, Vec3& aim);
    bool AimForHunt(const Transform& car, Vec3& aim);

    Def def_;
    bool dashWanted_ = false;  // Gears: threatened; Hunter: prey close ahead
    float dashWait_ = -1;      // Gears: < 0 while not waiting to dash
    std::vector<physics::Collider*> nearby_;
};

// Puts a bot in `mode` at the wheel of the player's car in the loaded scenes; false when there
// is no player's car.
bool AddPlayerBot(Engine& engine, BotMode mode);

}  // namespace arena::content
