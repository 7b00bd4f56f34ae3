// The split and pace fields of the HUD: the section times of the current lap with the newest one
// blinking and each coloured against the record run, the pace against the record with its
// pulsing colour and sounds, the gap to the car ahead, and the time-extension alert.
#include <cmath>
#include <cstring>

#include "port/win/win.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/fe/feformat.h"
#include "source/game_objects/fe/hudtext.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/race.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/network/netgame.h"

namespace {

// The slide flags in SplitState are arrays of this size, indexed directly by a field's k, so k
// must stay below 10.
constexpr int kSplitFields = 10;
constexpr uint32_t kBlinkMs = 75;
constexpr int kBlinks = 8;
constexpr uint32_t kPulseMs = 33;
constexpr uint32_t kPaceSoundMs = 3000;
constexpr uint32_t kExtensionMs = 1500;
constexpr int kSplitSlide = 160;
constexpr int kHolderNameLength = 10;
constexpr float kGapLimit = 59.0f;
constexpr int kGapFormat = 2;
// The top byte is alpha: 0xFF is opaque and 0x80 half transparent. kAheadGreen leaves it at zero
// because PaceColour puts the pulse's alpha there.
const uint32_t kRunning = 0xFFFFF10Bu;
const uint32_t kDone = 0x80FFF10Bu;
const uint32_t kFaster = 0x8000FF00u;
const uint32_t kSlower = 0x80FF0000u;
const uint32_t kBehind = 0xFFFF0000u;
const uint32_t kAheadGreen = 0x0000FF00u;
enum { kPaceBehind = 0, kPaceAhead = 1 };

// One set shared by all HudText fields, so what one field stores another reads: the value field
// that blinks leaves its colour for the quick view. blinkingSplit holds a display type, or -1 when
// nothing blinks.
struct SplitState {
    int blinkingSplit = -1;
    bool blinkLit = true;
    int blinkCount = 0;
    uint32_t lastToggle = 0;
    uint32_t blinkColour = kRunning;
    bool extensionLatched = false;
    uint32_t extensionStart = 0;
    int paceState = kPaceBehind;
    int lastPaceState = kPaceBehind;
    bool paceClockStarted = false;
    uint32_t lastPaceSound = 0;
    uint32_t pulse = 0;
    // A step of 0x20 in the alpha byte. Negating the unsigned value makes the same addition count
    // down.
    uint32_t pulseStep = 0x20000000u;
    uint32_t lastPulse = 0;
    bool valueSlid[kSplitFields] = {};
    bool titleSlid[kSplitFields] = {};
};
SplitState gSplits;

// Null when there is no race; the fields test for it before they read any split.
CheckPointLogic* Checkpoints() {
    Race* race = CurrentRace();
    return race ? race->GetCheckPointLogic() : nullptr;
}

int FirstHuman() { return getFirstLocalHumanCarIndex(); }

bool HumanFinished() {
    const AI::RacerBase* racer = AI::System::findCarBase(aiSystem(), FirstHuman());
    return racer && racer->hasFinished();
}

bool RecordLoaded() {
    const CarRecordTracking* record = CarRecordTracking_Record();
    return record && record->IsLoaded();
}

// Completed sections inside the window.
int WindowFill(const CheckPointLogic* cp) { return cp->GetCurrentSplitIx() - cp->GetSplitsBeyondThird(); }

// The running section counts up live from the end of the last completed one.
float RunningSectionTime(const CheckPointLogic* cp) {
    // A negative start time means nothing to count from, so the section shows zero. Otherwise,
    // with a race time of 840 ticks, a start of 0 and 600 ticks of completed sections, 240 remain,
    // shown as 4 seconds.
    if (cp->GetSplitStartTime() < 0.0f) return 0.0f;
    Race* race = CurrentRace();
    const float total = race ? race->GetFinishTime(FirstHuman()) : 0.0f;
    return std::trunc(total - cp->GetSplitStartTime() - cp->SumSplitTimes());
}

// k is the field's place in the window and w that of the running section. On the final lap neither
// early rule for the running section applies, so with a record loaded every section is compared.
// An equal time counts as slower: 630 against 630 is red.
uint32_t SectionColour(const CheckPointLogic* cp, int k, int w) {
    const bool finalLap = IsHumanOnFinalLap();
    if (k == w && !finalLap) return kRunning;
    if (!RecordLoaded() || (k >= w && !finalLap)) return kDone;
    // Turns the window place into the lap's section index: with 2 sections beyond the third, k = 1
    // reads section 3.
    const int ix = cp->GetSplitsBeyondThird() + k;
    const float diff = cp->GetSplitTime(cp->GetSplitLap(), ix) - cp->GetRecordSplitTime(cp->GetSplitLap(), ix);
    return diff < 0.0f ? kFaster : kSlower;
}

// While a new split waits to be seen, the field of the newest completed section blinks; false
// when the window cannot hold it.
bool PickBlinkingSplit(int w) {
    // With w = 1 the first field holds the newest completed section, with w = 2 the second. The
    // third is chosen after the finish or when the window has no completed section.
    if (HumanFinished() || w == 0) {
        gSplits.blinkingSplit = HT_SPLITS_SPLIT_1_CURRENT + 2;
    } else if (w == 1 || w == 2) {
        gSplits.blinkingSplit = HT_SPLITS_SPLIT_1_CURRENT + w - 1;
    } else {
        SSASSERT_EXPR(false, "0", "%s", "");  // the box says no more than where it stands
        return false;
    }
    // Each call starts the count again, and SplitValueText calls this on every refresh while the
    // new-split flag is set. The blink can therefore run out only once QuickSplitText has cleared
    // that flag.
    gSplits.blinkCount = 0;
    return true;
}

// Every 75 ms the blink flips; after its ninth lit phase it ends. False while dark.
bool BlinkLit() {
    const uint32_t now = timeGetTime();
    if (now - gSplits.lastToggle >= kBlinkMs) {
        gSplits.lastToggle = now;
        gSplits.blinkLit = !gSplits.blinkLit;
        // Only flips from dark to lit are counted, so the blink ends with blinkLit true and the
        // field remains visible.
        if (gSplits.blinkLit && ++gSplits.blinkCount > kBlinks) gSplits.blinkingSplit = -1;
    }
    return gSplits.blinkLit;
}

GUIStr Signed(bool minus, const GUIStr& number) {
    GUIStr text(minus ? "-" : "+");
    text.Append(number);
    return text;
}

void PlayPaceSound(int patch) {
    CallTrace_Note("AudioClc_PlayBankPatch", patch);
    AudioClc_PlayBankPatch(gAudioBanks[kBankGen].handle, patch, 64, 127, 127);
}

}  // namespace

