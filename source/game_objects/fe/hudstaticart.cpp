/*
 * Decides on each HUD refresh whether a picture is visible. The event handler calls Update, which
 * needs a car with an AI vehicle and then asks IsShown for the rule of the picture's display type.
 * Most rules only read race, rule or record state, but the music icons and the off lamp use up
 * shared counters, and the shift-light element refreshes the state that the lamps read. The
 * display type is loaded and saved by name through the type table.
 */
#include "source/game_objects/fe/hudstaticart.h"

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "port/win/win.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/fe/hudshiftlight.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/cleandrivingboost.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/system_init/systemmanager.h"

// Only read here: unlike the music icons, the bad-control dot does not run its counter down when
// shown.
int gBadControlCounter = 0;

// Passed without a length, so the row of nulls must stay last. The plain numbers from 13 on have
// to match HudStaticArtType, because IsShown compares against those values.
const GIONameRow HudStaticArt_TypeTable[] = {
    {"HSA_STATIC", "unknown art", HSA_STATIC},
    {"HSA_SHIFTNOW", "lights to show shift", HSA_SHIFTNOW},
    {"HSA_IND_ROADBLOCKS", "call road block  icon", HSA_IND_ROADBLOCKS},
    {"HSA_IND_HELI", "call helicopter  icon", HSA_IND_HELI},
    {"HSA_IND_BACKUP", "call backup icon", HSA_IND_BACKUP},
    {"HSA_METRIC", "show only in metric mode", HSA_METRIC},
    {"HSA_IMPERIAL", "show only in imperial mode", HSA_IMPERIAL},
    {"HSA_MUSIC_ON", "music icon", HSA_MUSIC_ON},
    {"HSA_MUSIC_OFF", "music icon", HSA_MUSIC_OFF},
    {"HSA_MUSIC_HALF", "music icon", HSA_MUSIC_HALF},
    {"HSA_BAD_CONTROL", "red dot", HSA_BAD_CONTROL},
    {"HSA_SHIFT_LITE_ON", "shift lite on", HSA_SHIFT_LITE_ON},
    {"HSA_SHIFT_LITE_OFF", "shift lite offs", HSA_SHIFT_LITE_OFF},
    {"HSA_SPLITS_LINE_1", "splits lap line", 13},
    {"HSA_SPLITS_LINE_2", "splits time line", 14},
    {"HSA_SPLITS_LINE_3", "splits record line", 15},
    {"HSA_SPLITS_LINE_4", "pace record line", 16},
    {"HSA_SPLITS_TITLE_LINE", "pace record line", 17},
    {"HSA_LAP", "lap sprite", 18},
    {"HSA_TOTAL_TIME", "total time/running time", 19},
    {"HSA_TIME_REMAINING", "time remaining/checkpoint", 20},
    {"HSA_TIME_EXTENDED", "time extended sprite", 21},
    {"HSA_RECORD", "RECORD sprite", 22},
    {"HSA_SPLIT_TIMES", "SPLIT TIMES", 23},
    {"HSA_PACE_NAME", "pace name, name of record holder", 24},
    {"HSA_CHECKPOINT_TIME", "bar that holds time for checkpoint time", 25},
    {"HSA_TOURNAMENT_LOGO", "qxm tournament logo", 26},
    {"HSA_DIFF_ADVANCED", "advanced difficulty logo ", 27},
    {"HSA_DIFF_EXPERT", "expert difficulty logo", 28},
    {"HSA_DIFF_ADV_REC", "advanced difficulty logo for record holder ", 29},
    {"HSA_DIFF_EXP_REC", "expert difficulty logo for record holder", 30},
    {"HSA_SHADOW_ATTACK_LOGO", "shadow attack logo", 31},
    {"HSA_STAR_EMPTY1", "CDB EMPTY 1", 32},
    {"HSA_STAR_EMPTY2", "CDB EMPTY 2", 33},
    {"HSA_STAR_EMPTY3", "CDB EMPTY 3", 34},
    {"HSA_STAR_EMPTY4", "CDB EMPTY 4", 35},
    {"HSA_STAR_EMPTY5", "CDB EMPTY 5", 36},
    {"HSA_STAR_FULL1", "CDB FULL 1", 37},
    {"HSA_STAR_FULL2", "CDB FULL 2", 38},
    {"HSA_STAR_FULL3", "CDB FULL 3", 39},
    {"HSA_STAR_FULL4", "CDB FULL 4", 40},
    {"HSA_STAR_FULL5", "CDB FULL 5", 41},
    {nullptr, nullptr, 0},
};

