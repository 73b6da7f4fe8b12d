#pragma once

// The smoke scene: the arena floor and walls, a drivable car on the vehicle physics (arrow
// keys; Space dashes), hundreds of spinning gears drawn instanced, the other car models parked
// around the centre, a few traps, and a follow camera. Driving through a gear collects it with
// the pickup effect and puts it elsewhere.

#include "content/arena_meshes.h"
#include "platform/core/engine.h"

namespace arena::content {

struct SmokeSceneDef {
    int gearCount = 300;
    ArenaDef arena{};
    int playerModel = 3;    // index into the car family
    bool showcase = true;   // park every car model around the centre
    bool autoDrive = true;  // circle and dash on its own until a key is pressed
};

inline constexpr const char* kSmokeSceneName = "Smoke";
inline constexpr const char* kSmokeCarName = "PlayerCar";

// Drives the smoke scene's car: arrow keys (through the input system, when there is one) or
// SetSteer(), else the demo drive.
class SmokeDriver : public Component {
public:
    explicit SmokeDriver(bool autoDrive) : autoDrive_(autoDrive) {}

    // Throttle (y, -1 brake/reverse to 1) and turn (x, -1 left to 1 right) from a joystick
    // or a test; overrides the keys while non-zero.
    void SetSteer(Vec2 steer) { steer_ = steer; }
    // Starts a dash of 1.5 s: boost and the trap effect.
    void Dash();
    bool IsDashing() const { return dashLeft_ > 0; }
    int GearsCollected() const { return collected_; }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    friend class GearField;
    bool autoDrive_;
    Vec2 steer_{};
    float dashLeft_ = 0;
    float demoClock_ = 0;
    int collected_ = 0;
};

// Registers the scene under kSmokeSceneName.
void RegisterSmokeScene(Engine& engine, const SmokeSceneDef& def = {});
void BuildSmokeScene(Scene& scene, const SmokeSceneDef& def);

}  // namespace arena::content
