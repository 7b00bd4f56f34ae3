/*
 * Checks the vehicle table against car data generated for each test. A test describes its cars as
 * specs, the fixture writes them as ini files, and Init reads them into the table owned by the
 * vehicle manager. Results are then compared through the queries, the records, the log and the
 * message boxes. The last two tests go one step further and let the game rules choose cars from
 * the loaded table.
 */
#include "source/game_objects/car/vehicleid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/tarn/rand.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/gamerules.h"
#include "tools/datakit/lib/cartable.h"

namespace vehicleid_test {

using datakit::CarSkinSpec;
using datakit::CarSpec;

CarSpec Car(int section, const char* name) {
    CarSpec car;
    car.section = section;
    car.name = name;
    return car;
}

// The table belongs to the vehicle manager, not to the fixture. Teardown puts a fresh one in its
// place, so no records carry over, and does so before the base class takes the level down.
class VehicleIdTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        table = vehicleManager()->GetVehicleIdTable();
    }
    void TearDown() override {
        *table = VehicleId();
        LevelTest::TearDown();
    }
    // Can be called again within a test after changing the specs. The ini cache is flushed so that
    // Init sees the new files, and old boxes and log text are dropped so that later checks see
    // only what this Init produced.
    void Read(const std::vector<CarSpec>& cars) {
        std::string error;
        ASSERT_TRUE(datakit::WriteCarTable(Host("CARS"), cars, &error)) << error;
        IniCache_Flush();
        boxes.clear();
        Log();
        table->Init();
    }
    VehicleId* table = nullptr;
};

TEST_F(VehicleIdTest, CarsIniKeys) {
    // Section 2 is left out on purpose: reading stops there, so "lost" is never found and the
    // count is 2.
    std::vector<CarSpec> cars = {Car(0, "coupe"), Car(1, "van"), Car(3, "lost")};
    cars[0].keys["krvprice"] = "500";
    cars[0].keys["class"] = "3";
    // "untrue" contains "true" and marks the car as traffic, while the capitalised "True" on the
    // van does not match.
    cars[0].keys["traffic"] = "untrue";
    // The empty values on the van must act like missing keys: the price falls to the minimum of
    // 2000, the class to 36 and the text ids to their presets.
    cars[1].keys["krvprice"] = "";
    cars[1].keys["class"] = "";
    cars[1].keys["traffic"] = "True";
    cars[1].keys["mfrname"] = "";
    cars[1].keys["statHPID"] = "";
    cars[1].keys["displayname"] = "plain words";
    Read(cars);
    ASSERT_EQ(table->GetCount(), 2);
    const VehicleIdRecord* coupe = table->GetRecord(0);
    const VehicleIdRecord* van = table->GetRecord(1);
    EXPECT_TRUE(coupe->mTraffic);
    EXPECT_FALSE(van->mTraffic);
    EXPECT_EQ(coupe->mKrvPrice, 2000);
    EXPECT_EQ(van->mKrvPrice, 2000);
    // Class 3 plus the offset of 37.
    EXPECT_EQ(coupe->mClass, 40);
    EXPECT_EQ(van->mClass, 36);
    EXPECT_EQ(coupe->mMfrName, 700);
    EXPECT_EQ(van->mMfrName, 0);
    // The key is present but its text names no string, so the result is -1 and not the preset 0
    // seen for the manufacturer.
    EXPECT_EQ(van->mDisplayName, -1);
    EXPECT_EQ(van->mStats[3], -1);
    EXPECT_EQ(table->GetStatId(0, 1), 703);
    // The four stats are numbered 0 to 3, so 4 is out of range.
    EXPECT_EQ(table->GetStatId(0, 4), 0);
    EXPECT_EQ(table->GetIdByName("VAN"), 1);
    EXPECT_EQ(table->GetIdByName("lost"), -1);
    // A price of 0 makes a car available unless it is traffic.
    EXPECT_FALSE(gameRules()->GetPlayerSetup(0)->IsCarAvailable(0));
    EXPECT_TRUE(gameRules()->GetPlayerSetup(0)->IsCarAvailable(1));

    cars[0].keys["krvprice"] = "4500";
    Read(cars);
    EXPECT_EQ(table->GetRecord(0)->mKrvPrice, 4500);
}

TEST_F(VehicleIdTest, OverlongTablesAndNamesAreCut) {
    std::vector<CarSpec> cars;
    // Sections 0 to 65 are two more than the table holds. Reading ends at the first extra one,
    // which is why the log names car64.
    for (int i = 0; i < 66; ++i) cars.push_back(Car(i, i == 5 ? "averyverylongname" : ("car" + std::to_string(i)).c_str()));
    cars[5].vehicleIni = false;
    cars[5].boundsIni = false;
    std::string error;
    ASSERT_TRUE(datakit::WriteCarTable(Host("CARS"), cars, &error)) << error;
    // The table looks for the folder of the shortened name, so it is made by hand. This has to
    // happen between writing the cars and Init, which is why the steps of Read are spelled out
    // here.
    Fs_MakeDirs(Host("CARS/averyverylo"));
    Write("CARS/averyverylo/bounds.ini", datakit::WriteIniText(datakit::BoundsIni()));
    IniCache_Flush();
    Log();
    table->Init();
    const std::string log = Log();
    EXPECT_EQ(table->GetCount(), 64);
    EXPECT_STREQ(table->GetName(5), "averyverylo");
    EXPECT_NE(log.find("vehicle name 'averyverylongname' cut to 11 characters"), std::string::npos);
    EXPECT_NE(log.find("more than 64 vehicles, 'car64' and later ignored"), std::string::npos);
}

