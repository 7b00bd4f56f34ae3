#include "source/sim/race/playersetup.h"

#include "source/utilities/debug/ssassert.h"

void PlayerSetup::SetCarAvailable(int carid, bool available) {
    SSASSERT(carid >= 0 && carid < int(sizeof(m_bCar) / sizeof(m_bCar[0])), "carid<sizeof(m_bCar)/sizeof(m_bCar[0])");
    if (carid >= 0 && carid < kNumCars) m_bCar[carid] = available ? 1 : 0;
}

bool PlayerSetup::IsTrackUnlocked(int track, int direction) const {
    return track >= 0 && track < kNumTracks && direction >= 0 && direction < kNumDirections &&
           m_bTrack[track][direction];
}

void PlayerSetup::UnlockTrack(int track, int direction) {
    if (track >= 0 && track < kNumTracks && direction >= 0 && direction < kNumDirections) m_bTrack[track][direction] = 1;
}

CareerEvent* PlayerSetup::GetCareerEvent(int mode, int event) {
    if (event < 0 || event >= kCareerEvents) return nullptr;
    if (mode == 2) return &mZelmoraCareer[event];
    if (mode == 4) return &mChampionshipCareer[event];
    return nullptr;
}
