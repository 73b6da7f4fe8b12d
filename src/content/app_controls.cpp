/*
 * Adds the app's own controls to screens the game already has: sound and vibration switches on the
 * main menu, a pause button, sound switch and pause card in the match, and the best results on the
 * end card. AddAppControls finds those screens and hands each one to its builder. A click travels
 * through OnClick to Act, which changes GameSound, Memory, PauseState or the game state, while
 * captions and the pause button catch up by polling each frame. PauseState links the pause card
 * with the end screen, so that a match left early is not recorded.
 */
#include "content/app_controls.h"

#include <cstdio>
#include <string>
#include <vector>

#include "content/flags.h"
#include "content/game_sound.h"
#include "content/player.h"
#include "content/preferences.h"
#include "content/scenes.h"
#include "content/sound_cues.h"
#include "content/ui_content.h"
#include "content/ui_kit.h"
#include "game/flow/game_state.h"
#include "game/flow/player.h"
#include "game/flow/scopes/app_scope.h"
#include "game/ui/main_menu_view.h"
#include "game/ui/sprite_library.h"
#include "game/ui/ui_navigator.h"
#include "game/vehicle/player_stats.h"
#include "platform/base/assert.h"
#include "platform/di/lifetime_scope.h"
#include "platform/rx/rx.h"
#include "platform/ui/ui.h"