TEST_F(VehicleIdTest, SkinsAndPaints) {
    std::vector<CarSpec> cars = {Car(0, "coupe"), Car(1, "bare"), Car(2, "taxi"), Car(7, "x")};
    // The gap at skin 1 ends the skin loop, so the skin numbered 2 must not be counted or loaded.
    cars[0].skins = {CarSkinSpec{0, "blue"}, CarSkinSpec{2, "red"}};
    // Without a paint section the skin must get the placeholder colour, name and cost checked
    // below.
    cars[0].skins[0].paint = false;
    cars[0].skins[0].sunIntensity = 255;
    cars[0].copSkin = true;
    cars[0].titleSkin = true;
    cars[1].skins = {};
    cars[2].skins = {};
    cars[2].keys["traffic"] = "true";
    Read(cars);
    const std::string log = Log();
    const VehicleIdRecord* coupe = table->GetRecord(0);
    EXPECT_EQ(coupe->mSkinCount, 1);
    const VehicleSkin& skin = coupe->mSkins[0];
    EXPECT_EQ(skin.mColorId, 1);
    EXPECT_EQ(skin.mPaintColor.GetAlpha(), 255);
    EXPECT_EQ(skin.mPaintColor.GetRed(), 160);
    EXPECT_EQ(skin.mPaintColor.GetGreen(), 0);
    EXPECT_EQ(skin.mPaintColor.GetBlue(), 160);
    EXPECT_EQ(skin.mPaintName, 805);
    EXPECT_EQ(skin.mPaintCost, 100);
    EXPECT_FLOAT_EQ(skin.mSunIntensity, 1.0f);
    EXPECT_EQ(coupe->mSkins[2].mColorId, -1);  // past the count: not read
    EXPECT_TRUE(coupe->mHasCopSkin);
    // The colour of a cop skin is not read, so it stays -1 even though the section exists.
    EXPECT_EQ(coupe->GetColorId(VehicleIdRecord::kSkinTypeCop), -1);
    EXPECT_EQ(coupe->GetColorId(VehicleIdRecord::kSkinTypeTitle), 2);
    EXPECT_FLOAT_EQ(coupe->mCopSkin.mPaintExponent, 6.0f);
    EXPECT_FLOAT_EQ(coupe->mBoundsAddon[5], 2.4f);
    EXPECT_FLOAT_EQ(table->GetHoodBounce(0), 0.3f);

    // A car without skins gets one, with a warning; traffic cars do not.
    EXPECT_EQ(table->GetRecord(1)->mSkinCount, 1);
    EXPECT_EQ(table->GetRecord(2)->mSkinCount, 0);
    EXPECT_NE(log.find("VehicleId::Init(): WARNING:  found entry with no skin: id 1, name 'bare', mfgId 700, "
                       "displayId=701 class=40 skins:0   copskin? No"),
              std::string::npos);
    EXPECT_EQ(log.find("name 'taxi'"), std::string::npos);
    EXPECT_EQ(table->GetCount(), 3);  // section 3 is missing
}

TEST_F(VehicleIdTest, MissingFilesAndFallbacks) {
    std::vector<CarSpec> cars = {Car(0, "coupe"), Car(1, "taxi"), Car(2, "pickup")};
    // With neither file present the car must still be in the table, holding the defaults of its
    // record.
    cars[0].boundsIni = false;
    cars[0].vehicleIni = false;
    cars[1].keys["traffic"] = "true";
    cars[1].keys["class"] = "1";
    Read(cars);
    EXPECT_TRUE(BoxSays("error. No BOUNDS.INI available for the vehicle coupe"));
    EXPECT_FLOAT_EQ(table->GetWheelAnimSpeed(0), 2.5f);
    EXPECT_EQ(table->CountTraffic(), 1);
    EXPECT_EQ(table->GetTrafficId(0), 1);
    // There is only one traffic vehicle, so asking for a second gives the fixed fallback id.
    EXPECT_EQ(table->GetTrafficId(1), 25);
    EXPECT_EQ(table->GetClass(9), 42);
    // The taxi has class 1, stored as 38, so the second vehicle of class 40 is the pickup with id
    // 2.
    EXPECT_EQ(table->GetIdByClass(40, 1), 2);
    EXPECT_EQ(table->GetIdByClass(40, 2), -1);
    EXPECT_EQ(table->GetIndexById(33), 0);
    EXPECT_EQ(table->GetPaint(33, 0), &table->m_records[0].mSkins[0]);
    // Vehicle 2 exists but skin type 40 does not, which must lead to the same fallback as an
    // unknown vehicle.
    EXPECT_EQ(table->GetPaint(2, 40), &table->m_records[0].mSkins[0]);
    EXPECT_FALSE(table->HasAddons(2, 99));
    table->SetCareerFlagByName("PICKUP");
    EXPECT_TRUE(table->GetCareerFlagById(2));
    EXPECT_FALSE(table->GetCareerFlag(70));
}

