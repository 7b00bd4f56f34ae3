/*
 * Fills and updates one player's profile: the cars, tracks and career events open to the player,
 * the best results, and the dead zones chosen per axis. The constructor and Reset open the same
 * fixed cars and tracks through SetCarAvailable and UnlockTrack; Reset then adds those that the
 * loaded vehicle and track data gives away. The statistics methods write straight into arrays of
 * the profile, so they test the index before each array write.
 */
#include "source/sim/race/playersetup.h"

#include <cstdlib>
#include <cstring>

#include "source/game_objects/car/carstats.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/trackselect.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/controllers.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

// The range is tested again after the assertion, so the write stays inside m_bCar even if the
// assertion lets the program go on. Valid ids are 0 to 85.
void PlayerSetup::SetCarAvailable(int carid, bool available) {
    SSASSERT(carid >= 0 && carid < int(sizeof(m_bCar) / sizeof(m_bCar[0])), "carid<sizeof(m_bCar)/sizeof(m_bCar[0])");
    if (carid >= 0 && carid < kNumCars) m_bCar[carid] = available ? 1 : 0;
}

// The range tests stand before the table read because && stops at the first false one. A track or
// direction outside the table reads as locked.
bool PlayerSetup::IsTrackUnlocked(int track, int direction) const {
    return track >= 0 && track < kNumTracks && direction >= 0 && direction < kNumDirections &&
           m_bTrack[track][direction];
}

void PlayerSetup::UnlockTrack(int track, int direction) {
    if (track >= 0 && track < kNumTracks && direction >= 0 && direction < kNumDirections) m_bTrack[track][direction] = 1;
}

// The pointer leads into the profile's own table, so a write through it changes the profile.
CareerEvent* PlayerSetup::GetCareerEvent(int mode, int event) {
    if (event < 0 || event >= kCareerEvents) return nullptr;
    if (mode == 2) return &mZelmoraCareer[event];
    if (mode == 4) return &mChampionshipCareer[event];
    return nullptr;
}

// ---- a new player -----------------------------------------------------------------------------

namespace {

const int kStartingCars[] = {69, 5, 9, 14, 21, 22};
// Indexed as in GetLastChoice: entry 1 starts at car 9 and entry 2, the police car, at 69, and
// kStartingCars opens both.
const int32_t kStartingSelections[PlayerSetup::kNumSelections] = {0, 9, 69, 17, 9, 0, 0, 0};
enum { kFirstTrack = 0, kSecondTrack = 10 };

}  // namespace

PlayerSetup::PlayerSetup() {
    for (ProfileControllerList::Entry& e : mControllers.mEntries) e.mDevice = -1;
    mZelmoraCareer[0].mStatus = 1;
    mChampionshipCareer[0].mStatus = 1;
    for (int car : kStartingCars) SetCarAvailable(car, true);
    UnlockTrack(kFirstTrack, 0);
    UnlockTrack(kSecondTrack, 0);
    // Slot 2 is the money that GetMoney returns. Without the argument a new player keeps the 0 of
    // the member's initializer.
    if (ArgManager::IsSet(ARG_MONEY)) mRaceTotals[2] = std::atoi(ArgManager::GetValue(ARG_MONEY));
    std::memcpy(mSelection, kStartingSelections, sizeof mSelection);
    mTournament.Reset();
    mFlags[0] = mFlags[1] = 1;
}

void PlayerSetup::Reset() {
    mValue164 = 0;
    mZelmoraCareer[0].mStatus = 1;
    mChampionshipCareer[0].mStatus = 1;
    // Tools make profiles without the systems: then only the fixed starting set is opened.
    VehicleManager* vehicles = systemManager() ? vehicleManager() : nullptr;
    if (VehicleId* table = vehicles ? vehicles->GetVehicleIdTable() : nullptr) {
        for (int i = 0; i < table->GetCount() && i < VehicleId::kMaxVehicles; ++i) {
            const VehicleIdRecord& record = table->m_records[i];
            // The record's own id is the car number, not its place i in the table. Testing its
            // range here keeps an unused id away from the assertion in SetCarAvailable.
            if (record.mPrice == 0 && !record.mTraffic && record.mId >= 0 && record.mId < kNumCars)
                SetCarAvailable(record.mId, true);
        }
    }
    // Runs whether or not there was a table, so these cars open even if they carry a price.
    // Opening a car twice changes nothing.
    for (int car : kStartingCars) SetCarAvailable(car, true);
    UnlockTrack(kFirstTrack, 0);
    UnlockTrack(kSecondTrack, 0);
    for (int track = 0; track < kNumTracks; ++track)
        for (int dir = 0; dir < kNumDirections; ++dir)
            if (TrackSelect_IsTrackFree(track, dir)) UnlockTrack(track, dir);
    mValue52 = 0;
    if (ArgManager::IsSet(ARG_MONEY)) mRaceTotals[2] = std::atoi(ArgManager::GetValue(ARG_MONEY));
    std::memcpy(mSelection, kStartingSelections, sizeof mSelection);
    mFlags[0] = mFlags[1] = 1;
    Controllers::ApplyDefaults(this);
}

