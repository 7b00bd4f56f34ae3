// The current race: its rules of play from the start to the results.
#pragma once

#include "source/utilities/debug/calltrace.h"

class Race {
public:
    // Ends the race after that many seconds (0: now).
    void EndRace(int seconds) { CallTrace_Note("Race::EndRace", seconds); }
};
