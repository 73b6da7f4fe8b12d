#include "run.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "combat_log.h"
#include "content/app_start.h"
#include "content/player_bot.h"
#include "content/scenes.h"
#include "content/sound_cues.h"
#include "content/ui_content.h"
#include "content/ui_overlay.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/player.h"
#include "game/flow/scopes/app_scope.h"
#include "game/vehicle/player_vehicle.h"
#include "match_log.h"
#include "platform/core/world_hash.h"
#include "platform/di/lifetime_scope.h"
#include "platform/render/renderer.h"
#include "platform/rx/rx.h"
#include "platform/ui/ui_system.h"

namespace arena::sim {
namespace {

using namespace GameAssets::Scripts;
using GameManagement::GameState;
using GameManagement::States;
using GameManagement::ToString;
using GameManagement::Transition;

// In frames that draw nothing (render::DrawMode::Nothing), what the UI overlay does with the
// drawn frame's camera and that the game can see: the main camera's view-projection handed to
// the UI and its layout at draw time. Only the draw list and its painting are left out.
class UndrawnUi : public arena::System {
public:
    explicit UndrawnUi(arena::Engine& engine) : engine_(engine) {}

    void OnDraw() override {
        // As the overlay: only once the UI is put on screen, and after the renderer's turn.
        auto* ui = engine_.GetSystem<arena::ui::UiSystem>();
        auto* renderer = engine_.GetSystem<arena::render::Renderer>();
        if (engine_.GetSystem<arena::content::UiOverlay>() == nullptr || ui == nullptr ||
            renderer == nullptr) {
            return;
        }
        if (arena::render::Camera* camera = renderer->MainCamera()) {
            ui->SetViewProjection(camera->ViewProjection());
        }
        ui->Layout();
    }

private:
    arena::Engine& engine_;
};

class Run {
public:
    Run(const Options& options, std::shared_ptr<const GameSettingsNamespace::GameSettings> settings,
        EventLog& log, RunHooks* hooks)
        : options_(options),
          hooks_(hooks),
          engine_(arena::EngineDef{.seed = options.seed}),
          log_(log),
          matchLog_(engine_, log_),
          combatLog_(engine_, log_, options.seed),
          settings_(std::move(settings)) {
        // What a player would hear: every cue of the sound's table as it is raised.
        engine_.RequireSystem<arena::content::SoundCues>().AddListener(
            [this](const arena::content::Cue& cue) {
                log_.Write("cue", engine_.Time(),
                           {{"name", std::string(cue.row->cue)}, {"car", cue.car}});
            });
    }

