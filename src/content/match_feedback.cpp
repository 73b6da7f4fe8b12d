/*
 * Gives the player feedback around a match: the car's first direction, a camera that looks ahead,
 * banners, hints and statistics on the HUD, taps on the stick's zone, and the reason the match
 * ended. The functions at the end attach private components to objects their callers supply, and
 * those components work in their start and frame steps. Facts that several of them share sit in
 * engine systems. EndingState carries the death record from DeathReport to the end screen's cause
 * line, HintProgress holds what the player has already tried, and MotionPreference decides how
 * banners move.
 */
#include "content/match_feedback.h"

#include <algorithm>
#include <utility>

#include "content/player.h"
#include "content/ui_kit.h"
#include "game/dash/dash.h"
#include "game/death/death.h"
#include "game/input/touch_screen_controls.h"
#include "game/ui/end_game_view.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/follow_camera.h"
#include "platform/rx/operators.h"
#include "platform/ui/ui.h"

namespace arena::content {
namespace {

namespace gs = GameAssets::Scripts;
using ui::Color;
using ui::RectDef;

using ui_kit::Element;
using ui_kit::kGold;
using ui_kit::kWhite;
constexpr Color kGreen = Color::Hex(0x7ee081);
constexpr Color kInk = Color::Hex(0x0d1420, 0.5f);
constexpr Color kTextShadow = Color::Hex(0x000000, 0.45f);

// ---- start pose ----

class StartPose : public Component {
protected:
    // The spawner places the car in its start step; the first step after the start steps turns
    // it, before the car has moved.
    void OnPhysicsStep() override { Face(); }
    // Covers a frame that comes before the first physics step; whichever comes first turns the
    // car.
    void OnFrame() override { Face(); }

private:
    void Face() {
        if (done_) {
            return;
        }
        // From here on the component leaves the rotation alone, so it never works against the
        // steering.
        done_ = true;
        const Vec3 p = GetTransform().Position();
        // The middle is the world origin. Height is left out so that the car stays level: from
        // (10, 1, 0) it faces (-10, 0, 0).
        Vec3 toMiddle{-p.x, 0, -p.z};
        // Closer than one unit to the middle the direction means little, and at the origin it has
        // no length to build a rotation from.
        if (toMiddle.SqrLength() < 1) {
            toMiddle = Vec3::Forward();
        }
        GetTransform().SetRotation(Quat::LookRotation(toMiddle, Vec3::Up()));
    }

