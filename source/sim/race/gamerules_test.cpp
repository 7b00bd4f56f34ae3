/*
 * Drives the game rules through their start-up and setters and checks the resulting fields, car
 * slots and front-end notices. The fixture's Start fills ArgManager and runs SystemInit again on
 * the same GameRules object, so a test can run many option sets in a row. Notices sent by the
 * setters reach a hook that stores them in a list, which ListOf and Sent then search. Vehicles,
 * the processor clock, the render adapter, the texture formats and the record-run flag live
 * outside the rules object: tests set them before the call that reads them, and TearDown puts them
 * back.
 */
#include "source/sim/race/gamerules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/rand.h"
#include "pc/tarn/cpu.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/network/netgame.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/textureconversion.h"
#include "vexl/device.h"

namespace gamerules_test {

// One command-line option for Start. A null value sets only the flag and leaves the option without
// text.
struct Option {
    uint32_t index;
    const char* value;
};

// Fixture that owns the notice list and holds pointers to the shared rules and vehicle table.
// State changed through those pointers outlives a single test, so whatever a new test touches
// there must be undone in TearDown or by the test itself.
class GameRulesTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        rules = gameRules();
        vehicles = vehicleManager()->GetVehicleIdTable();
        // The hook captures this and appends to the fixture's list, so it must not stay installed
        // once the fixture is destroyed. The list keeps growing over several starts; a test that
        // needs only fresh notices clears it first.
        FE::SetNotifyHook([this](const FENotice& n) { notices.push_back(n); });
    }
    void TearDown() override {
        // Removed before anything else is reset, so the rest of the teardown adds no notices and
        // no later call reaches a dead fixture.
        FE::SetNotifyHook({});
        *vehicles = VehicleId();
        // MachineClass points this at its own RenderAdapter; null detaches it again for the tests
        // that follow.
        gRenderAdapter = nullptr;
        Vexl::SetDriverCapabilityFlag(0);
        std::memset(gTextureConversion.mFormats, 0, sizeof gTextureConversion.mFormats);
        vexltest::RecordProcessorClock();
        // The same order as in SetClockMHz: the clock first, then the earlier detection is
        // dropped. The detection then runs again, so the next test does not start with the clock
        // of a MachineClass case.
        CPU_resetdetection();
        CPU_getinfo();
        // The flag is global and not part of GameRules, so a run found by RecordRunDetection would
        // otherwise still be flagged in the next test.
        GameRules_SetGlobalFlag(0);
        LevelTest::TearDown();
    }
    // The start again under these options.
    void Start(const std::vector<Option>& options) {
        // Options from an earlier Start would otherwise add to the new ones, and a case would no
        // longer test its own options alone.
        ArgManager::Clear();
        for (const Option& o : options) {
            ArgManager::SetFlag(o.index, 1);
            if (o.value) ArgManager::SetValue(o.index, o.value);
        }
        // No new object is made: loops over cases rely on SystemInit putting back the fields and
        // the record-run flag left by the case before.
        rules->SystemInit();
    }
    // Appends to the table, so a car's number is its position and may differ from the id passed
    // here. The first car added in a test gets number 0. The default class 40 is kClass3. There is
    // no check for a full table.
    void AddVehicle(int id, const char* name, int skins = 1, bool traffic = false, int cls = 40) {
        VehicleIdRecord& r = vehicles->m_records[vehicles->m_numVehicles++];
        r.mId = id;
        std::snprintf(r.mName, sizeof r.mName, "%s", name);
        r.mSkinCount = skins;
        r.mTraffic = traffic;
        r.mClass = cls;
        r.mHasBounds = true;  // as read from a data set that has the car's files
    }
    // The values of the last list sent for a field.
    std::vector<int> ListOf(int field) const {
        // Searches from the newest notice back, so a later list for the same field hides an
        // earlier one. An empty result means either that no list was sent or that the list sent
        // was empty.
        for (auto n = notices.rbegin(); n != notices.rend(); ++n)
            if (n->event == FENotice::kValues && n->field == field) return n->values;
        return {};
    }
    // Unlike ListOf, this accepts a match at any position, but the notice must carry exactly one
    // value.
    bool Sent(int event, int field, int value) const {
        for (const FENotice& n : notices)
            if (n.event == event && n.field == field && n.values == std::vector<int>{value}) return true;
        return false;
    }
    // Stores the clock in the registry as a 32-bit value, creating the key if it is absent. The
    // reset at the end is needed because a detection already made would keep the old clock.
    void SetClockMHz(DWORD mhz) {
        HKEY key;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExA(key, "~MHz", 0, REG_DWORD, (const BYTE*)&mhz, sizeof(mhz));
        RegCloseKey(key);
        CPU_resetdetection();
    }

    // The rules and the vehicle table are borrowed from the global accessors and are not deleted
    // here.
    GameRules* rules = nullptr;
    VehicleId* vehicles = nullptr;
    std::vector<FENotice> notices;
};