    int Execute(std::string& message) {
        nlohmann::ordered_json run = {{"settings", options_.settingsPath},
                                      {"seed", options_.seed},
                                      {"seconds", options_.seconds},
                                      {"step", kStep}};
        if (!options_.overlayPath.empty()) {
            run["overlay"] = options_.overlayPath;
        }
        log_.WriteUntimed("run", run);
        // The bot is seated after the arena's load is logged and followed.
        using arena::content::BotMode;
        sceneLoads_ = arena::content::StartScenes(
            engine_, std::move(settings_),
            {.bot = options_.bot == "hunter"  ? std::optional(BotMode::Hunter)
                    : options_.bot == "gears" ? std::optional(BotMode::Gears)
                                              : std::nullopt,
             .onLoaded = [this](const arena::SceneLoaded& loaded) { OnSceneLoaded(loaded); }});
        // Without --draw, frames build only what the game's logic reads; the events are the same.
        auto& renderer = engine_.RequireSystem<arena::render::Renderer>();
        if (!options_.draw) {
            renderer.SetDrawMode(arena::render::DrawMode::Nothing);
            engine_.AddSystem(std::make_unique<UndrawnUi>(engine_));
        }

        std::vector<ScheduledTrigger> fire = options_.fire;
        const bool starts = std::any_of(fire.begin(), fire.end(), [](const auto& t) {
            return t.trigger == GameManagement::StateTriggers::StartGame;
        });
        if (options_.matches > 0 && !starts) {
            fire.insert(fire.begin(),
                        {GameManagement::StateTriggers::StartGame, 1.0, "StartGame@1"});
        }
        size_t next = 0;
        while (!log_.Failed() && engine_.Time().time + kStep / 2 < options_.seconds) {
            if (hooks_ != nullptr) {
                hooks_->BeforeStep(engine_);
            }
            engine_.Step(kStep);
            if (hooks_ != nullptr) {
                hooks_->AfterStep(engine_);
                if (matchStartDue_) {
                    matchStartDue_ = false;
                    hooks_->MatchStarted(engine_);
                }
                if (arenaLoaded_) {
                    arenaLoaded_ = false;
                    matchStartDue_ = true;
                }
            }
            if (endScreenDue_) {
                // The end screen filled its texts when it was shown, in the frame before.
                endScreenDue_ = false;
                arena::content::EndScreenTexts end = arena::content::ReadEndScreen(engine_);
                log_.Write("endScreen", engine_.Time(),
                           {{"killer", end.killer},
                            {"timeAlive", end.timeAlive},
                            {"carsKilled", end.carsKilled}});
            }
            if (matchEnded_) {
                matchEnded_ = false;
                const int played = combatLog_.OnMatchEnded();
                played_ = played;
                if (hooks_ != nullptr) {
                    hooks_->MatchEnded(engine_, played);
                }
                if (options_.matches > 0) {
                    runOver_ = played >= options_.matches;
                    respawnDue_ = !runOver_;
                }
            } else if (respawnDue_) {
                // A frame after the summary, as a player reading the end screen would.
                respawnDue_ = false;
                if (hooks_ != nullptr && hooks_->NextFromMenu(played_, menuInput_) &&
                    arena::content::PressEndScreenButton(engine_, false)) {
                    menuPlayDue_ = true;
                } else if (!arena::content::PressEndScreenButton(engine_, true)) {
                    if (GameState* gameState = arena::content::CurrentGameState(engine_)) {
                        gameState->Fire(GameManagement::StateTriggers::Respawn);
                    }
                }
            }
            if (menuPlayFrames_ > 0 && --menuPlayFrames_ == 0) {
                // A second and a half on the main menu, as a player typing a name would take (and
                // past the scheduler's sweep of ended pipelines).
                if (hooks_ != nullptr) {
                    hooks_->MenuShown(engine_);
                }
                GameState* gameState = arena::content::CurrentGameState(engine_);
                if (gameState == nullptr ||
                    !gameState->CanFire(GameManagement::StateTriggers::StartGame) ||
                    !arena::content::PlayFromMainMenu(engine_, menuInput_)) {
                    message = "the main menu did not start the next match";
                    return kRefused;
                }
            }
            if (runOver_ || (hooks_ != nullptr && hooks_->Stop(engine_))) {
                break;
            }
            // At most one trigger a frame, as a player pressing buttons would; a trigger is due
            // in the frame nearest its time (the clock adds up single-precision steps).
            if (next < fire.size() && engine_.Time().time + kStep / 2 >= fire[next].time) {
                if (!FireScheduled(fire[next], message)) {
                    return log_.Failed() ? WriteFailed(message) : kRefused;
                }
                ++next;
            }
        }
        if (log_.Failed()) {
            return WriteFailed(message);
        }
        // The world's fingerprint lets two builds, or two runs, be compared for determinism.
        char hash[19];
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(arena::WorldHash(engine_)));
        log_.Write("end", engine_.Time(),
                   {{"state", state_ ? ToString(*state_) : "none"}, {"worldHash", hash}});
        return log_.Failed() ? WriteFailed(message) : kDone;
    }

private:
    int WriteFailed(std::string& message) {
        message = "cannot write the events: " + log_.WriteError();
        return kWriteFailed;
    }

    void OnSceneLoaded(const arena::SceneLoaded& loaded) {
        log_.Write("sceneLoaded", engine_.Time(),
                   {{"name", loaded.name},
                    {"mode", loaded.mode == arena::LoadMode::Single ? "single" : "additive"}});
        if (loaded.name == GameManagement::GameSceneManager::ArenaScene) {
            arenaLoaded_ = true;
            combatLog_.OnArenaLoaded();
            return;
        }
        if (loaded.name != GameManagement::GameSceneManager::MenuScene) {
            return;
        }
        matchLog_.OnMenuLoaded();
        if (menuPlayDue_) {
            menuPlayDue_ = false;
            menuPlayFrames_ = 90;
        }
        // A new application scope: follow its game flow. The stream replays the start-up
        // transition that happened while the scene was built.
        GameState* gameState = arena::content::CurrentGameState(engine_);
        if (gameState == nullptr) {
            return;
        }
        using namespace arena::rx;
        transitions_ = gameState->ObserveStateComplete() |
                       Subscribe([this](const Transition& t) { OnTransition(t); });
    }

