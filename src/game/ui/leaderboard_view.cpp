#include "game/ui/leaderboard_view.h"

#include <algorithm>

#include "game/vehicle/car_identity.h"
#include "game/vehicle/display_name.h"
#include "platform/rx/rx.h"

namespace GameAssets::Scripts::UI {

using namespace arena::rx;
using Car::VehicleLevelManager;

namespace {
constexpr size_t kLines = 5;
constexpr int kMinimumCars = 6;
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
    if (const arena::ui::Label* first = rank1Name.Get()) {
        defaultColor = first->GetColor();
    }
    playerColor = arena::Color{1.0f, 0.64f, 0.0f, 1.0f};
    (gameState->ObserveGameStart() | SwitchToLatest([this](Unit) { return BoardStream(); }) |
     Subscribe([this](const std::vector<Entry>& cars) {
         OnUpdateLeaderboard(cars);
     })).AddTo(GetGameObject());
    (rankOfPlayer | Subscribe([this](int rank) {
         MakePlayerNameColored(rank);
     })).AddTo(GetGameObject());
}

Observable<std::vector<LeaderboardView::Entry>> LeaderboardView::BoardStream() const {
    auto matchEnd =
        gameState->ObserveStateComplete() | Filter([](const GameManagement::Transition& t) {
            return t.Destination == GameManagement::States::EndGame;
        });
    return VehicleLevelManager::ObserveLevelManagers().ObserveCountChanged() |
           Filter([](int count) { return count >= kMinimumCars; }) | SwitchToLatest([](int) {
               std::vector<Observable<Entry>> cars;
               for (const arena::Ref<VehicleLevelManager>& m :
                    VehicleLevelManager::LevelManagers()) {
                   if (VehicleLevelManager* manager = m.Get()) {
                       cars.push_back(manager->ObserveLevelForLeaderboard() |
                                      Map([](const arena::Ref<VehicleLevelManager>& car) {
                                          const VehicleLevelManager* c = car.Get();
                                          return Entry{car, c != nullptr ? c->Level() : 0,
                                                       c != nullptr && c->IsPlayer()};
                                      }));
                   }
               }
               return CombineLatest(std::move(cars));
           }) |
           TakeUntil(matchEnd);
}

void LeaderboardView::OnUpdateLeaderboard(const std::vector<Entry>& levelManagers) {
    Sort(levelManagers);
    UpdateLeaderboardTexts(rankOfPlayer.Value() < static_cast<int>(kLines));
}

void LeaderboardView::Sort(const std::vector<Entry>& input) {
    std::vector<Entry> sorted = input;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry& a, const Entry& b) { return a.level > b.level; });
    sortedManagers.assign(sorted.begin(),
                          sorted.begin() + static_cast<long>(std::min(kLines, sorted.size())));
    auto it = std::find_if(sorted.begin(), sorted.end(), [](const Entry& e) { return e.isPlayer; });
    rankOfPlayer.SetValue(it == sorted.end() ? -1 : static_cast<int>(it - sorted.begin()));
}

void LeaderboardView::UpdateLeaderboardTexts(bool isPlayerTop5) {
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