TEST_F(GameRulesTest, DefaultsWithoutOptions) {
    Start({});
    EXPECT_EQ(rules->GetData(kGameMode), 1);
    EXPECT_EQ(rules->GetData(kRaceType), 0);
    EXPECT_EQ(rules->GetData(kNumLaps), 2);
    EXPECT_EQ(rules->GetData(kNumRaces), 1);
    EXPECT_EQ(rules->GetData(kCops), 1);
    EXPECT_EQ(rules->GetData(kOppCarClass), kClass5);
    EXPECT_EQ(rules->GetData(kOppSkill), 1);
    EXPECT_EQ(rules->GetData(kCar), 15);
    EXPECT_EQ(rules->GetData(kCheckPointControl), 1);
    EXPECT_EQ(rules->GetData(kCheckPointStart), 60);
    EXPECT_EQ(rules->GetData(kHumanP1), 1);
    EXPECT_EQ(rules->GetData(kHumanP2), 0);
    EXPECT_EQ(rules->GetData(kTransmission), 1);
    // Slot 23 is the last of the table while the race has one car, so the default transmission is
    // also given to slots that no car uses.
    EXPECT_EQ(rules->GetCarSlot(23)->mTransmission, 1);
    EXPECT_EQ(rules->GetData(kCamera1), 3);
    EXPECT_EQ(rules->GetData(kCamera3), 4);
    EXPECT_EQ(rules->GetNumCars(), 1);
    EXPECT_EQ(rules->GetCarSlotValue(1), 1);
    EXPECT_EQ(rules->GetData(kOptionsView), 1);
    EXPECT_EQ(rules->GetData(kMPBrowserView), 1);
    EXPECT_EQ(getFirstLocalHumanCarIndex(), 0);
    // 24 and -1 are the first indices outside the table on either side.
    EXPECT_EQ(rules->GetCarSlot(24), nullptr);
    EXPECT_EQ(rules->GetCarSlot(-1), nullptr);
}

TEST_F(GameRulesTest, OptionOverrides) {
    struct Case {
        std::vector<Option> options;
        int field;
        int expected;
    };
    // Each row is a separate start. Laps are held to 1..10, so 25 becomes 10, and text without a
    // number ends at 1 just as 0 does. Mode 3 alone leaves the default 1, because the mode option
    // counts only together with ARG_NOFRONTEND; with it, 9 is cut to 5. Difficulty names match in
    // any letter case, and an unknown name gives kBeginner.
    const Case cases[] = {
        {{{ARG_LAPS, "0"}}, kNumLaps, 1},
        {{{ARG_LAPS, "25"}}, kNumLaps, 10},
        {{{ARG_LAPS, "many"}}, kNumLaps, 1},
        {{{ARG_CARDETAIL, "9"}}, kOptionsGraphicsCarDetail, 4},
        {{{ARG_TRACKDETAIL, "-3"}}, kOptionsGraphicsTrackDetail, 0},
        {{{ARG_MODE, "3"}}, kGameMode, 1},
        {{{ARG_NOFRONTEND, nullptr}, {ARG_MODE, "9"}}, kGameMode, 5},
        {{{ARG_NOFRONTEND, nullptr}, {ARG_TYPE, "-2"}}, kRaceType, 0},
        {{{ARG_NOFRONTEND, nullptr}, {ARG_TYPE, "20"}}, kRaceType, 13},
        {{{ARG_HUDOFF, nullptr}}, kOptionsHUDMap, 0},
        {{{ARG_HUDOFF, nullptr}}, kOptionsHUDVisible, 0},
        {{}, kOptionsHUDRearViewMirror, 1},
        {{{ARG_TRANS, "0"}}, kTransmission, 0},
        {{{ARG_CHECKPOINTS, "0"}, {ARG_CHECKPOINTSTART, "90"}}, kCheckPointStart, 90},
        {{{ARG_TRACKDIRECTION, "2"}}, kDirection, 2},
        {{{ARG_QXMTOURNAMENT, "4"}}, kQxmTournament, 4},
        {{{ARG_AICARS, "3"}}, kNumOpps, 3},
        {{{ARG_DIFFICULTY, "hard"}}, kOppSkill, kAdvanced},
        {{{ARG_DIFFICULTY, "Medium"}}, kOppSkill, kIntermediate},
        {{{ARG_DIFFICULTY, "EASY"}}, kOppSkill, kBeginner},
        {{{ARG_DIFFICULTY, "nonsense"}}, kOppSkill, kBeginner},
    };
    for (const Case& c : cases) {
        Start(c.options);
        EXPECT_EQ(rules->GetData(c.field), c.expected) << "field " << c.field;
    }
    // These two options land in car slot 0 and not in a field of their own. Skin names count from
    // 1, so skin05 is stored as 4.
    Start({{ARG_PLAYERNUMBER, "3"}, {ARG_SKIN, "skin05"}});
    EXPECT_EQ(rules->GetCarSlot(0)->mPlayerNumber, 3);
    EXPECT_EQ(rules->GetCarSlot(0)->mSkin, 4);
    Start({{ARG_AICARS, "3"}});
    // Three AI cars and the one human player make four.
    EXPECT_EQ(rules->GetNumCars(), 4);
}

