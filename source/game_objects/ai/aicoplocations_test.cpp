/*
 * Checks how cop places are booked, released and cooled down, and how they are built from level
 * data. Most tests use TestSpawns, which replaces the track, path and sight queries with plain
 * fields, so each case sets its places with Place(), its racers with Racer() and then asks for a
 * booking. Place() also resets the counts, which lets one test run several independent cases under
 * the same maximum. The last test uses the real manager on a written level file and reads its
 * messages back from the log.
 */
#include "source/game_objects/ai/aicoplocations.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "source/game_objects/ai/aicoptestkit_test.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/utilities/system_init/argmanager.h"

namespace aicoplocations_test {

using aitest::PlacedCop;
using aitest::PlacedRacer;

// Spawn places on a track of 100 slices whose facts the test sets.
class TestSpawns : public AI::CopSpawnLocationManager {
public:
    int numSlices() const override { return 100; }
    bool isLooped() const override { return looped; }
    int sliceOf(const AI::CarBase* car) const override {
        auto it = slices.find(car);
        // A car without an entry stands at slice 0, which is where a new cop is unless the test
        // moves it.
        return it == slices.end() ? 0 : it->second;
    }
    bool segmentPoints(const AI::CarBase* car, float current[3], float next[3]) const override {
        (void)car;
        for (int k = 0; k < 3; ++k) {
            // The current point is the origin, so a place is ahead in the racer's own slice when
            // it lies nearer to heading than to zero.
            current[k] = 0.0f;
            next[k] = heading[k];
        }
        return true;
    }
    // Sight is set by place index, so a test must refill the set when it places a different list.
    bool isSeen(const AI::CopLocation& location) const override { return seen.count(location.getIndex()) != 0; }
    // Places at the slices, each at x along the racer's way (or at simulation z with alongZ).
    void Place(const std::vector<std::pair<int, float>>& places, bool alongZ = false) {
        // Replaces the old records, so cops, release ticks and targets from an earlier case are
        // gone.
        allocate(int(places.size()));
        for (size_t i = 0; i < places.size(); ++i) {
            const float at[3] = {alongZ ? 0.0f : places[i].second, 0.0f, alongZ ? places[i].second : 0.0f};
            getLocation(uint32_t(i)).place(int(i), at, places[i].first);
        }
        // allocate() leaves the counts alone, so they are set here as LevelInit() would.
        m_numFree = uint32_t(places.size());
        m_numAllocated = 0;
    }
    bool looped = false;
    float heading[3] = {10.0f, 0.0f, 0.0f};  // every racer's next path point, in the world frame
    std::map<const AI::CarBase*, int> slices;
    std::set<int> seen;
};

class LocationsTest : public aitest::PoliceTest {
protected:
    LocationsTest() : PoliceTest("aicoplocations") {}
    // Adds an enabled racer at the slice, registered in the map that sliceOf() reads.
    PlacedRacer* Racer(int slice) {
        PlacedRacer* r = new PlacedRacer;
        r->setEnabled(true);
        spawns.slices[r] = slice;
        return r;
    }
    TestSpawns spawns;
};

TEST_F(LocationsTest, AReleasedPlaceCoolsDownForFiveSeconds) {
    spawns.Place({{1, 0.0f}});
    spawns.setMaxCopsAllowed(4);
    PlacedCop* cop = new PlacedCop;
    // The nearest-place booking needs no racer, so this test gets by with a single cop.
    ASSERT_NE(spawns.allocateNearestLocation(cop), nullptr);
    EXPECT_EQ(spawns.getNumAllocated(), 1u);
    EXPECT_EQ(spawns.getNumFree(), 0u);
    const int t = AI::Now();
    EXPECT_TRUE(spawns.releaseLocation(cop));
    EXPECT_EQ(spawns.getNumAllocated(), 0u);
    EXPECT_EQ(spawns.getNumFree(), 1u);
    AI::CopLocation& place = spawns.getLocation(0);
    EXPECT_EQ(place.getReleaseTick(), t);
    // At exactly 300 ticks the place is still cooling; one tick more frees it.
    Ticks(300);
    EXPECT_FALSE(spawns.isFree(place));
    Ticks(1);
    EXPECT_TRUE(spawns.isFree(place));
    // A second release of the same cop only warns.
    EXPECT_FALSE(spawns.releaseLocation(cop));
    EXPECT_EQ(spawns.getNumAllocated(), 0u);
    EXPECT_EQ(spawns.getNumFree(), 1u);
    // Out-of-range indexes.
    spawns.releaseLocation(5u);
    EXPECT_EQ(spawns.getNumFree(), 1u);
    (void)spawns.getLocation(5);
    EXPECT_TRUE(Asserted("index < m_numLocations"));
}

TEST_F(LocationsTest, NothingIsAllocatableBeyondTheMaximum) {
    spawns.Place({{1, 0.0f}, {2, 0.0f}, {3, 0.0f}});
    // A maximum of 0 hides all three free places; with 2 the maximum, not the free count, sets the
    // result.
    spawns.setMaxCopsAllowed(0);
    EXPECT_EQ(spawns.getNumAllocatable(), 0u);
    spawns.setMaxCopsAllowed(2);
    EXPECT_EQ(spawns.getNumAllocatable(), 2u);
    // The nearest-place booking ignores the maximum; the count then stays at 0 instead of wrapping.
    for (int i = 0; i < 3; ++i) ASSERT_NE(spawns.allocateNearestLocation(new PlacedCop), nullptr);
    EXPECT_EQ(spawns.getNumAllocated(), 3u);
    EXPECT_EQ(spawns.getNumAllocatable(), 0u);
    // The unsigned literal picks the index overload; a plain 0 would also convert to a null cop
    // pointer and be ambiguous.
    spawns.releaseLocation(0u);
    // Lets the released place cool down fully and adds a racer behind it, so that only the
    // maximum, with 2 of 2 still allocated, can refuse the booking.
    Ticks(400);
    Racer(0);
    EXPECT_EQ(spawns.allocateLocation(new PlacedCop), nullptr);
    spawns.resetAll();
    EXPECT_EQ(spawns.getNumAllocated(), 0u);
    EXPECT_EQ(spawns.getLocation(0).getReleaseTick(), 0);
    EXPECT_EQ(spawns.getNumFree(), 3u) << "places held at the reset are free again";
}

TEST_F(LocationsTest, NoPlaceWhileEveryRacerIsChased) {
    spawns.Place({{5, 0.0f}});
    spawns.setMaxCopsAllowed(2);
    PlacedRacer* r = Racer(1);
    AI::Chase chase;
    // Joining the chase is the only obstacle: the place at slice 5 lies ahead of the racer at 1.
    // Once the racer leaves, the same request succeeds.
    r->join(&chase);
    EXPECT_EQ(spawns.allocateLocation(new PlacedCop), nullptr);
    r->leave(&chase);
    PlacedCop* cop = new PlacedCop;
    AI::CopLocation* place = spawns.allocateLocation(cop);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->getCop(), cop);
    EXPECT_EQ(place->getInitialTarget(), r);
    EXPECT_EQ(spawns.getNumFree(), 0u);
}