namespace {

// A music icon shows while its counter lasts; each icon counts its own down.
bool CountDown(int& counter) {
    // A counter of 2 shows the icon for two refreshes. The counter is shared, so two pictures of
    // the same type would use it up twice as fast.
    if (counter <= 0) return false;
    --counter;
    return true;
}

bool CopCanCall(Car_tObj* car) {
    Race* race = CurrentRace();
    // The call icons are for a cop car outside network games; without a race they stay hidden.
    return race && race->IsCop(car->GetCarIndex()) && !InNetworkGame();
}

int FirstHumanDifficulty() {
    GameRules* rules = gameRules();
    // Looks at the car in slot 0, and passes -1 as the car when there are no rules.
    return GetPlayerDifficulty(rules ? rules->GetCarSlotValue(0) : -1);
}

bool RecordLoaded() {
    const CarRecordTracking* record = CarRecordTracking_Record();
    return record && record->IsLoaded();
}

int CleanDrivingStars() {
    const CleanDrivingBoost* boost = CleanDrivingBoost_Get();
    // Hundredths of boost, rounded down: 0.035 gives 3. No boost object counts as no stars.
    return boost ? int(boost->GetBoost() * 100.0f) : 0;
}

}  // namespace

HudStaticArt::HudStaticArt(GUI* parent) : GStaticImage(parent), HudElement(this) { ModifyStyle(GS_TAB, GS_DISABLE); }

int HudStaticArt::LoadMembers(GResourceFile* file) {
    // The type is read before the base class's members, and SaveMembers writes in the same order;
    // the two must change together.
    GUI_ReadEnum(file, "HudStaticArt.mDisplayType", mDisplayType, HudStaticArt_TypeTable, HSA_STATIC);
    return GStaticImage::LoadMembers(file);
}

int HudStaticArt::SaveMembers(GResourceFile* file) {
    GUI_WriteEnum(file, "HudStaticArt.mDisplayType", mDisplayType, HudStaticArt_TypeTable, HSA_STATIC);
    return GStaticImage::SaveMembers(file);
}

int HudStaticArt::EventProc(int id, int p1, int p2) {
    // In design mode the rules are skipped, so an editor's picture is not hidden by them. The base
    // class receives the event either way.
    if (id == GEVENT_HUDREFRESH && !IsDesignMode()) Update();
    return GStaticImage::EventProc(id, p1, p2);
}

void HudStaticArt::Update() {
    Car_tObj* car = GetCar();
    // The order matters: IsShown uses the car without testing it, and when the car or its AI
    // vehicle is absent no counter runs down.
    Show(car && car->GetAIVehicle() && IsShown(car));
}

// Const for the picture only: several cases change shared state, so a second call in one refresh
// would shorten the icons' time.
bool HudStaticArt::IsShown(Car_tObj* car) const {
    const uint32_t type = mDisplayType;
    switch (type) {
    case HSA_SHIFTNOW: return HudShiftLight::Update(car, timeGetTime());
    case HSA_IND_ROADBLOCKS:
    case HSA_IND_HELI:
    case HSA_IND_BACKUP: return CopCanCall(car);
    case HSA_METRIC: return GetRule(kOptionsHUDSpeedometer) != 0;
    case HSA_IMPERIAL: return GetRule(kOptionsHUDSpeedometer) == 0;
    case HSA_MUSIC_ON: return CountDown(gMusicVolumeDisplay[kMusicDisplayFull]);
    case HSA_MUSIC_OFF: return CountDown(gMusicVolumeDisplay[kMusicDisplayOff]);
    case HSA_MUSIC_HALF: return CountDown(gMusicVolumeDisplay[kMusicDisplayHalf]);
    case HSA_BAD_CONTROL: return gBadControlCounter > 0;
    case HSA_SHIFT_LITE_ON: return !car->IsAutomatic() && HudShiftLight::IsOn();
    case HSA_SHIFT_LITE_OFF: {
        // The countdown falls on each refresh that gets past this check, even while the light is
        // on and this lamp is hidden. Once it reaches zero the lamp stays dark.
        if (car->IsAutomatic() || HudShiftLight::GetOffCountdown() == 0) return false;
        const bool shown = !HudShiftLight::IsOn();
        HudShiftLight::CountDownOffLamp();
        return shown;
    }
    case HSA_SPLITS_LINE_1:
    case HSA_SPLITS_LINE_2:
    case HSA_SPLITS_LINE_3:
    case HSA_SPLITS_TITLE_LINE:
    case HSA_CHECKPOINT_TIME: return true;
    // Outside the split-times set-up this line is always shown; within it, only when there is a
    // record to pace against.
    case HSA_SPLITS_LINE_4: return !IsSplitTimesSetup() || RecordLoaded();
    case HSA_TOURNAMENT_LOGO: return GetRule(kQxmTournament) != 0;
    case HSA_DIFF_ADVANCED: return FirstHumanDifficulty() == 1;
    case HSA_DIFF_EXPERT: return FirstHumanDifficulty() == 2;
    case HSA_SHADOW_ATTACK_LOGO: return IsSplitTimesSetup() && GetRule(kQxmTournament) == 0;
    default: break;
    }
    // Empty stars do not give way to full ones: both pictures can be visible together.
    if (type >= HSA_STAR_EMPTY1 && type <= HSA_STAR_EMPTY5) return IsSplitTimesSetup();
    // Types 37 to 41 need 1 to 5 stars, so a count of 3 shows the first three.
    if (type >= HSA_STAR_FULL1 && type <= HSA_STAR_FULL5)
        return IsSplitTimesSetup() && CleanDrivingStars() >= int(type) - 36;
    // The sprites drawn by the text fields, the record holder's badges, and anything unknown.
    return false;
}
