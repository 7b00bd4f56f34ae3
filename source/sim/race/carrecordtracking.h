// Record runs: the local player's best run on a track, kept slice by slice of race distance.
#pragma once

#include "source/utilities/debug/calltrace.h"

class CarRecordTracking {
public:
    // Every AI pass, on the current run.
    void Track() { CallTrace_Note("CarRecordTracking::Track"); }
};

// The run of the first local human car in the current race.
CarRecordTracking* CarRecordTracking_CurrentRun();
