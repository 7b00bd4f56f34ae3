#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "port/win/crt.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aihumanracer.h"
#include "source/game_objects/ai/airacer.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/gamerules.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/file/pathsystem.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/handling.h"
#include "source/game_objects/ai/aiperp.h"
#include "source/game_objects/ai/aiplayercop.h"
#include "source/utilities/ai_path/aipathfile.h"
#include "tools/datakit/lib/aipaths.h"
#include <cmath>

namespace aicreation_test {

// The race's entities made from car slots over the demo car table.
class CreationTest : public aitest::SystemsTest {
protected:
    CreationTest() : SystemsTest("aicreation") {}
    void SetUp() override {
        SystemsTest::SetUp();
        InstallTestKit_WriteAIRacers();
        const std::string cars = Fs_MapPath("CARS");
        std::string error;
        ASSERT_TRUE(datakit::WriteCarTable(cars, datakit::DemoCars(), &error)) << error;
        for (const datakit::CarSpec& car : datakit::DemoCars())
            ASSERT_TRUE(datakit::WriteCarHandling(cars, car.name, datakit::DemoHandling(), &error)) << error;
        IniCache_Flush();
        vehicleManager()->GetVehicleIdTable()->Init();
        ai = aiSystem();
        AI::System::ms_prototypeList.clear();
        ASSERT_GT(AI::AIRacerLoader::load(&AI::System::ms_prototypeList), 0);
        AI::System::ms_prototypeList.add(new AI::AINetCarProto);
        rules = gameRules();
        AI::gFollowSpeedJobGiven = false;
    }
    void TearDown() override {
        // A record written here goes, and the race's record with it.
        if (!recordFile.empty()) {
            std::remove(recordFile.c_str());
            CarRecordTracking_Record()->Read();
        }
        if (ai) ai->LevelDeInit();
        if (carManager()) carManager()->FreeCars();
        if (netgame()) netgame()->SetState(false, false);
        SystemsTest::TearDown();
    }
    void Option(uint32_t index, const char* value) {
        ArgManager::SetFlag(index, 1);
        ArgManager::SetValue(index, value);
    }
    // Slots in order: 'H' a local human, 'R' a remote human, 'A' an AI racer, 'C' an AI cop,
    // 'B' a roadblock cop, 'P' a human cop.
    void Slots(const std::string& kinds, int traffic = 0) {
        int humans = 0;
        for (size_t i = 0; i < kinds.size(); ++i) {
            CarSlot* s = rules->GetCarSlot(int(i));
            *s = CarSlot();
            const char k = kinds[i];
            s->mHuman = k == 'H' || k == 'R' || k == 'P';
            s->mRemote = k == 'R';
            s->mCop = k == 'C' || k == 'B' || k == 'P';
            s->mRoadblock = k == 'B';
            s->mStartPosition = int(i);
            s->mVehicleId = s->mCop ? 7 : int(i) % 24;
            s->mSkin = 1;
            s->mAIPrototype = 3;
            humans += s->mHuman && !s->mRemote;
        }
        rules->SetNumCars(int(kinds.size()));
        rules->SetData(kNumPlayers, humans);
        rules->SetNumTrafficCars(traffic);
    }
    std::vector<AI::Entity*> Entities(int type) const {
        std::vector<AI::Entity*> out;
        AI::Entity::Iterator it(AI::System::ms_list);
        for (AI::Entity* e = it.first(); e; e = it.next())
            if (e->getType() == type) out.push_back(e);
        return out;
    }
    // Keeps only the prototypes of the listed kinds.
    void KeepPrototypes(std::initializer_list<int> kinds) {
        AI::PrototypeList& list = AI::System::ms_prototypeList;
        list.clear();
        AI::PrototypeList loaded;  // holds its entries without owning them
        AI::AIRacerLoader::load(&loaded);
        for (int k = 0; k < loaded.size(); ++k) {
            bool wanted = false;
            for (int kind : kinds) wanted |= loaded.at(k)->getType() == kind;
            if (wanted)
                list.add(loaded.at(k));
            else
                delete loaded.at(k);
        }
    }

