// What a race pays: prize money by place and difficulty, medal rewards, and the bonuses for
// laps, arrests and escaped pursuits. Every race owns one.
#pragma once

#include <cstdint>

enum { kMedalGold = 2 };

class RewardsManager {
public:
    enum { RR_MAX = 120, kPlaces = 24, kIntensities = 8, kDifficulties = 3 };

    RewardsManager();

    int GetPlacePoints(int zeroBasedPlace, int difficulty) const;
    // Medal rewards pay only in the career modes.
    int GetMedalReward(int medal) const;
    int GetMedalUpgrade(int prevMedal, int newMedal) const;
    int GetEludeReward(int intensity, int difficulty) const;
    // 0 when the race has neither AI opponents nor human players.
    int GetLapBonus(int difficulty) const;
    int GetArrestReward(int difficulty) const;
    void SetMedalRewards(const int32_t rewards[3]);

private:
    int32_t m_medalRewards[3] = {};
    int32_t placePoints[kDifficulties][kPlaces] = {};
    int32_t m_eludeRewards[kDifficulties][kIntensities] = {};
    int32_t m_arrestRewards[kDifficulties] = {};
    int32_t m_lapBonus[kDifficulties] = {};
};
