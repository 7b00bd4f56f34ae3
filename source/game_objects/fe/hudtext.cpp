/*
 * Fills the text fields of the HUD. On each refresh event EventProc calls Update, which moves the
 * field along its slide and has ComputeText pick a helper by mDisplayType; an empty text hides the
 * field, and a false return tells Update to leave text and visibility alone. OnBegin has to come
 * first, as it looks up the fonts and moves the field out to where its slide starts. The speed
 * blink and the last second beeped live in one struct shared by all the fields, so they outlast
 * any single field.
 */
#include "source/game_objects/fe/hudtext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "port/win/win.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/fe/feformat.h"
#include "source/game_objects/fe/hudleaderboard.h"
#include "source/game_objects/fe/hudshiftlight.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racekinds.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/race/raceresults.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/sim/network/netgame.h"

// LoadMembers and SaveMembers translate mDisplayType through these rows, and the row of nulls ends
// them. The split rows hold plain numbers that must stay in step with the named constants, because
// ComputeText subtracts the first constant of a run to get an index.
const GIONameRow HudText_TypeTable[] = {
    {"HT_STATIC", "unknown text", HT_STATIC},
    {"HT_SPEED", "mph text", HT_SPEED},
    {"HT_SPEEDRAW", "mph without tag", HT_SPEEDRAW},
    {"HT_GEAR", "gear", HT_GEAR},
    {"HT_TRANSMISION", "transmision", HT_TRANSMISION},
    {"HT_TACH", "digital tach", HT_TACH},
    {"HT_STATS_1", "laps 2/4", HT_STATS_1},
    {"HT_STATS_2", "race time 01:00.20", HT_STATS_2},
    {"HT_STATS_3", "record time 1:20.02", HT_STATS_3},
    {"HT_STATSLABEL_1", "player stats label 1, ie Position", HT_STATSLABEL_1},
    {"HT_STATSLABEL_2", "player stats label 2 ie Time", HT_STATSLABEL_2},
    {"HT_STATSLABEL_3", "player stats label 3, ie Best", HT_STATSLABEL_3},
    {"H_CHECKPOINT_TIME", "checkpoint time display, ie 30", H_CHECKPOINT_TIME},
    {"HT_CP_TIME_SHADOW", "checkpoint time display SHADOW ", HT_CP_TIME_SHADOW},
    {"HT_CHECKPOINT_TIME_TITLE", "checkpoint title,ie TIME", HT_CHECKPOINT_TIME_TITLE},
    {"HT_RACE_POSITION", "race position display, ie 1st", HT_RACE_POSITION},
    {"HT_MUSIC", "HOLD TO CHANGE VOLUME", HT_MUSIC},
    {"HT_LEADERBOARD_BOX", "Leaderboard box", HT_LEADERBOARD_BOX},
    {"HT_LEADERBOARD_ELEMENT", "Other leaderboard elements", HT_LEADERBOARD_ELEMENT},
    {"HT_SPLITS_OVERALL", "Diff between Current and Record", HT_SPLITS_OVERALL},
    {"HT_SPLITS_SPLIT_1_CURRENT", "At Checkpoint 1", 20},
    {"HT_SPLITS_SPLIT_2_CURRENT", "At Checkpoint 2", 21},
    {"HT_SPLITS_SPLIT_3_CURRENT", "At Checkpoint 3", 22},
    {"HT_SPLITS_SPLIT_4_CURRENT", "At Checkpoint 4", 23},
    {"HT_SPLITS_SPLIT_5_CURRENT", "At Checkpoint 5", 24},
    {"HT_SPLITS_SPLIT_6_CURRENT", "At Checkpoint 6", 25},
    {"HT_SPLITS_SPLIT_7_CURRENT", "At Checkpoint 7", 26},
    {"HT_SPLITS_SPLIT_8_CURRENT", "At Checkpoint 8", 27},
    {"HT_SPLITS_SPLIT_9_CURRENT", "At Checkpoint 9", 28},
    {"HT_SPLITS_SPLIT_10_CURRENT", "At Checkpoint 10", 29},
    {"HT_SPLITS_SPLIT_1_DIFF", "At Checkpoint 1", 30},
    {"HT_SPLITS_SPLIT_2_DIFF", "At Checkpoint 2", 31},
    {"HT_SPLITS_SPLIT_3_DIFF", "At Checkpoint 3", 32},
    {"HT_SPLITS_OVERALL_TITLE", "Diff between Current and Record", HT_SPLITS_OVERALL_TITLE},
    {"HT_SPLITS_SPLIT_1_CURRENT_TITLE", "At Checkpoint 1", 34},
    {"HT_SPLITS_SPLIT_2_CURRENT_TITLE", "At Checkpoint 2", 35},
    {"HT_SPLITS_SPLIT_3_CURRENT_TITLE", "At Checkpoint 3", 36},
    {"HT_SPLITS_SPLIT_4_CURRENT_TITLE", "At Checkpoint 4", 37},
    {"HT_SPLITS_SPLIT_5_CURRENT_TITLE", "At Checkpoint 5", 38},
    {"HT_SPLITS_SPLIT_6_CURRENT_TITLE", "At Checkpoint 6", 39},
    {"HT_SPLITS_SPLIT_7_CURRENT_TITLE", "At Checkpoint 7", 40},
    {"HT_SPLITS_SPLIT_8_CURRENT_TITLE", "At Checkpoint 8", 41},
    {"HT_SPLITS_SPLIT_9_CURRENT_TITLE", "At Checkpoint 9", 42},
    {"HT_SPLITS_SPLIT_10_CURRENT_TITLE", "At Checkpoint 10", 43},
    {"HT_SPLITS_SPLIT_1_DIFF_TITLE", "At Checkpoint 1", 44},
    {"HT_SPLITS_SPLIT_2_DIFF_TITLE", "At Checkpoint 2", 45},
    {"HT_SPLITS_SPLIT_3_DIFF_TITLE", "At Checkpoint 3", 46},
    {"HT_SPLITS_TITLE", "Title for splits", HT_SPLITS_TITLE},
    {"HT_TIME_EXTENSION", "TIME EXTENSION", HT_TIME_EXTENSION},
    {"HT_POSITION", "3rd", HT_POSITION},
    {"HT_SHIFT_NOW", "SHIFT!", HT_SHIFT_NOW},
    {"HT_POS_DIVIDER", "/", HT_POS_DIVIDER},
    {"HT_NUM_RACERS", "8", HT_NUM_RACERS},
    {"HT_QUICK_SPLIT_VIEW", "24.323", HT_QUICK_SPLIT_VIEW},
    {"HT_IND_ROADBLOCKS", "number of road blocks left", HT_IND_ROADBLOCKS},
    {"HT_IND_HELI", "number of helis left", HT_IND_HELI},
    {"HT_IND_BACKUP", "number of backups left", HT_IND_BACKUP},
    {nullptr, nullptr, 0},
};

