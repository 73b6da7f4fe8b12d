/*
 * Carries the menu's choices into the player's profile and starts the game. OnStart seeds the name
 * and flag, then subscribes to name edits, Play and the flag picker, so Inject must have run
 * first. Opening the picker listens to all FlagButtons at once, and a pick goes through
 * SelectFlag, which updates the profile and closes the panel.
 */
#include "game/ui/main_menu_view.h"

#include "game/ui/sprite_library.h"
#include "platform/rx/rx.h"
#include "platform/ui/image.h"

namespace GameAssets::Scripts {

using namespace arena::rx;

Observable<Sprite> FlagButton::ObserveSelectedFlag() const {
    const arena::ui::Button* b = button.Get();
    if (b == nullptr) {
        // A choice without a button stays silent in the merged stream and does not end it.
        return Never<Sprite>();
    }
    // The flag is copied when this is called; a later change to `flagSprite` does not reach this
    // stream.
    return b->ObserveClick() | Map([flag = flagSprite](Unit) { return flag; });
}

namespace UI {

void MainMenuView::Inject(const arena::di::Container& container) {
    player = &container.Resolve<GameManagement::Player>();
    gameState = &container.Resolve<GameManagement::GameState>();
}

void MainMenuView::OnStart() {
    arena::ui::InputField* field = name.Get();
    // Gives the profile a name even if the field is never edited; without a field the name is
    // empty.
    player->SetName(field != nullptr ? field->Text() : std::string());
    player->SetFlag(defaultPlayerFlag);
    if (field != nullptr) {
        (field->ObserveEndEdit() | Subscribe([this](const std::string& text) {
             player->SetName(text);
         })).AddTo(GetGameObject());
    }
    if (arena::ui::Button* play = playButton.Get()) {
        (play->ObserveClick() | Subscribe([this](Unit) {
             // A tap on Play while the name is still being edited ends the edit first, so the
             // profile holds the typed name before the arena's nameplate reads it.
             if (arena::ui::InputField* f = name.Get(); f != nullptr && f->IsEditing()) {
                 f->EndEdit();
             }
             gameState->Fire(GameManagement::StateTriggers::StartGame);
         })).AddTo(GetGameObject());
    }
    std::vector<FlagButton*> choices;
    // Collected once, so a FlagButton added later is not heard.
    GetGameObject().GetComponentsInChildren<FlagButton>(choices, true);
    std::vector<Observable<Sprite>> flags;
    flags.reserve(choices.size());
    for (const FlagButton* choice : choices) {
        flags.push_back(choice->ObserveSelectedFlag());
    }
    // Choices are heard only after the first opening click. Each further one replaces the earlier
    // merge, so reopening the panel does not make one pick count twice.
    if (arena::ui::Button* open = flagButton.Get()) {
        (open->ObserveClick() | Do([this](Unit) {
             if (arena::GameObject* panel = flagSelectionUI.Get()) {
                 panel->SetActive(true);
             }
         }) |
         SwitchToLatest([flags](Unit) { return Merge(flags); }) |
         Subscribe([this](const Sprite& flag) {
             SelectFlag(flag);
         })).AddTo(GetGameObject());
    }
}

void MainMenuView::SelectFlag(const Sprite& flag) {
    player->SetFlag(flag);
    if (arena::ui::Button* open = flagButton.Get()) {
        auto* image = open->GetGameObject().GetComponent<arena::ui::Image>();
        const arena::ui::Sprite* picture = FindPicture(GetEngine(), flag);
        // If no picture is found, the button keeps its old image although the profile already
        // holds the new flag.
        if (image != nullptr && picture != nullptr) {
            image->SetSprite(*picture);
        }
    }
    if (arena::GameObject* panel = flagSelectionUI.Get()) {
        panel->SetActive(false);
    }
}

}  // namespace UI
}  // namespace GameAssets::Scripts