    void OnTransition(const Transition& t) {
        state_ = t.Destination;
        // The flags are only raised here and cleared by the frame loop. Or-ing keeps a pending end
        // when another transition follows before the loop has looked: EndGame and then a second
        // state still leaves both set.
        endScreenDue_ = endScreenDue_ || t.Destination == States::EndGame;
        matchEnded_ = matchEnded_ || t.Destination == States::EndGame;
        log_.Write("transition", engine_.Time(),
                   {{"source", ToString(t.Source)},
                    {"destination", ToString(t.Destination)},
                    {"trigger", ToString(t.Trigger)}});
    }

    bool FireScheduled(const ScheduledTrigger& scheduled, std::string& message) {
        GameState* gameState = arena::content::CurrentGameState(engine_);
        std::string_view state = state_ ? ToString(*state_) : "none";
        if (gameState == nullptr || !gameState->CanFire(scheduled.trigger)) {
            log_.Write("refused", engine_.Time(),
                       {{"trigger", ToString(scheduled.trigger)}, {"state", state}});
            message = scheduled.text + " refused: the game is in " + std::string(state) +
                      ", which does not permit " + std::string(ToString(scheduled.trigger));
            return false;
        }
        using GameManagement::StateTriggers;
        if (scheduled.trigger == StateTriggers::StartGame) {
            return PlayFromMenu(*gameState, message);
        }
        // Restart and back to the menu as the end screen's buttons give them.
        if ((scheduled.trigger == StateTriggers::Respawn ||
             scheduled.trigger == StateTriggers::ToMainMenu) &&
            arena::content::PressEndScreenButton(engine_,
                                                 scheduled.trigger == StateTriggers::Respawn)) {
            return true;
        }
        gameState->Fire(scheduled.trigger);
        return true;
    }

    // StartGame as a player gives it: the name typed, the flag picked, then Play tapped.
    bool PlayFromMenu(GameState& gameState, std::string& message) {
        arena::content::MenuInput input{
            .setName = options_.nameGiven, .name = options_.name, .flag = options_.flag};
        if (!arena::content::PlayFromMainMenu(engine_, input)) {
            message = "the main menu has no flag choice " + std::to_string(options_.flag);
            return false;
        }
        // Whether Play worked is read from the game flow: a match that has started permits
        // FinishGame.
        if (!gameState.CanFire(GameManagement::StateTriggers::FinishGame)) {
            message = "the main menu's Play button did not start a match";
            return false;
        }
        auto* scope = arena::di::FindScope<DI::AppScope>(engine_);
        const auto& player = scope->GetContainer().Resolve<GameManagement::Player>();
        // Written after Play, from the player the game itself holds, so the record shows the name
        // and flag in use even when neither option was given.
        log_.Write("player", engine_.Time(),
                   {{"name", player.Name()}, {"flag", player.Flag().name}});
        return true;
    }

    const Options& options_;
    RunHooks* hooks_;
    arena::Engine engine_;
    EventLog& log_;
    MatchLog matchLog_;
    CombatLog combatLog_;
    // Until Execute registers the scenes on them.
    std::shared_ptr<const GameSettingsNamespace::GameSettings> settings_;
    bool respawnDue_ = false;
    bool runOver_ = false;
    arena::rx::Subscription sceneLoads_;
    arena::rx::Subscription transitions_;
    std::optional<States> state_;
    bool endScreenDue_ = false;
    bool matchEnded_ = false;
    // The soak's steering: matches played, a start from the main menu due, the frames left
    // before it, and a match whose first frame is due.
    int played_ = 0;
    arena::content::MenuInput menuInput_;
    bool menuPlayDue_ = false;
    int menuPlayFrames_ = 0;
    bool arenaLoaded_ = false;
    bool matchStartDue_ = false;
};

}  // namespace

int RunMatch(
    const Options& options,
    std::shared_ptr<const GameAssets::Scripts::GameSettingsNamespace::GameSettings> settings,
    EventLog& log, std::string& message, RunHooks* hooks) {
    Run run(options, std::move(settings), log, hooks);
    return run.Execute(message);
}

}  // namespace arena::sim
