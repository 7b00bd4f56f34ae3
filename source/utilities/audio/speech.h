// Speech: the commentator's lines and the police radio. The speech player chooses the sentence
// for every event posted here and asks for its samples, which play back to back on one stream.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

struct SPCH_REQUEST;
namespace AI {
class Chase;
}

// Set while the speech stream has queued requests; refreshed every frame.
extern int gSpeechPlaying;

class Speech : public GameSystem {
public:
    enum {
        kNumBanks = 450,
        kNumLanguages = 9,
        kStreamRequests = 26,
        kStreamChunks = 300,
        kStreamExtraBytes = 0x2f800,
        kRadioAllowance = 22,
        kRepeatTicks = 1200,  // 20 s: a unit that speaks again within it says so
        kNameSize = 64,
        kPathSize = 260,
    };

    Speech();
    ~Speech() override;
    void SystemInit() override;
    void SystemDeInit() override;
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override;
    void FrontEndInit() override;
    void FrontEndDeInit() override;
    void PostInit() override;

    // Loading.
    void ChooseLanguage();
    void Load();
    void LoadBanks();
    void LoadBank(int bankNum, const char* bank, const char* viv, const char* folder);
    // The bank's header inside a speechdr.viv image of archiveSize bytes, null when the image is
    // not a sound archive or has no such entry.
    static void* FindBankHeader(void* archive, int32_t archiveSize, const char* folder, const char* bank,
                                uint32_t* size);
    void Unload();
    void OpenStream();
    void CloseStream();

    // Every frame: the stream's queue and the speech-playing flag.
    void Update();
    // Stops the stream and drops its queued requests; that call's code.
    int StopSpeech();
    bool IsPlaying() const { return gSpeechPlaying != 0; }
    // The speech player's sample request: the bank's archive queued from the sample's position.
    int PlaySample(int bankId, int position, int size);

    // The commentator.
    void SayCar(int car);
    void SayTrack(int track);
    // 0 the last lap starts, 1 the lap call, 2 a player is knocked out of a lap-knockout race.
    void SayLapCall(int code);
    void SayResult(int position1, int position2);
    // The start countdown's beeps: 3, 2 and 1 the short one, 0 the long one; -1 (the start is
    // behind) plays nothing.
    void PlayCountdownCue(int step);
    // The medal announcement after a race: 1 gold, 2 silver, 3 bronze.
    void PlayMedalCue(int cue, int n);
    void SayTactic(int code);
    // The location id of the first landmark whose radius holds the position, -1 when none.
    int FindLocation(const float position[3]) const;
    static int SpeedMask(int mph);
    static uint32_t CarMask(int car);
    static uint32_t TrackMask(int track);

    // The police radio. u: the speaking unit, 0..2 a patrol unit, 3 a roadblock.
    void PoliceRadio(int kind, int u, int, int, int, int colour, int carMask, int speed, int n, int, int location);
    // The speech player's area sentence (event 221), which the player cop's backup call says
    // between its two radio messages; dropped, as a radio message is, when the radio cannot speak.
    void AreaSentence();
    // Gives out a unit id for a chase: the first free one, or the first reserved id again for
    // the stored key.
    int AssignUnitId(uint8_t second, int key);
    // 0 or 1 when the chase's first cop is local player 0's or 1's car, else -1.
    static int GetChasingPlayer(const AI::Chase* chase);
    static int FilterSuspectMask(int carMask);
    static bool IsGroupMask(uint32_t mask);
    void RadioClick();

    // The reserved unit ids the cop AI and the chase driver speak with (player 0 or 1).
    int GetRadioPlayer(int player) const { return player == 1 ? m_secondUnit : m_firstUnit; }
    // The chase driver's first flag: the radio is held for the single human player's chase.
    bool IsRadioReserved() const { return m_driverFlags[0] != 0; }
    void SetRadioReserved(bool on) { m_driverFlags[0] = on ? 1 : 0; }
    // Set by a human racer whose car ran over a spike strip; the police radio reads it.
    uint8_t GetSpikeStripFlag() const { return m_spikeStrip; }
    void SetSpikeStripFlag(uint8_t on) { m_spikeStrip = on; }
    uint8_t GetLatch(int i) const { return i >= 0 && i < 8 ? m_latches[i] : 0; }
    void SetLatch(int i, uint8_t on) {
        if (i >= 0 && i < 8) m_latches[i] = on;
    }

