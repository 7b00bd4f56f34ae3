// The coordinator of police work in a race: chases, backups, roadblocks and arrests.
#pragma once

#include "source/utilities/debug/calltrace.h"

namespace AI {

class CopBase;

class CopDispatcher {
public:
    enum { kMaxPatrolCops = 8, kMaxRoadblockCops = 4 };
    static CopDispatcher* instance();
    // Once at AI start-up: the chase tuning file.
    void LoadChaseDefs() {}
    void levelInit() {
        m_active = true;
        m_numCops = m_numRoadblockCops = 0;
    }
    void update() {}
    void levelReset() {}
    void LevelDeInit() {
        m_active = false;
        m_numCops = m_numRoadblockCops = 0;
    }
    // A patrol cop joins the dispatcher's cops; false when they are full (the cop stays unmanaged).
    bool addCop(CopBase* cop) {
        if (m_numCops >= kMaxPatrolCops) return false;
        m_cops[m_numCops++] = cop;
        return true;
    }
    bool addRoadblockCop(CopBase* cop);
    int getNumCops() const { return m_numCops; }
    int getNumRoadblockCops() const { return m_numRoadblockCops; }
    // The level's spike strips, once the cars are made.
    void createSpikeStrips() { CallTrace_Note("AI::CopDispatcher::createSpikeStrips"); }
    // The roadblock locations of the level.
    void levelInitRoadblockLocations() { CallTrace_Note("AI::CopDispatcher::levelInitRoadblockLocations"); }

    // Ends every pursuit (the race's end).
    void StopPursuits() { ++m_stops; }
    int m_stops = 0;

    // "freezeCops" of the chase definitions: every car stops where it is.
    bool freezeCops() const { return m_freezeCops; }
    void setFreezeCops(bool on) { m_freezeCops = on; }
    // Set while a computer racer is chased: no second one may be.
    bool m_AIRacerIsInChase = false;

    bool IsArrestSequencePlaying() const { return m_arrestInProgress; }
    void setArrestInProgress(bool on) { m_arrestInProgress = on; }

private:
    bool m_active = false;
    bool m_arrestInProgress = false;
    bool m_freezeCops = false;
    CopBase* m_cops[kMaxPatrolCops] = {};
    int m_numCops = 0;
    CopBase* m_roadblockCops[kMaxRoadblockCops] = {};
    int m_numRoadblockCops = 0;
};

}  // namespace AI