namespace {

using namespace TextIds;

// How far a field moves in one refresh. The distances in SlideOf are multiples of it, so a slide
// ends exactly at the field's layout place; 170, for example, would overshoot by 10.
constexpr int kSlideStep = 20;
constexpr float kTimeLimit = 6000.0f;
constexpr int kTimeFormat = 4;
constexpr float kMphPerMetreSecond = 2.23699f;
constexpr float kKphPerMetreSecond = 3.6f;
constexpr uint32_t kBlinkMs = 250;
constexpr int kBlinkFlips = 5;
// At the 60 ticks a second that RecordText converts with, this is 20 seconds.
constexpr int kShiftAlertTicks = 1200;
constexpr int kBeepSeconds = 10;
constexpr int kBeepSound = 114;
const GColor kTimerColour(0xFF0080FFu);
const GColor kTimerAlertColour(0xFFFF0000u);
const GColor kFirstColour(0xFF01D71Au);
const GColor kSecondColour(0xFF4D88E1u);
const GColor kWhite(0xFFFFFFFFu);
// The cop's call kinds, as the race counts them.
enum { kCallBackup = 3, kCallHeli = 7, kCallRoadblock = 8 };

// Shared by every field for the whole run.
struct SharedState {
    bool blinkLight = true;
    uint32_t blinkTime = 0;
    int blinkFlips = 0;
    // -1 stands for no second beeped, so that even second 0 counts as new.
    int lastBeep = -1;
};
SharedState gShared;

// The direction is the side the field starts from: 0 at a greater x, 1 at a smaller x, 2 at a
// greater y, 3 at a smaller y.
struct Slide {
    int direction;
    int distance;
};

// All fields move at the same speed, so a longer distance means a later arrival: HT_STATSLABEL_1
// with 160 takes 8 refreshes and HT_STATS_1 with 200 takes 10. A distance of 0 means the field
// does not slide.
Slide SlideOf(uint32_t type) {
    switch (type) {
    case HT_SPEED: return {2, 160};
    case HT_STATS_1: return {0, 200};
    case HT_STATS_2: return {0, 280};
    case HT_STATS_3: return {0, 360};
    case HT_STATSLABEL_1: return {0, 160};
    case HT_STATSLABEL_2: return {0, 240};
    case HT_STATSLABEL_3: return {0, 320};
    case H_CHECKPOINT_TIME:
    case HT_CP_TIME_SHADOW: return {1, 200};
    case HT_RACE_POSITION: return {3, 160};
    case HT_SPLITS_OVERALL: return {0, 440};
    case HT_SPLITS_SPLIT_1_CURRENT:
    case HT_SPLITS_SPLIT_1_CURRENT_TITLE: return {1, 260};
    case HT_SPLITS_OVERALL_TITLE: return {0, 400};
    case HT_SPLITS_TITLE: return {1, 240};
    case HT_POSITION: return {1, 280};
    default: break;
    }
    // The first split and the first title have distances of their own above, hence the strict
    // lower bounds.
    const bool laterSplit = type > HT_SPLITS_SPLIT_1_CURRENT && type <= HT_SPLITS_SPLIT_10_CURRENT;
    const bool laterTitle = type > HT_SPLITS_SPLIT_1_CURRENT_TITLE && type <= HT_SPLITS_SPLIT_10_CURRENT_TITLE;
    if (type == HT_CHECKPOINT_TIME_TITLE || laterSplit || laterTitle) return {1, 160};
    return {0, 0};
}

// May return null, with no race manager for one, so callers test the result.
RaceResults* ResultsOf(int car) {
    RaceManager* races = raceManager();
    return races ? races->GetParticipant(car) : nullptr;
}

// While the race ticks are still 0, the fields that ask this show a dash or nothing.
bool RaceClockCounted() { return SimClock::Get().GetRaceTicks() != 0; }

int RoundToInt(float value) { return int(std::floor(value + 0.5f)); }

GUIStr Int(int value) {
    GUIStr out;
    FE_FormatInt(&out, value);
    return out;
}

GUIStr Time(float ticks) { return HudText::FormatTime(ticks); }

GUIStr NumOfNum(int n, int of) {
    GUIStr out;
    // The pattern comes from the text table, so each language's text has to take two integers in
    // this order.
    out.Format(GUIStr(int(kTxtNumOfNum)), n, of);
    return out;
}

// The speed in the set-up's unit; false for a unit the HUD does not know.
bool SpeedNumber(float metresPerSecond, int* number, int* unit) {
    // The display carries no sign: rolling backwards at -10 m/s reads as 36 in kilometres.
    // Forwards, 30 m/s is 67.1 mph and shows as 67.
    const float speed = std::fabs(metresPerSecond);
    switch (HudElement::GetRule(kOptionsHUDSpeedometer)) {
    case 0:
        *number = RoundToInt(speed * kMphPerMetreSecond);
        *unit = kTxtMPH;
        return true;
    case 1:
        *number = RoundToInt(speed * kKphPerMetreSecond);
        *unit = kTxtKPH;
        return true;
    default: return false;
    }
}

// On hard, when the run is measured against a record, nobody else races or a racer drives by
// profile 15.
bool SpeedZoneDisplayOn() {
    return AI::GetDifficulty() == 2 &&
           (gBehaviourProfile15 || RivalsOnGrid() == 0 || GameRules_GetGlobalFlag() != 0);
}

// The last speed-zone reading, blinking, while there is one; else a negative value.
float SpeedZoneReading(bool* dark) {
    *dark = false;
    const float reading = CheckPointLogic::GetLastTrapSpeed();
    if (reading < 0.0f) return reading;
    const uint32_t now = timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps round to 0.
    if (now - gShared.blinkTime >= kBlinkMs) {
        gShared.blinkTime = now;
        gShared.blinkLight = !gShared.blinkLight;
        // The count goes up before the test, so the sixth flip ends the reading, after 1.25 to 1.5
        // seconds depending on how soon the first flip comes. Six flips also bring blinkLight back
        // to the phase it started from.
        if (++gShared.blinkFlips > kBlinkFlips) {
            CheckPointLogic::ClearLastTrapSpeed();
            gShared.blinkFlips = 0;
            return -1.0f;
        }
    }
    *dark = !gShared.blinkLight;
    return reading;
}

GUIStr SpeedText(Car_tObj* car, bool withUnit) {
    int number = 0, unit = 0;
    // The speed the car step works out each step; negative while rolling backwards.
    float speed = car->m_signedSpeed;
    // Only the field with the unit, and only in miles, gives way to a speed-zone reading. The
    // reading replaces the car's speed and then goes through the same conversion.
    if (withUnit && HudElement::GetRule(kOptionsHUDSpeedometer) == 0 && SpeedZoneDisplayOn()) {
        bool dark = false;
        const float reading = SpeedZoneReading(&dark);
        if (reading >= 0.0f) {
            // An empty text makes Update hide the field, which is the dark half of the blink.
            if (dark) return GUIStr();
            speed = reading;
        }
    }
    if (!SpeedNumber(speed, &number, &unit)) return GUIStr();
    GUIStr text = Int(number);
    if (withUnit) {
        text.Append(' ');
        text.Append(GUIStr(unit));
    }
    return text;
}

// The car counts reverse as 0 and neutral as 1, so forward gears sit one above the number shown: 4
// reads as 3.
GUIStr GearText(Car_tObj* car) {
    const int gear = car->GetParams().transmission.gear;
    if (gear == 0) return GUIStr(int(kTxtReverseGearInd));
    if (gear == 1) return GUIStr(int(kTxtNeutralGearInd));
    return gear >= 2 ? Int(gear - 1) : GUIStr();
}

GUIStr TransmissionText(Car_tObj* car) {
    GameRules* rules = gameRules();
    const CarSlot* slot = rules ? rules->GetCarSlot(car->GetCarIndex()) : nullptr;
    // With no rules or no slot for the car, the field falls back to "M".
    return GUIStr(slot && slot->mTransmission ? "A" : "M");
}

GUIStr TachText(Car_tObj* car) {
    const float radians = car->GetParams().engine.flywheelAngVel;
    // Turns radians a second into turns a minute: 628.3 gives 6000. The text receives hundreds,
    // here 60, and the integer division drops the rest.
    const int rpm = int(radians * 60.0f / 6.2831855f + 0.5f);
    GUIStr text;
    text.Format(GUIStr(int(kTxtTachometerDisplayString)), rpm / 100);
    return text;
}

// Cars out of a network knockout (or cops) no longer count towards its laps.
int LapTotal(Race* race, int laps) {
    int total = laps;
    if (InNetworkGame() && race && race->GetRaceType() == 1) {
        for (int i = 0; i < kMaxCars; ++i) {
            RaceResults* r = ResultsOf(i);
            // Finished cars are skipped before the test below, so they keep their lap in the total
            // even when they are cops.
            if (!r || r->GetCarIndex() < 0 || r->HasFinished()) continue;
            const bool out = r->IsDisconnected() || r->IsArrested() || r->IsEliminated() || r->HasExceededLimit();
            // A car takes off one lap at most, however many of the reasons hold. With 7 laps, two
            // cars knocked out and one cop still driving, the total is 4.
            if (out || race->IsCop(i)) --total;
        }
    }
    // Holds the total at 1 or more when more cars drop out than there are laps. std::clamp needs
    // its low bound not to exceed its high one, which holds because LapsText has already dealt
    // with fewer than 2 laps.
    return std::clamp(total, 1, laps);
}

GUIStr LapsText(Race* race, int car) {
    const int laps = HudElement::GetRule(kNumLaps);
    if (laps < 2) return NumOfNum(1, 1);
    const int total = LapTotal(race, laps);
    RaceManager* races = raceManager();
    // The clamp keeps a car that has run its last lap from reading 4 of 3, and follows the total
    // down when cars drop out.
    const int current = std::clamp((races ? races->GetCurrentLap(car) : 0) + 1, 1, total);
    return NumOfNum(current, total);
}

int WinCount(Race* race, int car) {
    // The cast gives null for any other kind of race and for no race at all, and the score is then
    // 0.
    auto* match = dynamic_cast<CopVsPerp*>(race);
    return match ? match->GetRoundScore(car) : 0;
}

enum Stat { kStatNone, kStatLaps, kStatTotal, kStatLapTime, kStatBest, kStatRaceTime, kStatCount, kStatWins };

// The row is the race type, so the rows must stay in that order. The column is 0 for HT_STATS_1
// and its label and 1 for HT_STATS_2 and its label; it is not checked, so callers must pass
// nothing else.
Stat StatOf(int raceType, int index) {
    static const Stat kTable[][2] = {
        {kStatLaps, kStatTotal},        // 0 single race
        {kStatLaps, kStatLapTime},      // 1 lap knockout
        {kStatLaps, kStatTotal},        // 2 tournament
        {kStatLaps, kStatLapTime},      // 3 time trial
        {kStatRaceTime, kStatCount},    // 4 quota
        {kStatLapTime, kStatBest},      // 5 free run
        {kStatWins, kStatRaceTime},     // 6 cop versus racer
        {kStatLaps, kStatRaceTime},     // 7 point to point
        {kStatNone, kStatNone},         // 8 endurance
        {kStatRaceTime, kStatCount},    // 9 pursuit and capture
        {kStatRaceTime, kStatCount},    // 10 quota
        {kStatNone, kStatNone},         // 11 advanced pursuit
        {kStatRaceTime, kStatNone},     // 12 fox
        {kStatRaceTime, kStatNone},     // 13 hound
    };
    // A race type outside the table has no statistics, which leaves both fields and their labels
    // hidden.
    if (raceType < 0 || raceType >= int(sizeof(kTable) / sizeof(kTable[0]))) return kStatNone;
    return kTable[raceType][index];
}

GUIStr StatLabel(Stat stat, bool cop) {
    switch (stat) {
    case kStatLaps: return GUIStr(int(kTxtLaps));
    case kStatTotal: return GUIStr("Total");
    case kStatLapTime: return GUIStr(int(kTxtLapTime));
    // Goes with BestLap, which returns -1 for a single lap, so that label and value disappear
    // together.
    case kStatBest: return HudElement::GetRule(kNumLaps) > 1 ? GUIStr(int(kTxtBest)) : GUIStr();
    case kStatRaceTime: return GUIStr(int(kTxtTime));
    // The wording follows the number StatValue picks: a cop's own arrests, or the times a racer
    // was busted.
    case kStatCount: return GUIStr(int(cop ? kTxtTickets : kTxtArrests));
    case kStatWins: return GUIStr(int(kTxtWin));
    default: return GUIStr();
    }
}

// The best lap so far, 0 when none; -1 when the race has a single lap.
int BestLap(int car) {
    if (HudElement::GetRule(kNumLaps) <= 1) return -1;
    RaceResults* r = ResultsOf(car);
    const int best = r ? r->GetBestLap() : 0;
    return best > 0 ? best : 0;
}

// The race must not be null, as several cases use it unchecked; ComputeText tests it before
// calling.
GUIStr StatValue(Stat stat, Race* race, int car, bool cop) {
    RaceResults* results = ResultsOf(car);
    switch (stat) {
    case kStatLaps: return LapsText(race, car);
    case kStatTotal: return Time(race->GetFinishTime(car));
    case kStatLapTime: return Time(float(race->GetLapTime(car)));
    case kStatBest: {
        const int best = BestLap(car);
        // -1 hides the field, while 0, no lap finished yet, still shows as a time.
        return best < 0 ? GUIStr() : Time(float(best));
    }
    case kStatRaceTime: return Time(race->GetRaceTicks());
    case kStatCount: {
        GUIStr text;
        text.Format("%d", results ? (cop ? results->GetArrestCount() : results->GetBustedCount()) : 0);
        return text;
    }
    case kStatWins: return NumOfNum(WinCount(race, car), HudElement::GetRule(kNumRaces));
    default: return GUIStr();
    }
}

GUIStr RecordText() {
    // A record time passed as an option comes before the race's own record, except in the split
    // times set-up.
    if (ArgManager::IsSet(ARG_RECORDTIME) && !IsSplitTimesSetup()) {
        const char* value = ArgManager::GetValue(ARG_RECORDTIME);
        const float ms = float(value ? std::atof(value) : 0.0);
        // Milliseconds to ticks at 60 a second: 90000 becomes 5400.
        return Time(ms / 1000.0f * 60.0f);
    }
    Race* race = CurrentRace();
    const float record = race ? race->GetCheckPointLogic()->GetRecordTime() : 0.0f;
    // No race and no record end up here alike. The dashes keep the field on screen, where an empty
    // text would hide it.
    if (record == 0.0f) return GUIStr("-:--.---");
    return Time(record);
}

// The timer and its shadow both ask this, so they come and go together. A field without a parent,
// or under a hidden one, counts as not shown.
bool CheckpointTimerShown(const GUI* field) {
    Race* race = CurrentRace();
    const GUI* parent = field->GetParent();
    return race && race->IsAnyHumanRacing(true) && HudElement::GetRule(kCheckPointControl) != 0 &&
           !race->IsRaceOver() && !race->HasEndTick() && parent && parent->IsVisible();
}

// The division rounds down, so the timer reads 0 throughout the last second.
int CheckpointSeconds() { return CheckPointLogic::GetTimeRemaining() / kSimTicksPerSecond; }

GUIStr PositionText(GUI* field) {
    if (IsSplitTimesSetup()) return GUIStr();
    if (!RaceClockCounted()) return GUIStr("-");
    const int place = HudLeaderboard::GetLocalPlace();
    // No standings pass has found the local car yet.
    if (place < 1) return GUIStr("-");
    // White goes on first so that a car falling from first or second to a lower place loses the
    // special colour.
    field->SetColor(kWhite);
    const char* suffix = "th";
    if (place == 1) {
        suffix = "st";
        field->SetColor(kFirstColour);
    } else if (place == 2) {
        suffix = "nd";
        field->SetColor(kSecondColour);
    } else if (place == 3) {
        suffix = "rd";
    }
    GUIStr text;
    text.Format("%d%s", place, suffix);
    return text;
}

GUIStr RacerCountText() {
    if (IsSplitTimesSetup() || !RaceClockCounted()) return GUIStr();
    // The cars the standings rank: police and traffic are no racers.
    const uint32_t racers = HudLeaderboard::GetRacerCount();
    return racers > 0 ? Int(int(racers)) : GUIStr();
}

// What is left is the preset limit less the calls counted so far: a limit of 3 with 1 used gives
// 2. No calls left still shows as 0, while a car that is no cop gets no text. Missing results
// count as no calls used.
GUIStr CallsLeftText(Car_tObj* car, int kind) {
    Race* race = CurrentRace();
    const int index = car->GetCarIndex();
    if (!race || !race->IsCop(index)) return GUIStr();
    RaceResults* results = ResultsOf(index);
    const int used = results ? results->GetCounter(kind) : 0;
    return Int(Race::GetPresetEventLimit(kind) - used);
}

}  // namespace

