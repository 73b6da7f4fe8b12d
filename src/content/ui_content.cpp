#include "content/ui_content.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/flags.h"
#include "content/match_feedback.h"
#include "content/preferences.h"
#include "content/ui_kit.h"
#include "content/ui_overlay.h"
#include "game/flow/constants.h"
#include "game/ui/dash_button.h"
#include "game/ui/end_game_view.h"
#include "game/ui/leaderboard_view.h"
#include "game/ui/main_menu_view.h"
#include "game/ui/sprite_library.h"
#include "game/ui/ui_navigator.h"
#include "game/ui/vehicle_ui_manager.h"
#include "game/vehicle/car_identity.h"
#include "game/vehicle/player_stats.h"
#include "platform/ui/ui.h"

namespace arena::content {

namespace {

namespace gs = GameAssets::Scripts;
using gs::GameSettingsNamespace::GameSettings;
using ui::Color;
using ui::RectDef;

// The look of the arena's screens (ui_kit.h), and what only these screens use: dimmed panels,
// the menus' backdrop, the charging dash button and the shadows of type and cards.
using ui_kit::Element;
using ui_kit::kGold;
using ui_kit::kInk;
using ui_kit::kInkSolid;
using ui_kit::kMuted;
using ui_kit::kOrange;
using ui_kit::kWhite;
constexpr Color kDim = Color::Hex(0x0d1420, 0.55f);
constexpr Color kBackdrop = Color::Hex(0x1e3656);            // behind the menus, where no arena is
constexpr Color kDashCharging = Color::Hex(0x6b4f45, 0.9f);  // the dash button until it is ready
constexpr Color kTextShadow = Color::Hex(0x000000, 0.35f);
constexpr Color kCardShadow = Color::Hex(0x000000, 0.22f);

// Shown for a name with nothing visible (see DisplayName for what counts as visible).
constexpr std::string_view kPlaceholderName = gs::Car::CarIdentity::kPlaceholderName;
// Index of the flag a new player starts with (into the flag pictures).
constexpr int kDefaultFlag = 0;

// The nameplate is authored in small units and scaled up, so the level label's inline size
// ("LVL " at 3, the number at the label's 5) reads as intended.
constexpr float kPlateScale = 8;
constexpr float kPlateHeight = 2.6f;  // above the car object, world units

ui::Label& Text(Scene* scene, GameObject& parent, const char* name, const RectDef& rect,
                ui::LabelDef def) {
    return Element(scene, parent, name, rect).AddComponent<ui::Label>(std::move(def));
}

// ---- safe area ----

class SafeAreaState : public System {
public:
    // Created when SetSafeAreaInsets first asks for it. SafeArea only looks it up, so until then
    // the insets count as zero.
    explicit SafeAreaState(Engine& /*engine*/) {}
    SafeAreaInsets insets;
};

// Keeps its element inside the screen's safe area (the insets turned into canvas units).
class SafeArea : public Component {
protected:
    // Runs every frame, so a change of insets or canvas scale takes effect without a call from
    // outside. It replaces the whole rectangle, so an element with this component cannot keep a
    // layout of its own; put content in its children.
    void OnFrame() override {
        auto* rect = GetGameObject().GetComponent<ui::RectTransform>();
        auto* canvas = GetGameObject().GetComponentInParent<ui::Canvas>();
        const SafeAreaState* state = GetEngine().GetSystem<SafeAreaState>();
        if (rect == nullptr || canvas == nullptr) {
            return;
        }
        SafeAreaInsets in = state != nullptr ? state->insets : SafeAreaInsets{};
        // Insets arrive in screen units and are divided by the canvas scale: 120 at a scale of 2
        // becomes 60. A scale of zero falls back to 1 instead of dividing by zero.
        float k = canvas->ScaleFactor() > 0 ? 1.0f / canvas->ScaleFactor() : 1.0f;
        rect->SetDef(RectDef::Insets(in.left * k, in.top * k, in.right * k, in.bottom * k));
    }
};

// The readiness effect of the dash button: a ring that breathes while shown.
class Pulse : public Component {
protected:
    // Restarts the breath each time the ring is shown, so it begins at its smallest and fully
    // opaque rather than somewhere in the middle. Unscaled time keeps it moving when game time is
    // slowed or stopped.
    void OnEnable() override { startedAt_ = GetEngine().Time().unscaledTime; }
    void OnFrame() override {
        auto* rect = GetGameObject().GetComponent<ui::RectTransform>();
        if (rect == nullptr) {
            return;
        }
        constexpr float kPeriod = 0.9f;  // seconds per breath
        constexpr float kGrowth = 34;    // canvas units at the widest
        // Kept in double until the remainder is taken, because a float would lose fractions of a
        // second after a long run.
        double t = GetEngine().Time().unscaledTime - startedAt_;
        float phase = static_cast<float>(std::fmod(t, kPeriod)) / kPeriod;
        // A negative inset pushes the ring outward. Halfway through a breath it is 17 units larger
        // on each side at half opacity; at the end it has faded out, which hides the jump back to
        // the start.
        RectDef def = RectDef::Stretch(-phase * kGrowth);
        rect->SetDef(def);
        rect->SetAlpha(1.0f - phase);
    }

private:
    double startedAt_ = 0;
};

// Colours its image by a gauge: `charging` while the gauge's fill is below full, `ready` once
// full. The dash button's interactable state is kept from match to match, so this is what
// tells a player, from the first frame of a match, that the button does nothing yet.
class GaugeTint : public Component {
public:
    // Set by the builder after the component is added, together with both colours. While the gauge
    // is missing the image keeps its own colour.
    Ref<ui::Image> gauge;
    Color ready, charging;

protected:
    void OnFrame() override {
        auto* image = GetGameObject().GetComponent<ui::Image>();
        const ui::Image* g = gauge.Get();
        if (image != nullptr && g != nullptr) {
            image->SetColor(g->FillAmount() >= 1.0f ? ready : charging);
        }
    }
};

// The main menu in one column in portrait, in two side by side in landscape: the title and the
// controls on the left, the how-to-play card on the right.
class MenuColumns : public Component {
public:
    struct Placed {
        Ref<ui::RectTransform> rect;
        RectDef portrait;
    };
    std::vector<Placed> left;  // moved into the left column in landscape
    Ref<ui::RectTransform> card;
    RectDef cardPortrait, cardLandscape;

protected:
    void OnFrame() override {
        const Vec2 screen = GetEngine().RequireSystem<ui::UiSystem>().ScreenSize();
        const bool landscape = screen.x > screen.y * 1.2f;
        // Laid out again only when the orientation changes: an unchanged layout costs nothing.
        if (placed_ && landscape == landscape_) {
            return;
        }
        placed_ = true;
        landscape_ = landscape;
        for (const Placed& p : left) {
            if (ui::RectTransform* rect = p.rect.Get()) {
                RectDef def = p.portrait;
                if (landscape) {
                    def.anchorMin.x = def.anchorMax.x = kLeftColumn;
                }
                rect->SetDef(def);
            }
        }
        if (ui::RectTransform* rect = card.Get()) {
            rect->SetDef(landscape ? cardLandscape : cardPortrait);
        }
    }

private:
    static constexpr float kLeftColumn = 0.28f;
    bool placed_ = false;
    bool landscape_ = false;
};

// A tap released on this element hides `target` (the flag selection's backdrop closes the
// panel, keeping the flag already chosen).
class HidesOnTap : public Component, public ui::PointerHandler {
public:
    Ref<GameObject> target;
    void OnPointerUp(const ui::PointerEvent& /*e*/, bool inside) override {
        // A finger that slides off before release arrives with `inside` false and leaves the panel
        // open.
        if (GameObject* t = target.Get(); inside && t != nullptr) {
            t->SetActive(false);
        }
    }
};

// ---- flags ----

const std::vector<std::shared_ptr<const ui::SpriteImage>>& FlagPictures() {
    // Drawn once per process: the pixels are the same for every engine.
    static const std::vector<std::shared_ptr<const ui::SpriteImage>> pictures = [] {
        // The pixel buffers are moved out of the temporary list, so each picture is stored once
        // and shared by every sprite made from it.
        std::vector<std::shared_ptr<const ui::SpriteImage>> out;
        for (FlagImage& flag : MakeFlags()) {
            out.push_back(std::make_shared<const ui::SpriteImage>(
                ui::SpriteImage{flag.width, flag.height, std::move(flag.rgba)}));
        }
        return out;
    }();
    return pictures;
}

// The index is not checked, so callers must keep it from 0 to one below the number of pictures.
ui::Sprite FlagPicture(int index) {
    return ui::Sprite::FromImage(FlagPictures()[static_cast<size_t>(index)]);
}

// ---- the three panels ----

struct Panels {
    // Filled in by Panel() through its reference parameter, then read by BuildMenuPanels to set up
    // the navigator.
    GameObject* mainMenu = nullptr;
    GameObject* ingame = nullptr;
    GameObject* endgame = nullptr;
};

// A full-screen panel and its safe-area child, where the panel's content goes.
GameObject& Panel(Scene& scene, GameObject& canvas, const char* name, GameObject*& panel,
                  bool backdrop) {
    // Gives back two objects: the full-screen panel through `panel` and the inner child as the
    // result. The backdrop goes on the outer one, so it reaches the screen's edges while the
    // content keeps clear of them.
    panel = &Element(&scene, canvas, name, RectDef::Stretch());
    // The in-game panel goes without one, since the arena has to show through it.
    if (backdrop) {
        panel->AddComponent<ui::Image>(ui::ImageDef{.color = kBackdrop});
    }
    GameObject& safe = Element(&scene, *panel, "Safe", RectDef::Stretch());
    safe.AddComponent<SafeArea>();
    return safe;
}

// The image and the button share one object, and the caption is a child stretched over it. The
// returned button is what the views are wired to; colour and text stay with the caller.
ui::Button& PillButton(Scene& scene, GameObject& parent, const char* name, const RectDef& rect,
                       const char* caption, Color color, float fontSize) {
    GameObject& o = Element(&scene, parent, name, rect);
    o.AddComponent<ui::Image>(ui::ImageDef{.color = color,
                                           .cornerRadius = ui::kFullyRound,
                                           .shadowColor = kCardShadow,
                                           .shadowOffset = {0, 10},
                                           .shadowBlur = 22});
    auto& button = o.AddComponent<ui::Button>();
    Text(&scene, o, "Caption", RectDef::Stretch(),
         {.text = caption,
          .fontSize = fontSize,
          .style = ui::FontStyle::Bold,
          .shadowColor = Color::Hex(0x000000, 0.25f)});
    return button;
}

void BuildMainMenu(Scene& scene, GameObject& safe, GameObject& panel) {
    Text(&scene, safe, "Title", RectDef::At({0.5f, 0.2f}, {900, 170}),
         {.text = "GEAR ARENA",
          .fontSize = 120,
          .style = ui::FontStyle::Bold,
          .shadowColor = kTextShadow,
          .shadowOffset = {0, 6}});
    Text(&scene, safe, "Tagline", RectDef::At({0.5f, 0.2f}, {900, 60}, {0, 125}),
         {.text = "Collect gears. Grow. Crash into smaller cars.",
          .fontSize = 38,
          .color = kMuted,
          .shadowColor = kTextShadow});

    // How to play, for a first game: in portrait between the title and the controls, in
    // landscape in a column of its own. The colours are those of the nameplates' levels and
    // the markers of cars off screen.
    auto& columns = safe.AddComponent<MenuColumns>();
    struct Hint {
        const char* text;
        Color dot;
    };
    const Hint hints[] = {
        {"Drag to steer", kGold},
        {"DASH boosts and drops traps", kOrange},
        {"Its ring and bar fill as it charges", kOrange},
        {"Bump smaller cars, flee bigger", kGold},
        {"Green: a smaller car", Color::Hex(0x4cd95a)},
        {"Yellow: a car of your level", kGold},
        {"Red: a bigger car", Color::Hex(0xf2403a)},
    };
    constexpr float kHintTop = 34, kHintLine = 74;
    const float cardHeight = kHintTop * 2 + kHintLine * static_cast<float>(std::size(hints));
    GameObject& howTo =
        Element(&scene, safe, "HowToPlay", RectDef::At({0.5f, 0.47f}, {800, cardHeight}));
    columns.card = howTo.GetComponent<ui::RectTransform>();
    columns.cardPortrait = RectDef::At({0.5f, 0.47f}, {800, cardHeight});
    columns.cardLandscape = {{0.74f, 0.5f}, {0.74f, 0.5f}, {0.5f, 0.5f}, {}, {800, cardHeight}};
    howTo.AddComponent<ui::Image>(
        ui::ImageDef{.color = kInk, .cornerRadius = 36, .raycastTarget = false});
    for (size_t i = 0; i < std::size(hints); ++i) {
        GameObject& line = Element(&scene, howTo, "Hint",
                                   {{0, 0},
                                    {1, 0},
                                    {0, 0},
                                    {40, kHintTop + kHintLine * static_cast<float>(i)},
                                    {-80, 70}});
        Element(&scene, line, "Dot", RectDef::At({0, 0.5f}, {26, 26}))
            .AddComponent<ui::Image>(ui::ImageDef{
                .color = hints[i].dot, .cornerRadius = ui::kFullyRound, .raycastTarget = false});
        Text(&scene, line, "Text", RectDef::Insets(52, 0, 0, 0),
             {.text = hints[i].text,
              .fontSize = 36,
              .align = ui::HAlign::Left,
              .style = ui::FontStyle::Bold,
              .shadowColor = kTextShadow});
    }

    // The controls sit low, where a thumb reaches: the name row, then the play button.
    GameObject& row =
        Element(&scene, safe, "NameRow", RectDef::At({0.5f, 1}, {800, 140}, {0, -330}));
    Text(&scene, row, "NameCaption", RectDef::At({0, 0}, {600, 50}, {10, -58}),
         {.text = "YOUR NAME",
          .fontSize = 34,
          .color = kMuted,
          .align = ui::HAlign::Left,
          .style = ui::FontStyle::Bold,
          .shadowColor = kTextShadow});
    GameObject& fieldObject = Element(&scene, row, "Name", RectDef::Insets(0, 0, 170, 0));
    auto& field = fieldObject.AddComponent<ui::InputField>(
        ui::InputFieldDef{.placeholder = "Type your name",
                          .characterLimit = kPlayerNameLimit,
                          .fontSize = 52,
                          .style = ui::FontStyle::Bold,
                          .cornerRadius = 34,
                          .padding = 34});

    GameObject& flagObject = Element(&scene, row, "FlagButton", RectDef::At({1, 0.5f}, {150, 140}));
    flagObject.AddComponent<ui::Image>(ui::ImageDef{
        .sprite = FlagPicture(kDefaultFlag), .cornerRadius = 22, .shadowColor = kCardShadow});
    auto& flagButton = flagObject.AddComponent<ui::Button>();
    Element(&scene, flagObject, "Frame", RectDef::Stretch())
        .AddComponent<ui::Image>(ui::ImageDef{.color = Color::Hex(0xffffff, 0.9f),
                                              .cornerRadius = 22,
                                              .outlineWidth = 6,
                                              .raycastTarget = false});

    auto& play = PillButton(scene, safe, "Play", RectDef::At({0.5f, 1}, {800, 170}, {0, -110}),
                            "PLAY", kOrange, 72);
    for (size_t i = 0; i < safe.GetTransform().ChildCount(); ++i) {
        GameObject& child = safe.GetTransform().Child(i).GetGameObject();
        auto* rect = child.GetComponent<ui::RectTransform>();
        if (rect != nullptr && &child != &howTo) {
            columns.left.push_back({rect, rect->Def()});
        }
    }

    // The flag selection: a card of every flag over the dimmed menu, hidden until opened.
    GameObject& selection = Element(&scene, panel, "FlagSelection", RectDef::Stretch());
    // A tap on the dimmed backdrop, outside the card, closes the panel without a choice.
    GameObject& backdrop = Element(&scene, selection, "Backdrop", RectDef::Stretch());
    backdrop.AddComponent<ui::Image>(ui::ImageDef{.color = kDim});
    backdrop.AddComponent<HidesOnTap>().target = &selection;
    GameObject& selectionSafe = Element(&scene, selection, "Safe", RectDef::Stretch());
    selectionSafe.AddComponent<SafeArea>();
    constexpr int kColumns = 4;
    constexpr float kFlagW = 180, kFlagH = 120, kGap = 26, kPad = 40, kTitle = 100;
    const int count = FlagCount();
    const int rows = (count + kColumns - 1) / kColumns;
    const float cardW = kColumns * kFlagW + (kColumns - 1) * kGap + 2 * kPad;
    const float cardH = static_cast<float>(rows) * (kFlagH + kGap) - kGap + 2 * kPad + kTitle;
    GameObject& card =
        Element(&scene, selectionSafe, "Card", RectDef::At({0.5f, 0.5f}, {cardW, cardH}));
    card.AddComponent<ui::Image>(
        ui::ImageDef{.color = kInkSolid, .cornerRadius = 40, .shadowColor = kCardShadow});
    Text(&scene, card, "Title", RectDef::At({0.5f, 0}, {cardW, kTitle}, {0, kPad * 0.5f}),
         {.text = "PICK YOUR FLAG",
          .fontSize = 50,
          .style = ui::FontStyle::Bold,
          .shadowColor = kTextShadow});
    for (int i = 0; i < count; ++i) {
        const int col = i % kColumns, line = i / kColumns;
        Vec2 at{kPad + static_cast<float>(col) * (kFlagW + kGap),
                kPad + kTitle + static_cast<float>(line) * (kFlagH + kGap)};
        const std::string name = FlagName(i);
        GameObject& choice =
            Element(&scene, card, name.c_str(), RectDef::At({0, 0}, {kFlagW, kFlagH}));
        choice.GetComponent<ui::RectTransform>()->SetDef(
            {{0, 0}, {0, 0}, {0, 0}, at, {kFlagW, kFlagH}});
        choice.AddComponent<ui::Image>(
            ui::ImageDef{.sprite = FlagPicture(i), .cornerRadius = 14, .shadowColor = kCardShadow});
        auto& choiceButton = choice.AddComponent<ui::Button>();
        auto& flag = choice.AddComponent<gs::FlagButton>();
        flag.button = &choiceButton;
        flag.flagSprite = gs::Sprite{name};
    }
    selection.SetActive(false);

    auto& view = panel.AddComponent<gs::UI::MainMenuView>();
    view.name = &field;
    view.playButton = &play;
    view.flagButton = &flagButton;
    view.flagSelectionUI = &selection;
    view.defaultPlayerFlag = gs::Sprite{FlagName(kDefaultFlag)};
}

// The leaderboard is compact and see-through: it sits over the arena, and a car under it
// still shows (its marker is drawn at the board's edge too).
constexpr Color kBoardInk = Color::Hex(0x0d1420, 0.42f);
constexpr float kBoardFont = 30;

// One line of the leaderboard: the place, then the name; `name` is the authored text the
// line shows until the board's first refresh.
ui::Label& BoardLine(Scene& scene, GameObject& card, int index, const char* place, const char* name,
                     ui::Label** placeLabel) {
    constexpr float kTop = 52, kLine = 42;
    // Wide enough for a place of three digits ("#100"): the label ends in "..." otherwise.
    constexpr float kPlaceWidth = 92;
    const float y = kTop + static_cast<float>(index) * kLine;
    GameObject& line = Element(&scene, card, "Line", RectDef::Insets(24, y, 24, 0));
    line.GetComponent<ui::RectTransform>()->SetDef({{0, 0}, {1, 0}, {0, 0}, {20, y}, {-40, kLine}});
    auto& rank = Text(&scene, line, "Place", RectDef::Insets(0, 0, 0, 0),
                      {.text = place,
                       .fontSize = kBoardFont,
                       .color = kGold,
                       .align = ui::HAlign::Left,
                       .style = ui::FontStyle::Bold,
                       .shadowColor = kTextShadow});
    rank.GetGameObject().GetComponent<ui::RectTransform>()->SetDef(
        {{0, 0}, {0, 1}, {0, 0}, {}, {kPlaceWidth, 0}});
    if (placeLabel != nullptr) {
        *placeLabel = &rank;
    }
    auto& nameLabel = Text(&scene, line, "Name", RectDef::Insets(kPlaceWidth + 4, 0, 0, 0),
                           {.text = name,
                            .fontSize = kBoardFont,
                            .color = kWhite,
                            .align = ui::HAlign::Left,
                            .style = ui::FontStyle::Bold,
                            .markup = false,
                            .shadowColor = kTextShadow});
    return nameLabel;
}

void BuildIngame(Scene& scene, GameObject& canvas, GameObject& safe) {
    // The stick's zone: the lower part of the screen, under the dash button.
    GameObject& stickZone =
        Element(&scene, safe, "StickZone", {{0, 0.42f}, {1, 1}, {0.5f, 0.5f}, {}, {}});
    stickZone.AddComponent<ui::Joystick>(ui::JoystickDef{.radius = 130, .handleRadius = 58});
    AddStickTaps(stickZone);

    // Leaderboard: the top five and the player's place.
    GameObject& card =
        Element(&scene, safe, "Leaderboard", RectDef::At({0, 0}, {340, 276}, {24, 24}));
    card.AddComponent<ui::Image>(ui::ImageDef{.color = kBoardInk, .cornerRadius = 26});
    card.GetComponent<ui::Image>()->SetRaycastTarget(false);
    Text(&scene, card, "Title", RectDef::Insets(20, 12, 20, 0),
         {.text = "TOP 5",
          .fontSize = 28,
          .color = kMuted,
          .align = ui::HAlign::Left,
          .verticalAlign = ui::VAlign::Top,
          .style = ui::FontStyle::Bold,
          .shadowColor = kTextShadow});
    auto& board = card.AddComponent<gs::UI::LeaderboardView>();
    board.placeholderName = kPlaceholderName;
    ui::Label* last = nullptr;
    // Until six cars are in, the board keeps these: the first line is the player's (drawn in
    // the player's colour from the start), the others wait for the computer cars.
    board.rank1Name = &BoardLine(scene, card, 0, "#1", "You", nullptr);
    board.rank2Name = &BoardLine(scene, card, 1, "#2", "", nullptr);
    board.rank3Name = &BoardLine(scene, card, 2, "#3", "", nullptr);
    board.rank4Name = &BoardLine(scene, card, 3, "#4", "", nullptr);
    board.rank5Name = &BoardLine(scene, card, 4, "#5", "", &last);
    board.lastRank = last;

    // The dash button, its radial cooldown fill and the readiness ring.
    GameObject& dashObject =
        Element(&scene, safe, "Dash", RectDef::At({1, 1}, {240, 240}, {-60, -80}));
    dashObject.AddComponent<ui::Image>(ui::ImageDef{.color = kOrange,
                                                    .cornerRadius = ui::kFullyRound,
                                                    .shadowColor = Color::Hex(0x000000, 0.28f),
                                                    .shadowOffset = {0, 10},
                                                    .shadowBlur = 22});
    auto& dashButton = dashObject.AddComponent<ui::Button>(ui::ButtonDef{.interactable = false});
    GameObject& ready = Element(&scene, dashObject, "Ready", RectDef::Stretch());
    ready.AddComponent<ui::Image>(ui::ImageDef{.color = Color::Hex(0xffe08a, 0.95f),
                                               .cornerRadius = ui::kFullyRound,
                                               .outlineWidth = 12,
                                               .raycastTarget = false});
    ready.AddComponent<Pulse>();
    auto& fill = Element(&scene, dashObject, "Fill", RectDef::Stretch(-16))
                     .AddComponent<ui::Image>(ui::ImageDef{.color = Color::Hex(0xffffff, 0.92f),
                                                           .cornerRadius = ui::kFullyRound,
                                                           .outlineWidth = 12,
                                                           .fill = ui::FillMethod::Radial,
                                                           .fillAmount = 0,
                                                           .raycastTarget = false});
    // Dim until the gauge is full, whatever the button's state.
    auto& tint = dashObject.AddComponent<GaugeTint>();
    tint.gauge = &fill;
    tint.ready = kOrange;
    tint.charging = kDashCharging;
    Text(&scene, dashObject, "Caption", RectDef::Stretch(),
         {.text = "DASH",
          .fontSize = 54,
          .style = ui::FontStyle::Bold,
          .shadowColor = Color::Hex(0x7a2a00, 0.45f)});
    dashObject.SetActive(false);  // shown from one frame into each match

    // The cooldown bar: a slim gauge at the bottom centre.
    GameObject& barTrack =
        Element(&scene, safe, "CooldownBar", RectDef::At({0.5f, 1}, {320, 26}, {0, -40}));
    barTrack.AddComponent<ui::Image>(ui::ImageDef{.color = Color::Hex(0xffffff, 0.28f),
                                                  .cornerRadius = ui::kFullyRound,
                                                  .raycastTarget = false});
    auto& bar = Element(&scene, barTrack, "Fill", RectDef::Stretch())
                    .AddComponent<ui::Image>(ui::ImageDef{.color = kGold,
                                                          .cornerRadius = ui::kFullyRound,
                                                          .fill = ui::FillMethod::Horizontal,
                                                          .fillAmount = 0,
                                                          .raycastTarget = false});

    // The off-screen car markers keep off the leaderboard, the dash button and the bar.
    auto& markers = scene.GetEngine().RequireSystem<ui::IndicatorArea>();
    markers.avoid.clear();
    markers.markCovered = true;
    for (GameObject* hud : {&card, &dashObject, &barTrack}) {
        markers.avoid.emplace_back(hud->GetComponent<ui::RectTransform>());
    }

    BuildMatchFeedback(scene, safe, dashObject);

    // Both dash views live outside the panel: they must start before the first match.
    GameObject& controls = scene.CreateObject("DashControls", &canvas.GetTransform());
    auto& dash = controls.AddComponent<gs::DashButton>();
    dash.coolDownBar = &fill;
    dash.dashButton = &dashButton;
    dash.notifyParticle = &ready;
    controls.AddComponent<gs::UI::DashCooldownBarUI>().coolDownBar = &bar;
}

// A caption and its value, one row of the end screen's card.
ui::Label& StatRow(Scene& scene, GameObject& card, const char* name, const char* caption,
                   float top) {
    GameObject& row = Element(&scene, card, name, {{0, 0}, {1, 0}, {0, 0}, {40, top}, {-80, 88}});
    Text(&scene, row, "Caption", RectDef::Stretch(),
         {.text = caption,
          .fontSize = 38,
          .color = kMuted,
          .align = ui::HAlign::Left,
          .style = ui::FontStyle::Bold,
          .shadowColor = kTextShadow});
    auto& value = Text(&scene, row, "Value", RectDef::Insets(330, 0, 0, 0),
                       {.fontSize = 50,
                        .color = kGold,
                        .align = ui::HAlign::Right,
                        .style = ui::FontStyle::Bold,
                        .markup = false,
                        .shadowColor = kTextShadow});
    return value;
}

void BuildEndgame(Scene& scene, GameObject& safe, GameObject& panel, gs::PlayerStats* stats) {
    // The card sits in the middle of the room above the two buttons, which a short landscape
    // screen leaves little of; its lines stack from the top: the title, the three rows, how
    // the match ended, and room at the bottom for the app's bests.
    GameObject& room = Element(&scene, safe, "CardRoom", RectDef::Insets(0, 0, 0, 110 + 160 + 16));
    GameObject& card = Element(&scene, room, kEndCard, RectDef::At({0.5f, 0.5f}, {820, 580}));
    card.AddComponent<ui::Image>(
        ui::ImageDef{.color = kInkSolid, .cornerRadius = 40, .shadowColor = kCardShadow});
    Text(&scene, card, "Title", {{0, 0}, {1, 0}, {0, 0}, {0, 24}, {0, 120}},
         {.text = "WRECKED!",
          .fontSize = 96,
          .color = kOrange,
          .style = ui::FontStyle::Bold,
          .shadowColor = kTextShadow,
          .shadowOffset = {0, 5}});
    auto& killer = StatRow(scene, card, "Killer", "DESTROYED BY", 150);
    auto& time = StatRow(scene, card, "TimeAlive", "TIME ALIVE", 238);
    auto& kills = StatRow(scene, card, "Kills", "CARS DESTROYED", 326);
    BuildEndCause(scene, card, {40, 418, -80, 76});

    auto& restart =
        PillButton(scene, safe, "Restart", {{0.5f, 1}, {0.5f, 1}, {1, 1}, {-20, -110}, {390, 160}},
                   "PLAY AGAIN", kOrange, 46);
    auto& menu =
        PillButton(scene, safe, "MainMenu", {{0.5f, 1}, {0.5f, 1}, {0, 1}, {20, -110}, {390, 160}},
                   "MENU", Color::Hex(0x3d5a80), 54);

    auto& view = panel.AddComponent<gs::UI::EndGameView>();
    view.mainMenu = &menu;
    view.restartGame = &restart;
    view.killerText = &killer;
    view.timeAliveText = &time;
    view.carKilledText = &kills;
    view.playerStats = stats;
    PrepareEndScreenOnDeath(panel);
}

}  // namespace

// Runs for the menu and again for every nameplate, each time with the same names and pictures. The
// pictures are drawn only once, so a repeat costs just the registrations. MakeFlags() has to
// return at least FlagCount() flags.
void RegisterFlagSprites(Engine& engine) {
    auto& library = engine.RequireSystem<gs::UI::SpriteLibrary>();
    for (int i = 0; i < FlagCount(); ++i) {
        library.Register(FlagName(i), FlagPicture(i));
    }
}

GameObject* FindEndCard(GameObject& safe) {
    Transform& t = safe.GetTransform();
    for (size_t i = 0; i < t.ChildCount(); ++i) {
        Transform& room = t.Child(i);
        for (size_t j = 0; j < room.ChildCount(); ++j) {
            if (room.Child(j).GetGameObject().Name() == kEndCard) {
                return &room.Child(j).GetGameObject();
            }
        }
    }
    return nullptr;
}

void SetSafeAreaInsets(Engine& engine, const SafeAreaInsets& insets) {
    // Stored for SafeArea, which picks the values up on its next frame, so this can be called
    // before or after the screens are built.
    engine.RequireSystem<SafeAreaState>().insets = insets;
    // The off-screen car markers keep inside the safe area too.
    auto& markers = engine.RequireSystem<ui::IndicatorArea>();
    // Handed over as received; the conversion to canvas units happens in SafeArea and not here.
    markers.insetLeft = insets.left;
    markers.insetTop = insets.top;
    markers.insetRight = insets.right;
    markers.insetBottom = insets.bottom;
}

GameObject& BuildNameplate(GameObject& carObject) {
    Engine& engine = carObject.GetEngine();
    RegisterFlagSprites(engine);
    const float u = 1.0f / kPlateScale;  // one screen-sized unit in plate units
    GameObject& root = engine.CreateObject("Nameplate", &carObject.GetTransform());
    root.GetTransform().SetLocalPosition({0, kPlateHeight, 0});
    // The first child is the plate's rectangle: its own world canvas, so raising it moves it.
    GameObject& plate = engine.CreateObject("Plate", &root.GetTransform());
    plate.GetTransform().SetLocalScale({kPlateScale, kPlateScale, kPlateScale});
    plate.AddComponent<ui::Canvas>(ui::CanvasDef{.space = ui::CanvasSpace::World,
                                                 .worldSize = {470 * u, 124 * u},
                                                 .worldPivot = {0.5f, 1.0f}});
    plate.AddComponent<ui::RectTransform>(RectDef::Stretch());
    Element(nullptr, plate, "Back", RectDef::Stretch())
        .AddComponent<ui::Image>(
            ui::ImageDef{.color = kInk, .cornerRadius = 26 * u, .raycastTarget = false});
    auto& flag =
        Element(nullptr, plate, "Flag", RectDef::At({0, 0}, {78 * u, 52 * u}, {18 * u, 14 * u}))
            .AddComponent<ui::Image>(ui::ImageDef{.sprite = FlagPicture(kDefaultFlag),
                                                  .cornerRadius = 8 * u,
                                                  .raycastTarget = false});
    auto& name = Element(nullptr, plate, "Name", RectDef::Insets(108 * u, 8 * u, 124 * u, 50 * u))
                     .AddComponent<ui::Label>(ui::LabelDef{.text = std::string(kPlaceholderName),
                                                           .fontSize = 4.6f,
                                                           .align = ui::HAlign::Left,
                                                           .style = ui::FontStyle::Bold,
                                                           .markup = false,
                                                           .shadowColor = kTextShadow,
                                                           .shadowOffset = {0, 2 * u}});
    auto& level =
        Element(nullptr, plate, "Level", RectDef::Insets(350 * u, 8 * u, 18 * u, 50 * u))
            .AddComponent<ui::Label>(ui::LabelDef{.text = gs::VehicleUIManager::LevelLabel(1),
                                                  .fontSize = 5,
                                                  .color = kGold,
                                                  .align = ui::HAlign::Right,
                                                  .style = ui::FontStyle::Bold,
                                                  .shadowColor = kTextShadow,
                                                  .shadowOffset = {0, 2 * u}});
    GameObject& track =
        Element(nullptr, plate, "XpTrack", RectDef::Insets(18 * u, 84 * u, 18 * u, 16 * u));
    track.AddComponent<ui::Image>(ui::ImageDef{.color = Color::Hex(0xffffff, 0.22f),
                                               .cornerRadius = ui::kFullyRound,
                                               .raycastTarget = false});
    auto& xp = Element(nullptr, track, "XpFill", RectDef::Stretch())
                   .AddComponent<ui::Image>(ui::ImageDef{.color = kGold,
                                                         .cornerRadius = ui::kFullyRound,
                                                         .fill = ui::FillMethod::Horizontal,
                                                         .fillAmount = 0,
                                                         .raycastTarget = false});
    auto& manager = root.AddComponent<gs::VehicleUIManager>();
    manager.levelText = &level;
    manager.nameText = &name;
    manager.flagImage = &flag;
    manager.expFillerImage = &xp;
    return root;
}

void BuildMenuPanels(Scene& scene) {
    Engine& engine = scene.GetEngine();
    engine.RequireSystem<UiOverlay>();
    RegisterFlagSprites(engine);
    gs::PlayerStats* stats = nullptr;
    for (const auto& root : scene.Roots()) {
        if (root->CompareTag(gs::GameManagement::Constants::GameManager)) {
            stats = root->GetComponent<gs::PlayerStats>();
        }
    }

    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<ui::Canvas>(ui::CanvasDef{.sortOrder = 10});
    canvas.AddComponent<ui::RectTransform>(RectDef::Stretch());
    Panels panels;
    GameObject& menuSafe = Panel(scene, canvas, "MainMenu", panels.mainMenu, true);
    BuildMainMenu(scene, menuSafe, *panels.mainMenu);
    GameObject& ingameSafe = Panel(scene, canvas, "IngameMenu", panels.ingame, false);
    BuildIngame(scene, canvas, ingameSafe);
    GameObject& endSafe = Panel(scene, canvas, "EndgameMenu", panels.endgame, true);
    BuildEndgame(scene, endSafe, *panels.endgame, stats);

    auto& navigator = canvas.AddComponent<gs::UI::UINavigator>();
    navigator.mainMenu = panels.mainMenu;
    navigator.ingameMenu = panels.ingame;
    navigator.endgameMenu = panels.endgame;
}

// Works the menu through its own widgets, so whatever listens to them runs as it would for a
// player. Steps already done are not undone: a flag out of range returns false after the name has
// been entered.
bool PlayFromMainMenu(Engine& engine, const MenuInput& input) {
    auto* view = engine.FindFirstObjectOfType<gs::UI::MainMenuView>();
    if (view == nullptr) {
        return false;
    }
    // A separate switch, because an empty name is a valid thing to enter and cannot also mean
    // "leave it alone".
    if (input.setName) {
        ui::InputField* field = view->name.Get();
        if (field == nullptr) {
            return false;
        }
        // Follows the order of a player typing: open the field, put the text in, leave the field.
        field->BeginEdit();
        field->SetText(input.name);
        field->EndEdit();
    }
    // A negative number keeps the current flag.
    if (input.flag >= 0) {
        std::vector<gs::FlagButton*> choices;
        // `true` includes inactive objects; the choices sit in a panel that is hidden until it is
        // opened, and would not be found otherwise.
        view->GetGameObject().GetComponentsInChildren<gs::FlagButton>(choices, true);
        ui::Button* open = view->flagButton.Get();
        // Checked before the panel is opened, so a number that is too high leaves the menu as it
        // was.
        if (open == nullptr || input.flag >= static_cast<int>(choices.size())) {
            return false;
        }
        // The choice belongs to the hidden panel, so the panel is opened first, as a player would
        // have to do.
        open->Click();
        ui::Button* choice = choices[static_cast<size_t>(input.flag)]->button.Get();
        if (choice == nullptr) {
            return false;
        }
        choice->Click();
    }
    ui::Button* play = view->playButton.Get();
    if (play == nullptr) {
        return false;
    }
    play->Click();
    return true;
}

bool PressEndScreenButton(Engine& engine, bool restart) {
    auto* view = engine.FindFirstObjectOfType<gs::UI::EndGameView>();
    ui::Button* button =
        view != nullptr ? (restart ? view->restartGame.Get() : view->mainMenu.Get()) : nullptr;
    // A button that exists but sits on a hidden panel is refused, so a press counts only while the
    // end screen is up. The null test comes first because it guards the call after it.
    if (button == nullptr || !button->GetGameObject().ActiveInHierarchy()) {
        return false;
    }
    button->Click();
    return true;
}

EndScreenTexts ReadEndScreen(const Engine& engine) {
    EndScreenTexts out;
    // `true` finds the view even while its panel is hidden, so the texts can be read at any time.
    // They may then be those of an earlier match. Without a view all three stay empty.
    if (auto* view = engine.FindFirstObjectOfType<gs::UI::EndGameView>(true)) {
        // Returns a copy, so the result stays valid after the label changes or goes away. An unset
        // label reads as empty text.
        auto text = [](const Ref<ui::Label>& label) {
            const ui::Label* l = label.Get();
            return l != nullptr ? l->Text() : std::string();
        };
        out.killer = text(view->killerText);
        out.timeAlive = text(view->timeAliveText);
        out.carsKilled = text(view->carKilledText);
    }
    return out;
}

}  // namespace arena::content