    AI::System* ai = nullptr;
    GameRules* rules = nullptr;
    std::string recordFile;
};

TEST_F(CreationTest, OneHumanAndThreeRacers) {
    Slots("HAAA");
    Option(ARG_HIGHSCOREPLAYERNAME, "Best");
    Option(ARG_COLOR, "3");
    ai->ChooseOpponentCars();
    ai->LevelInit();
    ASSERT_EQ(AI::System::ms_list->count(), 4);
    ASSERT_EQ(ai->getNumRacers(), 4);
    AI::Entity* human = ai->getLocalHumanCar(0);
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(human->getType(), AI::kPlayer);
    EXPECT_EQ(rules->GetCarSlotValue(0), 0);
    const AI::CarBase* car = human->asCarBase();
    EXPECT_EQ(car->getSkin(), 3);
    EXPECT_STREQ(car->getName(), "CLIENT");
    ASSERT_NE(car->getCar(), nullptr);
    EXPECT_EQ(carManager()->GetCar(0), car->getCar());
    EXPECT_TRUE(human->IsEnabled());

    const std::vector<AI::Entity*> racers = Entities(AI::kRacer);
    ASSERT_EQ(racers.size(), 3u);
    EXPECT_STREQ(racers[0]->asCarBase()->getName(), "Best");
    EXPECT_STRNE(racers[1]->asCarBase()->getName(), "Best");
    for (size_t k = 0; k < racers.size(); ++k) {
        AI::RacerBase* r = racers[k]->asRacerBase();
        EXPECT_EQ(r->getSkin(), ai->getOpponentSkin(int(k)));
        EXPECT_EQ(rules->GetCarSlot(int(k) + 1)->mSkin, ai->getOpponentSkin(int(k)));
        ASSERT_NE(r->getCar(), nullptr);
        EXPECT_NE(r->getCar()->GetBody(), nullptr);
        EXPECT_EQ(r->getJobPosition(), int(k));
        EXPECT_TRUE(r->IsEnabled());
    }
    EXPECT_TRUE(AI::gNoLocalCop);
    EXPECT_FALSE(Asserted("carobj->N"));
}

// Racing a record run: the one AI racer drives the record's car in its colour, while its slot
// keeps the opponent choice's skin. Without the record-run flag the record changes nothing.
TEST_F(CreationTest, TheRecordRunsRacerTakesTheRecordsCarAndColour) {
    char path[260];
    Slots("HA");
    ASSERT_TRUE(CarRecordTracking::BuildFileName(path, sizeof path, "records\\cabinet", 0));
    ASSERT_TRUE(Fs_MakeDirs(Fs_MapPath("records\\cabinet")));
    recordFile = Fs_MapPath(path);
    // The record's car is model 5 in a colour other than the one the opponent choice drew (a
    // draw seeded from the clock, which stands wherever the tests before left it).
    auto writeRecord = [&](int colour) {
        auto run = std::make_unique<CarRecordTracking>();
        float splits[CarRecordTracking::kSplitLaps * CarRecordTracking::kSplitsPerLap] = {};
        const std::vector<uint8_t> image = run->Serialise(splits, 0, 5, colour);
        FILE* f = Fs_fopen(path, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
    };

    for (const bool flag : {true, false}) {
        Slots("HA");
        GameRules_SetGlobalFlag(flag ? 1 : 0);
        ai->ChooseOpponentCars();
        const int slotModel = rules->GetCarSlot(1)->mVehicleId;
        ASSERT_NE(slotModel, 5);
        const int colour = ai->getOpponentSkin(0) == 4 ? 3 : 4;
        ASSERT_NO_FATAL_FAILURE(writeRecord(colour));
        ai->LevelInit();
        ASSERT_TRUE(CarRecordTracking_Record()->IsLoaded());
        const std::vector<AI::Entity*> racers = Entities(AI::kRacer);
        ASSERT_EQ(racers.size(), 1u);
        const AI::RacerBase* r = racers[0]->asRacerBase();
        EXPECT_EQ(r->getCarModel(), flag ? 5 : slotModel) << flag;
        EXPECT_EQ(r->getSkin(), flag ? colour : ai->getOpponentSkin(0)) << flag;
        EXPECT_EQ(rules->GetCarSlot(1)->mSkin, ai->getOpponentSkin(0)) << flag;
        ai->LevelDeInit();
        carManager()->FreeCars();
    }
}

TEST_F(CreationTest, CopsRemoteRacersAndTheLocalCopFlag) {
    Slots("PRCB");
    ai->LevelInit();
    EXPECT_EQ(Entities(AI::kPlayerCop).size(), 1u);
    EXPECT_EQ(Entities(AI::kNetCar).size(), 1u);
    EXPECT_EQ(Entities(AI::kCop).size(), 2u);
    EXPECT_FALSE(AI::gNoLocalCop);
    // Cops are not racers.
    EXPECT_EQ(ai->getNumRacers(), 1);
    EXPECT_EQ(AI::CopDispatcher::instance()->getNumCops(), 1);
    EXPECT_EQ(AI::CopDispatcher::instance()->getNumRoadblockCops(), 1);
    AI::Entity* net = Entities(AI::kNetCar)[0];
    EXPECT_EQ(net->asRacerBase()->getSkill(), 9);
    EXPECT_EQ(rules->GetCarSlot(1)->mStartPosition, 1);
    for (AI::Entity* cop : Entities(AI::kCop)) EXPECT_EQ(cop->asCarBase()->getSkin(), 15);
}

// The race finds each car's driver among the level's entities: the human cop, the remote racer
// and the cops by their archetype; the level's end takes them out of the race's list again.
TEST_F(CreationTest, TheRacesDriversAreTheLevelsCarEntities) {
    Slots("PRCB");
    ai->LevelInit();
    AI::Entity::Iterator it(AI::System::ms_list);
    int cars = 0;
    for (AI::Entity* e = it.first(); e; e = it.next()) {
        AI::CarBase* car = e->asCarBase();
        if (!car) continue;
        ++cars;
        AI::RaceDriver* driver = AI::RaceDriver::FindByCar(car->getCarIndex());
        ASSERT_NE(driver, nullptr) << car->getCarIndex();
        EXPECT_EQ(driver->car, car);
        EXPECT_EQ(driver->kind, e->getType());
    }
    EXPECT_EQ(cars, 4);
    EXPECT_EQ(AI::RaceDriver::FindByCar(0)->kind, int(AI::RaceDriver::kHumanCop));
    EXPECT_EQ(AI::RaceDriver::FindByCar(2)->kind, int(AI::RaceDriver::kComputerCop));
    ai->LevelDeInit();
    EXPECT_TRUE(AI::RaceDriver::getList().empty());
    EXPECT_EQ(AI::RaceDriver::FindByCar(0), nullptr);
}

TEST_F(CreationTest, AFullDispatcherLeavesTheNinthCopUnmanaged) {
    Slots("HCCCCCCCCC");
    ai->LevelInit();
    EXPECT_EQ(Entities(AI::kCop).size(), 9u);
    EXPECT_EQ(AI::CopDispatcher::instance()->getNumCops(), 8);
}

TEST_F(CreationTest, KindsWithoutAPrototypeAreSkipped) {
    KeepPrototypes({AI::kPlayer});
    Slots("HACR", 2);
    ai->LevelInit();
    EXPECT_EQ(AI::System::ms_list->count(), 1);
    EXPECT_EQ(ai->getTrafficManager().getCount(), 0);
    EXPECT_EQ(ai->getNumRacers(), 1);
}

TEST_F(CreationTest, TrafficModelsStayDistinctAndStopWhenNoneIsLeft) {
    VehicleId* ids = vehicleManager()->GetVehicleIdTable();
    const int models = ids->CountTraffic();
    ASSERT_GE(models, 6);
    for (int seed = 0; seed < 8; ++seed) {
        crt_srand(unsigned(seed));
        Slots("H", 3);
        ai->LevelInit();
        std::vector<int> used;
        for (AI::Entity* e : Entities(AI::kTraffic)) {
            const int m = e->asCarBase()->getCarModel();
            EXPECT_TRUE(ids->IsTraffic(m)) << m;
            for (int u : used) EXPECT_NE(u, m);
            used.push_back(m);
            ASSERT_NE(e->asCarBase()->getCar(), nullptr);
            EXPECT_FALSE(Newton::IsVisible(e->asCarBase()->getCar()->GetBody()));
        }
        EXPECT_EQ(used.size(), 3u);
        const auto has = [&](int m) { return std::find(used.begin(), used.end(), m) != used.end(); };
        EXPECT_FALSE(has(26) && has(27));
        EXPECT_FALSE(has(28) && has(29));
        ai->LevelDeInit();
        carManager()->FreeCars();
    }
    // More traffic than allowed models: the draw ends with every allowed model used once.
    Slots("H", models + 4);
    ai->LevelInit();
    EXPECT_EQ(int(Entities(AI::kTraffic).size()), models - 2);
}

// Traffic models whose files the data set lacks are never drawn.
TEST_F(CreationTest, TrafficLeavesOutModelsMissingFromTheDataSet) {
    VehicleId* ids = vehicleManager()->GetVehicleIdTable();
    const int models = ids->CountTraffic();
    ASSERT_GE(models, 3);
    const int kept = ids->GetTrafficId(1);
    for (int m = 0; m < models; ++m)
        if (ids->GetTrafficId(m) != kept) ids->GetRecord(ids->GetIndexById(ids->GetTrafficId(m)))->mHasBounds = false;
    Slots("H", 3);
    ai->LevelInit();
    const std::vector<AI::Entity*> traffic = Entities(AI::kTraffic);
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_EQ(traffic[0]->asCarBase()->getCarModel(), kept);
}

// A network race: before the grid the level start creates nothing; on the grid the car set-up is
// rebuilt from the player table's racers (this machine's car local, the others remote) and a
// remote racer takes its player's name.
TEST_F(CreationTest, ANetworkRaceBuildsItsCarsFromThePlayerTableOnTheGrid) {
    Slots("HAAA");  // what the set-up held before the network game took over
    NetGame* net = netgame();
    Client* own = client();
    own->SetActive(true);
    own->SetCarIndex(1);
    rules->SetLocalCar(1, 0);
    CarSlot chosen;
    chosen.mHuman = 1;
    chosen.mVehicleId = 3;
    chosen.mSkin = 2;
    net->OnPlayerJoined(11, "Ann", 1);
    net->OnPlayerJoined(12, "Me", 2);
    net->OnPlayerJoined(13, "Watcher", 3);  // an observer: no car
    net->OnRacerUpdate(11, 0, CLIENT_STATE_RACER, chosen);
    net->OnRacerUpdate(12, 1, CLIENT_STATE_RACER, chosen);
    net->OnRacerUpdate(99, 2, CLIENT_STATE_RACER, chosen);  // no such player

    net->SetState(true, false);
    ai->ChooseOpponentCars();
    ai->LevelInit();
    EXPECT_EQ(AI::System::ms_list->count(), 0);
    EXPECT_FALSE(net->AreCarsLoadedByLevel());

    net->SetState(true, true);
    ai->LevelInit();
    EXPECT_TRUE(net->AreCarsLoadedByLevel());
    EXPECT_EQ(rules->GetNumCars(), 2);
    EXPECT_EQ(rules->GetCarSlot(0)->mRemote, 1);
    EXPECT_EQ(rules->GetCarSlot(1)->mRemote, 0);
    ASSERT_EQ(AI::System::ms_list->count(), 2);
    const std::vector<AI::Entity*> remote = Entities(AI::kNetCar);
    ASSERT_EQ(remote.size(), 1u);
    EXPECT_STREQ(remote[0]->asCarBase()->getName(), "Ann");
    ASSERT_NE(ai->getLocalHumanCar(0), nullptr);
    EXPECT_EQ(ai->getLocalHumanCar(0)->asCarBase()->getCarModel(), 3);
    EXPECT_TRUE(own->IsActive());

    // The network game's own level start has run: a further level start takes the set-up as it is.
    ai->LevelDeInit();
    carManager()->FreeCars();
    net->LevelInit();
    trace.clear();
    ai->LevelInit();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "NetGame::OnCarsLoaded"), 0);
    EXPECT_EQ(AI::System::ms_list->count(), 2);
    net->LevelDeInit();
    net->Clear();
    own->SetActive(false);
}

