/*
 * Drives a zeroed Tournament through its series, settings, car packing, standings and save and
 * restore. Several checks read m_state, mBits or the whole object directly, so moving a field
 * fails here even when its getter and setter still agree.
 */
#include "source/sim/race/tournament.h"

#include <gtest/gtest.h>

#include <cstring>

#include "source/sim/gob_manager/leveltestkit_test.h"

namespace tournament_test {

class TournamentTest : public leveltest::LevelTest {
protected:
    // Tournament has no initializers, so its members would hold indeterminate values. All zero
    // bits mean a stopped series of 2 races with 1 human.
    TournamentTest() { std::memset(&t, 0, sizeof t); }
    Tournament t;
};

TEST_F(TournamentTest, SeriesLengthAndProgress) {
    t.SetNumRaces(2);
    EXPECT_EQ(t.m_state >> 1 & 7, 0u);
    // Eight races have descriptions and places: a ninth would run on track 0 and score nothing.
    // The set-up's default of one race would wrap to nine; it is held at the least the word holds.
    for (const auto& [asked, held] : {std::pair{8, 8}, {9, 8}, {15, 8}, {1, 2}, {0, 2}, {-4, 2}}) {
        t.SetNumRaces(asked);
        EXPECT_EQ(t.GetNumRaces(), held) << asked;
    }
    EXPECT_EQ(t.m_state >> 1 & 7, 0u);

    t.SetNumRaces(3);
    t.Start();
    EXPECT_TRUE(t.IsRunning());
    t.Advance();
    t.Advance();
    EXPECT_EQ(t.GetCurrentRace(), 2);
    EXPECT_FALSE(t.IsComplete());
    // Third advance of a 3-race series: no race is left, so the index stops at 3 and the running
    // bit is cleared.
    t.Advance();
    EXPECT_EQ(t.GetCurrentRace(), 3);
    EXPECT_TRUE(t.IsComplete());
    EXPECT_FALSE(t.IsRunning());
    t.Advance();  // only while running
    EXPECT_EQ(t.GetCurrentRace(), 3);

    t.Reset();
    // There is no race before 0, so the index stays, but the series is set running again.
    t.StepBack();
    EXPECT_EQ(t.GetCurrentRace(), 0);
    EXPECT_TRUE(t.IsRunning());
}

TEST_F(TournamentTest, SettingsShareTheStateWord) {
    t.SetNumRaces(4);
    t.SetNumHumans(2);
    t.SetNumAI(5);
    t.SetNumCops(3);
    t.SetNumTrafficCars(2);
    t.SetTraffic(3);
    t.SetOppSkill(2);
    t.SetOppCarClass(42);
    EXPECT_EQ(t.GetNumRaces(), 4);
    EXPECT_EQ(t.GetNumHumans(), 2);
    EXPECT_EQ(t.GetNumAI(), 5);
    EXPECT_EQ(t.GetNumCops(), 3);
    EXPECT_TRUE(t.HasCops());
    EXPECT_EQ(t.GetNumTrafficCars(), 2);
    EXPECT_EQ(t.GetTraffic(), 3);
    EXPECT_EQ(t.GetOppSkill(), 2);
    EXPECT_EQ(t.GetOppCarClass(), 42);
    // 2 humans, 5 AI and 3 cops; the 2 traffic cars are not counted.
    EXPECT_EQ(t.GetNumCars(), 10);
    // From the low end: races 0x4, humans 0x100, AI 0xA00, cops 0x3000, traffic cars 0x20000,
    // traffic 0xC0000, skill 0x200000 and class 0x2A000000.
    EXPECT_EQ(t.m_state, 0x2A2E3B04u);

    TourneyRaceInfo in{11, 3, 7, 0, 1, 1, 0}, out;
    out.mCops = 5;
    t.SetRaceInfo(1, in);
    t.GetRaceInfo(1, &out);
    EXPECT_EQ(out.mTrack, 11);
    EXPECT_EQ(out.mDirection, 3);
    EXPECT_EQ(out.mLaps, 7);
    EXPECT_EQ(out.mNight, 1);
    EXPECT_EQ(out.mWeather, 1);
    // Not stored: GetRaceInfo writes 1 for every race it describes.
    EXPECT_EQ(out.mRaces, 1);
    EXPECT_EQ(out.mCops, 5);  // left for the tournament race to set
    EXPECT_EQ(t.GetRaceTrack(1), 11);
}

// Index 8 is the first past m_races and m_places; a write there would land in the members that
// follow, which the byte comparison would show.
TEST_F(TournamentTest, NinthRaceTouchesNothing) {
    const Tournament before = t;
    TourneyRaceInfo info{5, 1, 3, 1, 0, 0, 0};
    t.SetRaceInfo(8, info);
    t.SetPlace(8, 0, 3);
    EXPECT_EQ(std::memcmp(&before, &t, sizeof t), 0);
    EXPECT_EQ(t.GetRacePoints(0, 8), 0);
}

TEST_F(TournamentTest, CarsPackAndUnpack) {
    CarSlot slot = CarSlot::Zeroed();
    slot.mHuman = 1;
    slot.mPlayerNumber = -1;
    slot.mRemote = 1;
    slot.mCop = 1;
    slot.mRoadblock = 1;
    slot.mTraffic = 1;
    slot.mTransmission = 1;
    slot.mAIPrototype = 45;
    slot.mVehicleId = 61;
    slot.mStartPosition = 5;
    slot.mSkin = 16;
    slot.mScale = 77;
    t.PackCar(4, slot);
    // All seven flags are set, the remote one included, although UnpackCar does not give it back.
    EXPECT_EQ(t.m_carData[4].mBits & 0x7F, 0x7Fu);
    EXPECT_EQ(t.m_carData[4].mBits >> 19 & 7, 5u);
    CarSlot back = CarSlot::Zeroed();
    t.UnpackCar(4, &back);
    EXPECT_EQ(back.mHuman, 1);
    EXPECT_EQ(back.mPlayerNumber, -1);
    EXPECT_EQ(back.mCop, 1);
    EXPECT_EQ(back.mRoadblock, 1);
    EXPECT_EQ(back.mTraffic, 1);
    EXPECT_EQ(back.mTransmission, 1);
    EXPECT_EQ(back.mAIPrototype, 45);
    EXPECT_EQ(back.mVehicleId, 61);
    EXPECT_EQ(back.mSkin, 16);
    EXPECT_EQ(back.mScale, 77);
    EXPECT_EQ(back.mRemote, 0);
    EXPECT_EQ(back.mStartPosition, 0);
    slot.mPlayerNumber = 2;
    t.PackCar(4, slot);
    t.UnpackCar(4, &back);
    EXPECT_EQ(back.mPlayerNumber, 0);

    t.SetCarValues(2, 33, 7);
    EXPECT_EQ(t.GetCarVehicleId(2), 33);
    EXPECT_EQ(t.GetCarPrototype(2), 7);
    boxes.clear();
    // 24 is one past the last car: the assert is reported and the fallback car answers with
    // vehicle 9 and prototype 0.
    EXPECT_EQ(t.GetCarVehicleId(24), 9);
    EXPECT_EQ(t.GetCarPrototype(24), 0);
    EXPECT_TRUE(BoxSays("(int)ci<sizeof(m_carData)/sizeof(m_carData[0])"));
}

TEST_F(TournamentTest, PointsAndStandings) {
    t.SetNumRaces(4);
    t.Start();
    // Race 0: car 0 first, car 1 second, car 2 third; race 1: car 1 first, car 0 arrested.
    t.SetPlace(0, 0, 0);
    t.SetPlace(0, 1, 1);
    t.SetPlace(0, 2, 2);
    t.Advance();
    t.SetPlace(1, 1, 0);
    t.SetPlace(1, 2, 1);
    t.SetPlace(1, 0, 2);
    // Overwrites the third place just set; car 0 gets 'H' + 0.
    t.MarkNoPoints(0);
    EXPECT_EQ(t.GetPlace(1, 0), 'H');
    t.Advance();
    EXPECT_EQ(t.GetRacePoints(0, 0), 8);
    EXPECT_EQ(t.GetRacePoints(0, 1), 0);
    EXPECT_EQ(t.GetTotalPoints(0), 8);
    // 7 + 8 for car 1, and 6 + 7 for car 2 below.
    EXPECT_EQ(t.GetTotalPoints(1), 15);
    EXPECT_EQ(t.GetTotalPoints(2), 13);
    EXPECT_TRUE(t.IsAheadInStandings(1, 2));
    EXPECT_FALSE(t.IsAheadInStandings(0, 2));

    // Equal points: a human first, then more first places.
    Tournament u;
    std::memset(&u, 0, sizeof u);
    u.SetNumRaces(2);
    u.Start();
    u.SetPlace(0, 3, 0);  // 8
    u.SetPlace(0, 4, 1);  // 7
    u.Advance();
    u.SetPlace(1, 3, 1);  // 7
    u.SetPlace(1, 4, 0);  // 8
    u.Advance();
    EXPECT_EQ(u.GetTotalPoints(3), u.GetTotalPoints(4));
    EXPECT_TRUE(u.IsAheadInStandings(3, 4));  // all equal: the first car first
    // True both ways round, as nothing separates the two cars yet.
    EXPECT_TRUE(u.IsAheadInStandings(4, 3));
    CarSlot human = CarSlot::Zeroed();
    human.mHuman = 1;
    u.PackCar(4, human);
    EXPECT_FALSE(u.IsAheadInStandings(3, 4));
    EXPECT_TRUE(u.IsAheadInStandings(4, 3));
    EXPECT_EQ(u.CountPlaces(3, 0), 1);
}

TEST_F(TournamentTest, GlobalsAndMedals) {
    t.SetValue(3, 40);
    t.SetResult(3, 9);
    t.SaveGlobals();
    t.SetValue(3, 1);
    t.SetResult(3, 1);
    t.RestoreGlobals();
    EXPECT_EQ(t.GetValue(3), 40);
    EXPECT_EQ(t.GetResult(3), 9);
    int medal = -1;
    EXPECT_FALSE(GetMedalFromStatus(2, &medal));
    EXPECT_TRUE(GetMedalFromStatus(5, &medal));
    EXPECT_EQ(medal, 2);
    EXPECT_EQ(GetCareerEvent(2, 0), &gameRules()->GetPlayerSetup(0)->mZelmoraCareer[0]);
    EXPECT_EQ(GetCareerEvent(3, 0), nullptr);
}

}  // namespace tournament_test
