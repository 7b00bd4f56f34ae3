// The checkpoint countdown of a race: deadlines between checkpoints that end the game when
// time runs out. Until the checkpoints are measured on a track, it never runs out.
#pragma once

#include "cmn/tarn/vec3.h"
#include "source/utilities/debug/calltrace.h"

class Car_tObj;

class CheckPointLogic {
public:
    // True when time ran out this step.
    bool Update() { return m_timeUp; }
    void StartCountdown() { m_counting = true; }
    void MeasureCheckpoints() {}
    bool IsCounting() const { return m_counting; }
    // The per-car checkpoint test, from each car's AI tick.
    void CheckCar(Car_tObj*) { CallTrace_Note("CheckPointLogic::CheckCar"); }
    // The speed trap of the first local human car, from each AI tick.
    void UpdateSpeedTrap(Car_tObj*) { CallTrace_Note("CheckPointLogic::UpdateSpeedTrap"); }
    // Whole seconds left on the checkpoint clock, 0 under one second; unlimited until the
    // checkpoints exist.
    int GetSecondsLeft() const { return m_timeUp ? 0 : 1 << 20; }
    // Until the checkpoints exist, tests run the time out.
    void SetTimeUp(bool up) { m_timeUp = up; }
    // Where the start banner stands; the results camera looks from it.
    const Vec3& GetBannerPosition() const { return m_bannerPosition; }
    void SetBannerPosition(const Vec3& p) { m_bannerPosition = p; }

private:
    bool m_counting = false;
    bool m_timeUp = false;
    Vec3 m_bannerPosition;
};
