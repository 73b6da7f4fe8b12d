#include "run.h"

#include <cstdio>
#include <optional>

#include "content/scenes.h"
#include "game/flow/app_scope.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "platform/core/world_hash.h"
#include "platform/di/lifetime_scope.h"
#include "platform/rx/rx.h"

namespace arena::sim {
namespace {

using namespace GameAssets::Scripts;
using GameManagement::GameState;
using GameManagement::States;
using GameManagement::ToString;
using GameManagement::Transition;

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
    Run(const Options& options, std::shared_ptr<const GameSettingsNamespace::GameSettings> settings,
        EventLog& log)
        : options_(options), engine_(arena::EngineDef{.seed = options.seed}), log_(log) {
        arena::content::RegisterScenes(engine_, std::move(settings));
    }

    int Execute(std::string& message) {
        log_.WriteUntimed("run", {{"settings", options_.settingsPath},
                                  {"seed", options_.seed},
                                  {"seconds", options_.seconds},
                                  {"step", kStep}});
        using namespace arena::rx;
        sceneLoads_ =
            engine_.ObserveSceneLoaded() |
            Subscribe([this](const arena::SceneLoaded& loaded) { OnSceneLoaded(loaded); });
        engine_.LoadScene(GameManagement::GameSceneManager::MenuScene);

        size_t next = 0;
        while (!log_.Failed() && engine_.Time().time + kStep / 2 < options_.seconds) {
            engine_.Step(kStep);
            // At most one trigger a frame, as a player pressing buttons would; a trigger is due
            // in the frame nearest its time (the clock adds up single-precision steps).
            if (next < options_.fire.size() &&
                engine_.Time().time + kStep / 2 >= options_.fire[next].time) {
                if (!FireScheduled(options_.fire[next], message)) {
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
        if (loaded.name != GameManagement::GameSceneManager::MenuScene) {
            return;
        }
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
        log_.Write("transition", engine_.Time(),
                   {{"source", ToString(t.Source)},
                    {"destination", ToString(t.Destination)},
                    {"trigger", ToString(t.Trigger)}});
    }

    bool FireScheduled(const ScheduledTrigger& scheduled, std::string& message) {
        GameState* gameState = CurrentGameState(engine_);
        std::string_view state = state_ ? ToString(*state_) : "none";
        if (gameState == nullptr || !gameState->CanFire(scheduled.trigger)) {
            log_.Write("refused", engine_.Time(),
                       {{"trigger", ToString(scheduled.trigger)}, {"state", state}});
            message = scheduled.text + " refused: the game is in " + std::string(state) +
                      ", which does not permit " + std::string(ToString(scheduled.trigger));
            return false;
        }
        gameState->Fire(scheduled.trigger);
        return true;
    }

    const Options& options_;
    arena::Engine engine_;
    EventLog& log_;
    arena::rx::Subscription sceneLoads_;
    arena::rx::Subscription transitions_;
    std::optional<States> state_;
};

}  // namespace

int RunMatch(
    const Options& options,
    std::shared_ptr<const GameAssets::Scripts::GameSettingsNamespace::GameSettings> settings,
    EventLog& log, std::string& message) {
    Run run(options, std::move(settings), log);
    return run.Execute(message);
}

}  // namespace arena::sim
