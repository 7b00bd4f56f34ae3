// The race kinds: each is a race that replaces a few of the base's operations. The
// constructors set the reward flag and the second flag; each kind clones into its own kind.
#pragma once

#include "source/sim/race/race.h"

class StandardRace : public Race {
public:
    StandardRace(int playSetup, int raceType);
    Race* Clone() override;
};

class SingleRace : public StandardRace {
public:
    SingleRace(int playSetup, int raceType);
    Race* Clone() override;
};

class LapKnockout : public StandardRace {
public:
    LapKnockout(int playSetup, int raceType);
    Race* Clone() override;
};

class TournamentRace : public StandardRace {
public:
    TournamentRace(int playSetup, int raceType);
    Race* Clone() override;
};

class TimeTrial : public StandardRace {
public:
    TimeTrial(int playSetup, int raceType);
    Race* Clone() override;
};

class FreeRun : public StandardRace {
public:
    FreeRun(int playSetup, int raceType);
    Race* Clone() override;
};

class TimedStandardRace : public StandardRace {
public:
    TimedStandardRace(int playSetup, int raceType);
    Race* Clone() override;
};

class TimedRaceBase : public Race {
public:
    TimedRaceBase(int playSetup, int raceType);
    Race* Clone() override;
};

class QuotaChallengeRace : public TimedRaceBase {
public:
    QuotaChallengeRace(int playSetup, int raceType);
    Race* Clone() override;
};

class CopVsPerp : public TimedRaceBase {
public:
    CopVsPerp(int playSetup, int raceType);
    Race* Clone() override;
};

class QuotaRace : public TimedRaceBase {
public:
    QuotaRace(int playSetup, int raceType);
    Race* Clone() override;
};

class DualQuotaRace : public QuotaRace {
public:
    DualQuotaRace(int playSetup, int raceType);
    Race* Clone() override;
};

class BustedQuotaRace : public TimedRaceBase {
public:
    BustedQuotaRace(int playSetup, int raceType);
    Race* Clone() override;
};

class ArrestQuotaRace : public TimedRaceBase {
public:
    ArrestQuotaRace(int playSetup, int raceType);
    Race* Clone() override;
};
