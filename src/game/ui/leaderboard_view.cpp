/*
 * Keeps a live ranking of the registered cars and writes the top five, plus the player's own rank,
 * into the labels. Registry events create and retire Member records; Relist moves waiting members
 * into slots_, which stays sorted, and OnLevel moves a listed car when its level changes. Each
 * refresh runs Sort, which copies the top entries and publishes rankOfPlayer, and then writes the
 * texts. The members_ map owns the records, while slots_, waiting_, gone_ and players_ hold plain
 * pointers into it, so a record must leave those lists before it is erased.
 */
#include "game/ui/leaderboard_view.h"

#include <algorithm>

#include "game/vehicle/car_identity.h"
#include "game/vehicle/display_name.h"
#include "platform/rx/operators.h"
#include "platform/rx/rx.h"

namespace GameAssets::Scripts::UI {

using namespace arena::rx;
using Car::VehicleLevelManager;

namespace {
constexpr size_t kLines = 5;
constexpr int kMinimumCars = 6;

// Packs generation and index into one map key, so ids that share an index but differ in generation
// stay apart: generation 2, index 7 gives 2 * 2^32 + 7 = 8589934599.
uint64_t IdKey(arena::ObjectId id) {
    return (static_cast<uint64_t>(id.generation) << 32) | id.index;
}
}  // namespace

void LeaderboardView::Inject(const arena::di::Container& container) {
    gameState = &container.Resolve<GameManagement::GameState>();
    player = &container.Resolve<GameManagement::Player>();
}

void LeaderboardView::OnStart() {
    nameTexts = {rank1Name, rank2Name, rank3Name, rank4Name, rank5Name};
    for (const auto& line : nameTexts) {
        if (arena::ui::Label* label = line.Get()) {
            label->SetMarkup(false);  // car names are shown as they are
        }
    }
    // The default colour is read before the rankOfPlayer subscription below, whose handler
    // repaints the lines with it.
    if (const arena::ui::Label* first = rank1Name.Get()) {
        defaultColor = first->GetColor();
    }
    playerColor = arena::Color{1.0f, 0.64f, 0.0f, 1.0f};
    (gameState->ObserveGameStart() | Subscribe([this](Unit) {
         StartBoard();
     })).AddTo(GetGameObject());
    (rankOfPlayer | Subscribe([this](int rank) {
         MakePlayerNameColored(rank);
     })).AddTo(GetGameObject());
}

void LeaderboardView::OnDestroy() {
    StopBoard();
}

// The board follows the registry from the match start to the transition into EndGame: every
// registered car's level as it changes, the listed cars kept sorted. A count of six or more
// relists the registered cars and refreshes; a level change of a listed car refreshes.
void LeaderboardView::StartBoard() {
    // Drops whatever the previous match left, so a restart cannot list its cars twice.
    StopBoard();
    live_ = true;
    const auto& registry = VehicleLevelManager::ObserveLevelManagers();
    // The end first: the transition replayed at once is the one into Ingame.
    (gameState->ObserveStateComplete() | Filter([](const GameManagement::Transition& t) {
         return t.Destination == GameManagement::States::EndGame;
     }) |
     First() | Subscribe([this](const GameManagement::Transition&) {
         live_ = false;
     })).AddTo(board_);
    // If the end arrived during the subscription itself, no car is registered and the board stays
    // empty.
    if (!live_) {
        return;
    }
    for (const arena::Ref<VehicleLevelManager>& m : registry.Items()) {
        Register(m);
    }
    (registry.ObserveAdd() |
     Subscribe([this](const arena::rx::CollectionAddEvent<arena::Ref<VehicleLevelManager>>& e) {
         if (live_) {
             Register(e.value);
         }
     })).AddTo(board_);
    (registry.ObserveRemove() |
     Subscribe([this](const arena::rx::CollectionRemoveEvent<arena::Ref<VehicleLevelManager>>& e) {
         if (live_) {
             Unregister(e.value);
         }
     })).AddTo(board_);
    (registry.ObserveCountChanged() | Filter([](int count) { return count >= kMinimumCars; }) |
     Subscribe([this](int) {
         if (live_) {
             Relist();
             OnUpdateLeaderboard();
         }
     })).AddTo(board_);
}

void LeaderboardView::StopBoard() {
    live_ = false;
    board_.DisposeAll();
    // The level watches hold references to the members, so they are disposed before the map frees
    // them.
    for (auto& [id, member] : members_) {
        member->levelWatch.Dispose();
    }
    members_.clear();
    slots_.clear();
    waiting_.clear();
    gone_.clear();
    players_.clear();
}

void LeaderboardView::Register(const arena::Ref<VehicleLevelManager>& manager) {
    VehicleLevelManager* car = manager.Get();
    if (car == nullptr) {
        return;
    }
    // The record is allocated separately because the lists and the level watch below keep its
    // address, which must not change when the map grows or the pointer is moved into it.
    auto owned = std::make_unique<Member>();
    Member& member = *owned;
    member.manager = manager;
    member.order = nextOrder_++;
    member.level = car->Level();
    member.isPlayer = car->IsPlayer();
    members_[IdKey(manager.Id())] = std::move(owned);
    waiting_.push_back(&member);
    member.levelWatch =
        car->ObserveLevelForLeaderboard() |
        Subscribe([this, &member](const arena::Ref<VehicleLevelManager>&) { OnLevel(member); });
}

void LeaderboardView::Unregister(const arena::Ref<VehicleLevelManager>& manager) {
    auto it = members_.find(IdKey(manager.Id()));
    if (it == members_.end()) {
        return;
    }
    Member& member = *it->second;
    member.levelWatch.Dispose();
    member.registered = false;
    if (member.listed) {
        gone_.push_back(&member);  // stays listed at its last level until the next relist
        return;
    }
    // A car that was never listed has no slot, so it can go at once.
    std::erase(waiting_, &member);
    members_.erase(it);
}

void LeaderboardView::OnLevel(Member& member) {
    const VehicleLevelManager* car = member.manager.Get();
    const int level = car != nullptr ? car->Level() : 0;
    if (!member.listed) {
        member.level = level;
        return;
    }
    if (level != member.level) {
        // Erase finds the slot by the member's level and order, so it must run before the level
        // changes, or it would remove another car's slot. With levels 5, 3, 2, the last car rising
        // to 4 is taken from position 2 and inserted at position 1.
        Erase(member);
        member.level = level;
        Insert(member);
    }
    // After the end of the match the slots still follow level changes, but the labels are left as
    // they were.
    if (live_) {
        OnUpdateLeaderboard();
    }
}

void LeaderboardView::Relist() {
    // Departed cars go first. Each leaves slots_ and players_ before members_ frees its record.
    for (Member* member : gone_) {
        Erase(*member);
        if (member->isPlayer) {
            std::erase(players_, member);
        }
        members_.erase(IdKey(member->manager.Id()));
    }
    gone_.clear();
    for (Member* member : waiting_) {
        const VehicleLevelManager* car = member->manager.Get();
        if (car == nullptr) {
            continue;  // no longer resolvable: not listed, as a combination would skip it
        }
        member->level = car->Level();
        member->listed = true;
        Insert(*member);
        if (member->isPlayer) {
            players_.push_back(member);
        }
    }
    waiting_.clear();
}

namespace {
// Higher levels come first, and equal levels go to the car registered earlier. Orders are unique,
// so no two members tie and a binary search can find one exact slot.
bool Before(int levelA, uint64_t orderA, int levelB, uint64_t orderB) {
    return levelA != levelB ? levelA > levelB : orderA < orderB;
}
}  // namespace

// For a listed member this is its own zero-based rank; for one not yet listed it is the place
// where it belongs.
size_t LeaderboardView::PositionOf(const Member& member) const {
    const auto it = std::lower_bound(
        slots_.begin(), slots_.end(), member,
        [](const Slot& s, const Member& m) { return Before(s.level, s.order, m.level, m.order); });
    return static_cast<size_t>(it - slots_.begin());
}

void LeaderboardView::Insert(Member& member) {
    slots_.insert(slots_.begin() + static_cast<long>(PositionOf(member)),
                  Slot{member.level, member.order, &member});
}

void LeaderboardView::Erase(const Member& member) {
    slots_.erase(slots_.begin() + static_cast<long>(PositionOf(member)));
}

void LeaderboardView::OnUpdateLeaderboard() {
    // Sort must come first, since the rank tested on the next line is the one it sets. A rank of
    // -1 also passes that test, so without a listed player the fifth line keeps its car.
    Sort();
    UpdateLeaderboardTexts(rankOfPlayer.Value() < static_cast<int>(kLines));
}

void LeaderboardView::Sort() {
    sortedManagers.clear();
    for (size_t i = 0; i < kLines && i < slots_.size(); ++i) {
        const Member& m = *slots_[i].member;
        sortedManagers.push_back(Entry{m.manager, m.level, m.isPlayer});
    }
    // With several player cars the best one counts: positions 3 and 7 give rank 3. With none the
    // rank stays -1.
    int rank = -1;
    for (const Member* car : players_) {
        const int at = static_cast<int>(PositionOf(*car));
        rank = rank < 0 ? at : std::min(rank, at);
    }
    rankOfPlayer.SetValue(rank);
}

void LeaderboardView::UpdateLeaderboardTexts(bool isPlayerTop5) {
    // Names are written first because a player below the top five then takes over the fifth line.
    // At rank 6 that line shows the player's name and the rank label reads "#7".
    if (!AssignCarNamesToLeaderboard()) {
        return;
    }
    arena::ui::Label* rank = lastRank.Get();
    if (isPlayerTop5) {
        if (rank != nullptr) {
            rank->SetText("#5");
        }
        return;
    }
    if (arena::ui::Label* fifth = rank5Name.Get()) {
        fifth->SetPlainText(Car::DisplayName(player->Name(), placeholderName, maxNameCodePoints));
        fifth->SetColor(playerColor);
    }
    if (rank != nullptr) {
        rank->SetText("#" + std::to_string(rankOfPlayer.Value() + 1));
    }
}

// On false, lines already written keep their new names, and the caller leaves the rank label and
// the fifth line's override alone.
bool LeaderboardView::AssignCarNamesToLeaderboard() {
    for (size_t i = 0; i < kLines && i < nameTexts.size(); ++i) {
        if (i >= sortedManagers.size()) {
            continue;  // fewer cars than lines: the line keeps its text
        }
        const VehicleLevelManager* car = sortedManagers[i].manager.Get();
        if (car == nullptr) {
            return false;  // destroyed since it was listed
        }
        const Car::CarIdentity* identity = Car::IdentityOf(&car->GetGameObject());
        if (identity == nullptr) {
            return false;
        }
        if (arena::ui::Label* line = nameTexts[i].Get()) {
            line->SetPlainText(identity->Name());
        }
    }
    return true;
}

void LeaderboardView::MakePlayerNameColored(int rank) {
    // All lines are reset first, so the line the player has left loses the highlight. A rank of
    // -1, or of 5 and above, highlights none here.
    for (const auto& line : nameTexts) {
        if (arena::ui::Label* label = line.Get()) {
            label->SetColor(defaultColor);
        }
    }
    if (rank >= 0 && rank < static_cast<int>(kLines) &&
        static_cast<size_t>(rank) < nameTexts.size()) {
        if (arena::ui::Label* label = nameTexts[static_cast<size_t>(rank)].Get()) {
            label->SetColor(playerColor);
        }
    }
}

}  // namespace GameAssets::Scripts::UI