    bool done_ = false;
};

// ---- look-ahead ----

class LookAhead : public Component {
public:
    Ref<Transform> car;

protected:
    void OnFrame() override {
        auto* offset = GetComponent<render::CameraOffset>();
        const Transform* target = car.Get();
        if (offset == nullptr || target == nullptr) {
            return;
        }
        const Vec3 f = target->Forward();
        Vec2 heading{f.x, f.z};
        // A car pointing almost straight up or down has no usable heading on the ground, and
        // normalising it would divide by nearly zero.
        if (heading.SqrLength() > 1e-6f) {
            heading = heading.Normalized();
        }
        // How far the view leads, in world units along the camera's right and up: most of it
        // along the screen's longer side.
        const auto* camera = GetComponent<render::Camera>();
        const bool landscape = camera != nullptr && camera->Aspect() > 1;
        const Vec2 lead = landscape ? Vec2{7.0f, 3.2f} : Vec2{2.0f, 5.5f};
        // The lead follows the way the car goes (its heading, unless a wall turns it aside)
        // and the speed it makes: a car held against a wall leads nowhere.
        const float dt = GetEngine().Time().deltaTime;
        const Vec3 p = target->Position();
        const Vec2 moved{p.x - last_.x, p.z - last_.z};
        // Stored on the first frame as well, so that the second one measures a single frame's
        // movement and not the way from the origin.
        last_ = p;
        // Averaged over a few frames: not every frame has a physics step that moves the car.
        if (started_ && dt > 0) {
            // Moves the average a part of the way towards the latest speed: at 60 frames a second
            // the part is 6 / 60 = 0.1. The cap of 1 keeps a very long frame from overshooting.
            velocity_ = velocity_ + (moved / dt - velocity_) * std::min(1.0f, dt * 6.0f);
        } else {
            // With no earlier position to compare, the car is taken to drive at full lead speed
            // along its heading. The same branch catches a zero time step, which moved / dt
            // couldn't take.
            velocity_ = heading * kFullLeadSpeed;
        }
        const float speed = velocity_.Length();
        // At a crawl the measured direction is unsteady, so the heading stands in. The threshold
        // also keeps the division away from zero.
        const Vec2 way = speed > 0.5f ? velocity_ / speed : heading;
        // The lead grows with speed up to 10 units a second. In landscape a car going right at 5
        // gets 0.5 of the 7 units, so the goal is (3.5, 0).
        const float k0 = std::min(1.0f, speed / kFullLeadSpeed);
        const Vec2 goal{way.x * lead.x * k0, way.y * lead.y * k0};
        // The first frame starts at the goal, so the view doesn't slide into place when the match
        // opens.
        if (!started_) {
            started_ = true;
            current_ = goal;
        }
        // Eases towards the goal in about half a second, so a turn sweeps the view smoothly.
        const float k = std::min(1.0f, dt * 3.0f);
        current_ = current_ + (goal - current_) * k;
        const Vec3 o = offset->Offset();
        // Changes the offset's x and y and passes its z through, so a value set elsewhere
        // survives.
        offset->SetOffset({current_.x, current_.y, o.z});
    }

private:
    static constexpr float kFullLeadSpeed = 10;  // world units a second
    bool started_ = false;
    Vec2 current_;
    Vec2 velocity_;  // of the car on the ground, world units a second
    Vec3 last_;
};

// ---- how the match ended ----

class EndCauseLine;

// Keeps the end of the player's last match where both the death and the end screen can reach it.
// PrepareEndScreenOnDeath and BuildEndCause register the screen's parts, DeathReport writes the
// record, and PrepareScreen brings them together. The parts are weakly coupled: a missing view or
// cause line is skipped, while a missing screen stops the preparation.
class EndingState : public System {
public:
    explicit EndingState(Engine& engine) : engine_(engine) {}
    // Tells a real death from the default record; while it is false, CauseText gives an empty
    // text.
    bool known = false;
    gs::Death::Death::Record record;
    // The end screen, made whole (its authored texts and the match's) while the player's car
    // blows up, at the resolution of that moment, so that it opens drawing almost nothing new.
    Ref<GameObject> screen;
    Ref<gs::UI::EndGameView> view;
    Ref<EndCauseLine> cause;