namespace arena::content {
namespace {

namespace gs = GameAssets::Scripts;
using gs::GameManagement::GameState;
using gs::GameManagement::States;
using gs::GameManagement::StateTriggers;
using ui::Color;
using ui::RectDef;

using ui_kit::Element;
using ui_kit::kGold;
using ui_kit::kInk;
using ui_kit::kInkSolid;
using ui_kit::kMuted;
using ui_kit::kOrange;
// At 0.70 opacity the stopped match still shows through behind the pause card.
constexpr Color kDim = Color::Hex(0x0d1420, 0.70f);
constexpr Color kBlue = Color::Hex(0x3d5a80);
constexpr Color kShadow = Color::Hex(0x000000, 0.3f);

// The pause: a clock stopped by the button, kept per engine (the game's states are untouched).
class PauseState : public System {
public:
    explicit PauseState(Engine& /*engine*/) {}
    // Written only by SetPaused, together with the time scale and the card, so that the three
    // agree.
    bool paused = false;
    bool quitting = false;  // the match is left from the pause card: not a finished match
};

// Looks at direct children only and returns the first with that name. A null parent gives null, so
// callers can pass a screen reference that may be unset and test just the result.
GameObject* Child(GameObject* parent, std::string_view name) {
    if (parent == nullptr) {
        return nullptr;
    }
    Transform& t = parent->GetTransform();
    for (size_t i = 0; i < t.ChildCount(); ++i) {
        if (t.Child(i).GetGameObject().Name() == name) {
            return &t.Child(i).GetGameObject();
        }
    }
    return nullptr;
}

// The label goes on a child object that fills the parent, not on the parent itself. Switch depends
// on this when it searches a pill's children for the label to update.
ui::Label& Caption(Scene& scene, GameObject& parent, const char* text, float size,
                   Color color = Color::Hex(0xffffff)) {
    return Element(scene, parent, "Caption", RectDef::Stretch())
        .AddComponent<ui::Label>(ui::LabelDef{.text = text,
                                              .fontSize = size,
                                              .color = color,
                                              .style = ui::FontStyle::Bold,
                                              .shadowColor = kShadow});
}

// The returned button has no action yet: the caller connects one with OnClick, directly or through
// Switch.
ui::Button& Pill(Scene& scene, GameObject& parent, const char* name, const RectDef& rect,
                 const char* text, Color color, float size) {
    GameObject& o = Element(scene, parent, name, rect);
    o.AddComponent<ui::Image>(ui::ImageDef{.color = color,
                                           .cornerRadius = ui::kFullyRound,
                                           .shadowColor = Color::Hex(0x000000, 0.22f),
                                           .shadowOffset = {0, 6},
                                           .shadowBlur = 14});
    auto& button = o.AddComponent<ui::Button>();
    Caption(scene, o, text, size);
    return button;
}

// Without a GameSound system the sound counts as on, so a switch still has a definite state to
// show.
bool SoundOn(Engine& engine) {
    const GameSound* sound = engine.GetSystem<GameSound>();
    return sound == nullptr || !sound->Muted();
}

// Without Memory there is no stored choice and vibration counts as on; VibrateOnCues applies the
// same default.
bool VibrationOn(Engine& engine) {
    const Memory* memory = engine.GetSystem<Memory>();
    return memory == nullptr || memory->Get().vibration;
}

// A switch's caption follows its value: `on` or `off`.
class SwitchCaption : public Component {
public:
    bool vibration = false;  // else the sound
    std::string on, off;
    Ref<ui::Label> label;

protected:
    void OnFrame() override {
        ui::Label* l = label.Get();
        if (l == nullptr) {
            return;
        }
        const bool v = vibration ? VibrationOn(GetEngine()) : SoundOn(GetEngine());
        // shown_ forces the first write. If the sound starts muted, v is false and equals the
        // initial last_, so without shown_ the label would keep the `on` text that Pill gave it.
        // After that the text is set only when the value changes.
        if (!shown_ || v != last_) {
            l->SetText(v ? on : off);
            last_ = v;
            shown_ = true;
        }
    }

private:
    bool last_ = false;
    bool shown_ = false;
};

// The single place where the pause changes: the flag, the engine's time scale (0 stops it, 1 is
// normal speed) and the card's visibility move together. A null card is allowed; the clock and the
// flag still change. Repeating a call with the same value writes the same state again.
void SetPaused(Engine& engine, GameObject* card, bool paused) {
    auto& state = engine.RequireSystem<PauseState>();
    state.paused = paused;
    engine.SetTimeScale(paused ? 0.0f : 1.0f);
    if (card != nullptr) {
        card->SetActive(paused);
    }
}

// What the app's buttons do.
enum class Action { ToggleSound, ToggleVibration, Pause, Resume, Quit };

// Runs one button's action. `card` matters only to the pause, resume and quit actions, and
// `vibrate` only to the vibration switch; either may be null.
void Act(Engine& engine, Action action, GameObject* card, void (*vibrate)(int)) {
    switch (action) {
        case Action::ToggleSound: {
            // Read before the change, so the current state becomes the new mute flag: sound on
            // gives muted = true, sound off gives false. GameSound and Memory then receive the
            // same value.
            const bool muted = SoundOn(engine);
            if (auto* sound = engine.GetSystem<GameSound>()) {
                sound->SetMuted(muted);
            }
            if (auto* memory = engine.GetSystem<Memory>()) {
                memory->SetMuted(muted);
            }
            break;
        }
        case Action::ToggleVibration:
            if (auto* memory = engine.GetSystem<Memory>()) {
                memory->SetVibration(!memory->Get().vibration);
                // Memory is read again after the flip, so the sample buzz comes only when
                // vibration has just been turned on, not when it has been turned off.
                if (memory->Get().vibration && vibrate != nullptr) {
                    vibrate(30);  // what it feels like
                }
            }
            break;
        case Action::Pause:
            SetPaused(engine, card, true);
            break;
        case Action::Resume:
            SetPaused(engine, card, false);
            break;
        case Action::Quit: {
            // The pause is lifted before the state is examined, so the clock runs again even if
            // the early return below is taken. It also means PauseControl::OnDisable finds nothing
            // left to undo when the match screen goes.
            SetPaused(engine, card, false);
            GameState* state = CurrentGameState(engine);
            // Leaves before `quitting` is raised, so the flag cannot stay set when the game is in
            // a state that does not allow FinishGame.
            if (state == nullptr || !state->CanFire(StateTriggers::FinishGame)) {
                return;
            }
            // Through the game's own transitions: the match ends, then the menu.
            engine.RequireSystem<PauseState>().quitting = true;
            // `quitting` has to be up while this fires: the listener made in BuildBests reads it
            // when the match moves to the end screen and then skips RecordMatch. Raised any later,
            // an abandoned match could count as a best.
            state->Fire(StateTriggers::FinishGame);
            // Asked again because the trigger above has changed the state, and ToMainMenu has to
            // be allowed from the new one.
            if (state->CanFire(StateTriggers::ToMainMenu)) {
                state->Fire(StateTriggers::ToMainMenu);
            }
            // Lowered once both transitions are done; if it stayed up, later finished matches
            // would not be recorded either.
            engine.RequireSystem<PauseState>().quitting = false;
            break;
        }
    }
}

// Every click of the button does `action` while the button lives; its tap is heard.
void OnClick(ui::Button& button, Action action, GameObject* card = nullptr,
             void (*vibrate)(int) = nullptr) {
    // The handler holds the card through a Ref and looks it up at each click, rather than keeping
    // a raw pointer that could outlive the object. Act accepts the null that results when there is
    // no card.
    Engine& engine = button.GetEngine();
    Ref<GameObject> cardRef = card;
    Listen(button.ObserveClick(), button.GetGameObject(),
           [&engine, action, cardRef, vibrate](const rx::Unit&) {
               Act(engine, action, cardRef.Get(), vibrate);
           });
    if (auto* cues = engine.GetSystem<SoundCues>()) {
        cues->WatchButton(button);
    }
}

// Builds a pill whose caption follows a setting. `vibration` chooses both the value that the
// caption reads and the action that the click performs, so the two cannot drift apart. `vibrate`
// is used only by the vibration switch.
ui::Button& Switch(Scene& scene, GameObject& parent, const char* name, const RectDef& rect,
                   const char* on, const char* off, float size, bool vibration,
                   void (*vibrate)(int) = nullptr) {
    ui::Button& button = Pill(scene, parent, name, rect, on, kInk, size);
    auto& caption = button.GetGameObject().AddComponent<SwitchCaption>();
    // Finds the label that Pill has just added on its child object, so this must come after the
    // Pill call.
    caption.label = button.GetGameObject().GetComponentInChildren<ui::Label>(true);
    caption.vibration = vibration;
    caption.on = on;
    caption.off = off;
    OnClick(button, vibration ? Action::ToggleVibration : Action::ToggleSound, nullptr, vibrate);
    return button;
}

// ---- main menu ----

// "FlagNN" (1-based) to its index; -1 for another name.
int FlagIndex(const gs::Sprite& sprite) {
    int n = 0;
    char rest = 0;
    // The trailing %c detects leftovers: sscanf returns 1 only when nothing follows the number.
    // "Flag07" gives n = 7 and index 6, "Flag7x" converts two items and gives -1, and "Flag0"
    // fails n >= 1 and also gives -1.
    if (std::sscanf(sprite.name.c_str(), "Flag%d%c", &n, &rest) == 1 && n >= 1) {
        return n - 1;
    }
    return -1;
}

// Keeps what the player changes in the menu's profile (the name as its edit ended, the flag
// chosen): read each frame, written when it differs from what the menu started with. The
// profile is looked up until the application scope has one, then kept (it lives as long as the
// scope, in this object's scene).
class MenuMemory : public Component {
protected:
    void OnFrame() override {
        Memory* memory = GetEngine().GetSystem<Memory>();
        if (player_ == nullptr) {
            auto* scope = di::FindScope<gs::DI::AppScope>(GetEngine());
            player_ = scope != nullptr && scope->IsBuilt()
                          ? scope->GetContainer().TryResolve<gs::GameManagement::Player>()
                          : nullptr;
        }
        const gs::GameManagement::Player* player = player_;
        if (memory == nullptr || player == nullptr) {
            return;
        }
        // The first frame with a profile only takes the starting values. Without this step the
        // empty name_ and flag_ would look like a change, and the menu's initial profile would be
        // written to Memory as though the player had chosen it.
        if (!seen_) {
            seen_ = true;
            name_ = player->Name();
            flag_ = player->Flag().name;
            return;
        }
        if (player->Name() != name_) {
            name_ = player->Name();
            memory->SetName(name_);
        }
        // Flags are compared by sprite name but stored as an index, which RememberInMenu later
        // passes to FlagName to get the sprite name back.
        if (player->Flag().name != flag_) {
            flag_ = player->Flag().name;
            memory->SetFlag(FlagIndex(player->Flag()));
        }
    }

private:
    const gs::GameManagement::Player* player_ = nullptr;
    bool seen_ = false;
    std::string name_, flag_;
};

// Puts the stored name and flag into the menu, then adds the component that watches for changes.
// Without Memory there is nothing to restore or to write to, so neither is done.
void RememberInMenu(Engine& engine, gs::UI::MainMenuView& view, GameObject& host) {
    Memory* memory = engine.GetSystem<Memory>();
    if (memory == nullptr) {
        return;
    }
    const Preferences& p = memory->Get();
    if (ui::InputField* field = view.name.Get()) {
        field->SetText(p.name);
    }
    // A negative index means that no flag is stored; the view then keeps its own default.
    if (p.flag >= 0) {
        const gs::Sprite flag{FlagName(p.flag)};
        // The stored flag is taken only if its picture can be found, so that the view's default
        // flag and the image on the flag button change together or not at all.
        if (const ui::Sprite* picture = gs::UI::FindPicture(engine, flag)) {
            view.defaultPlayerFlag = flag;
            if (ui::Button* open = view.flagButton.Get()) {
                if (auto* image = open->GetGameObject().GetComponent<ui::Image>()) {
                    image->SetSprite(*picture);
                }
            }
        }
    }
    // On an object shown on every screen: a name typed just before Play is kept too.
    host.AddComponent<MenuMemory>();
}

void BuildMenuSwitches(Scene& scene, GameObject& safe, const AppControlsDef& def) {
    // One row in the top right corner, above the title and the how-to card in either
    // orientation.
    Switch(scene, safe, kMenuSoundButton, RectDef::At({1, 0}, {270, 96}, {-24, 24}), "SOUND ON",
           "SOUND OFF", 36, false);
    if (def.vibrate != nullptr) {
        // The offset of -314 is 24 + 270 + 20: the sound switch's margin, its width and a gap of
        // 20 between the two. Changing the width of the first switch means changing this number
        // too.
        Switch(scene, safe, kMenuVibrationButton, RectDef::At({1, 0}, {270, 96}, {-314, 24}),
               "BUZZ ON", "BUZZ OFF", 36, true, def.vibrate);
    }
}

// ---- the match: pause and sound ----

// Shows the pause button while the player's car drives, and lets go of the pause whenever the
// match screen goes (the end of a match never leaves the clock stopped).
class PauseControl : public Component {
public:
    Ref<GameObject> button;
    Ref<GameObject> card;

protected:
    void OnStart() override { car_.Follow(GetEngine()); }
    void OnFrame() override {
        // The button is shown only while there is an active player car, and SetActive is called
        // only when its visibility has to change.
        const bool alive = car_.Active() != nullptr;
        if (GameObject* b = button.Get(); b != nullptr && b->ActiveSelf() != alive) {
            b->SetActive(alive);
        }
    }
    void OnDisable() override {
        // The flag is tested first so that hiding the match screen leaves the time scale alone
        // when nothing was paused.
        if (GetEngine().RequireSystem<PauseState>().paused) {
            SetPaused(GetEngine(), card.Get(), false);
        }
    }

private:
    PlayerCarRef car_;
};

// `panel` is the whole match screen and `safe` its inner area. The two buttons sit in `safe`,
// while the card is a child of `panel`, so its dimming covers the full screen.
void BuildMatchControls(Scene& scene, GameObject& panel, GameObject& safe) {
    Engine& engine = scene.GetEngine();
    ui::Button& pause =
        Pill(scene, safe, kPauseButton, RectDef::At({1, 0}, {120, 120}, {-90, 90}), "II", kInk, 52);
    ui::Button& sound =
        Switch(scene, safe, kMatchSoundButton, RectDef::At({1, 0}, {200, 120}, {-270, 90}), "SOUND",
               "MUTED", 34, false);
    // The card over the stopped match: resume, or leave for the main menu.
    GameObject& card = Element(scene, panel, kPauseCard, RectDef::Stretch());
    card.AddComponent<ui::Image>(ui::ImageDef{.color = kDim});
    GameObject& box = Element(scene, card, "Box", RectDef::At({0.5f, 0.45f}, {720, 560}));
    box.AddComponent<ui::Image>(ui::ImageDef{.color = kInkSolid, .cornerRadius = 40});
    Element(scene, box, "Title", RectDef::At({0.5f, 0}, {700, 140}, {0, 90}))
        .AddComponent<ui::Label>(ui::LabelDef{.text = "PAUSED",
                                              .fontSize = 88,
                                              .color = kGold,
                                              .style = ui::FontStyle::Bold,
                                              .shadowColor = kShadow});
    ui::Button& resume = Pill(scene, box, kResumeButton,
                              RectDef::At({0.5f, 0}, {560, 150}, {0, 270}), "RESUME", kOrange, 54);
    ui::Button& quit = Pill(scene, box, kQuitButton, RectDef::At({0.5f, 0}, {560, 130}, {0, 440}),
                            "MAIN MENU", kBlue, 46);
    // The card starts hidden; SetPaused shows and hides it from here on.
    card.SetActive(false);

    // PauseControl sits on the panel, so its OnDisable runs when the match screen is switched off.
    auto& control = panel.AddComponent<PauseControl>();
    control.button = &pause.GetGameObject();
    control.card = &card;
    OnClick(pause, Action::Pause, &card);
    OnClick(resume, Action::Resume, &card);
    OnClick(quit, Action::Quit, &card);
    // The off-screen car markers keep off the two buttons.
    auto& markers = engine.RequireSystem<ui::IndicatorArea>();
    for (ui::Button* b : {&pause, &sound}) {
        markers.avoid.emplace_back(b->GetGameObject().GetComponent<ui::RectTransform>());
    }
}

// ---- the end screen: bests ----

class BestScores : public Component {
public:
    Ref<ui::Label> line;
    Ref<GameObject> mark;

