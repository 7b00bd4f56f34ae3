// The coordinator of police work in a race: chases, backups, roadblocks and arrests.
#pragma once

namespace AI {

class CopDispatcher {
public:
    static CopDispatcher* instance();
    // Once at AI start-up: the chase tuning file.
    void LoadChaseDefs() {}
    void update() {}
    void levelReset() {}
    void LevelDeInit() { m_active = false; }

    // Ends every pursuit (the race's end).
    void StopPursuits() { ++m_stops; }
    int m_stops = 0;

    bool IsArrestSequencePlaying() const { return m_arrestInProgress; }
    void setArrestInProgress(bool on) { m_arrestInProgress = on; }

private:
    bool m_active = false;
    bool m_arrestInProgress = false;
};

}  // namespace AI