    // Per voice (0 or 1): the race refused that player cop a helicopter or a roadblock; later
    // requests then only play the refusal sound.
    bool IsHelicopterRefused(int voice) const { return m_helicopterRefused[voice == 1 ? 1 : 0] != 0; }
    void SetHelicopterRefused(int voice, bool on) { m_helicopterRefused[voice == 1 ? 1 : 0] = on ? 1 : 0; }
    bool IsRoadblockRefused(int voice) const { return m_roadblockRefused[voice == 1 ? 1 : 0] != 0; }
    void SetRoadblockRefused(int voice, bool on) { m_roadblockRefused[voice == 1 ? 1 : 0] = on ? 1 : 0; }
    // Set: a one-player game keeps the perp-sighted message of the player's cop unsaid.
    bool IsMuted() const { return m_muted != 0; }
    void SetMuted(bool on) { m_muted = on ? 1 : 0; }

    bool IsReady() const { return m_ready; }
    int GetLanguage() const { return m_language; }
    int GetRadioAllowance() const { return m_radioAllowance; }
    int GetQueued() const { return m_queued; }
    int GetStream() const { return m_stream; }

    // The bank table.
    struct Bank {
        int32_t id;        // the speech player's bank id, -1 none
        char name[kNameSize];
        char path[kPathSize];
        void* header;      // inside the speechdr.viv image
        int32_t position;  // of the bank's ".dat" entry inside its archive
    };
    const Bank& GetBank(int i) const { return m_banks[i]; }

    // A police-radio report, as its sender gave it.
    struct Request {
        int kind, unit, n, location, speed;
    };
    // Where a test sees each report as it is asked for: the game sets none.
    static void (*ms_radioWatcher)(const Request& request);

    // The unit masks, shuffled at every level start.
    static uint32_t ms_maskX[6], ms_maskY[6], ms_maskZ[4];

    // Seams: the random numbers and the stream's file queue.
    static uint32_t (*ms_random)();
    static int (*ms_queueFile)(int32_t stream, int32_t hold, const char* name, int32_t offset);
    // Tests set the ready flag and the stream queue without loading data.
    void SetReady(bool on) { m_ready = on; }
    void SetQueued(int n) { m_queued = n; }

private:
    void ClearBanks();
    void FreeData();
    void ResetState();
    void RestoreChannels();
    void Post(int event, int count, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0);
    // The police radio's steps; a RadioLine holds one report's masks and draws.
    struct RadioLine;
    int Draw100();
    void FollowUp(const RadioLine& l);
    void SpeedReport(const RadioLine& l);
    void Speeding(const RadioLine& l);
    void ArrestLine(const RadioLine& l);
    bool RadioSimpleKind(int kind, const RadioLine& l);
    void RadioPlace(const RadioLine& l);
    void RadioSuspect(const RadioLine& l);
    void RadioKnownSuspect(const RadioLine& l);
    void RadioJoin(const RadioLine& l);
    void RadioArrest(const RadioLine& l);
    void RadioChase(const RadioLine& l);
    void RadioSpeedOrPlace(const RadioLine& l);
    void RadioRoadblock(int kind, const RadioLine& l);
    void RadioFreeUnit(int kind, const RadioLine& l);

    void* m_events = nullptr;      // events.evt, bound to channel 0
    void* m_archive = nullptr;     // speechdr.viv
    int32_t m_archiveSize = 0;
    void* m_bankMemory = nullptr;  // the speech player's bank slots
    void* m_streamMemory = nullptr;
    int32_t m_stream = -1;
    bool m_ready = false;
    bool m_started = false;  // the speech library runs
    int m_queued = 0;
    int m_radioAllowance = kRadioAllowance;
    int m_language = 0;
    int32_t m_timerStart[2] = {0, 0};
    int32_t m_timerWait[2] = {10000, 10000};
    uint8_t m_driverFlags[2] = {0, 0};
    int m_kind10State = 0;
    int m_kind16Mark = 0;
    int m_firstUnit = -1, m_secondUnit = -1, m_firstKey = -1;
    int m_lastUnit = -1;
    int32_t m_lastUnitTick = 0;
    uint8_t m_spikeStrip = 0;
    uint8_t m_latches[8] = {};
    uint8_t m_helicopterRefused[2] = {};
    uint8_t m_roadblockRefused[2] = {};
    uint8_t m_muted = 0;
    Bank m_banks[kNumBanks];
};

// The speech player's sample routine.
void Speech_SampleRequest(const SPCH_REQUEST* request);