TEST_F(GameRulesTest, TheCarCountStaysWithinTheSlotTable) {
    Start({{ARG_AICARS, "30"}});
    EXPECT_EQ(rules->GetNumCars(), 24);
    EXPECT_NE(std::string::npos, Log().find("GameRules: 31 cars asked for, the race holds 24"));
    // Every other caller (tournament, network, vehicle selection) sets the count directly.
    rules->SetNumCars(25);
    // The count was 24 before this call too, so it is the message naming 25 that shows the new
    // request was handled.
    EXPECT_EQ(rules->GetNumCars(), 24);
    EXPECT_NE(std::string::npos, Log().find("GameRules: 25 cars asked for, the race holds 24"));
    rules->SetNumCars(-3);
    EXPECT_EQ(rules->GetNumCars(), 0);
    rules->SetNumCars(7);
    EXPECT_EQ(rules->GetNumCars(), 7);
}

TEST_F(GameRulesTest, SpeedometerFollowsTheLanguage) {
    const int cases[][2] = {{TEXT_ENGLISH, 0}, {TEXT_FRENCH, 1}, {TEXT_KOREAN, 1}, {7, 0}};
    for (const auto& c : cases) {
        // The language must be set before Start, since SystemInit takes both the language field
        // and the speedometer default from it. Language 7 shows that a value not listed by name
        // falls back to 0.
        TextSys_SetLanguage(c[0]);
        Start({});
        EXPECT_EQ(rules->GetData(kLanguage), c[0]);
        EXPECT_EQ(rules->GetData(kOptionsHUDSpeedometer), c[1]) << "language " << c[0];
    }
    // The language belongs to the text system and TearDown does not reset it, so the test puts
    // English back itself.
    TextSys_SetLanguage(TEXT_ENGLISH);
}

TEST_F(GameRulesTest, CarOptionGoesThroughTheVehicleTable) {
    // The cars must be in the table before Start, because the name given with ARG_CAR is looked up
    // during SystemInit. BRUISER finds Bruiser, so letter case does not count, and the field
    // receives the car number 1.
    AddVehicle(0, "coupe");
    AddVehicle(1, "Bruiser");
    Start({{ARG_CAR, "BRUISER"}});
    EXPECT_EQ(rules->GetData(kCar), 1);
    Log();
    Start({{ARG_CAR, "hovercraft"}});
    // An unknown name leaves the default car 15 in place and is only logged.
    EXPECT_EQ(rules->GetData(kCar), 15);
    EXPECT_NE(Log().find("unknown car \"hovercraft\""), std::string::npos);
}

