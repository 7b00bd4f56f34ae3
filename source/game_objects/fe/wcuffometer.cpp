/*
 * Turns the bust meter of the chase holding the player's car into a bar fraction, a row of stars
 * and, on request, a flashing sign with a sound. OnBegin finds the child widgets once, and each
 * HUD refresh then runs Update, which hands the bars' mode and fraction to the pair. Blinking runs
 * apart from the refreshes: the steady bar's timer calls Blink, which toggles whichever bar
 * SetMode made active. The position is worked out anew before each draw.
 */
#include "source/game_objects/fe/wcuffometer.h"

#include <cstdio>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/fe/flashtext.h"
#include "source/game_objects/fe/hudrearview.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioclc.h"

namespace {
// Seconds between toggles, so a full cycle of off and on takes half a second.
constexpr float kBlinkPeriod = 0.25f;
}  // namespace

// ---- the bar ----------------------------------------------------------------------------------

ProgressBar::ProgressBar(GUI* parent) : GStaticImage(parent) { mBlinkTimer = GUI_SetTimer(GetHandle(), kBlinkPeriod); }

ProgressBar::~ProgressBar() {
    if (mBlinkTimer) GUI_KillTimer(mBlinkTimer);
}

int ProgressBar::FilledWidth(int viewWidth, float fraction) {
    // Written as a negation so that NaN is turned away too; "fraction <= 0" would let it through
    // to the int conversion.
    if (!(fraction > 0.0f)) return 0;
    // Truncates: 7 pixels at 0.3 give 2.1, so 2, and 100 at 0.009 give 0.9, so 0.
    const int width = int(float(viewWidth) * fraction);
    return width > 0 ? width : 0;
}

void ProgressBar::OnDraw(GDC* dc) {
    const GRect view = dc->GetViewRect();
    const int width = FilledWidth(view.width, mFraction);
    // Leaves before the clip is pushed, so each PushClip keeps its PopClip.
    if (width == 0) return;
    dc->PushClip(GRect(view.x, view.y, width, view.height));
    GStaticImage::OnDraw(dc);
    dc->PopClip();
}

void ProgressBar::OnTimer(uint32_t id) {
    // The flashing bar has no mPair, so its own timer toggles nothing. With both bars linked, each
    // period would flip the phase twice and the blink would cancel itself out.
    if (id == mBlinkTimer && mPair) mPair->Blink();
    GStaticImage::OnTimer(id);
}

// ---- the pair ---------------------------------------------------------------------------------

// The bars' visibility changes with the mode only: between changes the blink owns it.
void ProgressBarPair::SetMode(bool flashing, float fraction) {
    // Both bars take the fraction before the early return: the bar keeps filling while the mode
    // stands, and the other is up to date when it takes over.
    if (mFlashingBar) mFlashingBar->SetFraction(fraction);
    if (mSteadyBar) mSteadyBar->SetFraction(fraction);
    // mModeSet matters for a first call with flashing false: it equals the initial mFlashing, and
    // without the flag no bar would ever be made active.
    if (mModeSet && flashing == mFlashing) return;
    mModeSet = true;
    mFlashing = flashing;
    mBlinkPhase = false;
    mActive = flashing ? mFlashingBar : mSteadyBar;
    mInactive = flashing ? mSteadyBar : mFlashingBar;
    if (mActive) mActive->EnableAndShow(true);
    if (mInactive) mInactive->EnableAndShow(false);
}

// A meter that goes away comes back in whichever mode it is then given.
void ProgressBarPair::Forget() {
    mFlashing = false;
    mModeSet = false;
}

void ProgressBarPair::Blink() {
    if (!mFlashing) return;
    mBlinkPhase = !mBlinkPhase;
    // A true phase means hidden. SetMode resets it to false, so a bar starts out shown and its
    // first blink hides it.
    if (mActive) mActive->Show(!mBlinkPhase);
}

// ---- the meter --------------------------------------------------------------------------------

WCuffometer::WCuffometer(GUI* parent) : GWidget(parent), HudElement(this) { ModifyStyle(GS_TAB, GS_DISABLE); }