// ---- statistics -------------------------------------------------------------------------------

namespace {

bool ValidIndex(int i, int count) { return i >= 0 && i < count; }

}  // namespace

void PlayerSetup::SetBestResult(int track, int car, int lapTicks) {
    // A race without a lap has no time to keep; it must not wipe the record.
    if (!ValidIndex(track, kNumTracks) || !ValidIndex(car, kNumCars) || lapTicks < 1) return;
    int32_t& best = mBestLap[track][car];
    // A stored value below 1 means no lap yet, so the first lap is taken. From 0, a lap of 5400 is
    // stored, 5600 is then ignored and 5200 replaces it.
    if (best < 1 || best > lapTicks) best = lapTicks;
}

void PlayerSetup::SetTrackStats(int track, float topSpeed, float finishSpeed) {
    if (!ValidIndex(track, kNumTracks)) return;
    mTopSpeedPerTrack[track] = topSpeed;
    mFinishSpeedPerTrack[track] = finishSpeed;
}

void PlayerSetup::SetCarStats(int car, float topSpeed, float finishSpeed) {
    if (!ValidIndex(car, kNumCars)) return;
    mTopSpeedPerCar[car] = topSpeed;
    mFinishSpeedPerCar[car] = finishSpeed;
}

// The block's best value is the car's best lap; its total is the number of resets it needed.
void PlayerSetup::AddRaceStats(int car, const CCarStats& stats) {
    const int32_t best = stats.GetBestLap();
    if (best != 0 && ValidIndex(car, kNumCars)) {
        int32_t& stored = mBestRaceStat[car];
        if (stored == 0 || stored >= best) stored = best;
    }
    // Stands outside the test above, so resets are added even when the race gave no best lap.
    mRaceTotals[1] += stats.GetResets();
}

int PlayerSetup::CountCareerEvents(int mode, int status) const {
    // Any mode but 2 reads the second table here, while GetCareerEvent returns null for modes
    // other than 2 and 4.
    const CareerEvent* events = mode == 2 ? mZelmoraCareer : mChampionshipCareer;
    int count = 0;
    for (int i = 0; i < kCareerEvents; ++i)
        if (events[i].mStatus == status) ++count;
    return count;
}

int PlayerSetup::GetAverage() const {
    // Integer division drops the remainder: 10000 ticks over 3 free runs give 3333.
    const int races = mRacesPerType[kFreeRunType];
    // A stored count below 1 (a damaged file) counts as none.
    return races > 0 ? mTotals[1] / races : 0;
}

void AxisDeadZoneTable::Set(uint32_t axis, uint32_t minimum, uint32_t maximum, uint32_t deadZone) {
    if (axis == 0xFFFFFFFFu) return;
    // The whole table is searched for the key before a free entry is taken. One joined loop could
    // meet a free entry first and store the same key twice.
    for (Entry& e : mEntries)
        if (e.mAxis == axis && e.mMin == minimum && e.mMax == maximum) {
            e.mDeadZone = deadZone;
            return;
        }
    for (Entry& e : mEntries)
        if (e.mAxis == 0xFFFFFFFFu) {
            e = Entry{axis, minimum, maximum, deadZone};
            ++mCount;
            return;
        }
}

const AxisDeadZoneTable::Entry* AxisDeadZoneTable::Find(uint32_t axis, uint32_t minimum, uint32_t maximum) const {
    // Without this test the key (-1, 0, 0) would match a free entry.
    if (axis == 0xFFFFFFFFu) return nullptr;
    for (const Entry& e : mEntries)
        if (e.mAxis == axis && e.mMin == minimum && e.mMax == maximum) return &e;
    return nullptr;
}
