// Record runs: the local player's best run on a track, kept slice by slice of race distance.
#pragma once

#include "source/utilities/debug/calltrace.h"

class CarRecordTracking {
public:
    // Every AI pass, on the current run.
    void Track() { CallTrace_Note("CarRecordTracking::Track"); }
    // The wall collision's report for the run's car: 0 when a test point met no wall.
    void SetWallContact(int touching) { m_wallContact = touching; }
    int GetWallContact() const { return m_wallContact; }
    // The speed (m/s) the loaded record run kept for 5-metre slice i of race distance; 0 where
    // nothing was recorded. No record run is loaded yet, so every slice is 0.
    enum { MAX_SLICE_TIMES = 10000 };
    float GetSliceSpeed(int iIx) const;

private:
    int m_wallContact = 0;
};

// The run of the first local human car in the current race.
CarRecordTracking* CarRecordTracking_CurrentRun();