    void PrepareScreen();

private:
    Engine& engine_;
};

// Reports the death of the player's car to EndingState. It must sit on the object that has
// PlayerDeath, since it looks for that component beside itself and does nothing without it.
class DeathReport : public Component {
protected:
    void OnCreate() override {
        auto& state = GetEngine().RequireSystem<EndingState>();
        // Clears the previous match's death when a new car is made, so an old cause can't appear
        // on the next end screen.
        state.known = false;
        state.record = {};
    }
    void OnStart() override {
        auto* death = GetComponent<gs::Death::PlayerDeath>();
        if (death == nullptr) {
            return;
        }
        (death->ObserveExplode() | rx::Subscribe([this](const gs::Death::Death::Record& r) {
             auto& state = GetEngine().RequireSystem<EndingState>();
             // The flag and the record are set before PrepareScreen, because the cause line it
             // refreshes reads both through CauseText.
             state.known = true;
             state.record = r;
             state.PrepareScreen();
         })).AddTo(GetGameObject());
    }
};

// Puts the death into words. Traps are dealt with first, whatever the levels. A killer level of 0
// or less counts as unknown and gives a text without a number. For a car of level 3 rammed by one
// of level 5, the result is "Rammed by a bigger car, level 5".
std::string CauseText(const EndingState& state) {
    if (!state.known) {
        return "";
    }
    const gs::Death::Death::Record& r = state.record;
    const std::string level = std::to_string(r.killerLevel);
    if (r.cause == gs::Death::Death::Cause::Trap) {
        return r.killerLevel > 0 ? "Caught in the trap of a level " + level + " car"
                                 : "Caught in a car's trap";
    }
    if (r.killerLevel <= 0) {
        return "Rammed by a bigger car";
    }
    // Equal levels mean neither car was bigger. This comes after the check for an unknown level,
    // so two zeros don't read as a head-on crash.
    if (r.killerLevel == r.level) {
        return "Head-on with a car of your level " + level;
    }
    return "Rammed by a bigger car, level " + level;
}

class EndCauseLine : public Component {
public:
    // Writes the current cause into the label beside it. PrepareScreen calls it ahead of time, and
    // OnEnable calls it again, so the line is also right on an end screen that was never prepared.
    void Show() {
        if (auto* label = GetComponent<ui::Label>()) {
            const EndingState* state = GetEngine().GetSystem<EndingState>();
            label->SetPlainText(state != nullptr ? CauseText(*state) : "");
        }
    }

protected:
    void OnEnable() override { Show(); }
};

// Fills the end screen before it opens. Without a registered screen or a UI system it returns
// early, and the view and the cause line fill in their own texts later.
void EndingState::PrepareScreen() {
    GameObject* panel = screen.Get();
    auto* ui = engine_.GetSystem<ui::UiSystem>();
    if (panel == nullptr || ui == nullptr) {
        return;
    }
    if (gs::UI::EndGameView* v = view.Get()) {
        v->ShowStats();
    }
    if (EndCauseLine* c = cause.Get()) {
        c->Show();
    }
    // Comes after the statistics and the cause are set, so that the texts prepared are the ones
    // the player will see.
    ui->PrepareAhead(*panel);
}

// ---- taps on the stick's zone ----

class StickTaps : public Component {
protected:
    // Picks quick taps out of the touches that start on the stick's zone and passes them to the
    // DoubleTapHandler, so the same area serves for steering and for tapping. The press is noted
    // here, and OnFrame then follows that finger until it lifts.
    void OnStart() override {
        auto* rect = GetComponent<ui::RectTransform>();
        if (rect == nullptr) {
            return;
        }
        (rect->ObservePointerDown() | rx::Subscribe([this](const ui::PointerEvent& e) {
             // One finger is followed at a time; others that come down meanwhile are ignored.
             if (pointer_ == kNone) {
                 pointer_ = e.pointerId;
                 dragged_ = false;
                 downAt_ = e.time;
             }
         })).AddTo(GetGameObject());
    }

    void OnFrame() override {
        if (pointer_ == kNone) {
            return;
        }
        const auto* input = GetEngine().GetSystem<input::Input>();
        const input::Touch* t = input != nullptr ? input->FindTouch(pointer_) : nullptr;
        // A touch that has vanished or was cancelled is forgotten without counting as a tap.
        if (t == nullptr || t->phase == input::TouchPhase::Cancelled) {
            pointer_ = kNone;
            return;
        }
        const auto* rect = GetComponent<ui::RectTransform>();
        // Turns canvas units into screen pixels, the unit of the touch positions: at 2 pixels a
        // unit, 24 units allow 48 pixels.
        const float slop = kSlopUnits * (rect != nullptr ? rect->PixelsPerUnit() : 1.0f);
        // Measured from the starting point and remembered, so a finger that wanders off and comes
        // back still counts as a drag. It is checked before the phase, so movement in the last
        // frame counts too.
        if ((t->position - t->startPosition).SqrLength() > slop * slop) {
            dragged_ = true;
        }
        if (t->phase != input::TouchPhase::Ended) {
            return;
        }
        // Released before the tap is judged, so the next finger can be followed whatever the
        // outcome.
        pointer_ = kNone;
        if (dragged_ || GetEngine().Time().time - downAt_ > kLongestTap) {
            return;
        }
        if (auto* handler =
                GetEngine().FindFirstObjectOfType<gs::VehicleControls::DoubleTapHandler>()) {
            // The handler gets its pointer-down when the finger lifts, with the time of the lift,
            // since it isn't known earlier whether the touch is a tap. Two taps are therefore
            // spaced by their releases.
            handler->OnPointerDown(ui::PointerEvent{.pointerId = t->id,
                                                    .position = t->position,
                                                    .pressPosition = t->startPosition,
                                                    .time = GetEngine().Time().time});
        }
    }

