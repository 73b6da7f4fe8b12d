#include "content/scenes.h"

#include <map>
#include <string>

#include "content/cars.h"
#include "content/ui_content.h"
#include "game/flow/app_scope.h"
#include "game/flow/constants.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_scope.h"

namespace arena::content {
namespace {

using GameAssets::Scripts::DI::AppScope;
using GameAssets::Scripts::DI::GameScope;
using GameAssets::Scripts::GameManagement::Constants;
using GameAssets::Scripts::GameManagement::GameSceneManager;
using GameAssets::Scripts::GameSettingsNamespace::GameSettings;

// The menu scene: the application scope, the object with the match statistics and the three
// full-screen panels (all hidden until the navigator shows the one of the current state).
void BuildMenuScene(Scene& scene, const std::shared_ptr<const GameSettings>& settings) {
    GameObject& scopeObject = scene.CreateObject("AppScope");
    scopeObject.AddComponent<AppScope>().gameSettings = settings;

    GameObject& gameManager = scene.CreateObject(std::string(Constants::GameManager));
    gameManager.SetTag(std::string(Constants::GameManager));

    BuildMenuPanels(scene, settings);
}

// The arena: its scope, a child of the menu scene's.
void BuildArenaScene(Scene& scene) {
    GameObject& scopeObject = scene.CreateObject("GameScope");
    scopeObject.AddComponent<GameScope>();
}

// The templates the settings file may name: the car models, one per level.
const std::map<std::string, TemplateRef, std::less<>>& Templates() {
    static const std::map<std::string, TemplateRef, std::less<>> templates = [] {
        std::map<std::string, TemplateRef, std::less<>> t;
        for (int i = 0; i < CarModelCount(); ++i) {
            auto model = std::make_shared<Template>(CarModelTemplate(i));
            t[model->name] = model;
        }
        return t;
    }();
    return templates;
}

}  // namespace

void RegisterScenes(Engine& engine, std::shared_ptr<const GameSettings> settings) {
    engine.RegisterScene(std::string(GameSceneManager::MenuScene),
                         [settings](Scene& scene) { BuildMenuScene(scene, settings); });
    engine.RegisterScene(std::string(GameSceneManager::ArenaScene), BuildArenaScene);
}

TemplateRef FindTemplate(std::string_view name) {
    const auto& templates = Templates();
    auto it = templates.find(name);
    return it == templates.end() ? nullptr : it->second;
}

}  // namespace arena::content