    // Rewrites the line from what Memory holds now, so a finished match must be recorded before
    // this is called. The mark follows `newBest` both ways: a match that beats nothing hides the
    // mark left by an earlier one.
    void Show(bool newBest) {
        const Memory* memory = GetEngine().GetSystem<Memory>();
        if (ui::Label* l = line.Get(); l != nullptr && memory != nullptr) {
            l->SetText(BestLineText(memory->Get().bestTimeAlive, memory->Get().bestKills));
        }
        if (GameObject* m = mark.Get()) {
            m->SetActive(newBest);
        }
    }
};

void BuildBests(Scene& scene, GameObject& safe) {
    Engine& engine = scene.GetEngine();
    // Without Memory there are no bests to show, so the end card is left as it was.
    if (engine.GetSystem<Memory>() == nullptr) {
        return;
    }
    GameObject* card = FindEndCard(safe);
    ARENA_ASSERT(card != nullptr, "the bests need the end screen's card");
    if (card == nullptr) {
        return;
    }
    // The line at the foot of the card, the mark over its top right corner.
    GameObject& holder = Element(scene, *card, "Bests", RectDef::Stretch());
    auto& line = Element(scene, holder, kBestLine,
                         RectDef{{0, 0}, {1, 0}, {0.5f, 0}, {0, kEndCardFreeTop}, {-80, 56}})
                     .AddComponent<ui::Label>(ui::LabelDef{.fontSize = 40,
                                                           .color = kMuted,
                                                           .style = ui::FontStyle::Bold,
                                                           .markup = false,
                                                           .shadowColor = kShadow});
    GameObject& mark =
        Element(scene, holder, kNewBestMark, RectDef::At({1, 0}, {300, 84}, {40, -42}));
    mark.AddComponent<ui::Image>(ui::ImageDef{.color = kGold,
                                              .cornerRadius = ui::kFullyRound,
                                              .raycastTarget = false,
                                              .shadowColor = Color::Hex(0x000000, 0.3f)});
    Caption(scene, mark, "NEW BEST!", 40, Color::Hex(0x3a2500));
    mark.SetActive(false);
    auto& bests = holder.AddComponent<BestScores>();
    bests.line = &line;
    bests.mark = &mark;
    // Shows the stored bests, without the mark, before any match has ended.
    bests.Show(false);

    // Each finished match is weighed as the end screen shows it (the same clock reading).
    GameState* state = CurrentGameState(engine);
    // Without a game state the line stays on the card, but no match will update it.
    if (state == nullptr) {
        return;
    }
    Ref<BestScores> ref = &bests;
    Listen(state->ObserveStateComplete(), holder,
           [&engine, ref](const gs::GameManagement::Transition& t) {
               BestScores* b = ref.Get();
               Memory* memory = engine.GetSystem<Memory>();
               const gs::PlayerStats* stats = FindPlayerStats(engine);
               // Only the step from Ingame to EndGame counts as a finished match. Every other
               // transition is ignored, as is one made while quitting or while the stats, Memory
               // or the label's component cannot be found.
               if (t.Source != States::Ingame || t.Destination != States::EndGame || b == nullptr ||
                   memory == nullptr || stats == nullptr ||
                   engine.RequireSystem<PauseState>().quitting) {
                   return;
               }
               // Recording comes before Show, which reads the bests back from Memory. One record
               // is enough for the mark: more kills in a shorter match still shows it.
               const Memory::Bests beat =
                   memory->RecordMatch(stats->SecondsAlive(), stats->CarKilled());
               b->Show(beat.time || beat.kills);
           });
}

// ---- feel: vibration on death and level up ----

void VibrateOnCues(Engine& engine, const AppControlsDef& def, GameObject& owner) {
    auto* cues = engine.GetSystem<SoundCues>();
    if (!def.vibrate || cues == nullptr) {
        return;
    }
    // Copied out of `def` because the listener runs long after this call, when the caller's
    // definition may be gone.
    auto vibrate = def.vibrate;
    cues->AddListener(
        [&engine, vibrate](const Cue& cue) {
            // The preference is read at each cue, so the menu switch takes effect at once without
            // registering the listener again.
            const Memory* memory = engine.GetSystem<Memory>();
            if (memory != nullptr && !memory->Get().vibration) {
                return;
            }
            if (cue.row->cue == "playerDeath") {
                vibrate(220);
            } else if (cue.row->cue == "levelUp") {
                vibrate(40);
            }
        },
        &owner);
}

}  // namespace

// The singular is used for exactly one kill: 1 gives "1 KILL", while 0 and 2 give "0 KILLS" and "2
// KILLS".
std::string BestLineText(double bestTimeAlive, int bestKills) {
    const std::string time = gs::PlayerStats::FormatTimeAlive(bestTimeAlive, 0);
    return "BEST  " + time + "  ·  " + std::to_string(bestKills) +
           (bestKills == 1 ? " KILL" : " KILLS");
}

// Searches every loaded scene depth first, with an explicit stack in place of recursion, and
// returns null if no object has the name. Hidden objects are not skipped. The last pushed is
// visited first, so among objects sharing a name, one under a later root is found before one under
// an earlier root.
GameObject* FindAppControl(const Engine& engine, std::string_view name) {
    std::vector<GameObject*> stack;
    for (Scene* scene : engine.LoadedScenes()) {
        for (const auto& root : scene->Roots()) {
            stack.push_back(root.get());
        }
    }
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->Name() == name) {
            return o;
        }
        Transform& t = o->GetTransform();
        for (size_t i = 0; i < t.ChildCount(); ++i) {
            stack.push_back(&t.Child(i).GetGameObject());
        }
    }
    return nullptr;
}