    // If the zone is switched off under a finger, its old id mustn't be followed when the zone
    // returns.
    void OnDisable() override { pointer_ = kNone; }

private:
    static constexpr int kNone = -1000000;
    static constexpr float kSlopUnits = 24;      // canvas units a tap may wander
    static constexpr double kLongestTap = 0.35;  // seconds down; longer is a hold
    int pointer_ = kNone;
    bool dragged_ = false;
    double downAt_ = 0;
};

// ---- the HUD's feedback ----

// The player's wish for less motion on screen (the page's prefers-reduced-motion, the window's
// --reduced-motion): banners fade without their punch.
class MotionPreference : public System {
public:
    explicit MotionPreference(Engine& /*engine*/) {}
    bool reduced = false;
};

class HintProgress : public System {
public:
    explicit HintProgress(Engine& /*engine*/) {}
    // Kept outside MatchFeedback, so a HUD built anew still knows what the player has managed.
    // UpdateHint turns these on and never off.
    bool steered = false, dashed = false;
};

// A label that shows for a moment: punched in, held, faded out.
struct Flash {
    // Show starts the clock, Update has to run each frame to move the label along, and Hide ends
    // it early. Until Set has supplied a label, all of them leave the screen alone.
    Ref<ui::Label> label;
    Ref<ui::RectTransform> rect;  // the label's
    // Game time at which the text appeared; negative while nothing is shown, which makes Update
    // return at once.
    double shownAt = -1;

    void Set(ui::Label& l) {
        label = &l;
        rect = l.GetComponent<ui::RectTransform>();
    }

    // A call during an earlier flash replaces its text and starts the time again, so banners don't
    // queue up.
    void Show(double now, std::string text, bool calm) {
        if (ui::Label* l = label.Get()) {
            l->SetText(std::move(text));
            l->GetGameObject().SetActive(true);
            // Matches the scale Update gives at age 0 (1 + 0.35), so the punch begins without a
            // jump.
            const float punch = calm ? 1.0f : 1.35f;
            l->GetTransform().SetLocalScale({punch, punch, 1});
            shownAt = now;
        }
    }
    // Calm (reduced motion): no punch, a fade in and out instead.
    void Update(double now, bool calm) {
        ui::Label* l = label.Get();
        if (l == nullptr || shownAt < 0) {
            return;
        }
        constexpr double kShown = 1.6;
        const double age = now - shownAt;
        if (age > kShown) {
            l->GetGameObject().SetActive(false);
            shownAt = -1;
            return;
        }
        // Falls from 1 to 0 in the first 0.18 seconds: at 0.09 it is 0.5, a scale of 1.175. The
        // lower bound keeps the label from shrinking below its normal size afterwards.
        const float grow = calm ? 0.0f : static_cast<float>(std::max(0.0, 1.0 - age / 0.18));
        l->GetTransform().SetLocalScale({1 + 0.35f * grow, 1 + 0.35f * grow, 1});
        if (ui::RectTransform* r = rect.Get()) {
            const double fadeIn = calm ? std::min(1.0, age / 0.25) : 1.0;
            // Full strength until 0.4 seconds before the end, then down to nothing: at age 1.4 it
            // is 0.2 / 0.4 = 0.5. Before that the quotient exceeds 1 and fadeIn sets the limit. A
            // calm label at age 0.125 is half faded in.
            r->SetAlpha(static_cast<float>(std::min(fadeIn, (kShown - age) / 0.4)));
        }
    }
    void Hide() {
        if (ui::Label* l = label.Get()) {
            l->GetGameObject().SetActive(false);
        }
        shownAt = -1;
    }
};

// Drives the HUD's banners, statistics and hints by comparing the game's values with those of the
// previous frame, so nothing has to announce a level or a kill. BuildMatchFeedback fills the
// public members before the component can start.
class MatchFeedback : public Component {
public:
    Ref<ui::Label> stats;
    Flash levelUp, kill;
    Ref<GameObject> steerHint, dashHint;

protected:
    // What it follows, found once: the player's car (again after each scene load), and in its
    // own scene the match statistics, the stick and the steering hint's place.
    void OnStart() override {
        Engine& engine = GetEngine();
        car_.Follow(engine);
        playerStats_ = FindPlayerStats(engine);
        stick_ = engine.FindFirstObjectOfType<ui::Joystick>(true);
        ui_ = engine.GetSystem<ui::UiSystem>();
        // UpdateHint uses this pointer without a check, so OnStart has to run before the first
        // frame step.
        progress_ = &engine.RequireSystem<HintProgress>();
        if (GameObject* steer = steerHint.Get()) {
            steerRect_ = steer->GetComponent<ui::RectTransform>();
        }
    }

