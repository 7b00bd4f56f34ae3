// The game rules: everything that describes the game about to be played. The front end fills
// the set-up fields, the race manager builds the race from them, and every system reads them.
#pragma once

#include <cstdint>

#include "source/game_objects/fe/gameoptions.h"
#include "source/sim/race/carslot.h"
#include "source/sim/race/playersetup.h"
#include "source/utilities/system_init/gamesystem.h"

// The game set-up fields, by the numbers the front-end layouts bind their widgets to.
enum GameSetupField {
    kGameSetupNull = 0,
    kGameMode = 1,
    kRaceType = 2,
    kRaceTime = 3,
    kConnectionType = 4,
    kTrack = 5,
    kDirection = 6,
    kNumLaps = 7,
    kNumRaces = 8,
    kNight = 9,
    kWeather = 10,
    kCops = 11,
    kTraffic = 12,
    kNumPlayers = 13,
    kNumOpps = 14,
    kOppCarClass = 15,
    kOppSkill = 16,
    kLanguage = 17,
    kAudioMode = 18,
    kCamera1 = 19,
    kCamera2 = 20,
    kCamera3 = 21,
    kCar = 22,
    kCarP2 = 23,
    kTransmission = 24,
    kTransmissionP2 = 25,
    kHumanP1 = 26,
    kHumanP2 = 27,
    kOptionsView = 28,
    kOptionsGraphicsScreenRes = 29,
    kOptionsGraphicsColorDepth = 30,
    kOptionsGraphicsReflection = 31,
    kOptionsGraphicsTrackDetail = 32,
    kOptionsGraphicsCarDetail = 33,
    kOptionsGraphicsSpecialEffects = 34,
    kOptionsGraphicsViewAngle = 35,
    kOptionsGraphicsHorizon = 36,
    kOptionsGraphicsGamma = 37,
    kOptionsSplitScreenType = 38,
    kOptionsP2Vib = 39,
    kOptionsP1Vib = 40,
    kOptionsJumpCam = 41,
    kOptions360Cam = 42,
    kOptionsAutoSave = 43,
    kOptionsHUDSpeedometer = 44,
    kOptionsHUDMap = 45,
    kOptionsHUDRearViewMirror = 46,
    kOptionsHUDVisible = 47,
    kOptionsAudioMenuMusicVolume = 48,
    kOptionsAudioRaceMusicVolume = 49,
    kOptionsAudioEngineVolume = 50,
    kOptionsAudioVoiceVolume = 51,
    kOptionsAudioSfxVolume = 52,
    kOptionsFFBStickVolume = 53,
    kOptionsFFBRoadEffects = 54,
    kOptionsFFBCollision = 55,
    kOptionsFFBEngine = 56,
    kOptionsFFBRoadGrip = 57,
    kReplay = 58,
    kCopsChaseAI = 59,
    kSingleChallengeView = 60,
    kDriverStatsList = 61,
    kMPBrowserView = 62,
    kCheckPointControl = 63,
    kCheckPointStart = 64,
    kQxmTournament = 65,
    kMaxFields = 66,
};

// Opponent skill (field 16).
enum { kBeginner = 0, kIntermediate = 1, kAdvanced = 2 };
// Opponent car classes (field 15).
enum { kClass1 = 38, kClass2 = 39, kClass3 = 40, kClass4 = 41, kClass5 = 42, kRandomClass = 43, kClassSame = 44 };
// Game modes (field 1).
enum { kQuickRace = 0, kSingleChallenge = 1, kZelmoraCareer = 2, kTopCopCareer = 3, kChampionshipChallenge = 4,
       kMultiplayer = 5 };
// The last lap a participant table holds.
enum { GameRules_kMaxLaps = 100 };

// The set-up record of the game.
struct GameSetup {
    enum { kNumEventLimits = 10 };

