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
    enum { kMaxRaces = 8 };

    uint32_t m_state;                       // 0: the state word
    uint16_t m_races[kMaxRaces];            // 4: the race descriptions
    TournamentCar m_carData[kMaxCars];      // 20
    uint8_t m_places[kMaxRaces][kMaxCars];  // 308
    uint16_t m_values[kMaxCars];            // 500
    uint16_t m_results[kMaxCars];           // 548
    uint8_t m_unused[24];                   // 596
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
