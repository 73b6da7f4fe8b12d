/*
 * Drives a Dash without input through two subscriptions made in OnCreate: one keeps the running
 * count, the other turns a full gauge into a delayed StartDash while that count is below the cap.
 */
#include "game/ai/ai_dash.h"

#include "game/dash/dash.h"
#include "platform/core/engine.h"
#include "platform/core/wiring.h"
#include "platform/rx/operators.h"
#include "platform/rx/time.h"

namespace GameAssets::Scripts::VehicleControls {

using arena::rx::Unit;

void AIDash::OnCreate() {
    using namespace arena::rx;
    dash_ = arena::Wired(GetComponent<Dash>(), *this, "AIDash", "the Dash on its object");
    if (!dash_) {
        return;
    }
    StartRandomDash();
    (dash_->ObserveStart() | Do([this](Unit) { ++dashedAiCount_; }) |
     SwitchToLatest([this](Unit) { return dash_->ObserveFinish(); }) | Subscribe([this](Unit) {
         --dashedAiCount_;
     })).AddTo(GetGameObject());
}

void AIDash::StartRandomDash() {
    using namespace arena::rx;
    // Drawn before the chain is built because Delay takes its value once, so later fillings wait
    // equally long.
    delay_ = GetEngine().GetRandom().Range(0.0f, gameSettings.AIRandomDashInterval());
    (dash_->ObservePower() | Filter([this](float power) {
         return power >= 1.0f &&
                dashedAiCount_ < gameSettings.MAXAiCountThatCanDashSimultaneously();
     }) |
     Delay(delay_) | Subscribe([this](float) {
         // The Dash may go away during the wait, so the reference is read again here.
         if (Dash* dash = dash_.Get()) {
             dash->StartDash();
         }
     })).AddTo(GetGameObject());
}

}  // namespace GameAssets::Scripts::VehicleControls