HudText::HudText(GUI* parent) : FlashText(parent), HudElement(this) { ModifyStyle(GS_TAB, GS_DISABLE); }

// The standings hold the box's widgets; they go with the layout.
HudText::~HudText() {
    if (mDisplayType == HT_LEADERBOARD_BOX) HudLeaderboard::Discard();
}

GUIStr HudText::FormatTime(float ticks) {
    GUIStr out;
    FE_FormatRaceTime(&out, ticks, kTimeLimit, kTimeFormat);
    return out;
}

void HudText::ResetSharedState() {
    // The struct outlives the fields, so making a new layout does not clear it by itself.
    gShared = SharedState();
    ResetSplitState();
}
int HudText::GetLastBeepedSecond() { return gShared.lastBeep; }

int HudText::LoadMembers(GResourceFile* file) {
    GUI_ReadEnum(file, "HudText.mDisplayType", mDisplayType, HudText_TypeTable, HT_STATIC);
    return FlashText::LoadMembers(file);
}

int HudText::SaveMembers(GResourceFile* file) {
    GUI_WriteEnum(file, "HudText.mDisplayType", mDisplayType, HudText_TypeTable, HT_STATIC);
    return FlashText::SaveMembers(file);
}

void HudText::OnBegin() {
    FlashText::OnBegin();
    // In the layout editor the field keeps its text and its place: nothing is cleared and no slide
    // starts.
    if (IsDesignMode()) return;
    SetText(GUIStr());
    // The user data holds the best lap that ComputeText last flashed for this field, 0 for none.
    SetUserData(0);
    if (GDC* dc = GUI::GetDC()) {
        m_aCPFont[0] = dc->FindFont(GUIStr("Nhud Med"));
        m_aCPFont[1] = dc->FindFont(GUIStr("Nhud Lrg"));
    }
    SSASSERT_EXPR(m_aCPFont[0] != 0, "(m_aCPFont[0] != NULL)", "Failed to load required font handle");
    SSASSERT_EXPR(m_aCPFont[1] != 0, "(m_aCPFont[1] != NULL)", "Failed to load required font handle");
    StartSlide();
}