    void OnFrame() override {
        Engine& engine = GetEngine();
        const double now = engine.Time().time;
        const bool calm = ReducedMotion(engine);
        auto* player = car_.Active();
        if (player != player_.Get()) {
            // A new match (or none): start the counts from its own values.
            player_ = player;
            // Zero means that no level has been seen yet; the first one read is then stored
            // without a banner.
            level_ = 0;
            kills_ = 0;
            levelUp.Hide();
            kill.Hide();
        }
        const gs::PlayerStats* playerStats = playerStats_.Get();
        // Checks the root and the level manager's object separately, because the "Car" object
        // below the root can be inactive while the root is still active.
        const bool alive = player != nullptr && player->GetGameObject().ActiveInHierarchy() &&
                           player->GetVehicleLevelManager() != nullptr &&
                           player->GetVehicleLevelManager()->GetGameObject().ActiveInHierarchy();
        if (player != nullptr && alive) {
            const int level = player->GetVehicleLevelManager()->Level();
            // Several levels gained within one frame give one banner with the final level: from 1
            // to 3 it says "LVL 3".
            if (level_ > 0 && level > level_) {
                levelUp.Show(now, "LEVEL UP!  <size=70%>LVL " + std::to_string(level) + "</size>",
                             calm);
            }
            // Stored when the level drops as well, so climbing back to it is announced again.
            level_ = level;
        }
        if (playerStats != nullptr) {
            const int kills = playerStats->CarKilled();
            // Two cars destroyed in the same frame share one banner showing the total, such as
            // "x3" when the count goes from 1 to 3.
            if (kills > kills_) {
                kill.Show(
                    now,
                    kills == 1 ? "CAR DESTROYED!" : "CAR DESTROYED!  x" + std::to_string(kills),
                    calm);
            }
            kills_ = kills;
            if (ui::Label* s = stats.Get(); s != nullptr && player != nullptr) {
                s->SetText("KILLS " + std::to_string(kills) + "\n" + playerStats->TimeAlive());
            }
        }
        // Repeated each frame, so the banners follow when the screen is turned or resized. It
        // changes the place and keeps the size.
        PlaceBanners();
        levelUp.Update(now, calm);
        kill.Update(now, calm);
        // Passing no player while the car is gone hides both hints and leaves the progress
        // untouched.
        UpdateHint(alive ? player : nullptr);
    }

private:
    // Over the floor below the car, whose nameplate takes the room above it: the camera keeps
    // the car a little above the middle of the screen, lower in a short landscape one.
    void PlaceBanners() {
        const bool landscape = ui_ != nullptr && ui_->ScreenSize().x > ui_->ScreenSize().y;
        const float top = landscape ? 0.56f : 0.47f;
        // The steering hint keeps below the car, which sits lower in a short screen.
        if (ui::RectTransform* rect = steerRect_.Get()) {
            rect->SetDef(RectDef::At({0.5f, landscape ? 0.86f : 0.72f}, rect->Def().size));
        }
        // The second number is the distance below the common top line. The level banner is 120
        // units high, so a kill banner shown at the same time sits right under it.
        const std::pair<Flash*, float> banners[] = {{&levelUp, 0.0f}, {&kill, 120.0f}};
        for (const auto& [flash, below] : banners) {
            if (ui::RectTransform* rect = flash->rect.Get()) {
                const RectDef def = rect->Def();
                rect->SetDef(RectDef{{0.5f, top}, {0.5f, top}, {0.5f, 0}, {0, below}, def.size});
            }
        }
    }