void HudText::ResetSplitState() { gSplits = SplitState(); }

// The field jumps 160 px left and is given a slide of the same distance back, so x = 300 starts at
// 140 and ends at 300. The flag stops later refreshes from shifting it again; the first field
// never slides.
void HudText::SlideInOnce(bool* slid, int k) {
    if (slid[k]) return;
    slid[k] = true;
    if (k < 1) return;
    GRect bounds = GetBounds();
    bounds.x -= kSplitSlide;
    SetBounds(bounds);
    mSlideDirection = 1;
    mSlideDistance = kSplitSlide;
    mSlideProgress = 0;
}

GUIStr HudText::SplitValueText(int k) {
    CheckPointLogic* cp = Checkpoints();
    const int w = cp ? WindowFill(cp) : -1;
    // A field past the running section is emptied, and its flag cleared so that it slides in again
    // when it returns.
    if (!cp || !IsSplitTimesSetup() || k > w) {
        SetText(GUIStr());
        gSplits.valueSlid[k] = false;
        return GUIStr();
    }
    const bool finished = HumanFinished();
    const float ticks = k == w && !finished ? RunningSectionTime(cp)
                                            : cp->GetSplitTime(cp->GetSplitLap(), cp->GetSplitsBeyondThird() + k);
    uint32_t colour = SectionColour(cp, k, w);
    // Must come before the test below, which compares this field with the choice just made.
    if (cp->IsNewSplit() && !PickBlinkingSplit(w)) return GUIStr();
    if (gSplits.blinkingSplit == int(mDisplayType)) {
        const bool lit = BlinkLit();
        // Blinking is done at full opacity: the faster green 0x8000FF00 becomes 0xFF00FF00. The
        // stored copy is what QuickSplitText draws with.
        colour |= 0xFF000000u;
        gSplits.blinkColour = colour;
        if (!lit) {
            SetColor(GColor(colour));
            SetText(GUIStr());
            return GUIStr();
        }
    }
    SetColor(GColor(colour));
    SlideInOnce(gSplits.valueSlid, k);
    return FormatTime(ticks);
}

