// The headless runner of the real application: boots the menu scene, runs frames at a fixed
// step of game time, fires the scripted triggers and logs what happens, one JSON object a line.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "combat_log.h"
#include "content/autopilot.h"
#include "content/player_bot.h"
#include "content/scenes.h"
#include "content/ui_content.h"
#include "event_log.h"
#include "game/flow/app_scope.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/player.h"
#include "game/tuning/settings_file.h"
#include "game/vehicle/player_vehicle.h"
#include "match_log.h"
#include "options.h"
#include "platform/core/world_hash.h"
#include "platform/di/lifetime_scope.h"
#include "platform/rx/rx.h"

#ifndef ARENA_DEFAULT_SETTINGS
#define ARENA_DEFAULT_SETTINGS "assets/settings.json"
#endif

namespace {

using namespace GameAssets::Scripts;
using GameManagement::GameState;
using GameManagement::States;
using GameManagement::ToString;
using GameManagement::Transition;

constexpr double kStep = 1.0 / 60.0;

enum ExitStatus { kDone = 0, kRefused = 1, kBadInput = 2 };

int Fail(const std::string& message) {
    std::fprintf(stderr, "arena sim: %s\n", message.c_str());
    return kBadInput;
}

// The game flow of the menu scene loaded now, if any.
GameState* CurrentGameState(arena::Engine& engine) {
    auto* scope = arena::di::FindScope<DI::AppScope>(engine);
    if (scope == nullptr || !scope->IsBuilt()) {
        return nullptr;
    }
    return scope->GetContainer().TryResolve<GameState>();
}

class Run {
public:
    Run(const arena::sim::Options& options,
        std::shared_ptr<const GameSettingsNamespace::GameSettings> settings, std::ostream& out)
        : options_(options),
          engine_(arena::EngineDef{.seed = options.seed}),
          log_(out),
          matchLog_(engine_, log_),
          combatLog_(engine_, log_, options.seed) {
        arena::content::RegisterScenes(engine_, std::move(settings));
    }

    int Execute() {
        log_.WriteUntimed("run", {{"settings", options_.settingsPath},
                                  {"seed", options_.seed},
                                  {"seconds", options_.seconds},
                                  {"step", kStep}});
        using namespace arena::rx;
        sceneLoads_ =
            engine_.ObserveSceneLoaded() |
            Subscribe([this](const arena::SceneLoaded& loaded) { OnSceneLoaded(loaded); });
        engine_.LoadScene(GameManagement::GameSceneManager::MenuScene);

        std::vector<arena::sim::ScheduledTrigger> fire = options_.fire;
        const bool starts = std::any_of(fire.begin(), fire.end(), [](const auto& t) {
            return t.trigger == GameManagement::StateTriggers::StartGame;
        });
        if (options_.matches > 0 && !starts) {
            fire.insert(fire.begin(),
                        {GameManagement::StateTriggers::StartGame, 1.0, "StartGame@1"});
        }
        size_t next = 0;
        while (engine_.Time().time + kStep / 2 < options_.seconds) {
            engine_.Step(kStep);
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
                if (options_.matches > 0) {
                    runOver_ = played >= options_.matches;
                    respawnDue_ = !runOver_;
                }
            } else if (respawnDue_) {
                // A frame after the summary, as a player reading the end screen would.
                respawnDue_ = false;
                if (!arena::content::PressEndScreenButton(engine_, true)) {
                    if (GameState* gameState = CurrentGameState(engine_)) {
                        gameState->Fire(GameManagement::StateTriggers::Respawn);
                    }
                }
            }
            if (runOver_) {
                break;
            }
            // At most one trigger a frame, as a player pressing buttons would; a trigger is due
            // in the frame nearest its time (the clock adds up single-precision steps).
            if (next < fire.size() && engine_.Time().time + kStep / 2 >= fire[next].time) {
                if (!FireScheduled(fire[next])) {
                    return kRefused;
                }
                ++next;
            }
        }
        // The world's fingerprint lets two builds, or two runs, be compared for determinism.
        char hash[19];
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(arena::WorldHash(engine_)));
        log_.Write("end", engine_.Time(),
                   {{"state", state_ ? ToString(*state_) : "none"}, {"worldHash", hash}});
        return kDone;
    }