void WCuffometer::OnBegin() {
    GWidget::OnBegin();
    if (IsDesignMode()) return;
    // Read before any draw can move the meter; Place measures from this point.
    mHome = GPoint(GetBounds().x, GetBounds().y);
    for (int i = 0; i < kStars; ++i) {
        char name[24];
        std::snprintf(name, sizeof(name), "<star%d>", i);
        mStars[i] = static_cast<GStaticImage*>(GUI_DynamicCast(&GStaticImage::ClassName, FindChild(name)));
        if (mStars[i]) mStars[i]->Show(false);
    }
    auto* steady = static_cast<ProgressBar*>(GUI_DynamicCast(&ProgressBar::ClassName, FindChild("<bar>")));
    auto* flashing = static_cast<ProgressBar*>(GUI_DynamicCast(&ProgressBar::ClassName, FindChild("<bar2>")));
    // Only the steady bar's timer drives the blinking.
    if (steady) {
        steady->SetUserData(steady->GetColor().mValue);
        steady->mPair = &mPair;
    }
    if (flashing) flashing->SetUserData(flashing->GetColor().mValue);
    mPair.mSteadyBar = steady;
    mPair.mFlashingBar = flashing;
}

int WCuffometer::EventProc(int id, int p1, int p2) {
    if (id == GEVENT_HUDREFRESH && !IsDesignMode()) Update();
    return GWidget::EventProc(id, p1, p2);
}

void WCuffometer::BeginDraw(GDC* dc) {
    if (!IsDesignMode()) Place();
    GWidget::BeginDraw(dc);
}

void WCuffometer::Place() {
    // Going home first is essential, because the offset below is relative to the meter's current
    // position. With home at y 200 and the mirror at 40, the offset is -160 and the meter lands at
    // 40. Measured from 40 on the next draw, the offset would be 0 and the meter would jump back
    // to 200.
    SetPosition(mHome);
    GUI* mirror = GUI_FromHandle(HudRearView::GetMirrorHandle());
    if (!mirror || mirror->IsVisible()) return;
    const GPoint origin = ScreenToClient(mirror->ClientToScreen(GPoint(0, 0)));
    SetPosition(GPoint(mHome.x, mHome.y + origin.y));
}

void WCuffometer::Update() {
    Car_tObj* car = GetCar();
    if (!car) {
        Show(false);
        return;
    }
    const int raceType = GetRule(kRaceType);
    if (raceType == 10 || raceType == 4) {
        Show(false);
        return;
    }
    const AI::BustMeter* meter = car->GetBustMeter();
    if (!meter) {
        Show(false);
        mPair.Forget();
        return;
    }
    int stars = int(meter->GetStars());
    // A cop-against-racer chase lights every star.
    if (raceType == 6 && stars != 0) stars = 6;
    mPair.SetMode(meter->IsCounting() && !meter->HasLapsed(), meter->GetElapsedFraction());
    ShowStars(stars);
    AnswerTacticRequest(car);
    Show(true);
}

void WCuffometer::ShowStars(int count) {
    for (int i = 0; i < kStars; ++i)
        if (mStars[i]) mStars[i]->Show(i < count);
}

// A reset the chase refused: the "Reset" sign flashes and the tactic sound plays; the request
// waits while the layout has no sign.
void WCuffometer::AnswerTacticRequest(Car_tObj* car) {
    if (!car->m_resetPending) return;
    auto* sign = static_cast<FlashText*>(GUI_DynamicCast(&FlashText::ClassName, FindSibling(GUIStr("Reset"))));
    // The request is still pending at this point, so a later refresh tries again.
    if (!sign) return;
    sign->Show(true);
    sign->Flash();
    // With a single human car this is false whichever car it is.
    const bool secondPlayer = AI::countHumanCars() == 2 && car != getHumanCarObj(0);
    AudioClc_PlayTacticSound(secondPlayer ? 1 : 0);
    // Cleared once answered, or every refresh would restart the flash and the sound.
    car->m_resetPending = 0;
}