TEST_F(GameRulesTest, FieldsOutsideTheMapAssertAndAreLeftAlone) {
    Start({});
    // The two setters differ here: SetDataNotify cuts 250 laps to 100, while SetData stores 250
    // unchanged. Code that calls SetData has to keep the range itself.
    rules->SetDataNotify(kNumLaps, 250);
    EXPECT_EQ(rules->GetData(kNumLaps), 100);
    rules->SetData(kNumLaps, 250);
    EXPECT_EQ(rules->GetData(kNumLaps), 250);
    // Fields 31 and 61 share one variable, so a write to either one shows up in the other.
    rules->SetData(kOptionsGraphicsReflection, 7);
    EXPECT_EQ(rules->GetData(kDriverStatsList), 7);
    rules->SetData(kDriverStatsList, 9);
    EXPECT_EQ(rules->GetData(kOptionsGraphicsReflection), 9);

    // Boxes from earlier in the test are dropped so that the count below covers only the bad
    // indices.
    boxes.clear();
    EXPECT_EQ(rules->GetData(kGameSetupNull), 0);
    EXPECT_EQ(rules->GetData(kMaxFields), 0);
    // The setter returns the value it was given even when there is no field to store it in.
    EXPECT_EQ(rules->SetData(70, 5), 5);
    EXPECT_EQ(rules->GetData(-4), 0);
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(BoxSays("bad index into m_dataMap"));
}

TEST_F(GameRulesTest, SmallRules) {
    Start({});
    // The low bound 10 lies above the high bound 3 and is lowered to it, which leaves the range
    // 3..3, so 5 comes out as 3.
    EXPECT_EQ(ClampToRange(5, 10, 3), 3);
    EXPECT_EQ(ClampToRange(-1, 0, 4), 0);
    EXPECT_EQ(ClampToRange(2, 0, 4), 2);
    // Index 9 is the last of the ten limits. The write to index 10 is dropped, and reading it back
    // gives 0 and not 8.
    EXPECT_EQ(rules->GetEventLimit(9), 3);
    rules->SetEventLimit(10, 8);
    EXPECT_EQ(rules->GetEventLimit(10), 0);
    rules->SetEventLimit(2, 8);
    EXPECT_EQ(rules->GetEventLimit(2), 8);
    rules->SetData(kNumLaps, 0);
    // With no laps the index stays at 0 instead of becoming -1, so it can still be used as a table
    // index.
    EXPECT_EQ(rules->GetLastLapIndex(), 0);
    rules->SetData(kNumLaps, 4);
    EXPECT_EQ(rules->GetLastLapIndex(), 3);
    rules->SetData(kDirection, 3);
    EXPECT_TRUE(rules->IsMirrorMode());

    rules->LevelInit();
    EXPECT_EQ(rules->GetCarSlotValue(0), 0);
    // With this network state LevelInit assigns no local car, so both players read -1 even though
    // player 0 had slot 0 just before. The state is put back ahead of the checks so the rest of
    // the test runs without it.
    netgame()->SetState(true, false);
    rules->LevelInit();
    netgame()->SetState(false, false);
    EXPECT_EQ(rules->GetCarSlotValue(0), -1);
    EXPECT_EQ(rules->GetCarSlotValue(1), -1);

    // Cops and players take effect in single challenge only.
    rules->SetData(kGameMode, 2);
    rules->SetDataNotify(kCops, 0);
    rules->SetDataNotify(kNumPlayers, 2);
    EXPECT_EQ(rules->GetData(kCops), 1);
    EXPECT_EQ(rules->GetData(kNumPlayers), 1);
    rules->SetData(kGameMode, 1);
    rules->SetDataNotify(kCops, 0);
    EXPECT_EQ(rules->GetData(kCops), 0);

    // A tournament of the current career event in modes 2 and 4, else the player's own.
    rules->SetTreeEvent(5);
    EXPECT_EQ(rules->GetEventTournament(), rules->GetPlayerSetup(0)->GetTournament());
    rules->SetData(kGameMode, 4);
    EXPECT_EQ(rules->GetEventTournament(), &rules->GetPlayerSetup(0)->mChampionshipCareer[5].mTournament);
}