private:
    void OnSceneLoaded(const arena::SceneLoaded& loaded) {
        log_.Write("sceneLoaded", engine_.Time(),
                   {{"name", loaded.name},
                    {"mode", loaded.mode == arena::LoadMode::Single ? "single" : "additive"}});
        if (loaded.name == GameManagement::GameSceneManager::ArenaScene) {
            combatLog_.OnArenaLoaded();
            if (auto* player = engine_.FindFirstObjectOfType<Car::PlayerVehicle>()) {
                if (options_.bot == "hunter") {
                    player->GetGameObject().AddComponent<arena::content::PlayerBot>();
                } else if (options_.bot == "gears") {
                    player->GetGameObject().AddComponent<arena::content::GearSeeker>();
                }
            }
            return;
        }
        if (loaded.name != GameManagement::GameSceneManager::MenuScene) {
            return;
        }
        matchLog_.OnMenuLoaded();
        // A new application scope: follow its game flow. The stream replays the start-up
        // transition that happened while the scene was built.
        GameState* gameState = CurrentGameState(engine_);
        if (gameState == nullptr) {
            return;
        }
        using namespace arena::rx;
        transitions_ = gameState->ObserveStateComplete() |
                       Subscribe([this](const Transition& t) { OnTransition(t); });
    }

    void OnTransition(const Transition& t) {
        state_ = t.Destination;
        endScreenDue_ = endScreenDue_ || t.Destination == States::EndGame;
        matchEnded_ = matchEnded_ || t.Destination == States::EndGame;
        log_.Write("transition", engine_.Time(),
                   {{"source", ToString(t.Source)},
                    {"destination", ToString(t.Destination)},
                    {"trigger", ToString(t.Trigger)}});
    }

    bool FireScheduled(const arena::sim::ScheduledTrigger& scheduled) {
        GameState* gameState = CurrentGameState(engine_);
        std::string_view state = state_ ? ToString(*state_) : "none";
        if (gameState == nullptr || !gameState->CanFire(scheduled.trigger)) {
            log_.Write("refused", engine_.Time(),
                       {{"trigger", ToString(scheduled.trigger)}, {"state", state}});
            std::fprintf(stderr,
                         "arena sim: %s refused: the game is in %s, which does not permit %s\n",
                         scheduled.text.c_str(), std::string(state).c_str(),
                         std::string(ToString(scheduled.trigger)).c_str());
            return false;
        }
        using GameManagement::StateTriggers;
        if (scheduled.trigger == StateTriggers::StartGame) {
            return PlayFromMenu(*gameState);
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
    bool PlayFromMenu(GameState& gameState) {
        arena::content::MenuInput input{
            .setName = options_.nameGiven, .name = options_.name, .flag = options_.flag};
        if (!arena::content::PlayFromMainMenu(engine_, input)) {
            std::fprintf(stderr, "arena sim: the main menu has no flag choice %d\n", options_.flag);
            return false;
        }
        if (!gameState.CanFire(GameManagement::StateTriggers::FinishGame)) {
            std::fprintf(stderr, "arena sim: the main menu's Play button did not start a match\n");
            return false;
        }
        auto* scope = arena::di::FindScope<DI::AppScope>(engine_);
        const auto& player = scope->GetContainer().Resolve<GameManagement::Player>();
        log_.Write("player", engine_.Time(),
                   {{"name", player.Name()}, {"flag", player.Flag().name}});
        return true;
    }

    const arena::sim::Options& options_;
    arena::Engine engine_;
    arena::sim::EventLog log_;
    arena::sim::MatchLog matchLog_;
    arena::sim::CombatLog combatLog_;
    bool respawnDue_ = false;
    bool runOver_ = false;
    arena::rx::Subscription sceneLoads_;
    arena::rx::Subscription transitions_;
    std::optional<States> state_;
    bool endScreenDue_ = false;
    bool matchEnded_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    arena::sim::ParsedOptions parsed = arena::sim::ParseOptions(argc, argv, ARENA_DEFAULT_SETTINGS);
    if (!parsed.error.empty()) {
        return Fail(parsed.error + " (see --help)");
    }
    const arena::sim::Options& options = parsed.options;
    if (options.help) {
        std::fputs(arena::sim::Usage().c_str(), stdout);
        return kDone;
    }
    GameSettingsNamespace::SettingsLoad load = GameSettingsNamespace::LoadGameSettingsFile(
        options.settingsPath, arena::content::FindTemplate);
    if (!load.Ok()) {
        std::fprintf(stderr, "%s\n", load.error.c_str());
        return kBadInput;
    }
    std::ofstream file;
    if (!options.eventsPath.empty()) {
        file.open(options.eventsPath, std::ios::out | std::ios::trunc);
        if (!file) {
            return Fail("--events: cannot write '" + options.eventsPath + "'");
        }
    }
    std::ostream& out = options.eventsPath.empty() ? std::cout : file;
    Run run(options, load.settings, out);
    return run.Execute();
}
