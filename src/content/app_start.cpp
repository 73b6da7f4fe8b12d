/*
 * Start-up steps that put settings, scenes and sound onto an engine. LoadAppSettings layers
 * overlays and options over the settings file, and its result is what StartScenes registers the
 * scenes on. StartSound opens the Memory system first, since the sound takes its mute state from
 * it. Scene loads then reach the app's handler and the bot through the subscription StartScenes
 * returns.
 */
#include "content/app_start.h"

#include <chrono>
#include <utility>

#include "content/flags.h"
#include "content/preferences.h"
#include "content/scenes.h"
#include "game/flow/game_scene_manager.h"
#include "platform/audio/audio.h"
#include "platform/rx/operators.h"

namespace arena::content {

namespace gs = GameAssets::Scripts;
using gs::GameSettingsNamespace::GameSettings;

AppSettings LoadAppSettings(const AppSettingsDef& def) {
    using namespace gs::GameSettingsNamespace;
    // Each layer starts from the result of the one before, so a field in both overlays ends with
    // the text's value.
    SettingsLoad load = LoadGameSettingsFile(def.path, FindTemplate);
    if (load.Ok() && !def.overlayPath.empty()) {
        load = LoadSettingsOverlayFile(*load.settings, def.overlayPath, FindTemplate);
        if (!load.Ok()) {
            return {nullptr, load.error, true};
        }
    }
    if (load.Ok() && !def.overlayText.empty()) {
        load = ApplySettingsOverlay(*load.settings, def.overlayText, def.overlayName, FindTemplate);
        if (!load.Ok()) {
            return {nullptr, load.error, true};
        }
    }
    if (!load.Ok()) {
        return {nullptr, load.error};
    }
    // Negative means not given, so an aiCount of 0 does set aiCountToSpawn to 0. With neither
    // option given the loaded object is shared as it is; otherwise a copy is changed, as the
    // loaded one is const.
    if (def.initialGears < 0 && def.aiCount < 0) {
        return {load.settings, {}};
    }
    auto settings = std::make_shared<GameSettings>(*load.settings);
    if (def.initialGears >= 0) {
        settings->initialGearAmount = def.initialGears;
    }
    if (def.aiCount >= 0) {
        settings->aiCountToSpawn = def.aiCount;
    }
    return {std::move(settings), {}};
}

rx::Subscription StartScenes(Engine& engine, std::shared_ptr<const GameSettings> settings,
                             AppScenesDef def) {
    RegisterScenes(engine, std::move(settings));
    // Subscribed before LoadScene so that the menu's own load is followed too. The handler keeps a
    // reference to the engine, which must outlive it.
    rx::Subscription loads =
        engine.ObserveSceneLoaded() |
        rx::Subscribe([&engine, def = std::move(def)](const SceneLoaded& loaded) {
            if (def.onLoaded) {
                def.onLoaded(loaded);
            }
            if (def.bot && loaded.name == gs::GameManagement::GameSceneManager::ArenaScene) {
                AddPlayerBot(engine, *def.bot);
            }
        });
    engine.LoadScene(gs::GameManagement::GameSceneManager::MenuScene);
    return loads;
}

SoundStart StartSound(Engine& engine, SoundStartDef def) {
    auto& memory = engine.RequireSystem<Memory>();
    memory.Open(std::move(def.memory), FlagCount());
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    const auto start = Clock::now();
    std::unique_ptr<audio::Backend> device = def.device ? audio::OpenBackend() : nullptr;
    const auto opened = Clock::now();
    auto& sound = engine.AddSystem(std::make_unique<GameSound>(engine, std::move(device)));
    SoundStart started{sound, Ms(opened - start).count(), Ms(Clock::now() - opened).count()};
    if (def.locked) {
        sound.GetMixer().SetLocked(true);
    }
    sound.SetMuted(memory.Get().muted);
    return started;
}

}  // namespace arena::content