    int32_t mReplayControls = 0;  // read by IsReplay
    uint32_t mSeed = 0;
    int32_t mGameMode = 0;
    int32_t mRaceType = 0;
    int32_t mConnectionType = 0;
    int32_t mReplay = 0;
    int32_t mRaceTime = 0;  // simulation ticks
    int32_t mNumCars = 0;
    int32_t mNumCops = 0;
    int32_t mNumPlayers = 0;
    int32_t mNumAIRacers = 0;
    int32_t mNumTrafficCars = 0;  // traffic cars with car slots of their own
    int32_t mOppCarClass = 0;
    int32_t mOppSkill = 0;
    int32_t mTraffic = 0;
    int32_t mLocalCar[2] = {0, 1};
    int32_t mCopsChaseAI = 1;
    TourneyRaceInfo mRaceInfo;
    CarSlot mCarSlots[kMaxCars];
    int32_t mEventCountLimit = 0;
    int32_t mEventLimits[kNumEventLimits] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3};

    GameSetup() {
        for (CarSlot& slot : mCarSlots) slot = CarSlot::Zeroed();
    }
};

class GameRules : public GameSystem {
public:
    enum { kMaxLocalPlayers = 2, kNumEventRules = 18, kNumMedals = 3, kScratchSize = 32 };
    // Track directions (field 6); 2 and 3 are mirrored.
    enum { kDirForward, kDirReverse, kDirMirrored, kDirMirroredReverse };

    GameRules();
    void SystemInit() override;
    void SystemDeInit() override {}
    void LevelInit() override;
    void LevelDeInit() override {}
    void LevelReset() override {}

    // One set-up field; fields outside 1..65 assert, read 0 and store nothing.
    int GetData(int field) const;
    int SetData(int field, int value);
    // The front end's setter: stores and applies what follows from the field.
    void SetDataNotify(int field, int value);
    // Re-applies every field with its current value, as a screen opens.
    void NotifyAll();
    void SetRaceType(int type);
    // A random quick race from what player 0 has unlocked.
    void RandomizeQuickRace();

    void GetEventRules(int32_t rules[kNumEventRules], int32_t medalRewards[kNumMedals]) const;
    void SetEventRules(const int32_t rules[kNumEventRules], const int32_t medalRewards[kNumMedals]);
    // The per-race event counter limits: index 10 or more reads 0 and ignores writes.
    int GetEventLimit(int index) const;
    void SetEventLimit(int index, int value);
    int GetEventCountLimit() const { return m_setup.mEventCountLimit; }
    // Player 0's tournament of the current career event in modes 2 and 4, else player 0's own.
    Tournament* GetEventTournament();
    // The highest detail level the renderer allows: kind 0 car detail, 1 track, 2 effects.
    int GetMaxDetailLevel(int kind) const;
    int GetLastLapIndex() const { return m_setup.mRaceInfo.mLaps > 0 ? m_setup.mRaceInfo.mLaps - 1 : 0; }

