/*
 * Keeps a race's setup, the game options and a table of pointers that lets the menus reach both by
 * field number. GetData and SetData go straight through that table, while SetDataNotify stores a
 * value and also runs its side effects on related settings and on the front end's widgets. At
 * start-up the defaults come first, then the command line, then the machine's detail levels, and
 * last the search for a record run, which depends on the car, laps and direction already being
 * settled. Quick races are drawn at random from what the first player's setup has unlocked, and
 * their track must be chosen before their laps.
 */
#include "source/sim/race/gamerules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/rand.h"
#include "pc/tarn/cpu.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aiprototype.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/graphicsscreen.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/network/netgame.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/textureconversion.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "vexl/device.h"

namespace {

// One flag for the whole program rather than one per GameRules object. SystemInit clears it and
// FindRecordRun raises it when a matching file is found.
uint8_t gRecordRun = 0;

// The clocks are thresholds for the value CPU_getinfo returns, and the vendors are PCI vendor
// numbers that AdapterIs places in the upper half of an adapter id.
enum : uint32_t {
    kMidRangeClock = 800000000u,
    kHighEndClock = 1200000000u,
    kMidRangeTextureFormat = 97,
    kVendorAti = 0x1002,
    kVendorNvidia = 0x10DE,
};
enum { kDefaultVehicle = 15, kAlternateSkin = 16, kQuickRaceCars = 86 };

// An option's value read as a decimal number; text that is not a number reads 0.
int OptionValue(uint32_t option) { return std::atoi(ArgManager::GetValue(option)); }

// Overrides `value` with the option's, clamped, when the option is given.
void OverrideClamped(int32_t* value, uint32_t option, int lo, int hi) {
    // An absent option leaves the earlier value untouched, so the default must already be stored.
    // For laps, with the range 1 to 10, an option of 50 gives 10, and text that is not a number
    // reads 0 and ends up as 1.
    if (ArgManager::IsSet(option)) *value = ClampToRange(OptionValue(option), lo, hi);
}

// There is no range check here, so a negative or very large number is stored as it was typed.
void Override(int32_t* value, uint32_t option) {
    if (ArgManager::IsSet(option)) *value = OptionValue(option);
}

// The vendor fills the upper 16 bits and the device the lower 16: 0x1002 with 0x5144 is compared
// as 0x10025144. With no adapter, every comparison is false.
bool AdapterIs(uint32_t vendor, uint32_t device) {
    return gRenderAdapter && gRenderAdapter->mAdapterId == (vendor << 16 | device);
}

// Null until a vehicle manager exists, so callers test the result before looking anything up.
VehicleId* Vehicles() {
    VehicleManager* manager = vehicleManager();
    return manager ? manager->GetVehicleIdTable() : nullptr;
}

// The test is an actual open for reading, so a file that is present but cannot be opened counts as
// absent.
bool FileExists(const char* name) {
    FILE* f = Fs_fopen(name, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}


// The count sizes every loop over the slot table: more cars than it holds are cut, with a line.
int32_t CarCountWithin(int32_t count) {
    // A negative total, which a negative opponent option can produce, becomes an empty race.
    if (count < 0) return 0;
    if (count <= kMaxCars) return count;
    DEBUGPRINTF("GameRules: %d cars asked for, the race holds %d\n", int(count), int(kMaxCars));
    return kMaxCars;
}

}  // namespace

// An inverted range collapses onto its upper bound: value 5 with lo 8 and hi 3 returns 3.
int ClampToRange(int value, int lo, int hi) {
    if (lo > hi) lo = hi;
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}

bool IsWeakAtiAdapter() { return AdapterIs(kVendorAti, 0x5144) || AdapterIs(kVendorAti, 0x5159); }
// Wider than IsWeakAtiAdapter by one device. IsMidRangeMachine uses the narrower test, so device
// 0x4C59 does not by itself fail the mid-range check.
bool IsWeakAdapter() { return IsWeakAtiAdapter() || AdapterIs(kVendorAti, 0x4C59); }
bool IsOldNvidiaAdapter() { return AdapterIs(kVendorNvidia, 0x0020); }

// The three conditions must all hold. The clock is tested first, so a slow processor is settled
// without asking about the texture format.
bool IsMidRangeMachine() {
    return CPU_getinfo() >= kMidRangeClock && TexConv_IsFormatSupported(kMidRangeTextureFormat) && !IsWeakAtiAdapter();
}

uint8_t GameRules_GetGlobalFlag() { return gRecordRun; }
void GameRules_SetGlobalFlag(uint8_t flag) { gRecordRun = flag; }

// The table holds addresses of members of this very object, so a memberwise copy would go on
// reading and writing the original's fields.
GameRules::GameRules() { BuildDataMap(); }

// Fields 29, 30 and 37 live with the graphics page; 31 and 61 share the spare value.
void GameRules::BuildDataMap() {
    int32_t** m = m_dataMap;
    TourneyRaceInfo& race = m_setup.mRaceInfo;
    GameOptions& o = m_options;
    m[kGameMode] = &m_setup.mGameMode;
    m[kRaceType] = &m_setup.mRaceType;
    m[kRaceTime] = &m_setup.mRaceTime;
    m[kConnectionType] = &m_setup.mConnectionType;
    m[kTrack] = &race.mTrack;
    m[kDirection] = &race.mDirection;
    m[kNumLaps] = &race.mLaps;
    m[kNumRaces] = &race.mRaces;
    m[kNight] = &race.mNight;
    m[kWeather] = &race.mWeather;
    m[kCops] = &race.mCops;
    m[kTraffic] = &m_setup.mTraffic;
    m[kNumPlayers] = &m_setup.mNumPlayers;
    m[kNumOpps] = &m_setup.mNumAIRacers;
    m[kOppCarClass] = &m_setup.mOppCarClass;
    m[kOppSkill] = &m_setup.mOppSkill;
    m[kLanguage] = &o.mLanguage;
    m[kAudioMode] = &o.mAudioMode;
    // The three camera fields must have consecutive numbers, because the loop reaches the second
    // and third by adding to kCamera1.
    for (int i = 0; i < 3; ++i) m[kCamera1 + i] = &o.mCamera[i];
    // Fields exist for the first two car slots only. The player 2 number must directly follow the
    // player 1 number for car, transmission and human flag alike.
    for (int i = 0; i < 2; ++i) {
        m[kCar + i] = &m_setup.mCarSlots[i].mVehicleId;
        m[kTransmission + i] = &m_setup.mCarSlots[i].mTransmission;
        m[kHumanP1 + i] = &m_setup.mCarSlots[i].mHuman;
    }
    m[kOptionsView] = &m_optionsView;
    m[kOptionsGraphicsScreenRes] = &gGraphicsScreenRes;
    m[kOptionsGraphicsColorDepth] = &gGraphicsColorDepth;
    m[kOptionsGraphicsReflection] = &m_spare;
    m[kOptionsGraphicsTrackDetail] = &o.mTrackDetail;
    m[kOptionsGraphicsCarDetail] = &o.mCarDetail;
    m[kOptionsGraphicsSpecialEffects] = &o.mSpecialEffects;
    m[kOptionsGraphicsViewAngle] = &o.mViewAngle;
    m[kOptionsGraphicsHorizon] = &o.mHorizon;
    m[kOptionsGraphicsGamma] = &gGraphicsGamma;
    m[kOptionsSplitScreenType] = &o.mSplitScreenType;
    m[kOptionsP2Vib] = &o.mP2Vib;
    m[kOptionsP1Vib] = &o.mP1Vib;
    m[kOptionsJumpCam] = &o.mJumpCam;
    m[kOptions360Cam] = &o.m360Cam;
    m[kOptionsAutoSave] = &o.mAutoSave;
    m[kOptionsHUDSpeedometer] = &o.mHUDSpeedometer;
    m[kOptionsHUDMap] = &o.mHUDMap;
    m[kOptionsHUDRearViewMirror] = &o.mHUDRearViewMirror;
    m[kOptionsHUDVisible] = &o.mHUDVisible;
    m[kOptionsAudioMenuMusicVolume] = &o.mMenuMusicVolume;
    m[kOptionsAudioRaceMusicVolume] = &o.mRaceMusicVolume;
    m[kOptionsAudioEngineVolume] = &o.mEngineVolume;
    m[kOptionsAudioVoiceVolume] = &o.mVoiceVolume;
    m[kOptionsAudioSfxVolume] = &o.mSfxVolume;
    for (int i = 0; i < 5; ++i) m[kOptionsFFBStickVolume + i] = &o.mLevels[i];
    m[kReplay] = &m_setup.mReplay;
    m[kCopsChaseAI] = &m_setup.mCopsChaseAI;
    m[kSingleChallengeView] = &m_singleChallengeView;
    m[kDriverStatsList] = &m_spare;
    m[kMPBrowserView] = &m_mpBrowserView;
    m[kCheckPointControl] = &m_checkPointControl;
    m[kCheckPointStart] = &m_checkPointStart;
    m[kQxmTournament] = &m_qxmTournament;
}

void GameRules::SetNumCars(int count) { m_setup.mNumCars = CarCountWithin(count); }

// An index outside the table reads as 0 if execution gets past the asserts. One inside it is
// dereferenced without a null test, so a new field number needs its entry in BuildDataMap.
int GameRules::GetData(int field) const {
    SSASSERT(field != kGameSetupNull, "bad index into m_dataMap");
    SSASSERT(field < kMaxFields, "bad index into m_dataMap");
    if (field <= kGameSetupNull || field >= kMaxFields) return 0;
    return *m_dataMap[field];
}

// Returns the value passed in even when the index was rejected, so the result does not prove that
// anything was stored. No range is applied to the value itself.
int GameRules::SetData(int field, int value) {
    SSASSERT(field != kGameSetupNull, "bad index into m_dataMap");
    SSASSERT(field < kMaxFields, "bad index into m_dataMap");
    if (field > kGameSetupNull && field < kMaxFields) *m_dataMap[field] = value;
    return value;
}

// ---- start-up -------------------------------------------------------------------------------

void GameRules::SystemInit() {
    GameSetup& s = m_setup;
    m_optionsView = 1;
    m_mpBrowserView = 1;
    s.mNumPlayers = 1;
    s.mNumTrafficCars = 0;
    s.mNumAIRacers = ArgManager::IsSet(ARG_AICARS) ? OptionValue(ARG_AICARS) : 0;
    // With 7 opponents requested the sum is 0 + 1 + 7 = 8, before the limit of the slot table is
    // applied.
    s.mNumCars = CarCountWithin(s.mNumTrafficCars + s.mNumPlayers + s.mNumAIRacers);
    s.mOppCarClass = kClass5;
    s.mOppSkill = kIntermediate;
    s.mReplayControls = 0;
    // The processor's time stamp counter gives a different seed from one start to the next.
    s.mSeed = uint32_t(Clock::ReadTsc());
    s.mGameMode = kSingleChallenge;
    s.mRaceType = 0;
    ReadOptionOverrides();
    ApplyMachineClass();
    // These two follow ApplyMachineClass because it writes both fields unconditionally; placed
    // earlier, the player's options would be lost.
    OverrideClamped(&m_options.mCarDetail, ARG_CARDETAIL, 0, 4);
    OverrideClamped(&m_options.mTrackDetail, ARG_TRACKDETAIL, 0, 4);
    m_options.mViewAngle = 1;
    m_options.mHorizon = 1;
    m_options.mCamera[0] = 3;
    m_options.mCamera[1] = 0;
    m_options.mCamera[2] = 4;
    // FindRecordRun can raise the flag but does not lower it, so it is cleared before the search.
    GameRules_SetGlobalFlag(0);
    // The search may change the opponent count, so it is skipped when opponents were requested or
    // when the game starts as a network server or joins one. Asking for 0 opponents counts as not
    // asking.
    if (s.mNumAIRacers == 0 && !ArgManager::IsSet(ARG_SERVER) && !ArgManager::IsSet(ARG_JOIN)) FindRecordRun();
}

// Steps 2 to 9 of the start: the race settings, the options and the car slots.
void GameRules::ReadOptionOverrides() {
    // Where a setting has an option, its default is stored first and the option read afterwards.
    // Swapping the two would wipe out the player's choice.
    GameSetup& s = m_setup;
    TourneyRaceInfo& race = s.mRaceInfo;
    // With the menus running, these two options are ignored and the mode and type set by
    // SystemInit stand.
    if (ArgManager::IsSet(ARG_NOFRONTEND)) {
        OverrideClamped(&s.mGameMode, ARG_MODE, 0, 5);
        OverrideClamped(&s.mRaceType, ARG_TYPE, 0, 13);
    }
    m_checkPointControl = 1;
    m_checkPointStart = 60;
    Override(&m_checkPointControl, ARG_CHECKPOINTS);
    Override(&m_checkPointStart, ARG_CHECKPOINTSTART);
    race.mTrack = 0;
    race.mDirection = 0;
    Override(&race.mDirection, ARG_TRACKDIRECTION);
    m_qxmTournament = 0;
    Override(&m_qxmTournament, ARG_QXMTOURNAMENT);
    race.mLaps = 2;
    OverrideClamped(&race.mLaps, ARG_LAPS, 1, 10);
    // Without the menus the "difficulty" option (EASY, MEDIUM, HARD) is the only way to set the
    // race's difficulty, which the police read for their pursuit levels.
    if (ArgManager::IsSet(ARG_DIFFICULTY)) s.mOppSkill = AI::GetDifficulty();
    race.mRaces = 1;
    race.mNight = 0;
    race.mWeather = 0;
    race.mCops = 1;
    s.mNumCops = 0;
    s.mTraffic = 0;
    s.mNumTrafficCars = 0;
    // Local players 0 and 1 drive slots 0 and 1. LevelInit withdraws this pairing in an active
    // network game.
    s.mLocalCar[0] = 0;
    s.mLocalCar[1] = 1;

    m_options.mAudioMode = 1;
    m_options.mLanguage = TextSys_GetLanguage();
    const int language = m_options.mLanguage;
    // Both ends are included, and a language outside the span turns this off. The HUD option does
    // not affect it, unlike the three settings below.
    m_options.mHUDSpeedometer = language >= TEXT_FRENCH && language <= TEXT_KOREAN ? 1 : 0;
    const int hud = ArgManager::IsSet(ARG_HUDOFF) ? 0 : 1;
    m_options.mHUDMap = hud;
    m_options.mHUDRearViewMirror = hud;
    m_options.mHUDVisible = hud;

    CarSlot& first = s.mCarSlots[0];
    first.mTransmission = 1;
    Override(&first.mTransmission, ARG_TRANS);
    first.mHuman = 1;
    first.mRemote = 0;
    first.mPlayerNumber = 0;
    Override(&first.mPlayerNumber, ARG_PLAYERNUMBER);
    // The default goes in before the name is looked up, so both refusals below keep it simply by
    // not writing.
    first.mVehicleId = kDefaultVehicle;
    if (ArgManager::IsSet(ARG_CAR)) {
        // An unknown name would later index the vehicle table and name no record file.
        VehicleId* vehicles = Vehicles();
        // A known car whose files the data set lacks would fail as its body is built, with the race
        // under way: it is refused here, as an unknown one is.
        const int id = vehicles ? vehicles->GetIdByName(ArgManager::GetValue(ARG_CAR)) : -1;
        // The order matters: a failed lookup or a missing table gives -1, which stops the test
        // before the table is used.
        if (id >= 0 && vehicles->CanBuild(id))
            first.mVehicleId = id;
        else if (id >= 0)
            DEBUGPRINTF("GameRules: the car \"%s\" is not in the data set (no CARS\\%s\\bounds.ini), keeping vehicle "
                        "%d\n",
                        ArgManager::GetValue(ARG_CAR), vehicles->GetName(id), int(kDefaultVehicle));
        else
            DEBUGPRINTF("GameRules: unknown car \"%s\", keeping vehicle %d\n", ArgManager::GetValue(ARG_CAR),
                        int(kDefaultVehicle));
    }
    // An option given with no text leaves the slot's skin as it was.
    if (ArgManager::IsSet(ARG_SKIN) && ArgManager::GetValue(ARG_SKIN)[0])
        first.mSkin = AI::SkinFromName(ArgManager::GetValue(ARG_SKIN));
    // Starts at 1 because slot 0 has just been filled from the options.
    for (int i = 1; i < kMaxCars; ++i) {
        s.mCarSlots[i].mTransmission = 1;
        s.mCarSlots[i].mHuman = 0;
        s.mCarSlots[i].mRemote = 0;
    }
}

// Sets track, car and effects detail by machine: 1, 0, 1 below mid-range; 2, 3, 3 in the middle;
// 2, 4 and 3 or 4 at the top. A clock reading of 1000000000 on a machine that passes the other
// mid-range tests gives the middle set.
void GameRules::ApplyMachineClass() {
    GameOptions& o = m_options;
    if (!IsMidRangeMachine()) {
        o.mTrackDetail = 1;
        o.mCarDetail = 0;
        o.mSpecialEffects = 1;
        return;
    }
    o.mTrackDetail = 2;
    // The clock alone is not enough: without the driver capability flag a fast machine stays in
    // the middle group.
    const bool highEnd = CPU_getinfo() >= kHighEndClock && Vexl::GetDriverCapabilityFlag();
    if (!highEnd) {
        o.mCarDetail = 3;
        o.mSpecialEffects = 3;
        return;
    }
    o.mCarDetail = 4;
    const char* description = gRenderAdapter ? gRenderAdapter->mDescription : "";
    // Both words must appear in the description to lower the effects to 3; a RADEON without 8500
    // still gets 4.
    o.mSpecialEffects = std::strstr(description, "RADEON") && std::strstr(description, "8500") ? 3 : 4;
}

// A record run of this race on file drives as the one AI opponent.
void GameRules::FindRecordRun() {
    const int car = getFirstLocalHumanCarIndex();
    const CarSlot* slot = GetCarSlot(car);
    VehicleId* vehicles = Vehicles();
    const char* name = slot && vehicles ? vehicles->GetName(slot->mVehicleId) : nullptr;
    if (!name) return;  // no vehicle, no record file
    const int difficulty = GetPlayerDifficulty(car);
    const int direction = m_setup.mRaceInfo.mDirection;
    const int laps = m_setup.mRaceInfo.mLaps;
    char path[260];
    // The tournament's file name also carries the tournament and player numbers, and there is no
    // second folder to fall back on as there is for an ordinary race.
    if (m_qxmTournament) {
        std::snprintf(path, sizeof path, "%s\\track%d_tournament%d_player%d_car_%s_diff%d_mirror%d_laps%d.bin",
                      "records\\tournament", OptionValue(ARG_TRACK), int(m_qxmTournament),
                      OptionValue(ARG_PLAYERTOURNYNUMBER), name, difficulty, direction, laps);
    } else {
        const char* format = "%s\\track%d_car_%s_diff%d_mirror%d_laps%d.bin";
        // Track 3, car X, difficulty 1, direction 0 and 2 laps look for
        // records\cabinet\track3_car_X_diff1_mirror0_laps2.bin, then for the same name under
        // records\default. A difference in any one of these settings means another file, so a run
        // is not reused for a race it does not match.
        std::snprintf(path, sizeof path, format, "records\\cabinet", OptionValue(ARG_TRACK), name, difficulty,
                      direction, laps);
        if (!FileExists(path))
            std::snprintf(path, sizeof path, format, "records\\default", OptionValue(ARG_TRACK), name, difficulty,
                          direction, laps);
    }
    // Leaving here keeps the flag at 0 and the opponent count as it was.
    if (!FileExists(path)) return;
    GameRules_SetGlobalFlag(1);
    m_setup.mNumAIRacers = 1;
}

void GameRules::LevelInit() {
    // In an active network game the start-up slots do not apply. Both local players go to -1, the
    // value GetCarSlotValue also gives for an invalid player, until SetLocalCar assigns them.
    NetGame* net = netgame();
    if (!net || !net->IsActive()) return;
    m_setup.mLocalCar[0] = -1;
    m_setup.mLocalCar[1] = -1;
}

// ---- accessors ------------------------------------------------------------------------------

int GameRules::GetCarSlotValue(int player) const {
    SSASSERT(player >= 0 && player < kMaxLocalPlayers, "player index invalid");
    return player >= 0 && player < kMaxLocalPlayers ? m_setup.mLocalCar[player] : -1;
}

// The slot comes first and the player second, the reverse of SetLocalCarChoice; both are integers,
// so the compiler will not catch a swap. The slot number is stored unchecked.
void GameRules::SetLocalCar(int carSlot, int player) {
    const int localHumanIndex = player;
    SSASSERT(localHumanIndex >= 0, "player index invalid");
    SSASSERT(localHumanIndex < kMaxLocalPlayers, "player index invalid");
    if (localHumanIndex >= 0 && localHumanIndex < kMaxLocalPlayers) m_setup.mLocalCar[localHumanIndex] = carSlot;
}

// The choice is written to whichever slot the player currently drives, so SetLocalCar has to come
// first when that slot changes. A player without a valid slot is ignored, and the last argument is
// unused.
void GameRules::SetLocalCarChoice(int player, int vehicleId, int paint, int) {
    const int localHumanIndex = player;
    SSASSERT(localHumanIndex < kMaxLocalPlayers, "player index invalid");
    if (localHumanIndex < 0 || localHumanIndex >= kMaxLocalPlayers) return;
    CarSlot* slot = GetCarSlot(m_setup.mLocalCar[localHumanIndex]);
    if (!slot) return;
    slot->mVehicleId = vehicleId;
    slot->mSkin = paint;
}

// Callers must allow for null on an invalid player, as SetCarAvailable does. The pointer refers to
// storage inside this object.
PlayerSetup* GameRules::GetPlayerSetup(int player) {
    SSASSERT(player >= 0 && player < kMaxLocalPlayers, "player<kMaxLocalPlayers");
    return player >= 0 && player < kMaxLocalPlayers ? &m_playerSetup[player] : nullptr;
}

void GameRules::SetCarAvailable(int player, int car, bool available) {
    if (PlayerSetup* setup = GetPlayerSetup(player)) setup->SetCarAvailable(car, available);
}

// The sizes come from the members, since array parameters carry no length. The caller must supply
// kNumEventRules and kNumMedals entries in full.
void GameRules::GetEventRules(int32_t rules[kNumEventRules], int32_t medalRewards[kNumMedals]) const {
    std::memcpy(rules, m_eventRules, sizeof m_eventRules);
    std::memcpy(medalRewards, m_medalRewards, sizeof m_medalRewards);
}

void GameRules::SetEventRules(const int32_t rules[kNumEventRules], const int32_t medalRewards[kNumMedals]) {
    std::memcpy(m_eventRules, rules, sizeof m_eventRules);
    std::memcpy(m_medalRewards, medalRewards, sizeof m_medalRewards);
}

// A result of 0 can mean either a stored zero or an index out of range.
int GameRules::GetEventLimit(int index) const {
    return index >= 0 && index < GameSetup::kNumEventLimits ? m_setup.mEventLimits[index] : 0;
}

void GameRules::SetEventLimit(int index, int value) {
    if (index >= 0 && index < GameSetup::kNumEventLimits) m_setup.mEventLimits[index] = value;
}

// In the two career modes the current tree event's tournament is preferred, and the first player's
// own tournament is used when no such event is found. The result points into that player's data
// and must not be freed.
Tournament* GameRules::GetEventTournament() {
    PlayerSetup& player = m_playerSetup[0];
    if (m_setup.mGameMode == kZelmoraCareer || m_setup.mGameMode == kChampionshipChallenge) {
        if (CareerEvent* event = player.GetCareerEvent(m_setup.mGameMode, m_treeEvent)) return &event->mTournament;
    }
    return player.GetTournament();
}

// With no adapter both flag words count as 0, so kind 0 gives 4 and kind 1 gives 2. An unknown
// kind gives 0.
int GameRules::GetMaxDetailLevel(int kind) const {
    const uint32_t flags0 = gRenderAdapter ? gRenderAdapter->mFlags[0] : 0;
    const uint32_t flags1 = gRenderAdapter ? gRenderAdapter->mFlags[1] : 0;
    switch (kind) {
    case 0: return flags0 & 1 ? 3 : 4;
    case 1: return flags1 & 0x20000 ? 3 : 2;
    case 2: return RenderTarget_IsSupported() ? 4 : 3;
    default: return 0;
    }
}

// ---- the front end's setter -----------------------------------------------------------------

void GameRules::NotifyValues(int field, const int32_t* values, int count) {
    // Excess values are dropped to fit m_scratch. NotifyRange fills the same buffer, so its
    // contents last only until the next list is sent.
    if (count > kScratchSize) count = kScratchSize;
    for (int i = 0; i < count; ++i) m_scratch[i] = values[i];
    FE::NotifyInterface(field, count, m_scratch);
}

void GameRules::NotifyRange(int field, int lo, int hi) {
    // Both ends are included. A range with lo above hi, such as 0 to -1, sends an empty list,
    // which the race type table relies on.
    int count = 0;
    for (int v = lo; v <= hi && count < kScratchSize; ++v) m_scratch[count++] = v;
    FE::NotifyInterface(field, count, m_scratch);
}

void GameRules::SetDataNotify(int field, int value) {
    // Taken before the switch stores anything, because the widget code compares the old figure
    // with the new one. One player against one opponent gives 1 + 1 - 1 = 1.
    const int previousS = m_setup.mNumAIRacers + 1 - m_setup.mNumPlayers;
    switch (field) {
    case kGameMode:
        // The mode is stored before the draw because SetRaceType, called from there, reads it to
        // decide whether to send its lists.
        SetData(field, value);
        if (value == kQuickRace) RandomizeQuickRace();
        return;
    case kRaceType: SetRaceType(value); return;
    case kTrack: {
        SetData(field, value);
        TrackManager* tracks = trackManager();
        // kTrack accepts any number, but the track manager is told only of 0 to 11.
        if (tracks && value >= 0 && value < 12) tracks->SetCurrentTrack(value);
        static const int32_t kDryWeather[] = {0, 2, 3};
        static const int32_t kWetWeather[] = {0, 1, 3};
        // Tracks 6 to 8 offer weather 0, 2 and 3, and the others 0, 1 and 3. This changes the
        // choices on offer, not the weather already stored.
        NotifyValues(kWeather, value >= 6 && value <= 8 ? kDryWeather : kWetWeather, 3);
        return;
    }
    // Only the upper end is limited. A lap count of -1 passes and is later replaced with 2 by
    // SetRaceType.
    case kNumLaps: SetData(field, value > GameRules_kMaxLaps ? GameRules_kMaxLaps : value); return;
    case kLanguage:
        // Spares a full text reload when the language is unchanged, as happens whenever NotifyAll
        // sends the current values back.
        if (value == m_options.mLanguage) return;
        SetData(field, value);
        TextSys_PrepareReload();
        TextSys_Load(value);
        return;
    case kOptionsGraphicsSpecialEffects:
        SetData(field, value);
        if (SystemManager* m = systemManager())
            if (LOD* lod = m->GetLOD()) lod->LoadLevelSettings();
        return;
    case kCops:
    case kNumPlayers:
        // Outside a single challenge the new value is dropped, not stored. The opponent count
        // below is stored in every mode.
        if (m_setup.mGameMode != kSingleChallenge) return;
        SetData(field, value);
        SetSingleChallengeWidgets(field, previousS);
        return;
    case kNumOpps:
        SetData(field, value);
        if (m_setup.mGameMode == kSingleChallenge)
            SetSingleChallengeWidgets(field, previousS);
        else
            NotifyOpponentLists(value);
        return;
    default: SetData(field, value); return;
    }
}

void GameRules::NotifyOpponentLists(int opponents) {
    const bool knockOut = m_setup.mRaceType == 1;
    // Two players with no opponents have nothing to choose, so both lists are emptied.
    if (opponents == 0 && m_setup.mNumPlayers == 2) {
        FE::NotifyInterface(kOppCarClass, 0, m_scratch);
        FE::NotifyInterface(kOppSkill, 0, m_scratch);
        return;
    }
    if (opponents <= 1) {
        FE::NotifyInterfaceList(kOppCarClass, "<CAR>");
        NotifyRange(kOppCarClass, 0, 23);
        NotifyRange(kOppSkill, 0, 2);
        if (knockOut) {
            // A knock-out ties laps to opponents, so the opponent count is the one lap choice
            // offered.
            NotifyValues(kNumLaps, &opponents, 1);
        } else {
            static const int32_t kOneOrSeven[] = {1, 7};
            NotifyValues(kNumOpps, kOneOrSeven, 2);
        }
        return;
    }
    FE::NotifyInterfaceList(kOppCarClass, "<OPP_CLASS>");
    NotifyRange(kOppSkill, 0, 2);
    if (knockOut) NotifyValues(kNumLaps, &opponents, 1);
}

// The single-challenge page's widgets after a change of cops, players or opponents.
void GameRules::SetSingleChallengeWidgets(int field, int previousS) {
    // One player with 7 opponents gives 7, and two players with 7 opponents give 6. In view 1,
    // zero disables the car choice, one offers single cars and more offers classes.
    const int s = m_setup.mNumAIRacers + 1 - m_setup.mNumPlayers;
    const bool copsOn = m_setup.mRaceInfo.mCops != 0;
    if (m_singleChallengeView == 1) {
        if (s == 0) {
            FE::NotifyInterfaceEnable(kOppCarClass, false);
            // The skill stays selectable while cops are on even without opponents, since the
            // police use it too.
            if (copsOn)
                FE::NotifyInterfaceEnable(kOppSkill, true);
            else if (field == kCops)
                FE::NotifyInterfaceEnable(kOppSkill, false);
        } else if (s == 1) {
            FE::NotifyInterfaceList(kOppCarClass, "<CAR>");
            FE::NotifyInterfaceEnable(kOppCarClass, true);
            FE::NotifyInterfaceEnable(kOppSkill, true);
        } else {
            FE::NotifyInterfaceEnable(kOppSkill, true);
            FE::NotifyInterfaceEnable(kOppCarClass, true);
            // The list is replaced only on leaving the single-car case; otherwise the one already
            // shown is kept.
            if (previousS == 1) FE::NotifyInterfaceList(kOppCarClass, "<OPPONENT_CARS_SINGLE_RACE>");
        }
        return;
    }
    const int opponents = m_setup.mNumAIRacers;
    if (field == kCops) {
        FE::NotifyInterfaceEnable(kOppSkill, copsOn || opponents != 0);
        return;
    }
    if (field == kNumPlayers) {
        if (m_setup.mNumPlayers == 2) {
            static const int32_t kTwoPlayerOpponents[] = {0, 1, 7};
            NotifyValues(kNumOpps, kTwoPlayerOpponents, 3);
        } else {
            static const int32_t kOneOrSeven[] = {1, 7};
            NotifyValues(kNumOpps, kOneOrSeven, 2);
            if (opponents == 0) {
                // Back to one player with no opponents left, a count must be picked. A class value
                // below kRandomClass gives one opponent, anything else gives 7. SetData is used
                // because SetDataNotify would lead back into this method.
                const bool oneCar = m_setup.mOppCarClass < kRandomClass;
                SetData(kNumOpps, oneCar ? 1 : 7);
                FE::NotifyInterfaceValue(kNumOpps, oneCar ? 1 : 7);
                FE::NotifyInterfaceList(kOppCarClass, oneCar ? "<CAR>" : "<OPPONENT_CARS_SINGLE_RACE>");
                FE::NotifyInterfaceEnable(kNumOpps, true);
                FE::NotifyInterfaceEnable(kOppCarClass, true);
            }
        }
        FE::NotifyInterfaceEnable(kOppSkill, true);
        FE::NotifyInterfaceEnable(kCops, true);
        return;
    }
    if (opponents == 0) {
        FE::NotifyInterfaceEnable(kOppCarClass, false);
        if (!copsOn) FE::NotifyInterfaceEnable(kOppSkill, false);
        return;
    }
    FE::NotifyInterfaceList(kOppCarClass, opponents == 1 ? "<CAR>" : "<OPPONENT_CARS_SINGLE_RACE>");
    FE::NotifyInterfaceEnable(kOppCarClass, true);
    FE::NotifyInterfaceEnable(kOppSkill, true);
}

void GameRules::SetRaceType(int type) {
    m_setup.mRaceType = type;
    // A count of -1 becomes 2 first, and type 5 then overrides whatever is there with 100.
    if (m_setup.mRaceInfo.mLaps == -1) m_setup.mRaceInfo.mLaps = 2;
    if (type == 5) m_setup.mRaceInfo.mLaps = 100;
    // The range check protects the six-row table in NotifyRaceTypeLists. A single challenge leaves
    // here with type and laps stored, but without new lists or a change to the cop flag.
    if (m_setup.mGameMode == kSingleChallenge || type < 0 || type > 5) return;
    NotifyRaceTypeLists(type);
    m_setup.mCarSlots[0].mCop = type == 4 ? 1 : 0;
}

// The laps, races, opponents, cops and traffic a race type offers.
void GameRules::NotifyRaceTypeLists(int type) {
    struct Range {
        int lo, hi;
    };
    struct Lists {
        Range laps, races, opponents, cops, traffic;
    };
    // The row number is the race type. Row 2 offers 1 to 8 laps, 1 to 7 races and exactly 8
    // opponents; the 0 to -1 laps of row 4 mean an empty list.
    static const Lists kLists[6] = {
        {{1, 8}, {1, 1}, {0, 7}, {0, 2}, {0, 3}},  {{0, -1}, {1, 1}, {1, 8}, {0, 2}, {0, 3}},
        {{1, 8}, {1, 7}, {8, 8}, {0, 2}, {0, 3}},  {{1, 8}, {1, 1}, {0, 0}, {0, 2}, {0, 3}},
        {{0, -1}, {1, 1}, {0, 8}, {1, 1}, {0, 3}}, {{1, 100}, {1, 1}, {0, 0}, {0, 0}, {0, 0}},
    };
    const Lists& l = kLists[type];
    if (type == 1) {
        // A knock-out runs one lap per opponent.
        if (m_setup.mNumAIRacers == 0) m_setup.mNumAIRacers = 1;
        // With 3 opponents, 3 becomes the only lap choice, the stored lap count and the value
        // shown.
        const int32_t opponents = m_setup.mNumAIRacers;
        NotifyValues(kNumLaps, &opponents, 1);
        m_setup.mRaceInfo.mLaps = opponents;
        FE::NotifyInterfaceValue(kNumLaps, opponents);
    } else {
        NotifyRange(kNumLaps, l.laps.lo, l.laps.hi);
    }
    NotifyRange(kNumRaces, l.races.lo, l.races.hi);
    NotifyRange(kNumOpps, l.opponents.lo, l.opponents.hi);
    // The count may have just been raised from 0 to 1, so the widget is told again once its list
    // is in place.
    if (type == 1) FE::NotifyInterfaceValue(kNumOpps, m_setup.mNumAIRacers);
    NotifyRange(kCops, l.cops.lo, l.cops.hi);
    NotifyRange(kTraffic, l.traffic.lo, l.traffic.hi);
    if (type == 4) m_setup.mRaceTime = 18000;
}

void GameRules::NotifyAll() {
    // Writing each value back to itself triggers its side effects, which brings the front end into
    // step. In quick race mode this also draws a new random race.
    for (int field = 1; field < kMaxFields; ++field) SetDataNotify(field, GetData(field));
}

// ---- quick race -----------------------------------------------------------------------------

void GameRules::RandomizeQuickRace() {
    // The type goes first because SetRaceType can change the laps and the first slot's cop flag,
    // which are given their quick race values further down.
    SetDataNotify(kRaceType, 0);
    m_setup.mNumPlayers = 1;
    CarSlot& first = m_setup.mCarSlots[0];
    first.mHuman = 1;
    first.mCop = 0;
    first.mTraffic = 0;
    first.mSkin = 0;
    PlayerSetup* setup = &m_playerSetup[0];
    PickQuickRaceTrack(setup);
    PickQuickRaceCar(setup);
    m_setup.mNumAIRacers = 7;
    VehicleId* vehicles = Vehicles();
    // The opponents' class follows the player's car, so this must come after PickQuickRaceCar.
    m_setup.mOppCarClass = vehicles ? vehicles->GetClass(first.mVehicleId) : kClass5;
    m_setup.mOppSkill = kBeginner;
    TrackManager* tracks = trackManager();
    // Reads the current track, so the track must have been picked by now: two laps on a loop, one
    // otherwise.
    m_setup.mRaceInfo.mLaps = tracks && tracks->IsLooped() ? 2 : 1;
    m_setup.mTraffic = int(RAND_get() % 4);
    m_setup.mRaceInfo.mCops = 1;
}

// An unlocked track and direction; kTrack itself is left alone.
bool GameRules::PickQuickRaceTrack(PlayerSetup* setup) {
    TrackManager* tracks = trackManager();
    const int numTracks = tracks ? tracks->GetTrackCount() : 0;
    int count = 0;
    for (int t = 0; t < numTracks; ++t)
        for (int d = 0; d < PlayerSetup::kNumDirections; ++d) count += setup->IsTrackUnlocked(t, d);
    // Pairs of track and direction are counted first and one is then drawn, so a track open both
    // ways has two chances. With 5 pairs and a random 12, r is 2 and the third pair wins. The zero
    // test avoids a division by zero.
    int r = count ? int(RAND_get() % uint32_t(count)) : 0;
    for (int t = 0; t < numTracks; ++t)
        for (int d = 0; d < PlayerSetup::kNumDirections; ++d) {
            // The countdown runs only for unlocked pairs because the first test cuts it short.
            // Both passes must use the same condition, or r would no longer match the count.
            if (!setup->IsTrackUnlocked(t, d) || r-- != 0) continue;
            tracks->SetCurrentTrack(t);
            m_setup.mRaceInfo.mDirection = d;
            return true;
        }
    return false;
}

// A car the player may drive that has a skin, is not traffic and can be built (the AI's model
// table names it); with none the car stays.
void GameRules::PickQuickRaceCar(PlayerSetup* setup) {
    VehicleId* vehicles = Vehicles();
    if (!vehicles) return;
    // Shared by the counting and the choosing pass so that the two cannot disagree. A title skin
    // is enough when the car has no numbered ones.
    auto qualifies = [&](int car) {
        const VehicleIdRecord* record = vehicles->GetRecord(car);
        return record && setup->IsCarAvailable(car) && (record->mSkinCount > 0 || record->mHasTitleSkin) &&
               !record->mTraffic && AI::ValidCarModel(car) >= 0;
    };
    int count = 0;
    for (int car = 0; car < kQuickRaceCars; ++car) count += qualifies(car);
    if (count == 0) return;
    int r = int(RAND_get() % uint32_t(count));
    for (int car = 0; car < kQuickRaceCars; ++car) {
        if (!qualifies(car) || r-- != 0) continue;
        const VehicleIdRecord* record = vehicles->GetRecord(car);
        CarSlot& first = m_setup.mCarSlots[0];
        first.mVehicleId = car;
        // When the record found carries a different id from the one asked for, the slot keeps the
        // requested id and takes skin 16. Otherwise the skin is random from 0 to mSkinCount - 1,
        // or 0 for a car with just a title skin.
        if (record->mId != car)
            first.mSkin = kAlternateSkin;
        else
            first.mSkin = record->mSkinCount > 0 ? int(RAND_get() % uint32_t(record->mSkinCount)) : 0;
        return;
    }
}