// A race on the grid whose table holds no racer creates nothing and leaves the game.
TEST_F(CreationTest, ANetworkRaceWithoutRacersLeavesTheGame) {
    Slots("HA");
    netgame()->OnPlayerJoined(5, "Watcher", 1);
    client()->SetActive(true);
    netgame()->SetState(true, true);
    ai->LevelInit();
    EXPECT_EQ(AI::System::ms_list->count(), 0);
    EXPECT_FALSE(client()->IsActive());
    const auto left = std::find(trace.begin(), trace.end(), "Client::Disconnect");
    ASSERT_NE(left, trace.end());
    EXPECT_EQ(arguments[left - trace.begin()], 16);
    netgame()->Clear();
}

TEST_F(CreationTest, JobsAndSkills) {
    Slots("HAAA");
    AI::gCatchupJobs[0][0][1] = 15;
    AI::gCatchupJobs[0][0][2] = 4;
    ai->ChooseOpponentCars();
    ai->LevelInit();
    const std::vector<AI::Entity*> racers = Entities(AI::kRacer);
    ASSERT_EQ(racers.size(), 3u);
    EXPECT_EQ(racers[1]->asCarBase()->getCatchupState(), 15);
    EXPECT_EQ(racers[2]->asCarBase()->getInitialCatchupState(), 4);
    EXPECT_TRUE(AI::gFollowSpeedJobGiven);
    // The racer keeps its prototype's skill; InitRacer's own skill stays within 1..10.
    EXPECT_EQ(racers[0]->asRacerBase()->getSkill(), 2);  // entity3, the racer of skill 2
    for (float scale : {-0.5f, 0.0f, 0.5f, 1.0f, 2.0f}) {
        float s = scale;
        AI::RacerBase* r = new AI::AIRacer(nullptr);
        ai->InitRacer(r, 3, 1, &s);
        EXPECT_GE(r->getSkill(), 1);
        EXPECT_LE(r->getSkill(), 10);
        EXPECT_FLOAT_EQ(s, scale - 0.5f);
    }
}

