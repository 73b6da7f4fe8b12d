#pragma once

// The live top five of the in-game screen: every registered car ranked by level, the player's
// line in the player colour, and the player's place on the fifth line when it is lower.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/flow/game_state.h"
#include "game/flow/player.h"
#include "game/vehicle/car_identity.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/core/object.h"
#include "platform/di/container.h"
#include "platform/rx/observable.h"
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
    std::string placeholderName{Car::CarIdentity::kPlaceholderName};
    size_t maxNameCodePoints = Car::CarIdentity::kMaxNameCodePoints;

    void Inject(const arena::di::Container& container);

    // The colours of the lines: the authored one of the first line, and the player's.
    arena::Color DefaultColor() const { return defaultColor; }
    arena::Color PlayerColor() const { return playerColor; }
    const std::vector<Entry>& SortedManagers() const { return sortedManagers; }

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    // A registered car as the board follows it. The board lists the cars registered at the
    // last count of six or more; a listed car destroyed since stays listed at its last level
    // until the next such count, and a car registered since waits for it.
    struct Member {
        arena::Ref<Car::VehicleLevelManager> manager;
        uint64_t order = 0;  // registration order: ties of level keep it
        int level = 0;       // as last delivered; the key of its slot while listed
        bool isPlayer = false;
        bool listed = false;
        bool registered = true;
        arena::rx::Subscription levelWatch;
    };
    // The listed cars, kept sorted: highest level first, ties in registration order.
    struct Slot {
        int level;
        uint64_t order;
        Member* member;
    };

    void StartBoard();
    void StopBoard();
    void Register(const arena::Ref<Car::VehicleLevelManager>& manager);
    void Unregister(const arena::Ref<Car::VehicleLevelManager>& manager);
    void OnLevel(Member& member);
    // The registry's count reached six or more: the listed cars become the registered ones.
    void Relist();
    void Insert(Member& member);
    void Erase(const Member& member);
    size_t PositionOf(const Member& member) const;
    void OnUpdateLeaderboard();
    void Sort();
    void UpdateLeaderboardTexts(bool isPlayerTop5);
    // False when a listed car is gone: the lines from it on keep their texts.
    bool AssignCarNamesToLeaderboard();
    void MakePlayerNameColored(int rank);

    std::vector<arena::Ref<arena::ui::Label>> nameTexts;
    arena::Color defaultColor = arena::Color::White();
    arena::Color playerColor{1.0f, 0.64f, 0.0f, 1.0f};
    std::vector<Entry> sortedManagers;
    // The board of the running match; empty while it is stopped.
    arena::rx::DisposeBag board_;
    bool live_ = false;
    uint64_t nextOrder_ = 0;
    std::unordered_map<uint64_t, std::unique_ptr<Member>> members_;  // by object id
    std::vector<Slot> slots_;
    std::vector<Member*> waiting_;  // registered, not yet listed
    std::vector<Member*> gone_;     // listed, no longer registered
    std::vector<Member*> players_;  // listed players' cars
    GameManagement::GameState* gameState = nullptr;
    GameManagement::Player* player = nullptr;
};

}  // namespace GameAssets::Scripts::UI
