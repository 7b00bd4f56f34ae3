// The checkpoint countdown of a race: the race starts with a fixed time, every checkpoint the
// leading human car passes adds time, and when the time runs out a short time-out ends the game
// unless a checkpoint is reached first. It also keeps the split times of each lap, switches the
// start banner's model, runs the speed trap and keeps clients in step with the server, which
// alone decides. Nothing of it runs while the set-up's checkpoint control is 0.
#pragma once

#include <cstdint>

#include "cmn/tarn/vec3.h"

class Car_tObj;

class CheckPointLogic {
public:
    enum { MAX_SPLIT_LAPS = 10, TOTAL_SPLIT_TIMES = 25 };
    // Checkpoints 0..9; 0 is the start and finish line; 127 means the finish comes next.
    enum { kMaxCheckpoints = 10, kFinish = 127 };
    // The race-wide state flags.
    enum { kFlagTimeOut = 1, kFlagEndOfGame = 2, kFlagPassed = 4 };
    enum { kServerMessageSize = 22, kClientMessageSize = 16, kSendFlags = 0x20 };
    enum { kTimeOutTicks = 300, kChimeSound = 114 };

    CheckPointLogic();

    // Every simulation step: the countdown; true once the game has ended.
    bool Update();
    // The per-car test, from each car's AI tick.
    void CheckCar(Car_tObj* car);
    // On the authority: time for a passed checkpoint.
    void AwardCheckpoint(int passed, int next, int ticks);
    // Whole seconds that checkpoint cp adds.
    int GetCheckpointTimeBonus(int cp);
    // When the driver of car 0 is registered; and at race reset.
    void StartCountdown();
    void MeasureCheckpoints();

    // ---- the network ------------------------------------------------------------------------
    // Server only: the state to every client.
    void UpdateClients(bool checkpointPassed);
    // Server: a client's message 19. Client: the server's message 18. Both: message 56.
    void ServerCheckpointQuery(const uint8_t* message, int length);
    void ClientStateUpdate(const uint8_t* message, int length);
    void CheckpointFinishReceived();
    // The bytes of message 18 as the server would send them now.
    static void BuildServerMessage(uint8_t out[kServerMessageSize]);

    // ---- the countdown ----------------------------------------------------------------------
    // Ticks left, never below 0.
    static int GetTimeRemaining();
    static void SetTimeFromNow(int seconds);
    static void AddTime(int ticks);
    // The first finisher leaves everybody else at least 30 seconds.
    static void EnsureMinimumTime();
    static bool IsTimedOut();

    // ---- split times ------------------------------------------------------------------------
    float GetSplitTime(int lap, int ix) const;
    float GetRecordSplitTime(int lap, int ix) const;
    void SetRecordSplitTime(int lap, int ix, float value);
    void RecordSplitTime(int lap, float raceTicks);
    float SumSplitTimes() const;
    float GetSplitStartTime() const { return m_splitStartTime; }
    void SetSplitStartTime(float ticks) { m_splitStartTime = ticks; }
    int GetCurrentSplitIx() const { return m_iCurrentSplitIx; }
    int GetSplitLap() const { return m_splitLap; }
    float GetRecordTime() const { return m_recordTime; }
    void SetRecordTime(float time) { m_recordTime = time; }
    int GetSplitsBeyondThird() const { return m_splitsBeyondThird; }
    // Read and cleared by the HUD.
    bool IsNewSplit() const { return m_newSplit != 0; }
    void ClearNewSplit() { m_newSplit = 0; }
    bool IsTimerRunning() const { return m_timerRunning != 0; }
    void ClearTimerRunning() { m_timerRunning = 0; }

    // ---- the speed trap and the banner ------------------------------------------------------
    // Each AI update, for the first local human car: the lowest speed between the entry and exit
    // slices of one of the level's critical race sections.
    void UpdateSpeedTrap(Car_tObj* car);
    // The lowest speed of the last trap passed; -1.0 before any.
    static float GetLastTrapSpeed();
    // The HUD drops a reading once it has shown it.
    static void ClearLastTrapSpeed();
    // Where the start banner stands; the results camera looks from it.
    static const Vec3& GetBannerPosition();
    static int GetBannerState();
    // The finished local run beats the stored record run: its file is written, and the
    // end-of-race banner calls it a record.
    static bool IsNewRecord();

    // ---- the race-wide state ----------------------------------------------------------------
    static int GetNext();
    static int GetPrevious();
    static int GetLapCounter();
    static uint32_t GetFlags();
    static int GetDeadline();
    // The level's checkpoint chain as measured on the route; the level set-up's seam.
    static void SetCheckpoint(int number, int next, float routeDistance);
    static void SetCheckpointCount(int count);

private:
    void UpdateCheckpointModel();
    void SetCheckpointModelState(int state);
    void FinishHandling();

    float m_splitStartTime;
    int32_t m_iCurrentSplitIx;
    int32_t m_splitLap;
    int32_t m_word4;
    float m_splitTimes[MAX_SPLIT_LAPS][TOTAL_SPLIT_TIMES];
    float m_recordSplitTimes[MAX_SPLIT_LAPS][TOTAL_SPLIT_TIMES];
    float m_recordTime;
    uint8_t m_newSplit;
    uint8_t m_timerRunning;
    int32_t m_splitsBeyondThird;
};

// The first local human car has finished and is on the race's last lap.
bool IsHumanOnFinalLap();