TEST_F(GameRulesTest, LanguageAndEffectsReload) {
    Start({});
    rules->SetDataNotify(kLanguage, TEXT_ENGLISH);
    EXPECT_EQ(rules->GetLanguage(), TEXT_ENGLISH);
    rules->SetDataNotify(kLanguage, TEXT_GERMAN);
    EXPECT_EQ(rules->GetLanguage(), TEXT_GERMAN);
    std::vector<std::string> calls;
    // The hook refers to a local vector, so it must be removed before the test returns. It is
    // installed around a single setter call, which lets the check demand exactly one reload and no
    // other traced call.
    CallTrace_SetHook([&calls](const char* name, int) { calls.push_back(name); });
    rules->SetDataNotify(kOptionsGraphicsSpecialEffects, 2);
    CallTrace_SetHook({});
    EXPECT_EQ(calls, std::vector<std::string>{"LOD::LoadLevelSettings"});
    EXPECT_EQ(rules->GetData(kOptionsGraphicsSpecialEffects), 2);
    TextSys_Unload();
}

TEST_F(GameRulesTest, TrackSendsItsWeather) {
    Start({});
    // Tracks 6, 7 and 8 offer one set of weather values and the other tracks tried here offer
    // another. ListOf takes the newest list, so the notices need no clearing between cases.
    const std::vector<int> dry = {0, 2, 3}, wet = {0, 1, 3};
    const std::pair<int, std::vector<int>> cases[] = {{7, dry}, {6, dry}, {8, dry}, {3, wet}, {12, wet}};
    for (const auto& c : cases) {
        rules->SetDataNotify(kTrack, c.first);
        EXPECT_EQ(ListOf(kWeather), c.second) << "track " << c.first;
        EXPECT_EQ(rules->GetData(kTrack), c.first);
    }
    // The last case stored 12 in the field, yet the track manager is still on 3 from the case
    // before. The field and the current track can therefore differ.
    EXPECT_EQ(trackManager()->GetCurrentTrackIndex(), 3);
}

TEST_F(GameRulesTest, RaceTypesOfferTheirLists) {
    Start({});
    // The lists are sent in mode 4 but not in single challenge, which is the mode after a plain
    // start.
    rules->SetData(kGameMode, 4);
    struct Case {
        int type;
        std::vector<int> laps, races, opponents, cops, traffic;
    };
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8}, {1}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2}, {0, 1, 2, 3}},
        {2, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7}, {8}, {0, 1, 2}, {0, 1, 2, 3}},
        {3, {1, 2, 3, 4, 5, 6, 7, 8}, {1}, {0}, {0, 1, 2}, {0, 1, 2, 3}},
        {4, {}, {1}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {1}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        // Needed for type 4, which sends no lap list: without the clearing, ListOf would find the
        // list left by type 3.
        notices.clear();
        rules->SetDataNotify(kRaceType, c.type);
        EXPECT_EQ(rules->GetRaceType(), c.type);
        EXPECT_EQ(ListOf(kNumRaces), c.races) << "type " << c.type;
        EXPECT_EQ(ListOf(kNumOpps), c.opponents) << "type " << c.type;
        EXPECT_EQ(ListOf(kCops), c.cops) << "type " << c.type;
        EXPECT_EQ(ListOf(kTraffic), c.traffic) << "type " << c.type;
        EXPECT_EQ(ListOf(kNumLaps), c.laps) << "type " << c.type;
        // Type 4 turns the player's car into a cop, and the other types must clear that mark
        // again.
        EXPECT_EQ(rules->GetCarSlot(0)->mCop, c.type == 4 ? 1 : 0);
    }
    EXPECT_EQ(rules->GetData(kRaceTime), 18000);

    rules->SetDataNotify(kRaceType, 5);
    EXPECT_EQ(rules->GetNumLaps(), 100);
    EXPECT_EQ(ListOf(kNumLaps).size(), 32u);  // as much of 1..100 as the scratch list holds
    EXPECT_EQ(ListOf(kTraffic), std::vector<int>{0});

    // A knock-out runs one lap per opponent.
    rules->SetData(kNumOpps, 3);
    rules->SetDataNotify(kRaceType, 1);
    EXPECT_EQ(ListOf(kNumLaps), std::vector<int>{3});
    EXPECT_EQ(ListOf(kNumOpps), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Zero opponents would mean a race of zero laps, so the type raises the count to 1 and the
    // laps follow it.
    rules->SetData(kNumOpps, 0);
    rules->SetDataNotify(kRaceType, 1);
    EXPECT_EQ(rules->GetData(kNumOpps), 1);
    EXPECT_EQ(rules->GetNumLaps(), 1);
    EXPECT_TRUE(Sent(FENotice::kValue, kNumLaps, 1));

    // Single challenge stores the type and sends nothing.
    rules->SetData(kGameMode, 1);
    notices.clear();
    // SetData stores -1 unchecked so that the effect of the type change can be seen: the laps come
    // out as 2 although no notice is sent.
    rules->SetData(kNumLaps, -1);
    rules->SetDataNotify(kRaceType, 4);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(rules->GetNumLaps(), 2);
}

