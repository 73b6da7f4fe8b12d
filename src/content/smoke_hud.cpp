/*
 * Builds a HUD for the smoke scene and connects it to a car. BuildSmokeHud creates the objects and
 * widgets, then gives references to the live ones to a SmokeHud component. From there SmokeHud
 * works in both directions: stick and button input goes to the SmokeDriver, and the driver's gear
 * count and dash state come back as texts, fill amounts and the button's enabled state. The dash
 * charge lives in SmokeHud itself, not in the driver.
 */
#include "content/smoke_hud.h"

#include <string>

#include "content/flags.h"
#include "content/smoke_scene.h"
#include "content/ui_overlay.h"
#include "platform/rx/rx.h"
#include "platform/ui/ui.h"

namespace arena::content {

namespace {

using ui::Color;
using ui::RectDef;

// Time to charge from empty to full. The charge starts at 0.6, so the first dash is ready after
// 1.2 seconds.
constexpr float kChargeSeconds = 3.0f;
constexpr Color kInk = Color::Hex(0x0d1420, 0.62f);
constexpr Color kGold = Color::Hex(0xffc531);
constexpr Color kOrange = Color::Hex(0xff7a2f);

// Returns the new object so that the caller can add the visual component. Position among siblings
// follows the order of the calls.
GameObject& Element(Scene& scene, GameObject& parent, const char* name, const RectDef& rect) {
    GameObject& o = scene.CreateObject(name, &parent.GetTransform());
    o.AddComponent<ui::RectTransform>(rect);
    return o;
}

// Wires the controls to the car: the stick steers, the button dashes once the ring is full,
// the counter and the nameplate follow the gears collected.
class SmokeHud : public Component {
public:
    // Filled by position at the end of BuildSmokeHud, so a reordering here must be repeated there;
    // the two labels and the two images could be swapped without a compile error.
    struct Parts {
        Ref<SmokeDriver> driver;
        Ref<ui::Joystick> stick;
        Ref<ui::Button> dash;
        Ref<ui::Image> ring;
        Ref<ui::Label> gears;
        Ref<ui::Label> level;
        Ref<ui::Image> xp;
    };
    explicit SmokeHud(Parts parts) : parts_(std::move(parts)) {}

protected:
    void OnStart() override {
        if (ui::Button* dash = parts_.dash.Get()) {
            (dash->ObserveClick() | rx::Subscribe([this](rx::Unit) {
                 if (SmokeDriver* d = parts_.driver.Get()) {
                     d->Dash();
                 }
             })).AddTo(GetGameObject());
        }
    }

