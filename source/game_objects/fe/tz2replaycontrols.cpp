/*
 * Button notifications and key presses over a replay end in the same three actions: change the
 * speed, toggle playback or eject. The speed is kept here as an index into a table, while the
 * simulation clock holds the time scale and the paused state. Idle passes write the indexed speed
 * back to the clock and the label, so the index decides. The controls are looked up when the
 * dialog begins, and one that is not found is skipped.
 */
#include "source/game_objects/fe/tz2replaycontrols.h"

#include <algorithm>

#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/tz2raceresults.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {
enum {
    kKeyEsc = 1,
    kKeyBackspace = 14,
    kKeyEnter = 28,
    kKeySpace = 57,
    kKeyLeft = 203,
    kKeyRight = 205,
    kKeyDelete = 211,
    kEjectCode = 22,
};

void SetControlText(GUI* control, const GUIStr& text) {
    if (control) control->SetText(text);
}
}  // namespace

// Ordered from slowest to fastest, so a step of +1 means faster; kNormalSpeed has to stay the
// index of the 1x entry.
const TZ2ReplayControls::Speed TZ2ReplayControls::kSpeeds[kNumSpeeds] = {
    {"1/8x", 0.125f}, {"1/4x", 0.25f}, {"1/2x", 0.5f}, {"1x", 1.0f}, {"2x", 2.0f}, {"4x", 4.0f},
};

void TZ2ReplayControls::OnBegin() {
    GDialog::OnBegin();
    mDialogStyle = 0;
    mPausePlay = FindChild("<PAUSE_PLAY>");
    mSpeedText = FindChild("<SPEED>");
    mEject = FindChild("<EJECT>");
    mFaster = FindChild("<FASTER>");
    mSlower = FindChild("<SLOWER>");
    mSpeedIndex = kNormalSpeed;
    SimClock::Get().SetTimeScale(kSpeeds[kNormalSpeed].scale);
    SetControlText(mPausePlay, GUIStr(kTxtReplayPause));
    SetControlText(mSpeedText, GUIStr(kSpeeds[kNormalSpeed].label));
    minimc::showMouseCursor(true);
}

void TZ2ReplayControls::OnEnd() {
    GDialog::OnEnd();
    minimc::showMouseCursor(false);
}

void TZ2ReplayControls::OnIdle(uint32_t ticks) {
    GDialog::OnIdle(ticks);
    // A step of 0 keeps the index but sets scale and label again, which overrides another scale
    // given to the clock since the last pass.
    ChangeSpeed(0);
    RaceDialog::Idle(this);
}

void TZ2ReplayControls::OnDraw(GDC* dc) { RaceDialog::Draw(dc); }

void TZ2ReplayControls::OnNotify(GUI* child, int id, int p1, int p2) {
    // Without the null test, a null child would equal the pointer of a control that was not found
    // and could trigger its action.
    if (child && id == BEVENT_PRESSED) {
        if (child == mEject)
            Eject();
        else if (child == mFaster)
            ChangeSpeed(1);
        else if (child == mSlower)
            ChangeSpeed(-1);
        else if (child == mPausePlay)
            TogglePlayback();
    }
    GDialog::OnNotify(child, id, p1, p2);
}

bool TZ2ReplayControls::OnKeyDown(int key, uint32_t modifiers) {
    switch (key) {
    case kKeyEsc: Eject(); return true;
    case kKeyBackspace:
    case kKeyRight: ChangeSpeed(1); return true;
    case kKeyEnter:
    case kKeySpace: TogglePlayback(); return true;
    case kKeyLeft:
    case kKeyDelete: ChangeSpeed(-1); return true;
    default: return GDialog::OnKeyDown(key, modifiers);
    }
}

void TZ2ReplayControls::ChangeSpeed(int step) {
    const int old = mSpeedIndex;
    mSpeedIndex = std::clamp(mSpeedIndex + step, 0, kNumSpeeds - 1);
    SimClock& clock = SimClock::Get();
    clock.SetTimeScale(kSpeeds[mSpeedIndex].scale);
    SetControlText(mSpeedText, GUIStr(kSpeeds[mSpeedIndex].label));
    // At index 0 a step of -1 is clamped back to 0; nothing got slower, so the clock's seconds are
    // left alone.
    if (step < 0 && mSpeedIndex != old) clock.UpdateSeconds();
}

void TZ2ReplayControls::TogglePlayback() {
    // The clock's paused state decides, not the button's text; the text then names what the next
    // press will do.
    if (SimClock::Get().IsPaused()) {
        Sim_Unpause(true);
        SetControlText(mPausePlay, GUIStr(kTxtReplayPause));
    } else {
        Sim_Pause();
        AudioClc_PauseAll();
        SetControlText(mPausePlay, GUIStr(kTxtReplayPlay));
    }
}

void TZ2ReplayControls::Eject() {
    AudioClc_StopAllSounds();
    if (Speech* voices = speech()) voices->StopSpeech();
    Exit(kEjectCode);
}