GUIStr HudText::SplitTitleText(int k) {
    CheckPointLogic* cp = Checkpoints();
    const int w = cp ? WindowFill(cp) : -1;
    if (!cp || !IsSplitTimesSetup() || k > w) {
        SetText(GUIStr());
        gSplits.titleSlid[k] = false;
        return GUIStr();
    }
    SetColor(GColor(k == w && !HumanFinished() ? kRunning : kDone));
    SlideInOnce(gSplits.titleSlid, k);
    GUIStr text;
    // Numbered from 1 within the lap: k = 1 with no sections beyond the third gives "2".
    text.Format("%d", k + 1 + cp->GetSplitsBeyondThird());
    return text;
}

GUIStr HudText::OverallText() {
    if (!IsSplitTimesSetup()) return GapText();
    Race* race = CurrentRace();
    if (!race || !IsTimeTrialSetup() || race->IsRaceOver()) return GUIStr();
    PaceColour();
    return PaceText();
}

GUIStr HudText::GapText() {
    if (HumanFinished()) return GUIStr("Finished");
    float gap = 0.0f;
    bool laps = false;
    if (!HudLeaderboard::GetGap(&gap, &laps)) return GUIStr();
    GUIStr number;
    // The gap is multiplied by 60 because the formatter takes ticks; the sign is added separately,
    // so it gets the absolute value.
    FE_FormatRaceTime(&number, std::fabs(gap) * 60.0f, kGapLimit, kGapFormat);
    return Signed(gap < 0.0f, number);
}

GUIStr HudText::PaceText() {
    if (!RecordLoaded()) return GUIStr();
    const CarRecordTracking* run = CarRecordTracking_CurrentRun();
    float diff = 0.0f;
    run->IsAhead(&diff);
    if (HumanFinished()) {
        // Not tested for null, since OverallText has already returned when there is no race.
        Race* race = CurrentRace();
        diff = race->GetFinishTime(FirstHuman()) - CarRecordTracking_Record()->GetRunTime();
    }
    // The sign comes from the run's last comparison, not from diff, and minus means ahead. A
    // finish at 1860 ticks against 6000 leaves 4140, shown as "- 1:09.000" if the run was last
    // ahead.
    return Signed(run->GetAhead(), FormatTime(std::fabs(diff)));
}

