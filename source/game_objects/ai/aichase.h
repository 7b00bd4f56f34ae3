// One pursuit of one perp by up to three cops, with its escape countdown and pursuit level, and
// the strategy the pursuit level chose. The cop dispatcher owns two of these and reuses them.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aientity.h"

namespace AI {

class CopBase;
class Helicopter;

// What the pursuit level set up for the chase.
struct PursuitStrategy {
    uint16_t strategy = 0;
    uint16_t aiCops = 0;   // computer cops that joined
    uint16_t backups = 0;  // cops to send at escalation
    int32_t roadblock = -1;  // -1 none, 0 one cop and a strip, 1 two cops, 2 two cops and a strip
    bool helicopter = false;
    void clear() { *this = PursuitStrategy{}; }
};

// The pursuit level and the escape countdown.
class BustMeter {
public:
    enum { kMaxLevel = 5 };
    void reset();
    // The countdown's length; the freeze threshold is a fifth of it.
    void setDuration(int32_t ticks);
    // The countdown runs from now, the perp counted as pressed now.
    void start(int32_t now);
    // Remaining over duration: 1 at the start, 0 once run out (and without a duration).
    float getFraction() const;
    bool isInFinalStretch() const { return m_remaining < m_freezeThreshold; }
    // The perp was last pressed more than 2 s ago.
    bool isPressureOld() const;
    // One countdown step; returns the result (2 once the countdown expired).
    int step(bool pressed);

    // The HUD's arrest meter: the countdown runs while some of it is left; the pressure lapsed
    // when the perp was not pressed lately; the share run so far.
    bool IsCounting() const { return m_duration > 0 && m_remaining > 0; }
    bool HasLapsed() const { return isPressureOld(); }
    uint32_t GetStars() const { return m_level; }
    float GetElapsedFraction() const { return m_duration > 0 ? 1.0f - getFraction() : 0.0f; }
    uint32_t getLevel() const { return m_level; }
    void setLevel(uint32_t level) { m_level = level < m_maxLevel ? level : m_maxLevel; }
    uint32_t getMaxLevel() const { return m_maxLevel; }
    int getResult() const { return m_result; }
    void setResult(int result) { m_result = result; }
    int getSerial() const { return m_serial; }
    void setSerial(int serial) { m_serial = serial; }
    int32_t getDuration() const { return m_duration; }
    int32_t getRemaining() const { return m_remaining; }
    int32_t getLastUpdate() const { return m_lastUpdate; }
    int32_t getLastPressed() const { return m_lastPressed; }
    int32_t getFreezeThreshold() const { return m_freezeThreshold; }

private:
    uint32_t m_level = 0;
    uint32_t m_maxLevel = kMaxLevel;
    int32_t m_result = 0;
    int32_t m_serial = 0;
    int32_t m_duration = 0;
    int32_t m_remaining = 0;
    int32_t m_lastUpdate = -1;
    int32_t m_lastPressed = 0;
    int32_t m_freezeThreshold = 0;
};

class Chase {
public:
    enum { maxCops = 3 };
    enum State { kFree = 0, kStarting = 1, kRunning = 2, kCopsWon = 3, kArrest = 4 };
    enum Winner { kNoWinner = 0, kCopsWin = 1, kPerpWins = 2 };

    // Seconds of the escape countdown by starting pursuit level 1..5 ("pursuitLevel_N_Duration").
    static int32_t ms_pursuitDurations[6];

    Chase() { reset(); }
    virtual ~Chase() {}

    void start(CopBase* requester, Entity* perp, int level);
    void end();
    void reset();
    // A fourth cop is refused.
    void addCop(CopBase* cop);
    void setPerp(Entity* perp);
    void LetPerpWin();
    // One countdown step with the dispatcher's pressure count; 2 when the perp escaped.
    int update(int pressure);
    void registerWinner(int winner);
    // Starting for 3 s; true while still starting.
    bool checkStartDelay();
    int32_t elapsed() const;
    bool isActive() const { return m_state != kFree; }
    bool shouldEscalate() const;
    void requestBackup();
    void setHelicopter(Helicopter* helicopter);
    Helicopter* getHelicopter() const { return m_helicopter; }
    void helicopterLeaves();
    // False only while a human perp's car is not yet parked.
    bool perpHasStopped() const;

    bool hasCop(const Entity* entity) const;
    bool isPerp(const Entity* entity) const { return entity && entity == m_perp; }
    Entity* getPerp() const { return m_perp; }
    int getNumCops() const { return int(m_copCount); }
    CopBase* getCop(int i) const { return i >= 0 && uint32_t(i) < m_copCount ? m_cops[i] : nullptr; }
    int getRoadblockId() const { return m_roadblockId; }
    void setRoadblockId(int id) { m_roadblockId = id; }
    bool isValidRoadblockId() const { return m_roadblockId != -1; }
    void clearRoadblockId() { m_roadblockId = -1; }
    int getState() const { return m_state; }
    void setState(int state) { m_state = state; }
    int getWinner() const { return m_winner; }
    // Also what the tests of the participants set.
    void setWinner(int winner) { m_winner = winner; }
    uint32_t getPursuitLevel() const { return m_bustMeter.getLevel(); }
    PursuitStrategy& getStrategy() { return m_strategy; }
    const PursuitStrategy& getStrategy() const { return m_strategy; }
    bool getSupportCalled() const { return m_supportCalled != 0; }
    void setSupportCalled(bool on) { m_supportCalled = on ? 1 : 0; }
    BustMeter* GetBustMeter() { return &m_bustMeter; }
    const BustMeter* GetBustMeter() const { return &m_bustMeter; }
    int32_t getStartTick() const { return m_startTick; }
    int32_t getCopsWonTick() const { return m_copsWonTick; }
    void clearCopsWonTick() { m_copsWonTick = 0; }
    int32_t getBackupWait() const { return m_backupWait; }
    int32_t getBackupDueTick() const { return m_backupDueTick; }
    int32_t getHelicopterLaunchTick() const { return m_helicopterLaunchTick; }

private:
    int32_t m_copsWonTick = 0;
    PursuitStrategy m_strategy;
    int32_t m_startTick = 0;
    CopBase* m_cops[maxCops] = {};
    uint32_t m_copCount = 0;
    Entity* m_perp = nullptr;
    Helicopter* m_helicopter = nullptr;
    BustMeter m_bustMeter;
    int32_t m_state = kFree;
    int32_t m_winner = kNoWinner;
    int32_t m_roadblockId = -1;
    int32_t m_backupWait = 0;
    int32_t m_backupDueTick = 0;
    uint8_t m_supportCalled = 0;
    int32_t m_helicopterLaunchTick = 0;
};

}  // namespace AI
