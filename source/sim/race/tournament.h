// The packed state of a tournament: a series of races, how every car is set up and where
// every car finished. Each player set-up and each career event keeps one inside the profile
// file, so the layout is fixed: 620 bytes.
#pragma once

#include <cstdint>

#include "source/sim/race/carslot.h"

// One car of the tournament: a bit-field word, the skin and one further value.
struct TournamentCar {
    uint32_t mBits;
    int32_t mSkin;
    int32_t mValue;
};
static_assert(sizeof(TournamentCar) == 12, "tournament car");

class Tournament {
public:
    // The state word can name 9 races, but only 8 races have descriptions and places.
    enum { kMaxRaces = 8, kNoPointsPlace = 'H', kFallbackVehicle = 9 };

    void Reset();
    void Start();
    void Stop() { m_state &= ~1u; }
    bool IsRunning() const { return m_state & 1; }
    int GetCurrentRace() const { return Bits(4, 4); }
    int GetNumRaces() const { return Bits(1, 3) + 2; }
    // Kept within 2 races (the least the word holds) and the races that have descriptions and places.
    void SetNumRaces(int races);
    bool IsComplete() const { return GetCurrentRace() == GetNumRaces(); }
    // The next race; past the last the tournament is complete and stops.
    void Advance();
    void StepBack();

    int GetNumHumans() const { return Bits(8, 1) ? 2 : 1; }
    void SetNumHumans(int count) { SetBits(8, 1, count >= 2); }
    int GetNumAI() const { return Bits(9, 3); }
    void SetNumAI(int count) { SetBits(9, 3, count); }
    int GetNumCops() const { return Bits(12, 4); }
    void SetNumCops(int count) { SetBits(12, 4, count); }
    bool HasCops() const { return GetNumCops() > 0; }
    int GetNumTrafficCars() const { return Bits(16, 2); }
    void SetNumTrafficCars(int count) { SetBits(16, 2, count); }
    int GetTraffic() const { return Bits(18, 2); }
    void SetTraffic(int traffic) { SetBits(18, 2, traffic); }
    int GetOppSkill() const { return Bits(20, 4); }
    void SetOppSkill(int skill) { SetBits(20, 4, skill); }
    int GetOppCarClass() const { return Bits(24, 7); }
    void SetOppCarClass(int carClass) { SetBits(24, 7, carClass); }
    int GetNumCars() const { return GetNumHumans() + GetNumAI() + GetNumCops(); }

    // Race descriptions; races 8 and above have none.
    void GetRaceInfo(int race, TourneyRaceInfo* info) const;
    void SetRaceInfo(int race, const TourneyRaceInfo& info);
    int GetRaceTrack(int race) const;

    void PackCar(int car, const CarSlot& slot);
    // Writes back all but the remote flag and the starting position.
    void UnpackCar(int car, CarSlot* slot) const;
    void SetCarValues(int car, int vehicleId, int prototype);
    int GetCarVehicleId(int car) const;
    int GetCarPrototype(int car) const;
    bool IsCarHuman(int car) const;

    int GetPlace(int race, int car) const;
    void SetPlace(int race, int car, int place);
    // An arrested car scores nothing in the current race.
    void MarkNoPoints(int car) { SetPlace(GetCurrentRace(), car, kNoPointsPlace + car); }
    int GetRacePoints(int car, int race) const;
    int GetTotalPoints(int car) const;
    int CountPlaces(int car, int place) const;
    // True when car a stands before car b: points, then humans, then first, second and third places.
    bool IsAheadInStandings(int a, int b) const;

    int GetValue(int i) const { return i >= 0 && i < kMaxCars ? m_values[i] : 0; }
    void SetValue(int i, int value);
    int GetResult(int i) const { return i >= 0 && i < kMaxCars ? m_results[i] : 0; }
    void SetResult(int i, int value);
    void SaveGlobals() const;
    void RestoreGlobals();

    uint32_t m_state;                       // 0: the state word
    uint16_t m_races[kMaxRaces];            // 4: the race descriptions
    TournamentCar m_carData[kMaxCars];      // 20
    uint8_t m_places[kMaxRaces][kMaxCars];  // 308
    uint16_t m_values[kMaxCars];            // 500
    uint16_t m_results[kMaxCars];           // 548
    uint8_t m_unused[24];                   // 596

private:
    int Bits(int shift, int width) const { return int(m_state >> shift & ((1u << width) - 1)); }
    void SetBits(int shift, int width, int value) {
        const uint32_t mask = ((1u << width) - 1) << shift;
        m_state = (m_state & ~mask) | (uint32_t(value) << shift & mask);
    }
    const TournamentCar* CarAt(int car) const;
};
static_assert(sizeof(Tournament) == 620, "tournament");
static_assert(__builtin_offsetof(Tournament, m_places) == 308 && __builtin_offsetof(Tournament, m_results) == 548,
              "tournament offsets");

// One event of a career tree: its status (1 open; 3, 4, 5 won with medal 0, 1, 2) and its
// tournament.
struct CareerEvent {
    int32_t mStatus;
    Tournament mTournament;
};
static_assert(sizeof(CareerEvent) == 624, "career event");

// Career status 3, 4 and 5 are medals 0, 1 and 2.
bool GetMedalFromStatus(int status, int* medal);
// Player 0's event record of game mode 2 or 4; null for other modes.
CareerEvent* GetCareerEvent(int mode, int event);