TEST_F(LocationsTest, InTheRacersOwnSliceOnlyAPlaceAheadCounts) {
    spawns.setMaxCopsAllowed(2);
    Racer(4);
    // Squared distances are 4 to the current point and 64 to the next, so the place is behind.
    spawns.Place({{4, 2.0f}});  // nearer the current point
    EXPECT_EQ(spawns.allocateLocation(new PlacedCop), nullptr);
    // Now 64 and 4, so the place is ahead.
    spawns.Place({{4, 8.0f}});  // nearer the next
    EXPECT_NE(spawns.allocateLocation(new PlacedCop), nullptr);
    // Down a road along z: the path runs to world z -10, which is simulation z 10.
    spawns.heading[0] = 0.0f;
    spawns.heading[2] = -10.0f;
    // Simulation z -8 is world z 8, which is 8 from the current point and 18 from the next.
    // Without the flip of z this case and the following one would swap results.
    spawns.Place({{4, -8.0f}}, true);
    EXPECT_EQ(spawns.allocateLocation(new PlacedCop), nullptr);
    spawns.Place({{4, 8.0f}}, true);
    EXPECT_NE(spawns.allocateLocation(new PlacedCop), nullptr);
}

TEST_F(LocationsTest, PlacesBehindOnlyOnALoop) {
    spawns.setMaxCopsAllowed(2);
    Racer(50);
    // Both places are behind the racer at 50, so an open track offers none.
    spawns.Place({{40, 0.0f}, {49, 0.0f}});
    EXPECT_EQ(spawns.allocateLocation(new PlacedCop), nullptr);
    spawns.looped = true;
    AI::CopLocation* place = spawns.allocateLocation(new PlacedCop);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->getSlice(), 40);  // 90 slices ahead round the loop beats 99
    // Fewer slices ahead wins; ties go to the earlier place.
    spawns.looped = false;
    // The places lie 20, 10 and 10 slices ahead; the first of the two equal ones is expected.
    spawns.Place({{70, 0.0f}, {60, 0.0f}, {60, 0.0f}});
    place = spawns.allocateLocation(new PlacedCop);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->getIndex(), 1);
}