// Uses GetSystem, so asking does not create the pause state; an engine in which nothing has needed
// it yet counts as not paused.
bool MatchPaused(const Engine& engine) {
    const PauseState* state = engine.GetSystem<PauseState>();
    return state != nullptr && state->paused;
}

// Needs the navigator and the main menu view to exist already, and adds nothing if either is
// missing. After that each screen is handled separately: one without a "Safe" child is skipped and
// the others still get their controls. Nothing here checks for controls added before, so a second
// call on the same screens would add another set.
void AddAppControls(Scene& scene, const AppControlsDef& def) {
    Engine& engine = scene.GetEngine();
    auto* navigator = engine.FindFirstObjectOfType<gs::UI::UINavigator>(true);
    auto* view = engine.FindFirstObjectOfType<gs::UI::MainMenuView>(true);
    if (navigator == nullptr || view == nullptr) {
        return;
    }
    GameObject* menu = navigator->mainMenu.Get();
    GameObject* ingame = navigator->ingameMenu.Get();
    GameObject* endgame = navigator->endgameMenu.Get();
    RememberInMenu(engine, *view, navigator->GetGameObject());
    if (GameObject* safe = Child(menu, "Safe")) {
        BuildMenuSwitches(scene, *safe, def);
    }
    if (GameObject* safe = Child(ingame, "Safe")) {
        BuildMatchControls(scene, *ingame, *safe);
    }
    if (GameObject* safe = Child(endgame, "Safe")) {
        BuildBests(scene, *safe);
    }
    VibrateOnCues(engine, def, navigator->GetGameObject());
}

}  // namespace arena::content