void HudText::PaceColour() {
    const uint32_t now = timeGetTime();
    // Starting the sound clock at the first call keeps the first three seconds silent.
    if (!gSplits.paceClockStarted) {
        gSplits.paceClockStarted = true;
        gSplits.lastPaceSound = now;
    }
    if (SimClock::Get().GetRaceTicks() == 0) return;
    if (!CarRecordTracking_CurrentRun()->GetAhead()) {
        SetColor(GColor(kBehind));
        gSplits.paceState = kPaceBehind;
    } else {
        gSplits.paceState = kPaceAhead;
        // The colour is set before the pulse advances, so a new alpha appears on the next refresh.
        SetColor(GColor((gSplits.pulse & 0xFF000000u) | kAheadGreen));
        if (now - gSplits.lastPulse > kPulseMs) {
            gSplits.lastPulse = now;
            const uint32_t next = gSplits.pulse + gSplits.pulseStep;
            // At the top, 0xE0 plus 0x20 wraps to zero: the step is reversed and the pulse left
            // alone, so 0xE0 shows twice. On the way down 0x20 reverses the same way, so alpha
            // zero appears only at the start.
            if (next == 0 || next > 0xFEFFFFFFu)
                gSplits.pulseStep = 0u - gSplits.pulseStep;
            else
                gSplits.pulse = next;
        }
    }
    const bool racing = RecordLoaded() && SimClock::Get().IsRaceStarted() && !HumanFinished();
    if (!racing || gSplits.paceState == gSplits.lastPaceState) return;
    if (now - gSplits.lastPaceSound > kPaceSoundMs) {
        PlayPaceSound(gSplits.paceState == kPaceBehind ? 0 : 1);
        gSplits.lastPaceSound = now;
    }
    // Updated even when the sound was held back, so a change inside the three seconds is dropped
    // rather than played late.
    gSplits.lastPaceState = gSplits.paceState;
}

GUIStr HudText::OverallTitleText() {
    if (!IsTimeTrialSetup()) return GUIStr("Gap");
    if (!RecordLoaded()) return GUIStr();
    const char* holder = ArgManager::IsSet(ARG_HIGHSCOREPLAYERNAME) ? ArgManager::GetValue(ARG_HIGHSCOREPLAYERNAME)
                                                                     : nullptr;
    if (!holder) return GUIStr("Pace");
    // One byte more than is copied, and zero-filled, because strncpy adds no terminator to a
    // longer name: "highscoreplayer" becomes "highscorep".
    char name[kHolderNameLength + 1] = {};
    std::strncpy(name, holder, kHolderNameLength);
    return GUIStr(name);
}

GUIStr HudText::QuickSplitText() {
    CheckPointLogic* cp = Checkpoints();
    if (!cp || !IsTimeTrialSetup() || gSplits.blinkingSplit == -1) return GUIStr();
    // Clearing the flag here lets the blink count run. The check above holds this back until a
    // value field has picked the blinking split, so a new split is not cleared unseen.
    cp->ClearNewSplit();
    SetColor(GColor(gSplits.blinkColour));
    // While racing, the current index is the running section, so the newest completed one is just
    // before it; after the finish the index is used as it stands.
    const int ix = HumanFinished() ? cp->GetCurrentSplitIx() : cp->GetCurrentSplitIx() - 1;
    if (ix < 0) return GUIStr();
    return FormatTime(cp->GetSplitTime(cp->GetSplitLap(), ix));
}

GUIStr HudText::TimeExtensionText() {
    CheckPointLogic* cp = Checkpoints();
    if (!cp || IsSplitTimesSetup()) return GUIStr();
    const uint32_t now = timeGetTime();
    // A split, or the checkpoint timer set going again (a network client's only sign of a
    // checkpoint passed).
    if (cp->IsNewSplit() || cp->IsTimerRunning()) {
        // The alert needs its own latch because both flags are cleared at once; a further
        // checkpoint restarts its time.
        gSplits.extensionLatched = true;
        gSplits.extensionStart = now;
        cp->ClearNewSplit();
        cp->ClearTimerRunning();
    }
    if (!gSplits.extensionLatched) return GUIStr();
    // Chosen before the latch expires, so the refresh that finds 1501 ms gone still shows the
    // alert and the next one hides it.
    const GUIStr text = HumanFinished() ? GUIStr() : GUIStr("TIME EXTENSION !");
    if (now - gSplits.extensionStart > kExtensionMs) gSplits.extensionLatched = false;
    return text;
}