void HudText::Flash() {
    // Looks at the text already set on the field, so a caller with a new text has to set it before
    // flashing.
    if (GetText().IsEmpty() || !SimClock::Get().IsRaceStarted()) return;
    FlashText::Flash();
}

int HudText::EventProc(int id, int p1, int p2) {
    if (id == GEVENT_HUDREFRESH && !IsDesignMode()) Update();
    return FlashText::EventProc(id, p1, p2);
}

// Moves the field out from wherever it stands, so it must be at its layout place when this is
// called. AdvanceSlide takes the same distance back; a second call halfway would leave the field
// off its place for good.
void HudText::StartSlide() {
    const Slide slide = SlideOf(mDisplayType);
    mSlideProgress = 0;
    mSlideDirection = slide.direction;
    mSlideDistance = slide.distance;
    if (!slide.distance) return;
    GRect bounds = GetBounds();
    switch (slide.direction) {
    case 0: bounds.x += slide.distance; break;
    case 1: bounds.x -= slide.distance; break;
    case 2: bounds.y += slide.distance; break;
    case 3: bounds.y -= slide.distance; break;
    }
    SetBounds(bounds);
}

void HudText::AdvanceSlide() {
    // Also ends at once for fields with no slide, whose distance and progress are both 0.
    if (mSlideProgress >= mSlideDistance) return;
    GRect bounds = GetBounds();
    switch (mSlideDirection) {
    case 0: bounds.x -= kSlideStep; break;
    case 1: bounds.x += kSlideStep; break;
    case 2: bounds.y -= kSlideStep; break;
    case 3: bounds.y += kSlideStep; break;
    }
    SetBounds(bounds);
    mSlideProgress += kSlideStep;
}