TEST_F(GameRulesTest, OpponentWidgets) {
    Start({});
    rules->SetData(kGameMode, 4);
    rules->SetData(kRaceType, 0);
    rules->SetDataNotify(kNumOpps, 1);
    EXPECT_EQ(ListOf(kOppCarClass).size(), 24u);
    EXPECT_EQ(ListOf(kNumOpps), (std::vector<int>{1, 7}));
    rules->SetDataNotify(kNumOpps, 5);
    EXPECT_EQ(ListOf(kOppSkill), (std::vector<int>{0, 1, 2}));

    // Single challenge, view 1: a single opponent is picked as a car.
    rules->SetData(kGameMode, 1);
    rules->SetData(kSingleChallengeView, 1);
    // Stored without notices, so that the calls below test the step from no opponents to one, and
    // then from one to four.
    rules->SetData(kNumOpps, 0);
    notices.clear();
    rules->SetDataNotify(kNumOpps, 1);
    // This must stop the test on failure, since the next lines read the first element of the list.
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices[0].event, FENotice::kLabel);
    EXPECT_EQ(notices[0].label, "<CAR>");
    notices.clear();
    rules->SetDataNotify(kNumOpps, 4);
    EXPECT_EQ(notices.back().label, "<OPPONENT_CARS_SINGLE_RACE>");
    // View 0: a lone player gets an opponent; a second player may race without one.
    rules->SetData(kSingleChallengeView, 0);
    rules->SetData(kNumOpps, 0);
    rules->SetDataNotify(kNumPlayers, 1);
    EXPECT_EQ(rules->GetData(kNumOpps), 1);
    rules->SetDataNotify(kNumPlayers, 2);
    EXPECT_EQ(ListOf(kNumOpps), (std::vector<int>{0, 1, 7}));
}