TEST_F(VehicleIdTest, PickSkinForColor) {
    // Works on a bare record without loading a table, since the choice depends only on the record
    // and the random numbers.
    VehicleIdRecord r;
    r.mSkinCount = 4;
    const int colors[4] = {2, 5, 2, 7};
    for (int i = 0; i < 4; ++i) r.mSkins[i].mColorId = colors[i];
    r.mTitleSkin.mColorId = 9;
    EXPECT_EQ(r.PickSkinForColor(5), 1);
    EXPECT_EQ(r.PickSkinForColor(9), 16);
    bool first = false, third = false;
    // A fixed seed makes the draws repeatable, so expecting both matching skins within 20 rounds
    // does not fail by chance.
    RAND_seed(5);
    for (int i = 0; i < 20; ++i) {
        const int skin = r.PickSkinForColor(2);
        EXPECT_TRUE(skin == 0 || skin == 2);
        first |= skin == 0;
        third |= skin == 2;
        // No skin has colour 11, the title skin included, so any of the four may come back.
        const int any = r.PickSkinForColor(11);
        EXPECT_TRUE(any >= 0 && any < 4);
    }
    EXPECT_TRUE(first && third);
    r.mSkinCount = 0;  // traffic cars and id 7
    EXPECT_EQ(r.PickSkinForColor(11), 0);
    int out = -1;
    EXPECT_FALSE(r.IsValidSkin(0, &out));
}

TEST_F(VehicleIdTest, GameRulesChooseFromTheTable) {
    std::vector<CarSpec> cars;
    for (int i = 0; i < 20; ++i) cars.push_back(Car(i, ("car" + std::to_string(i)).c_str()));
    // Three skins give the skin range check below more than one possible value on this car.
    cars[16].skins = {CarSkinSpec{0}, CarSkinSpec{1}, CarSkinSpec{2}};
    cars[3].keys["traffic"] = "true";
    // Being traffic already keeps car 3 from being unlocked by the table; the price rules it out a
    // second time.
    cars[3].keys["price"] = "100";
    Read(cars);
    ArgManager::SetFlag(ARG_CAR, 1);
    // Written in capitals to show that the name given as an argument is matched without regard to
    // case.
    ArgManager::SetValue(ARG_CAR, "CAR16");
    gameRules()->SystemInit();
    EXPECT_EQ(gameRules()->GetData(kCar), 16);

    PlayerSetup* player = gameRules()->GetPlayerSetup(0);
    player->UnlockTrack(0, 0);
    // Several seeds are tried because one random race could avoid the traffic car by luck.
    for (uint32_t seed = 0; seed < 12; ++seed) {
        RAND_seed(seed);
        gameRules()->RandomizeQuickRace();
        const int car = gameRules()->GetData(kCar);
        EXPECT_NE(car, 3);
        EXPECT_TRUE(player->IsCarAvailable(car));
        const int skin = gameRules()->GetCarSlot(0)->mSkin;
        EXPECT_TRUE(skin >= 0 && skin < table->GetRecord(car)->mSkinCount) << car << " " << skin;
        EXPECT_EQ(gameRules()->GetData(kOppCarClass), 40);
    }
}

// A car whose files are missing from the data set (no bounds.ini) cannot be built; asked for by
// name it is refused at set-up with a message naming the file, as an unknown name is.
TEST_F(VehicleIdTest, ACarMissingFromTheDataSetIsRefusedAtSetUp) {
    std::vector<CarSpec> cars;
    for (int i = 0; i < 20; ++i) cars.push_back(Car(i, ("car" + std::to_string(i)).c_str()));
    cars[16].boundsIni = false;
    Read(cars);
    EXPECT_TRUE(table->CanBuild(15));
    EXPECT_FALSE(table->CanBuild(16));
    // No record has id 40, which must give the same answer as a car without bounds.
    EXPECT_FALSE(table->CanBuild(40));
    ArgManager::SetFlag(ARG_CAR, 1);
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"car16", "the car \"car16\" is not in the data set (no CARS\\car16\\bounds.ini), keeping vehicle 15"},
        {"nosuch", "unknown car \"nosuch\", keeping vehicle 15"},
    };
    for (const auto& c : cases) {
        ArgManager::SetValue(ARG_CAR, c.name);
        // Discards earlier log text, so the search below can only find the message from this
        // set-up.
        Log();
        gameRules()->SystemInit();
        EXPECT_EQ(gameRules()->GetData(kCar), 15) << c.name;
        EXPECT_NE(Log().find(c.message), std::string::npos) << c.name;
    }
}

}  // namespace vehicleid_test
