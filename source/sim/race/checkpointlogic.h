// The checkpoint countdown of a race: deadlines between checkpoints that end the game when
// time runs out. Until the checkpoints are measured on a track, it never runs out.
#pragma once

class CheckPointLogic {
public:
    // True when time ran out this step.
    bool Update() { return m_timeUp; }
    void StartCountdown() { m_counting = true; }
    void MeasureCheckpoints() {}
    bool IsCounting() const { return m_counting; }
    // Until the checkpoints exist, tests run the time out.
    void SetTimeUp(bool up) { m_timeUp = up; }

private:
    bool m_counting = false;
    bool m_timeUp = false;
};
