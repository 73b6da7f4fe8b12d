/*
 * Measures the screen's safe area for the game's UI and publishes a snapshot of the UI and game
 * state for page tests. The safe area flows from the browser into the engine: CSS insets are read
 * from a probe element, scaled to drawing-buffer pixels and handed to the content code. The
 * snapshot flows the other way: `PublishScreens` gathers views, controls and counters into one
 * JSON object, which the page parses into `window.arenaScreens`. It does so only while the page
 * asks for it, and lengths in it are divided by the pixel ratio.
 */
#include "screens.h"

#include <emscripten/emscripten.h>
#include <malloc.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/app_controls.h"
#include "content/match_feedback.h"
#include "content/ui_content.h"
#include "game/flow/player.h"
#include "game/flow/scopes/app_scope.h"
#include "game/ui/dash_button.h"
#include "game/ui/end_game_view.h"
#include "game/ui/leaderboard_view.h"
#include "game/ui/main_menu_view.h"
#include "game/ui/ui_navigator.h"
#include "game/ui/vehicle_ui_manager.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/di/lifetime_scope.h"
#include "platform/ui/ui.h"

// clang-format off

// out[0..3]: left, top, right, bottom insets in drawing-buffer pixels. A hidden probe carries the
// insets as its padding; it is read again only when the page's size changes.
EM_JS(void, arena_screens_safe_area, (float* out), {
    var probe = Module['arenaSafeProbe'];
    if (!probe) {
        probe = document.createElement('div');
        // The browser resolves `env()` only inside styles, so the insets are set as padding and
        // read back as computed pixel lengths.
        probe.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;' +
            'pointer-events:none;padding:env(safe-area-inset-top) env(safe-area-inset-right) ' +
            'env(safe-area-inset-bottom) env(safe-area-inset-left)';
        // The probe has to be in the document, since a detached element has no computed padding to
        // read.
        document.body.appendChild(probe);
        Module['arenaSafeProbe'] = probe;
    }
    var canvas = Module['canvas'];
    var box = canvas.getBoundingClientRect();
    // Measured where the canvas sits when not lifted over a phone's keyboard (web_text_input).
    var lift = Module['arenaTextLiftBy'] || 0;
    box = { left: box.left, right: box.right, width: box.width, height: box.height,
            top: box.top + lift, bottom: box.bottom + lift };
    var key = window.innerWidth + 'x' + window.innerHeight + ':' + box.left + ',' + box.top + ',' +
        box.width + ',' + box.height;
    if (Module['arenaSafeKey'] !== key) {
        // The padding is read in CSS order (top, right, bottom, left), the same order the test
        // array uses.
        var style = getComputedStyle(probe);
        var test = window['arenaSafeAreaTest'];  // [top, right, bottom, left] CSS px, for tests
        var inset = test ? test : [parseFloat(style.paddingTop) || 0,
            parseFloat(style.paddingRight) || 0, parseFloat(style.paddingBottom) || 0,
            parseFloat(style.paddingLeft) || 0];
        // Drawing-buffer pixels per CSS pixel; a box of no width falls back to 1 to avoid dividing
        // by zero.
        var scale = box.width > 0 ? canvas.width / box.width : 1;
        // With a test array the key stays undefined, so the next call measures again and picks up
        // changes to the array. An array first set after a normal measurement waits until the key
        // changes.
        Module['arenaSafeKey'] = test ? undefined : key;
        // Only the part of an inset that overlaps the canvas counts. With a top inset of 47, a
        // canvas starting 20 below the window's top and a scale of 2, the result is (47 - 20) * 2
        // = 54; a canvas starting at 60 gets 0. The order changes here to left, top, right,
        // bottom.
        Module['arenaSafe'] = [
            Math.max(0, inset[3] - box.left) * scale,
            Math.max(0, inset[0] - box.top) * scale,
            Math.max(0, inset[1] - (window.innerWidth - box.right)) * scale,
            Math.max(0, inset[2] - (window.innerHeight - box.bottom)) * scale];
    }
    var s = Module['arenaSafe'];
    var i = out >> 2;
    HEAPF32[i] = s[0];
    HEAPF32[i + 1] = s[1];
    HEAPF32[i + 2] = s[2];
    HEAPF32[i + 3] = s[3];
});

EM_JS(int, arena_screens_wanted, (), { return window['arenaScreensWanted'] ? 1 : 0; });