TEST_F(GameRulesTest, MachineClass) {
    // Static because gRenderAdapter still points here when TearDown starts, after the test body
    // has returned; a plain local would be gone by then.
    static RenderAdapter caps;
    struct Case {
        DWORD mhz;
        bool format97;
        uint32_t adapter;
        const char* description;
        uint8_t driverFlag;
        int track, car, effects;
    };
    // The rows change one input at a time. At 700 MHz, or without format 97, everything drops to
    // the low set 1, 0, 1. At 900 MHz the result is 2, 3, 3, and a 1300 MHz machine with driver
    // flag 0 gets no more than that. Two rows share an adapter id and differ only in description:
    // the 8500 loses one effects level. The last two adapters get the low set despite the fast
    // clock.
    const Case cases[] = {
        {700, true, 0, "", 1, 1, 0, 1},
        {900, false, 0, "", 1, 1, 0, 1},
        {900, true, 0, "", 1, 2, 3, 3},
        {1300, true, 0, "", 0, 2, 3, 3},
        {1300, true, 0, "", 1, 2, 4, 4},
        {1300, true, 0x10020001, "RADEON 8500 LE", 1, 2, 4, 3},
        {1300, true, 0x10020001, "RADEON 9000", 1, 2, 4, 4},
        {1300, true, 0x10025144, "", 1, 1, 0, 1},
        {1300, true, 0x10025159, "", 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        // All inputs are set before Start, because SystemInit picks the detail levels from them.
        // Each row writes every input, so nothing carries over from the row before.
        SetClockMHz(c.mhz);
        gTextureConversion.mFormats[0] = c.format97 ? 97 : 0;
        caps.mAdapterId = c.adapter;
        std::snprintf(caps.mDescription, sizeof caps.mDescription, "%s", c.description);
        gRenderAdapter = &caps;
        Vexl::SetDriverCapabilityFlag(c.driverFlag);
        Start({});
        EXPECT_EQ(rules->GetData(kOptionsGraphicsTrackDetail), c.track) << c.mhz << " " << c.description;
        EXPECT_EQ(rules->GetData(kOptionsGraphicsCarDetail), c.car) << c.mhz << " " << c.description;
        EXPECT_EQ(rules->GetData(kOptionsGraphicsSpecialEffects), c.effects) << c.mhz << " " << c.description;
    }
    // gRenderAdapter still points at caps, so changing the record in place is enough and no new
    // start is needed.
    caps.mAdapterId = 0x10024C59;
    EXPECT_TRUE(IsWeakAdapter());
    EXPECT_FALSE(IsWeakAtiAdapter());
    caps.mAdapterId = 0x10DE0020;
    EXPECT_TRUE(IsOldNvidiaAdapter());
    EXPECT_FALSE(IsWeakAdapter());

    caps.mFlags[0] = 0;
    caps.mFlags[1] = 0;
    EXPECT_EQ(rules->GetMaxDetailLevel(0), 4);
    EXPECT_EQ(rules->GetMaxDetailLevel(1), 2);
    // Kind 2 asks the device (a card without render targets is in the render target tests).
    EXPECT_EQ(rules->GetMaxDetailLevel(2), 4);
    // Both flag words change together, so these values show their joint effect: car detail falls
    // from 4 to 3 while track detail rises from 2 to 3.
    caps.mFlags[0] = 1;
    caps.mFlags[1] = 0x20000;
    EXPECT_EQ(rules->GetMaxDetailLevel(0), 3);
    EXPECT_EQ(rules->GetMaxDetailLevel(1), 3);
    EXPECT_EQ(rules->GetMaxDetailLevel(2), 4) << "the device renders to textures";
    // A kind outside 0..2 gives level 0.
    EXPECT_EQ(rules->GetMaxDetailLevel(3), 0);
}

TEST_F(GameRulesTest, RecordRunDetection) {
    // The id is 15 because that is the default car, and the record file is found by the name of
    // that car.
    AddVehicle(15, "Bruiser");
    Fs_MakeDirs(Host("records/cabinet"));
    Fs_MakeDirs(Host("records/default"));
    Fs_MakeDirs(Host("records/tournament"));
    // The file name alone decides the match, so one byte of content will do. It carries track,
    // car, direction and laps; diff0 matches even though a start without options leaves opponent
    // skill at 1.
    Write("records/cabinet/track0_car_Bruiser_diff0_mirror0_laps2.bin", "x");
    Start({});
    EXPECT_EQ(rules->GetNumAIRacers(), 1);
    EXPECT_EQ(GameRules_GetGlobalFlag(), 1);
    EXPECT_EQ(rules->GetNumCars(), 1);  // not counted again

    // Each option set prevents the match: AI cars already asked for, a network game as server or
    // client, or laps or track that differ from the file name. The flag was 1 before the loop, so
    // reading 0 also shows that a start clears it.
    const std::vector<Option> misses[] = {
        {{ARG_AICARS, "1"}}, {{ARG_SERVER, nullptr}}, {{ARG_JOIN, "x"}}, {{ARG_LAPS, "3"}}, {{ARG_TRACK, "1"}}};
    for (const auto& options : misses) {
        Start(options);
        EXPECT_EQ(GameRules_GetGlobalFlag(), 0);
        // Up to one racer is allowed because the first set asks for an AI car itself.
        EXPECT_LE(rules->GetNumAIRacers(), 1);
    }
    Start({{ARG_LAPS, "3"}});
    EXPECT_EQ(rules->GetNumAIRacers(), 0);

    // The mirror part of the name is the direction number, here 2, so the start must ask for the
    // same direction.
    Write("records/default/track1_car_Bruiser_diff0_mirror2_laps2.bin", "x");
    Start({{ARG_TRACK, "1"}, {ARG_TRACKDIRECTION, "2"}});
    EXPECT_EQ(GameRules_GetGlobalFlag(), 1);

    // A tournament run is also keyed by tournament and player number. The same file is found for
    // player 1 and missed for player 2.
    Write("records/tournament/track2_tournament3_player1_car_Bruiser_diff0_mirror0_laps2.bin", "x");
    Start({{ARG_TRACK, "2"}, {ARG_QXMTOURNAMENT, "3"}, {ARG_PLAYERTOURNYNUMBER, "1"}});
    EXPECT_EQ(GameRules_GetGlobalFlag(), 1);
    Start({{ARG_TRACK, "2"}, {ARG_QXMTOURNAMENT, "3"}, {ARG_PLAYERTOURNYNUMBER, "2"}});
    EXPECT_EQ(GameRules_GetGlobalFlag(), 0);
}

TEST_F(GameRulesTest, QuickRacePicksFromTheUnlocks) {
    Start({});
    AddVehicle(0, "coupe", 3);
    AddVehicle(1, "van", 2, true);
    AddVehicle(2, "roadster", 0);
    AddVehicle(30, "pickup", 4, false, 39);  // its id differs from its number: the alternate skin
    // Car 38 has a skin and is open, but the AI's model table does not reach it: never picked.
    for (int filler = 4; filler < 38; ++filler) AddVehicle(100 + filler, "bus", 1, true);
    AddVehicle(38, "plain", 2);
    PlayerSetup* player = rules->GetPlayerSetup(0);
    // Nothing open but what the test opens, not even the starting cars and tracks.
    std::memset(player->m_bCar, 0, sizeof player->m_bCar);
    std::memset(player->m_bTrack, 0, sizeof player->m_bTrack);
    // Five cars are opened but only 0 and 3 can be picked: 1 is a traffic car, 2 has no skins and
    // 38 is out of reach.
    for (int car : {0, 1, 2, 3, 38}) player->SetCarAvailable(car, true);
    // Each track is opened in one direction only, so a valid pick is either track 4 with direction
    // 1 or track 9 with direction 3.
    player->UnlockTrack(4, 1);
    player->UnlockTrack(9, 3);
    // A track that is not a loop is raced for one lap, which is how the lap check below tells 9
    // from 4.
    trackManager()->GetTrackEntry(9)->loop = false;
    bool pickedFirst = false, pickedLast = false;
    for (uint32_t seed = 0; seed < 16; ++seed) {
        // Fixed seeds make the picks repeatable, and sixteen of them give both cars a chance to
        // turn up. Choosing quick race through SetDataNotify is what triggers the random set-up.
        RAND_seed(seed);
        rules->SetDataNotify(kGameMode, kQuickRace);
        const int track = trackManager()->GetCurrentTrackIndex();
        const int dir = rules->GetData(kDirection);
        EXPECT_TRUE((track == 4 && dir == 1) || (track == 9 && dir == 3)) << track << " " << dir;
        EXPECT_EQ(rules->GetNumLaps(), track == 4 ? 2 : 1);
        const int car = rules->GetData(kCar);
        ASSERT_TRUE(car == 0 || car == 3) << car;
        const int skin = rules->GetCarSlot(0)->mSkin;
        // Car 3 gets skin 16 on every pick, and car 0 never does; its three skins give 0 to 2.
        EXPECT_EQ(skin == 16, car == 3);
        EXPECT_TRUE(skin >= 0 && (skin < 3 || skin == 16)) << skin;
        pickedFirst |= car == 0;
        pickedLast |= car == 3;
        EXPECT_EQ(rules->GetNumAIRacers(), 7);
        EXPECT_EQ(rules->GetDifficulty(), kBeginner);
        EXPECT_EQ(rules->GetNumHumanPlayers(), 1);
        EXPECT_TRUE(rules->GetData(kTraffic) >= 0 && rules->GetData(kTraffic) <= 3);
        EXPECT_EQ(rules->GetData(kCops), 1);
    }
    EXPECT_TRUE(pickedFirst && pickedLast);

    // No car qualifies: the current car stays, with skin 0.
    player->SetCarAvailable(0, false);
    player->SetCarAvailable(3, false);
    // Car 2 has no skins and could not be picked at random, so finding it afterwards shows that
    // the field was left alone.
    rules->SetData(kCar, 2);
    rules->SetDataNotify(kGameMode, kQuickRace);
    EXPECT_EQ(rules->GetData(kCar), 2);
    EXPECT_EQ(rules->GetCarSlot(0)->mSkin, 0);
}

// Names count skins from 1 and the result counts from 0, so skin12 gives 11. skin00 stays at 0 and
// does not become -1, skincop has its own number 15, and names without the skin prefix give 0.
TEST(GameRulesNames, SkinFromName) {
    const std::pair<const char*, int> cases[] = {{"skin00", 0}, {"skin01", 0}, {"skin05", 4}, {"skin12", 11},
                                                 {"skincop", 15}, {"paint3", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(AI::SkinFromName(c.first), c.second) << c.first;
}

}  // namespace gamerules_test