    void OnFrame() override {
        SmokeDriver* driver = parts_.driver.Get();
        if (driver == nullptr) {
            return;
        }
        // The stick steers while held and lets go once; otherwise the keys or the demo drive.
        if (ui::Joystick* stick = parts_.stick.Get(); stick != nullptr && stick->IsHeld()) {
            Vec2 d = stick->Direction();
            // Sideways stays analogue, but the other axis snaps to full: (0.3, 0.1) becomes (0.3,
            // 1) and (0.3, -0.7) becomes (0.3, -1). A centred stick sends zero, so merely touching
            // it does not set the car off.
            driver->SetSteer(d.SqrLength() > 0 ? Vec2{d.x, d.y < -0.5f ? -1.0f : 1.0f} : Vec2{});
            steering_ = true;
        } else if (steering_) {
            // Sent only on the frame of release. Repeating it would overwrite the steering from
            // the keys or the demo on each frame.
            driver->SetSteer({});
            steering_ = false;
        }
        // Held at zero for as long as the dash lasts, so charging begins when it ends. A click
        // does not reset the charge; the driver reporting a dash does.
        charge_ = driver->IsDashing()
                      ? 0.0f
                      : Clamp01(charge_ + GetEngine().Time().deltaTime / kChargeSeconds);
        parts_.ring->SetFillAmount(charge_);
        // Clamp01 stops at exactly 1, so this test is met once the ring is full.
        parts_.dash->SetInteractable(charge_ >= 1.0f);
        int n = driver->GearsCollected();
        parts_.gears->SetText("<size=30>GEARS  </size>" + std::to_string(n));
        // Ten gears make a level, by integer division: 27 gears show level 3 with the bar at 0.7,
        // and 30 show level 4 with an empty bar.
        parts_.level->SetText("<size=24>LVL </size>" + std::to_string(1 + n / 10));
        parts_.xp->SetFillAmount(static_cast<float>(n % 10) / 10.0f);
    }

private:
    Parts parts_;
    float charge_ = 0.6f;
    bool steering_ = false;
};

}  // namespace

// Call this once the cars exist, because the minimap markers are handed out in a single pass over
// the scene's current roots.
void BuildSmokeHud(Scene& scene, GameObject& car) {
    Engine& engine = scene.GetEngine();
    engine.RequireSystem<UiOverlay>();

    GameObject& hud = scene.CreateObject("Hud");
    hud.AddComponent<ui::Canvas>();

    // The stick's zone: the lower part of the screen; the dash button sits on top of it.
    GameObject& zone = Element(scene, hud, "StickZone", {{0, 0.42f}, {1, 1}, {0.5f, 0.5f}, {}, {}});
    auto& stick =
        zone.AddComponent<ui::Joystick>(ui::JoystickDef{.radius = 130, .handleRadius = 58});

    GameObject& card = Element(scene, hud, "TitleCard", RectDef::At({0, 0}, {440, 150}, {36, 48}));
    card.AddComponent<ui::Image>(ui::ImageDef{
        .color = kInk, .cornerRadius = 30, .shadowColor = Color::Hex(0x000000, 0.18f)});
    // Insets go left, top, right, bottom. In the card of height 150 the title takes 14 to 78 and
    // the gear counter below it 80 to 132, so changing one row means checking the other.
    Element(scene, card, "Title", RectDef::Insets(30, 14, 20, 72))
        .AddComponent<ui::Label>(ui::LabelDef{.text = "GEAR ARENA",
                                              .fontSize = 50,
                                              .align = ui::HAlign::Left,
                                              .style = ui::FontStyle::Bold,
                                              .shadowColor = Color::Hex(0x000000, 0.35f)});
    // Created without text; SmokeHud writes it on each frame.
    auto& gears = Element(scene, card, "Gears", RectDef::Insets(30, 80, 20, 18))
                      .AddComponent<ui::Label>(ui::LabelDef{.fontSize = 44,
                                                            .color = kGold,
                                                            .align = ui::HAlign::Left,
                                                            .style = ui::FontStyle::Bold});

    Element(scene, hud, "Minimap", RectDef::At({1, 0}, {250, 250}, {-36, 48}))
        .AddComponent<ui::Minimap>(ui::MinimapDef{.worldHalfSize = {40, 40}});
    // The map shows cars, as the game's does; thousands of gear dots would only hide them.
    for (const auto& root : scene.Roots()) {
        // Cars are recognised by the start of their name, and only among root objects, so a car
        // nested under another object gets no marker here.
        if (root->Name().starts_with("Car")) {
            root->AddComponent<ui::MinimapMarker>(ui::MinimapMarkerDef{.color = kGold});
        }
    }
    car.AddComponent<ui::MinimapMarker>(
        ui::MinimapMarkerDef{.color = kOrange, .scale = 1.4f, .onTop = true});

    // Anchored to the bottom right corner, hence the negative offsets that move it inwards.
    GameObject& dashObject =
        Element(scene, hud, "Dash", RectDef::At({1, 1}, {230, 230}, {-76, -96}));
    dashObject.AddComponent<ui::Image>(ui::ImageDef{.color = kOrange,
                                                    .cornerRadius = ui::kFullyRound,
                                                    .shadowColor = Color::Hex(0x000000, 0.28f),
                                                    .shadowOffset = {0, 10},
                                                    .shadowBlur = 22});
    auto& dash = dashObject.AddComponent<ui::Button>();
    // The negative inset makes the ring 16 larger on each side, 262 across around a button of 230.
    // It lies over the button, so it is no raycast target and lets presses through.
    auto& ring = Element(scene, dashObject, "Ring", RectDef::Stretch(-16))
                     .AddComponent<ui::Image>(ui::ImageDef{.color = Color::Hex(0xffffff, 0.92f),
                                                           .cornerRadius = ui::kFullyRound,
                                                           .outlineWidth = 10,
                                                           .fill = ui::FillMethod::Radial,
                                                           .raycastTarget = false});
    Element(scene, dashObject, "Label", RectDef::Stretch())
        .AddComponent<ui::Label>(ui::LabelDef{.text = "DASH",
                                              .fontSize = 50,
                                              .style = ui::FontStyle::Bold,
                                              .shadowColor = Color::Hex(0x7a2a00, 0.45f)});

    // A marker at the screen's edge for a point far off in a corner of the arena.
    GameObject& beacon = scene.CreateObject("Beacon");
    beacon.GetTransform().SetPosition({36, 0, 36});
    beacon.AddComponent<ui::OffscreenIndicator>(
        ui::OffscreenIndicatorDef{.color = Color::Hex(0xff4d6d)});

    // The nameplate over the car: a world panel that follows it.
    GameObject& plate = scene.CreateObject("Nameplate", &car.GetTransform());
    plate.GetTransform().SetLocalPosition({0, 2.4f, 0});
    // With y counted downwards, a pivot of 1.0 is the bottom edge: the panel stands on the point
    // 2.4 above the car and extends upwards from it.
    plate.AddComponent<ui::Canvas>(ui::CanvasDef{
        .space = ui::CanvasSpace::World, .worldSize = {380, 124}, .worldPivot = {0.5f, 1.0f}});
    Element(scene, plate, "Back", RectDef::Stretch())
        .AddComponent<ui::Image>(ui::ImageDef{.color = kInk, .cornerRadius = 26});
    FlagImage flag = MakeFlag(2);
    // The pixels are moved out of `flag`, which must not be used for its image after this. Shared
    // ownership lets the sprite outlast this function.
    auto pixels = std::make_shared<ui::SpriteImage>(
        ui::SpriteImage{flag.width, flag.height, std::move(flag.rgba)});
    Element(scene, plate, "Flag", RectDef::At({0, 0}, {78, 52}, {18, 14}))
        .AddComponent<ui::Image>(
            ui::ImageDef{.sprite = ui::Sprite::FromImage(pixels), .cornerRadius = 8});
    Element(scene, plate, "Name", RectDef::Insets(110, 8, 120, 50))
        .AddComponent<ui::Label>(ui::LabelDef{.text = "You",
                                              .fontSize = 40,
                                              .align = ui::HAlign::Left,
                                              .style = ui::FontStyle::Bold});
    auto& level = Element(scene, plate, "Level", RectDef::Insets(240, 8, 18, 50))
                      .AddComponent<ui::Label>(ui::LabelDef{.fontSize = 40,
                                                            .color = kGold,
                                                            .align = ui::HAlign::Right,
                                                            .style = ui::FontStyle::Bold});
    // The fill is a child stretched over this track, so its fill amount is a share of the track's
    // width: of 380 - 36 = 344, a value of 0.7 covers about 241.
    GameObject& track = Element(scene, plate, "XpTrack", RectDef::Insets(18, 84, 18, 16));
    track.AddComponent<ui::Image>(
        ui::ImageDef{.color = Color::Hex(0xffffff, 0.22f), .cornerRadius = ui::kFullyRound});
    auto& xp = Element(scene, track, "XpFill", RectDef::Stretch())
                   .AddComponent<ui::Image>(ui::ImageDef{.color = kGold,
                                                         .cornerRadius = ui::kFullyRound,
                                                         .fill = ui::FillMethod::Horizontal});

    // Comes last because it needs all the widgets above. If the car has no SmokeDriver, the
    // reference is empty and OnFrame returns before it touches them.
    hud.AddComponent<SmokeHud>(
        SmokeHud::Parts{car.GetComponent<SmokeDriver>(), stick, dash, ring, gears, level, xp});
}

}  // namespace arena::content