    int GetGameMode() const { return m_setup.mGameMode; }
    int GetRaceType() const { return m_setup.mRaceType; }
    int GetNumLaps() const { return m_setup.mRaceInfo.mLaps; }
    int GetNumRaces() const { return m_setup.mRaceInfo.mRaces; }
    int GetNumCars() const { return m_setup.mNumCars; }
    // Bounded by the slot table: every caller loops over the slots up to this count.
    void SetNumCars(int count);
    int GetNumCops() const { return m_setup.mNumCops; }
    void SetNumCops(int count) { m_setup.mNumCops = count; }
    int GetNumHumanPlayers() const { return m_setup.mNumPlayers; }
    int GetNumAIRacers() const { return m_setup.mNumAIRacers; }
    int GetNumTrafficCars() const { return m_setup.mNumTrafficCars; }
    void SetNumTrafficCars(int count) { m_setup.mNumTrafficCars = count; }
    int GetDifficulty() const { return m_setup.mOppSkill; }
    // Null for a slot outside 0..23.
    CarSlot* GetCarSlot(int slot) { return slot >= 0 && slot < kMaxCars ? &m_setup.mCarSlots[slot] : nullptr; }
    // The car slot of local player 0 or 1, -1 for none.
    int GetCarSlotValue(int player) const;
    void SetLocalCar(int carSlot, int player);
    // A local player's car: the vehicle and paint go into the player's car slot.
    void SetLocalCarChoice(int player, int vehicleId, int paint, int flag);
    PlayerSetup* GetPlayerSetup(int player);
    void SetCarAvailable(int player, int car, bool available);
    // The most support a single race's pursuits may call ("SingleRaceSupportMax" of the AI's
    // chase tuning file).
    int GetSingleRaceSupportMax() const { return m_singleRaceSupportMax; }
    void SetSingleRaceSupportMax(int value) { m_singleRaceSupportMax = value; }
    // Set once the track screen has every race of a tournament chosen; going back clears it.
    bool GetTournamentTracksFlag() const { return m_tournamentTracks != 0; }
    void SetTournamentTracksFlag(bool on) { m_tournamentTracks = on; }
    int GetTreeEvent() const { return m_treeEvent; }
    void SetTreeEvent(int event) { m_treeEvent = event; }
    void ClearTreeEvent() { m_treeEvent = -1; }
    bool IsReplay() const { return m_setup.mReplayControls != 0; }
    void SetReplay(bool on) { m_setup.mReplayControls = on; }
    bool IsMirrorMode() const {
        const int dir = m_setup.mRaceInfo.mDirection;
        return dir == kDirMirrored || dir == kDirMirroredReverse;
    }
    bool IsTwoPlayerGame() const { return false; }
    bool IsCareerMode() const { return m_setup.mGameMode >= 2 && m_setup.mGameMode <= 4; }
    int GetLanguage() const { return m_options.mLanguage; }
    GameOptions* GetDetailSettings() { return &m_options; }
    // The speaker mode: 1 stereo, 2 mono, 3 surround.
    void SetSoundMode(int mode) { m_options.mAudioMode = mode; }
    const TourneyRaceInfo& GetRaceInfo() const { return m_setup.mRaceInfo; }
    // A career or tournament race's track settings become the race's.
    void ApplyRaceInfo(const TourneyRaceInfo& info) { m_setup.mRaceInfo = info; }

    // The simulation's seed for the race; a replay keeps the recorded one.
    void SetRandomSeed(uint32_t seed) { m_setup.mSeed = seed; }
    uint32_t GetRandomSeed() const { return m_setup.mSeed; }

private:
    void BuildDataMap();
    void ReadOptionOverrides();
    void ApplyMachineClass();
    void FindRecordRun();
    void SetSingleChallengeWidgets(int field, int previousS);
    void NotifyOpponentLists(int opponents);
    void NotifyRaceTypeLists(int type);
    // Value lists for the front end, built in the scratch list.
    void NotifyRange(int field, int lo, int hi);
    void NotifyValues(int field, const int32_t* values, int count);
    bool PickQuickRaceTrack(PlayerSetup* setup);
    void PickQuickRaceCar(PlayerSetup* setup);

    int32_t m_scratch[kScratchSize] = {};
    GameSetup m_setup;
    int32_t m_checkPointControl = 0;
    int32_t m_checkPointStart = 0;
    int32_t m_qxmTournament = 0;
    GameOptions m_options;
    int32_t m_singleChallengeView = 0;
    PlayerSetup m_playerSetup[kMaxLocalPlayers];
    int32_t m_eventRules[kNumEventRules] = {};
    int32_t m_medalRewards[kNumMedals] = {};
    int32_t m_optionsView = 0;
    int32_t m_mpBrowserView = 0;
    int32_t m_spare = 0;  // fields 31 and 61
    int32_t m_treeEvent = 0;
    int32_t m_singleRaceSupportMax = 0;
    uint8_t m_tournamentTracks = 0;
    int32_t* m_dataMap[kMaxFields] = {};
};

// Clamps to lo..hi; a lo above hi is first lowered to hi.
int ClampToRange(int value, int lo, int hi);

// Machine tests over the processor clock and the render device.
bool IsWeakAtiAdapter();
bool IsMidRangeMachine();
bool IsWeakAdapter();
bool IsOldNvidiaAdapter();

// Set when a recorded run was found for the race: it drives as the one AI opponent.
uint8_t GameRules_GetGlobalFlag();
void GameRules_SetGlobalFlag(uint8_t flag);