// Parsing builds a new object each time, so a snapshot a test has already taken does not change
// under it.
EM_JS(void, arena_screens_set, (const char* json), {
    window['arenaScreens'] = JSON.parse(UTF8ToString(json));
});

// clang-format on

namespace arena::web {

namespace {

namespace gs = GameAssets::Scripts;
using nlohmann::json;

// Gives the object's screen rectangle divided by `ratio`, which must not be zero: x 300 at ratio 2
// becomes 150. An object without a rectangle, or inactive itself or through a parent, gives JSON
// null, so a test can tell "not shown" from a position.
json RectOf(const GameObject& object, float ratio) {
    const auto* rect = object.GetComponent<ui::RectTransform>();
    if (rect == nullptr || !object.ActiveInHierarchy()) {
        return nullptr;
    }
    const ui::Rect r = rect->ScreenRect();
    return {
        {"x", r.x / ratio}, {"y", r.y / ratio}, {"w", r.width / ratio}, {"h", r.height / ratio}};
}

// An empty reference gives the same null as an inactive object. The explicit `json(nullptr)` gives
// both branches of the conditional one type.
template <class T>
json RectOf(const Ref<T>& ref, float ratio) {
    const T* t = ref.Get();
    return t != nullptr ? RectOf(t->GetGameObject(), ratio) : json(nullptr);
}

// A missing label reads as an empty string, so the published field is always text.
std::string TextOf(const Ref<ui::Label>& label) {
    const ui::Label* l = label.Get();
    return l != nullptr ? l->Text() : std::string();
}

}  // namespace

void UpdateSafeArea(Engine& engine) {
    float insets[4] = {0, 0, 0, 0};
    arena_screens_safe_area(insets);
    content::SetSafeAreaInsets(engine, {insets[0], insets[1], insets[2], insets[3]});
}

// Builds the whole snapshot anew on each call and sends it in one piece. A view that is not found
// leaves its keys out, while a control that is missing or inactive within a found view is
// published as a null rectangle; readers must expect both.
void PublishScreens(Engine& engine, float ratio) {
    // Checked first, so that normal play pays for one call into JavaScript and none of the
    // searches below.
    if (arena_screens_wanted() == 0) {
        return;
    }
    json out;
    std::string panel;
    if (const auto* nav = engine.FindFirstObjectOfType<gs::UI::UINavigator>()) {
        // Tests each panel's own active flag; should several be active, the last in this list
        // wins, and with none the name stays empty.
        for (const Ref<GameObject>* p : {&nav->mainMenu, &nav->ingameMenu, &nav->endgameMenu}) {
            if (const GameObject* o = p->Get(); o != nullptr && o->ActiveSelf()) {
                panel = o->Name();
            }
        }
    }
    out["panel"] = panel;
    json rects = json::object();
    if (const auto* menu = engine.FindFirstObjectOfType<gs::UI::MainMenuView>(true)) {
        rects["name"] = RectOf(menu->name, ratio);
        rects["flagButton"] = RectOf(menu->flagButton, ratio);
        rects["play"] = RectOf(menu->playButton, ratio);
        std::vector<gs::FlagButton*> choices;
        menu->GetGameObject().GetComponentsInChildren<gs::FlagButton>(choices, true);
        json flags = json::array();
        // Inactive choices are pushed as null rather than skipped, so an entry's index stays the
        // choice's index in the list.
        for (const gs::FlagButton* choice : choices) {
            flags.push_back(RectOf(choice->GetGameObject(), ratio));
        }
        rects["flags"] = flags;
        out["flagSelection"] =
            menu->flagSelectionUI.Get() != nullptr && menu->flagSelectionUI->ActiveSelf();
        if (const auto* field = menu->name.Get()) {
            out["fieldText"] = field->Text();
            out["fieldEditing"] = field->IsEditing();
        }
    }
    if (const auto* end = engine.FindFirstObjectOfType<gs::UI::EndGameView>(true)) {
        rects["restart"] = RectOf(end->restartGame, ratio);
        rects["mainMenu"] = RectOf(end->mainMenu, ratio);
        out["end"] = {{"killer", TextOf(end->killerText)},
                      {"timeAlive", TextOf(end->timeAliveText)},
                      {"carsKilled", TextOf(end->carKilledText)},
                      {"cause", content::EndCauseText(engine)}};
    }
    if (const auto* dash = engine.FindFirstObjectOfType<gs::DashButton>(true)) {
        rects["dash"] = RectOf(dash->dashButton, ratio);
        // Without a button or a bar the dash reads as not ready and the fill as 0, so the two
        // fields are present whenever the view is.
        const ui::Button* button = dash->dashButton.Get();
        const ui::Image* fill = dash->coolDownBar.Get();
        out["dash"] = {{"ready", button != nullptr && button->Interactable()},
                       {"fill", fill != nullptr ? fill->FillAmount() : 0.0f}};
    }
    if (const auto* stick = engine.FindFirstObjectOfType<ui::Joystick>()) {
        rects["stick"] = RectOf(stick->GetGameObject(), ratio);
    }
    if (const auto* board = engine.FindFirstObjectOfType<gs::UI::LeaderboardView>(true)) {
        json lines = json::array();
        // Always five entries in rank order, with an empty string for a missing label, so index 0
        // is rank 1.
        for (const Ref<ui::Label>* l : {&board->rank1Name, &board->rank2Name, &board->rank3Name,
                                        &board->rank4Name, &board->rank5Name}) {
            lines.push_back(TextOf(*l));
        }
        out["board"] = {{"lines", lines}, {"lastRank", TextOf(board->lastRank)}};
    }
    // The app's own controls (sound, vibration, pause) and the end screen's bests.
    for (const char* name :
         {content::kMenuSoundButton, content::kMenuVibrationButton, content::kMatchSoundButton,
          content::kPauseButton, content::kResumeButton, content::kQuitButton}) {
        if (const GameObject* o = content::FindAppControl(engine, name)) {
            rects[name] = RectOf(*o, ratio);
        }
    }
    if (const GameObject* line = content::FindAppControl(engine, content::kBestLine)) {
        const auto* label = line->GetComponent<ui::Label>();
        out["best"] = label != nullptr ? label->Text() : std::string();
    }
    if (const GameObject* mark = content::FindAppControl(engine, content::kNewBestMark)) {
        out["newBest"] = mark->ActiveInHierarchy();
    }
    const content::HintState hint = content::ReadHint(engine);
    out["hint"] = {{"steer", hint.steer}, {"dash", hint.dash}};
    // Copied in only now, after the last block that adds a rectangle; anything put into `rects`
    // later would not be published.
    out["rects"] = rects;
    // The container is asked for the player only once the scope is built; until then the snapshot
    // has no profile.
    if (auto* scope = di::FindScope<gs::DI::AppScope>(engine);
        scope != nullptr && scope->IsBuilt()) {
        const auto& player = scope->GetContainer().Resolve<gs::GameManagement::Player>();
        out["profile"] = {{"name", player.Name()}, {"flag", player.Flag().name}};
    }
    // `carAlive` follows from whether a player vehicle is found at all, and the name plate is
    // published only along with one.
    if (const auto* car = engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>()) {
        if (const auto* plate =
                car->GetGameObject().GetComponentInChildren<gs::VehicleUIManager>(true)) {
            out["nameplate"] = plate->NameText();
        }
        out["carAlive"] = true;
    } else {
        out["carAlive"] = false;
    }
    out["cars"] = gs::Car::VehicleLevelManager::LevelManagers().size();
    // The allocator's own figures in bytes: `uordblks` is what is allocated now, `arena` what it
    // has obtained from the system.
    const struct mallinfo heap = mallinfo();
    out["heapUsed"] = heap.uordblks;
    out["heapTotal"] = heap.arena;
    if (auto* ui = engine.GetSystem<ui::UiSystem>()) {
        out["textCacheBytes"] = ui->Text().Stats().bytes;
        out["textCacheImages"] = ui->Text().Stats().entries;
        out["textCacheMostImages"] = ui->Text().MaxEntries();
        out["textMeasures"] = ui->Text().Stats().measures;
        out["textMostMeasures"] = ui->Text().MaxMeasures();
    }
    out["sceneObjects"] = engine.ObjectCount();
    out["gameTime"] = engine.Time().time;
    out["gameFrames"] = engine.Time().frameCount;
    // Compact output with UTF-8 left as it is. The `replace` handler turns invalid bytes, which
    // typed names might contain, into the replacement character where the default would throw. The
    // temporary string lives until the call returns, and the page has copied it by then.
    arena_screens_set(out.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
}

}  // namespace arena::web