void HudText::Update() {
    Car_tObj* car = GetCar();
    // With no driven car the text is cleared but the visibility is left as it is, and the slide
    // waits.
    if (!car || !car->GetAIVehicle()) {
        SetText(GUIStr());
        return;
    }
    AdvanceSlide();
    GUIStr text;
    if (!ComputeText(car, &text)) return;
    // The field is only hidden here; the text set before stays in it until a new one arrives.
    if (text.IsEmpty()) {
        Show(false);
        return;
    }
    Show(true);
    SetText(text);
}

bool HudText::ComputeText(Car_tObj* car, GUIStr* text) {
    Race* race = CurrentRace();
    const int index = car->GetCarIndex();
    const bool cop = race && race->IsCop(index);
    const int raceType = HudElement::GetRule(kRaceType);
    switch (mDisplayType) {
    case HT_SPEED: *text = SpeedText(car, true); break;
    case HT_SPEEDRAW: *text = SpeedText(car, false); break;
    case HT_GEAR: *text = GearText(car); break;
    case HT_TRANSMISION: *text = TransmissionText(car); break;
    case HT_TACH: *text = TachText(car); break;
    case HT_STATS_1:
    case HT_STATS_2:
        // The difference of the types is the column in StatOf. Without a race the text stays empty
        // and the field hides.
        if (race) *text = StatValue(StatOf(raceType, mDisplayType - HT_STATS_1), race, index, cop);
        break;
    case HT_STATSLABEL_1:
    case HT_STATSLABEL_2: *text = StatLabel(StatOf(raceType, mDisplayType - HT_STATSLABEL_1), cop); break;
    case HT_STATS_3: *text = RecordText(); break;
    case HT_STATSLABEL_3: *text = "Record"; break;
    case H_CHECKPOINT_TIME:
        if (!CheckpointTimerShown(this)) break;
        if (!RaceClockCounted()) {
            *text = "-";
            break;
        }
        {
            const int seconds = CheckpointSeconds();
            if (seconds > kBeepSeconds) {
                SetColor(kTimerColour);
                // Once the time is back above the limit, as after an extension, the mark is
                // cleared so that the next countdown beeps from its first second again.
                gShared.lastBeep = -1;
            } else {
                SetColor(kTimerAlertColour);
                // Many refreshes fall within one second, and comparing with the last second beeped
                // keeps it to one sound for each.
                if (seconds != gShared.lastBeep) {
                    AudioClc_PlaySound(kBeepSound, 2, 64, 127, 0, 0);
                    gShared.lastBeep = seconds;
                }
            }
            *text = Int(seconds);
        }
        break;
    case HT_CP_TIME_SHADOW:
        // Takes the same seconds as the timer but has no dash before the clock runs, and leaves
        // colour and sound to the timer.
        if (CheckpointTimerShown(this) && RaceClockCounted()) *text = Int(CheckpointSeconds());
        break;
    case HT_CHECKPOINT_TIME_TITLE: *text = "Time"; break;
    // Returning false keeps Update from showing the field again.
    case HT_RACE_POSITION: Show(false); return false;
    case HT_MUSIC:
        Show(true);
        // The counter is spent one for each refresh. At 0 the text stays empty, and Update hides
        // the field again in spite of the Show above.
        if (gMusicHintCounter > 0) {
            *text = "HOLD TO CHANGE VOLUME";
            --gMusicHintCounter;
        }
        break;
    // The box runs the standings; its own text and the other leaderboard fields stay as they are.
    case HT_LEADERBOARD_BOX: mLeaderboard.Update(this); return false;
    case HT_LEADERBOARD_ELEMENT: return false;
    case HT_SPLITS_OVERALL: *text = OverallText(); break;
    case HT_SPLITS_OVERALL_TITLE: *text = OverallTitleText(); break;
    case HT_QUICK_SPLIT_VIEW: *text = QuickSplitText(); break;
    case HT_TIME_EXTENSION: *text = TimeExtensionText(); break;
    case HT_SPLITS_TITLE: *text = IsSplitTimesSetup() ? "Sections" : "Position"; break;
    case HT_POSITION: *text = PositionText(this); break;
    case HT_SHIFT_NOW:
        if (HudShiftLight::IsShiftNow() && race && race->GetFinishTime(0) < float(kShiftAlertTicks)) {
            *text = "SHIFT !";
        } else {
            // Update merely hides a field whose text is empty, so the old call to shift has to be
            // cleared here.
            SetText(GUIStr());
        }
        break;
    case HT_POS_DIVIDER:
        if (!IsSplitTimesSetup() && RaceClockCounted()) *text = "/";
        break;
    case HT_NUM_RACERS: *text = RacerCountText(); break;
    case HT_IND_ROADBLOCKS: *text = CallsLeftText(car, kCallRoadblock); break;
    case HT_IND_HELI: *text = CallsLeftText(car, kCallHeli); break;
    case HT_IND_BACKUP: *text = CallsLeftText(car, kCallBackup); break;
    default:
        // Both runs of types turn into an index from 0 to 9, so the constants in each run must
        // follow one another without gaps.
        if (mDisplayType >= HT_SPLITS_SPLIT_1_CURRENT && mDisplayType <= HT_SPLITS_SPLIT_10_CURRENT)
            *text = SplitValueText(int(mDisplayType - HT_SPLITS_SPLIT_1_CURRENT));
        else if (mDisplayType >= HT_SPLITS_SPLIT_1_CURRENT_TITLE && mDisplayType <= HT_SPLITS_SPLIT_10_CURRENT_TITLE)
            *text = SplitTitleText(int(mDisplayType - HT_SPLITS_SPLIT_1_CURRENT_TITLE));
        // The difference fields, the static and the unknown types stay hidden.
        break;
    }
    if (mDisplayType == HT_STATS_2 || mDisplayType == HT_STATSLABEL_2 || mDisplayType == HT_STATS_1 ||
        mDisplayType == HT_STATSLABEL_1) {
        // Types up to HT_STATS_2 count from HT_STATS_1 and the rest from the first label, which
        // relies on the values being numbered below the labels. In a free run both HT_STATS_2 and
        // HT_STATSLABEL_2 come out as kStatBest.
        const Stat stat = StatOf(raceType, int(mDisplayType - (mDisplayType <= HT_STATS_2 ? HT_STATS_1 : HT_STATSLABEL_1)));
        if (stat == kStatBest) {
            const int best = BestLap(index);
            // A new best lap flashes the value and its label once each, since each field keeps the
            // lap in its own user data. The 0 and -1 from BestLap mean there is no lap to flash
            // for.
            if (best > 0 && uint32_t(best) != GetUserData()) {
                SetUserData(uint32_t(best));
                // Flash does nothing while the set text is empty, and Update sets the new text
                // only after this function returns.
                if (!text->IsEmpty()) SetText(*text);
                Flash();
            }
        }
    }
    return true;
}