TEST_F(LocationsTest, ACoolingPlaceOnlyForTheNearestBooking) {
    spawns.setMaxCopsAllowed(2);
    Racer(0);
    spawns.Place({{5, 0.0f}});
    PlacedCop* cop = new PlacedCop;
    ASSERT_NE(spawns.allocateLocation(cop), nullptr);
    spawns.releaseLocation(cop);
    // One tick short of the limit, so the cool-down is what refuses the racer's booking.
    Ticks(299);
    EXPECT_EQ(spawns.allocateLocation(new PlacedCop), nullptr);
    spawns.slices[cop] = 3;
    AI::CopLocation* place = spawns.allocateNearestLocation(cop);
    ASSERT_NE(place, nullptr);
    // The first booking had set the racer as target; the nearest booking must wipe it.
    EXPECT_EQ(place->getInitialTarget(), nullptr);
}

TEST_F(LocationsTest, AnUnseenPlaceForALaterRacerWins) {
    spawns.setMaxCopsAllowed(2);
    PlacedRacer* first = Racer(60);
    PlacedRacer* second = Racer(10);
    // For the first racer only the seen place qualifies, 2 slices ahead. The second racer finds
    // the unseen one 10 ahead, which wins although it is farther.
    spawns.Place({{62, 0.0f}, {20, 0.0f}});  // the second is behind the first racer
    spawns.seen = {0};
    AI::CopLocation* place = spawns.allocateLocation(new PlacedCop);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->getIndex(), 1);
    EXPECT_EQ(place->getInitialTarget(), second);
    // With only seen places the seen one is still handed out.
    spawns.Place({{62, 0.0f}});
    // Place 0 is 2 slices ahead of the first racer and 52 ahead of the second, so the first stays
    // its target.
    place = spawns.allocateLocation(new PlacedCop);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->getInitialTarget(), first);
}

datakit::LevelLocatorRec At(float x, float z) {
    datakit::LevelLocatorRec r;
    r.position[0] = x;
    r.position[2] = z;
    return r;
}

class LocationListTest : public leveltest::LevelTest {};

TEST_F(LocationListTest, TheSpeedTrapsComeFromTheLevelsCopSpawnList) {
    // Turns on the AI messages, which this test looks for in the log.
    ArgManager::SetFlag(ARG_AIPRINT, 1);
    datakit::LevelSection level;
    level.locators[AI::kLocatorListCopSpawn] = {At(10, 20), At(30, 40), At(50, 60)};
    // A second list of another length shows that the count of 3 comes from the right list.
    level.locators[AI::kLocatorListRoadblock] = {At(1, 2)};
    WriteLevelDat(datakit::GobSection(), level);
    levelManager()->LevelInit();
    ASSERT_TRUE(levelManager()->isInit());
    AI::CopSpawnLocationManager spawns;
    spawns.LevelInit();
    ASSERT_EQ(spawns.getNumLocations(), 3);
    EXPECT_EQ(spawns.getNumFree(), 3u);
    EXPECT_EQ(spawns.getNumAllocated(), 0u);
    for (int i = 0; i < 3; ++i) {
        const AI::CopLocation& place = spawns.getLocation(uint32_t(i));
        EXPECT_EQ(place.getIndex(), i);
        EXPECT_EQ(place.getPosition()[0], 10.0f + 20.0f * float(i));
        // For the last place, i = 2, this expects x 50 and z -60.
        EXPECT_EQ(place.getPosition()[2], -(20.0f + 20.0f * float(i)));  // z negated at load
        EXPECT_EQ(place.getCop(), nullptr);
    }
    EXPECT_NE(Log().find("AI::LocationManager::allocateList(copSpawnLocationManager): got 3 locations"),
              std::string::npos);
    // Releasing a cop that holds no place says so.
    aitest::PlacedCop* nobody = nullptr;
    // A null cop matches no place, and the warning gives its number as -1.
    EXPECT_FALSE(spawns.releaseLocation(nobody));
    EXPECT_NE(Log().find("allocation for cop -1 not found, could not release"), std::string::npos);
    spawns.setMaxCopsAllowed(6);
    EXPECT_NE(Log().find("AI::CopLocationManager::setMaxCopsAllowed(): max cops set to 6"), std::string::npos);
    // Frees the records while the level is still loaded; the destructor later finds a null array
    // and has nothing left to delete.
    spawns.clear();
    EXPECT_EQ(spawns.getNumLocations(), 0);
    levelManager()->LevelDeInit();
}

}  // namespace aicoplocations_test
