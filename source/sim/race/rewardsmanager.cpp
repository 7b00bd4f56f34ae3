/*
 * Fills three pay tables when an object is built and answers the reward queries from them. Medal
 * amounts differ: they stay zero until SetMedalRewards supplies them, and they are paid only while
 * the game rules report a career mode. A difficulty, medal or intensity outside its range is
 * brought back to the nearest valid index before a table is read.
 */
#include "source/sim/race/rewardsmanager.h"

#include <cstring>

#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// Places past the eighth pay nothing.
const int32_t kPlacePoints[3][8] = {
    {1000, 750, 500, 300, 200, 100, 50, 10},
    {1500, 1000, 750, 400, 300, 200, 0, 0},
    {2000, 1500, 1000, 600, 400, 0, 0, 0},
};
const int32_t kEludeRewards[3][8] = {
    {100, 125, 150, 175, 200, 225, 250, 275},
    {200, 250, 300, 350, 400, 450, 500, 600},
    {400, 500, 600, 700, 800, 900, 1000, 1200},
};
const int32_t kPerDifficulty[3] = {50, 75, 100};

int CheckedDifficulty(int difficulty) {
    SSASSERT(difficulty <= kAdvanced, "difficulty<=kAdvanced");
    return ClampToRange(difficulty, 0, kAdvanced);
}

int CheckedMedal(int medal, const char* expression) {
    SSASSERT(medal <= kMedalGold, "%s", expression);
    return ClampToRange(medal, 0, kMedalGold);
}

bool InCareer() {
    GameRules* rules = gameRules();
    return rules && rules->IsCareerMode();
}

}  // namespace

RewardsManager::RewardsManager() {
    for (int d = 0; d < kDifficulties; ++d) {
        // Copies 8 columns into a row of 24; the other 16 keep the zeros of their initializer,
        // which is how places 8 to 23 pay nothing.
        std::memcpy(placePoints[d], kPlacePoints[d], sizeof kPlacePoints[d]);
        std::memcpy(m_eludeRewards[d], kEludeRewards[d], sizeof kEludeRewards[d]);
        m_arrestRewards[d] = kPerDifficulty[d];
        m_lapBonus[d] = kPerDifficulty[d];
    }
}

int RewardsManager::GetPlacePoints(int zeroBasedPlace, int difficulty) const {
    SSASSERT(zeroBasedPlace < RR_MAX, "zeroBasedPlace<RR_MAX");
    // Place 24 and negative places go on to the second assert; 25 and above return 0 here, so 130
    // is reported by the RR_MAX check alone.
    if (zeroBasedPlace > kPlaces) return 0;
    if (zeroBasedPlace < 0 || zeroBasedPlace == kPlaces) {
        SSASSERT(false, "zeroBasedPlace< sizeof(placePoints[0])/sizeof(placePoints[0][0])");
        return 0;
    }
    return placePoints[CheckedDifficulty(difficulty)][zeroBasedPlace];
}

int RewardsManager::GetMedalReward(int medal) const {
    if (!InCareer()) return 0;
    return m_medalRewards[CheckedMedal(medal, "medal<=kMedalGold")];
}

int RewardsManager::GetMedalUpgrade(int prevMedal, int newMedal) const {
    if (!InCareer()) return 0;
    prevMedal = CheckedMedal(prevMedal, "prevMedal<=kMedalGold");
    newMedal = CheckedMedal(newMedal, "newMedal<=kMedalGold");
    // Pays the difference only: with rewards 1000, 2500 and 6000, going from medal 0 to 2 gives
    // 5000, and an equal or worse medal gives 0.
    return newMedal > prevMedal ? m_medalRewards[newMedal] - m_medalRewards[prevMedal] : 0;
}

int RewardsManager::GetEludeReward(int intensity, int difficulty) const {
    const int d = CheckedDifficulty(difficulty);
    // Intensity counts from 1, the column from 0: intensity 12 is held at 8 and reads column 7,
    // which is 600 at difficulty 1.
    return m_eludeRewards[d][ClampToRange(intensity, 1, kIntensities) - 1];
}

int RewardsManager::GetLapBonus(int difficulty) const {
    GameRules* rules = gameRules();
    if (!rules || (rules->GetNumAIRacers() == 0 && rules->GetNumHumanPlayers() == 0)) return 0;
    return m_lapBonus[ClampToRange(difficulty, 0, kAdvanced)];
}

int RewardsManager::GetArrestReward(int difficulty) const {
    return m_arrestRewards[ClampToRange(difficulty, 0, kAdvanced)];
}

void RewardsManager::SetMedalRewards(const int32_t rewards[3]) {
    std::memcpy(m_medalRewards, rewards, sizeof m_medalRewards);
}
