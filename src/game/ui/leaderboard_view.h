#pragma once

// The live top five of the in-game screen: every registered car ranked by level, the player's
// line in the player colour, and the player's place on the fifth line when it is lower.

#include <string>
#include <vector>

#include "game/flow/game_state.h"
#include "game/flow/player.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/core/object.h"
#include "platform/di/container.h"
#include "platform/rx/reactive_property.h"
#include "platform/ui/label.h"

namespace GameAssets::Scripts::UI {

class LeaderboardView : public arena::Component {
public:
    // A car as the board last saw it: its level and side are read when it delivered, so a
    // car destroyed since still sorts where it stood.
    struct Entry {
        arena::Ref<Car::VehicleLevelManager> manager;
        int level = 0;
        bool isPlayer = false;
    };

    // The player's place in the sorted list, from 0; -1 when the player is not listed.
    arena::rx::ReactiveProperty<int> rankOfPlayer{0};
    // Authored with the scene.
    arena::Ref<arena::ui::Label> rank1Name, rank2Name, rank3Name, rank4Name, rank5Name;
    arena::Ref<arena::ui::Label> lastRank;
    // Shown for a profile name with nothing visible, as the nameplate does.
    std::string placeholderName = "Player";
    size_t maxNameCodePoints = 32;

    void Inject(const arena::di::Container& container);

    // The colours of the lines: the authored one of the first line, and the player's.
    arena::Color DefaultColor() const { return defaultColor; }
    arena::Color PlayerColor() const { return playerColor; }
    const std::vector<Entry>& SortedManagers() const { return sortedManagers; }

protected:
    void OnStart() override;

private:
    arena::rx::Observable<std::vector<Entry>> BoardStream() const;
    void OnUpdateLeaderboard(const std::vector<Entry>& levelManagers);
    void Sort(const std::vector<Entry>& input);
    void UpdateLeaderboardTexts(bool isPlayerTop5);
    // False when a listed car is gone: the lines from it on keep their texts.
    bool AssignCarNamesToLeaderboard();
    void MakePlayerNameColored(int rank);

    std::vector<arena::Ref<arena::ui::Label>> nameTexts;
    arena::Color defaultColor = arena::Color::White();
    arena::Color playerColor{1.0f, 0.64f, 0.0f, 1.0f};
    std::vector<Entry> sortedManagers;
    GameManagement::GameState* gameState = nullptr;
    GameManagement::Player* player = nullptr;
};

}  // namespace GameAssets::Scripts::UI
