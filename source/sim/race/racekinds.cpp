#include "source/sim/race/racekinds.h"

#include "source/utilities/memory/memclass.h"

namespace {

// The result race is a copy of the live race's own kind.
template <class Kind>
Race* CloneAs(const Kind& race, const char* name) {
    return new (name, Race_MemClass()) Kind(race);
}

}  // namespace

StandardRace::StandardRace(int playSetup, int raceType) : Race(playSetup, raceType) {
    SetFlags(0, 1);
}
Race* StandardRace::Clone() { return CloneAs(*this, "clonedQuotaObject2"); }

SingleRace::SingleRace(int playSetup, int raceType) : StandardRace(playSetup, raceType) {
    SetFlags(0, 1);
}
Race* SingleRace::Clone() { return CloneAs(*this, "clonedQuotaObjecta"); }

LapKnockout::LapKnockout(int playSetup, int raceType) : StandardRace(playSetup, raceType) {
    SetFlags(0, 1);
}
Race* LapKnockout::Clone() { return CloneAs(*this, "clonedQuotaObject6"); }

TournamentRace::TournamentRace(int playSetup, int raceType) : StandardRace(playSetup, raceType) {}
Race* TournamentRace::Clone() { return CloneAs(*this, "clonedQuotaObjectd"); }

TimeTrial::TimeTrial(int playSetup, int raceType) : StandardRace(playSetup, raceType) {
    SetFlags(0, 1);
}
Race* TimeTrial::Clone() { return CloneAs(*this, "clonedTimeTrialObject"); }

FreeRun::FreeRun(int playSetup, int raceType) : StandardRace(playSetup, raceType) {
    SetFlags(0, 0);
}
Race* FreeRun::Clone() { return CloneAs(*this, "clonedQuotaObject4"); }

TimedStandardRace::TimedStandardRace(int playSetup, int raceType) : StandardRace(playSetup, raceType) {}
Race* TimedStandardRace::Clone() { return CloneAs(*this, "clonedQuotaObject7"); }

TimedRaceBase::TimedRaceBase(int playSetup, int raceType) : Race(playSetup, raceType) {
    SetFlags(1, 1);
}
Race* TimedRaceBase::Clone() { return CloneAs(*this, "clonedQuotaObjectb"); }

QuotaChallengeRace::QuotaChallengeRace(int playSetup, int raceType) : TimedRaceBase(playSetup, raceType) {
    SetFlags(1, 1);
}
Race* QuotaChallengeRace::Clone() { return CloneAs(*this, "clonedQuotaObject9"); }

CopVsPerp::CopVsPerp(int playSetup, int raceType) : TimedRaceBase(playSetup, raceType) {
    SetFlags(0, 0);
}
Race* CopVsPerp::Clone() { return CloneAs(*this, "clonedQuotaObject1"); }

QuotaRace::QuotaRace(int playSetup, int raceType) : TimedRaceBase(playSetup, raceType) {
    SetFlags(1, 1);
}
Race* QuotaRace::Clone() { return CloneAs(*this, "clonedQuotaObject8"); }

DualQuotaRace::DualQuotaRace(int playSetup, int raceType) : QuotaRace(playSetup, raceType) {
    SetFlags(1, 1);
}
Race* DualQuotaRace::Clone() { return CloneAs(*this, "clonedQuotaObject0"); }

BustedQuotaRace::BustedQuotaRace(int playSetup, int raceType) : TimedRaceBase(playSetup, raceType) {
    SetFlags(1, 1);
}
Race* BustedQuotaRace::Clone() { return CloneAs(*this, "clonedQuotaObject3"); }

ArrestQuotaRace::ArrestQuotaRace(int playSetup, int raceType) : TimedRaceBase(playSetup, raceType) {
    SetFlags(1, 1);
}
Race* ArrestQuotaRace::Clone() { return CloneAs(*this, "clonedQuotaObject5"); }