TEST_F(CreationTest, TheLeaderOptionNamesTheLeadersModel) {
    Slots("HAAAAAAA");
    Option(ARG_AILEADER, "vanq");
    for (const char* difficulty : {"easy", "medium", "hard"}) {
        Option(ARG_DIFFICULTY, difficulty);
        ai->ChooseOpponentCars();
        EXPECT_EQ(ai->getOpponentModel(0), 19) << difficulty;
        EXPECT_LT(ai->getOpponentSkin(0), 8) << difficulty;
        int counted = 0;
        for (int k = 0; k < AI::System::kNumColourClasses; ++k) counted += ai->getColourClassCount(k);
        EXPECT_EQ(counted, 7) << difficulty;
    }
    // A name the vehicle table lacks keeps the drawn leader.
    Option(ARG_DIFFICULTY, "hard");
    Option(ARG_AILEADER, "nosuchcar");
    ai->ChooseOpponentCars();
    EXPECT_TRUE(ai->getOpponentModel(0) == 8 || ai->getOpponentModel(0) == 16);
}

TEST_F(CreationTest, AHumanCopGetsAPerpAheadAndANewOneOnceItIsSwitchedOff) {
    AI::AINetwork* net = ai->getNetwork(0);
    datakit::Bytes bytes = datakit::AiPathsBytes(datakit::AiOval(600.0f, 400.0f, 0.0f, 16), {});
    ASSERT_TRUE(AI::AIPaths_Parse("oval", bytes.data(), uint32_t(bytes.size()), net));
    Slots("PAA");
    ai->LevelInit();
    const std::vector<AI::Entity*> perps = Entities(AI::kPerp);
    ASSERT_EQ(perps.size(), 2u);
    AI::Entity* cop = ai->getLocalHumanCar(0);
    ASSERT_NE(cop, nullptr);
    ASSERT_EQ(cop->getType(), AI::kPlayerCop);
    AI::AIPlayerCop* player = static_cast<AI::AIPlayerCop*>(cop->asCopBase());
    AI::RaceTune& tune = ai->getRaceTune();
    tune.values[AI::kTunePerpFirstWarpTo].f = 150.0f;
    tune.values[AI::kTunePerpWarpTo].f = 200.0f;
    tune.values[AI::kTunePerpWarpFrom].f = 100000.0f;  // no warps of their own here

    // How far along the ring a car is, and how far a perp is ahead of the human's cop car.
    auto along = [&](const AI::Entity* e) {
        float d = 0.0f;
        for (int i = 0; i < net->getPathCount() && net->getPath(i) != e->getPath(); ++i) d += net->getPath(i)->GetLength();
        return d + e->getPath()->GetSegment(e->getSegmentIndex())->distance;
    };
    float ring = 0.0f;
    for (int i = 0; i < net->getPathCount(); ++i) ring += net->getPath(i)->GetLength();
    auto ahead = [&](const AI::Entity* e) {
        float gap = along(e) - along(cop);
        if (gap < 0.0f) gap += ring;
        return gap;
    };

    // The human's cop car on the road.
    float at[3], rows[3][3];
    net->getPath(0)->GetPlacement(3, at, rows, false);
    player->teleport(at, &rows[0][0], false);
    ai->LevelReset();
    ASSERT_GT(net->getRouteLength(), 0.0f);
    AI::AIPerp* first = static_cast<AI::AIPerp*>(perps[0]->asRacerBase());
    AI::AIPerp* second = static_cast<AI::AIPerp*>(perps[1]->asRacerBase());
    ASSERT_TRUE(first->IsEnabled());
    EXPECT_FALSE(second->IsEnabled());
    EXPECT_EQ(first->GetPlayerToBother(), cop);
    EXPECT_GE(ahead(first), 150.0f);
    EXPECT_LT(ahead(first), 210.0f);
    player->updateRouteDistance();
    float toGo = -1.0f;
    ASSERT_TRUE(net->routeDistanceAt(cop->getPath(), cop->getSegmentIndex(), cop->getPosition(), &toGo));
    EXPECT_NEAR(player->getRouteDistance(), toGo, 0.01f);

    // Caught and switched off: the other perp comes on, out of the human's sight.
    Ticks(100);
    first->setPullingOver();
    first->setEnabled(false);
    ai->Update();
    ASSERT_TRUE(second->IsEnabled());
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_EQ(second->GetPlayerToBother(), cop);
    EXPECT_GE(ahead(second), 200.0f);
    EXPECT_LT(ahead(second), 300.0f);
    const float* p = second->getPosition();
    const float* c = cop->getPosition();
    EXPECT_GT(std::hypot(p[0] - c[0], p[2] - c[2]), 200.0f);
    EXPECT_FALSE(Asserted("m_playerToBother"));
}

}  // namespace aicreation_test