    void UpdateHint(gs::Car::PlayerVehicle* player) {
        HintProgress& progress = *progress_;
        if (player != nullptr) {
            if (const ui::Joystick* stick = stick_.Get();
                stick != nullptr && stick->GetGameObject().ActiveInHierarchy()) {
                // The length is squared, so the player counts as having steered once the stick is
                // pushed beyond 0.5. The || keeps that after the stick is let go.
                progress.steered = progress.steered || stick->Direction().SqrLength() > 0.25f;
            }
            if (const auto* dash = player->GetDash()) {
                progress.dashed = progress.dashed || dash->hasDashed.Value();
            }
        }
        if (GameObject* steer = steerHint.Get()) {
            steer->SetActive(player != nullptr && !progress.steered);
        }
        if (GameObject* dash = dashHint.Get()) {
            dash->SetActive(player != nullptr && !progress.dashed);
        }
    }

    PlayerCarRef car_;
    Ref<gs::PlayerStats> playerStats_;
    Ref<ui::Joystick> stick_;
    Ref<ui::RectTransform> steerRect_;
    const ui::UiSystem* ui_ = nullptr;
    HintProgress* progress_ = nullptr;
    Ref<gs::Car::PlayerVehicle> player_;  // the car the counts are of
    int level_ = 0;
    int kills_ = 0;
};

// Makes a banner's label and leaves it switched off, since Flash::Show activates it when there is
// something to say.
ui::Label& Banner(Scene& scene, GameObject& parent, const char* name, const RectDef& rect,
                  float size, Color color) {
    auto& label = Element(scene, parent, name, rect)
                      .AddComponent<ui::Label>(ui::LabelDef{.fontSize = size,
                                                            .color = color,
                                                            .style = ui::FontStyle::Bold,
                                                            .shadowColor = kTextShadow,
                                                            .shadowOffset = {0, 5}});
    label.GetGameObject().SetActive(false);
    return label;
}

// Makes a rounded card with a text, switched off until UpdateHint finds it is needed. The card is
// no raycast target, so a finger put down on "DRAG HERE TO STEER" isn't caught by the hint.
GameObject& Hint(Scene& scene, GameObject& parent, const char* name, const RectDef& rect,
                 const char* text) {
    GameObject& card = Element(scene, parent, name, rect);
    card.AddComponent<ui::Image>(
        ui::ImageDef{.color = kInk, .cornerRadius = ui::kFullyRound, .raycastTarget = false});
    Element(scene, card, "Text", RectDef::Stretch())
        .AddComponent<ui::Label>(ui::LabelDef{.text = text,
                                              .fontSize = 38,
                                              .color = kWhite,
                                              .style = ui::FontStyle::Bold,
                                              .shadowColor = kTextShadow});
    card.SetActive(false);
    return card;
}

}  // namespace

void AddStartPose(GameObject& playerCar) {
    playerCar.AddComponent<StartPose>();
}

// The camera needs a CameraOffset beside this component; until it has one, and while the car is
// gone, the view is left as it is.
void AddLookAhead(GameObject& camera, GameObject& playerCar) {
    camera.AddComponent<LookAhead>().car = &playerCar.GetTransform();
}

void AddDeathReport(GameObject& playerCar) {
    playerCar.AddComponent<DeathReport>();
}

void AddStickTaps(GameObject& stickZone) {
    stickZone.AddComponent<StickTaps>();
}

// Builds the HUD's feedback under the given safe area and connects it to one MatchFeedback
// component. The dash button must already have its final place, because the hint's position is
// worked out from it once.
void BuildMatchFeedback(Scene& scene, GameObject& safe, GameObject& dashButton) {
    GameObject& root = Element(scene, safe, "Feedback", RectDef::Stretch());
    auto& feedback = root.AddComponent<MatchFeedback>();

    // Under the top right corner's buttons (sound and pause), right-aligned with them.
    GameObject& card =
        Element(scene, root, "MatchStats", RectDef::At({1, 0}, {230, 112}, {-90, 226}));
    card.AddComponent<ui::Image>(
        ui::ImageDef{.color = kInk, .cornerRadius = 26, .raycastTarget = false});
    scene.GetEngine().RequireSystem<ui::IndicatorArea>().avoid.emplace_back(
        card.GetComponent<ui::RectTransform>());
    // The starting text has the same two lines as the one MatchFeedback writes, and stays until a
    // player and the statistics are found.
    feedback.stats = &Element(scene, card, "Text", RectDef::Insets(18, 6, 18, 6))
                          .AddComponent<ui::Label>(ui::LabelDef{.text = "KILLS 0\n0m 0s",
                                                                .fontSize = 36,
                                                                .color = kWhite,
                                                                .align = ui::HAlign::Right,
                                                                .style = ui::FontStyle::Bold,
                                                                .shadowColor = kTextShadow});

    // Only the size of these two rectangles lasts: PlaceBanners sets new anchors and positions in
    // each frame.
    feedback.levelUp.Set(
        Banner(scene, root, "LevelUp", RectDef::At({0.5f, 0}, {760, 120}), 84, kGold));
    feedback.kill.Set(Banner(scene, root, "KillPopup",
                             RectDef::At({0.5f, 0.3f}, {900, 110}, {0, 120}), 66, kGreen));

    // The hint sits over the floor below the car, and above the dash button.
    feedback.steerHint =
        Hint(scene, root, "SteerHint", RectDef::At({0.5f, 0.72f}, {620, 84}), "DRAG HERE TO STEER");
    // The hint goes 20 units above the button: for a button at y = -40 with height 200 it lands at
    // -40 - 200 - 20 = -260. A button without a rectangle falls back to the default one.
    auto* dashRect = dashButton.GetComponent<ui::RectTransform>();
    const RectDef d = dashRect != nullptr ? dashRect->Def() : RectDef{};
    feedback.dashHint =
        Hint(scene, root, "DashHint",
             RectDef::At({1, 1}, {300, 84}, {d.position.x + 20, d.position.y - d.size.y - 20}),
             "TAP DASH");
}

void BuildEndCause(Scene& scene, GameObject& card, const ui::Rect& place) {
    GameObject& line =
        Element(scene, card, "Cause",
                RectDef{{0, 0}, {1, 0}, {0, 0}, {place.x, place.y}, {place.width, place.height}});
    line.AddComponent<ui::Label>(ui::LabelDef{.fontSize = 38,
                                              .color = kWhite,
                                              .style = ui::FontStyle::Bold,
                                              .wrap = true,
                                              .markup = false,
                                              .shadowColor = kTextShadow});
    // Registers the line so that PrepareScreen can fill it before the screen opens. A later end
    // screen takes over the place of the earlier one.
    scene.GetEngine().RequireSystem<EndingState>().cause = &line.AddComponent<EndCauseLine>();
}

// Names the screen to be prepared when the player's car explodes. The view is looked up on the
// screen object itself, so EndGameView has to be added before this call.
void PrepareEndScreenOnDeath(GameObject& screen) {
    auto& state = screen.GetEngine().RequireSystem<EndingState>();
    state.screen = &screen;
    state.view = screen.GetComponent<gs::UI::EndGameView>();
}

std::string EndCauseText(const Engine& engine) {
    const EndingState* state = engine.GetSystem<EndingState>();
    return state != nullptr ? CauseText(*state) : "";
}

// Reports what is really on screen: a hint that is switched on below an inactive parent counts as
// hidden. Without any feedback component both values keep their defaults.
HintState ReadHint(const Engine& engine) {
    HintState out;
    if (const auto* feedback = engine.FindFirstObjectOfType<MatchFeedback>(true)) {
        const GameObject* steer = feedback->steerHint.Get();
        const GameObject* dash = feedback->dashHint.Get();
        out.steer = steer != nullptr && steer->ActiveInHierarchy();
        out.dash = dash != nullptr && dash->ActiveInHierarchy();
    }
    return out;
}

void SetReducedMotion(Engine& engine, bool reduced) {
    engine.RequireSystem<MotionPreference>().reduced = reduced;
}

bool ReducedMotion(const Engine& engine) {
    const auto* preference = engine.GetSystem<MotionPreference>();
    // If the preference system isn't there, the banners move in full.
    return preference != nullptr && preference->reduced;
}

}  // namespace arena::content
