/*
 * Tests the vehicle manager's detail rows, slots and start and end order, then the resource cache
 * it owns: shared shapes, counted records and skins, archive paths and archive entries. The last
 * test follows a vehicle's bounds from a written car table. Tests write the demo art they need
 * into the host folders first. Failures inside the code are read back through gAssertExpression,
 * which keeps the text of the latest assertion until a test clears it, so several tests reset it
 * between steps.
 */
#include "source/game_objects/car/vehiclemanager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "source/game_objects/car/vehicle.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "vexl/dynamicloader.h"
#include "source/utilities/debug/ssassert.h"
#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/cartable.h"
#include "source/utilities/file/iniload.h"

namespace vehiclemanager_test {

class VehicleManagerTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        vehicles = vehicleManager();
        // Cleared after the base set-up, so that a test sees only the assertions raised by its own
        // steps.
        gAssertExpression = nullptr;
    }
    void TearDown() override {
        // Also works for tests that never made a list. It runs before the base class tears down,
        // while the manager can still be used.
        vehicles->LevelDeInit();
        vehicles->SetSimpleModelMode(true);
        gameRules()->SetData(kDirection, GameRules::kDirForward);
        gameRules()->GetDetailSettings()->mCarDetail = 1;
        LevelTest::TearDown();
    }
    // Only stores the choice; ApplyDetailSettings or a level start has to follow. Simple mode has
    // to be off, or the stored detail would be ignored in favour of row 3.
    void Race(int carDetail) {
        vehicles->SetSimpleModelMode(false);
        gameRules()->GetDetailSettings()->mCarDetail = carDetail;
    }
    void WriteArt(const std::string& vehicle) {
        std::string error;
        // A fatal failure in a helper leaves only the helper, so the test itself carries on after
        // it.
        ASSERT_TRUE(datakit::WriteCarArt(Host("CARS"), vehicle, &error)) << error;
    }
    // Gives an empty string when nothing has asserted, since a std::string must not be built from
    // a null pointer.
    std::string Expression() const { return gAssertExpression ? gAssertExpression : ""; }
    VehicleManager* vehicles = nullptr;
};

TEST_F(VehicleManagerTest, CarDetailRowsAndTheirScalability) {
    struct Case {
        bool simple;
        int detail;
        int envMap, modelKind, level, computation, showroom;
        float value;
    };
    const Case cases[] = {
        {false, 0, 0, 0, 0, 2, 0, 65.0f},  {false, 1, 1, 0, 2, 1, 1, 100.0f}, {false, 2, 1, 0, 2, 0, 0, 100.0f},
        {false, 3, 1, 1, 2, 0, 1, 100.0f}, {false, 4, 2, 1, 2, 0, 1, 100.0f},
        // The front end takes row 3 whatever the player chose.
        {true, 0, 1, 1, 2, 0, 1, 100.0f},  {true, 4, 1, 1, 2, 0, 1, 100.0f},
    };
    for (const Case& c : cases) {
        Race(c.detail);
        // Race has just switched simple mode off, so the case's own mode has to be set after it.
        vehicles->SetSimpleModelMode(c.simple);
        vehicles->ApplyDetailSettings();
        EXPECT_EQ(vehicles->GetEnvMapMode(), c.envMap) << c.detail << c.simple;
        EXPECT_EQ(vehicles->GetModelKind(), c.modelKind) << c.detail << c.simple;
        EXPECT_EQ(vehicles->GetScalabilityLevel(), c.level) << c.detail << c.simple;
        EXPECT_EQ(vehicles->GetComputationIndex(), c.computation) << c.detail << c.simple;
        EXPECT_EQ(vehicles->GetShowroomReflection(), c.showroom) << c.detail << c.simple;
        EXPECT_EQ(vehicles->GetScalabilityValue(), c.value) << c.detail << c.simple;
    }
    EXPECT_EQ(gAssertExpression, nullptr);

    // An unknown level asserts and keeps the last row.
    Race(7);
    vehicles->ApplyDetailSettings();
    EXPECT_EQ(Expression(), "NULL");
    // The last case above was simple mode, row 3, with environment map 1 and model kind 1. Level 7
    // leaves both in place.
    EXPECT_EQ(vehicles->GetEnvMapMode(), 1);
    EXPECT_EQ(vehicles->GetModelKind(), 1);
}

TEST_F(VehicleManagerTest, SlotsAreFilledFirstFreeAndASeventeenthVehicleIsRefused) {
    vehicles->LevelInit();
    ASSERT_NE(vehicles->GetVehicle(0), nullptr);
    std::vector<Vehicle*> made;
    // Ids repeat as 0, 1, 2: slots 1 and 4 both get id 1, and slot 15 gets id 0. The lookups below
    // depend on this.
    for (int i = 0; i < VehicleManager::kMaxVehicles; ++i) made.push_back(vehicles->CreateVehicle(i % 3, 0));
    for (int i = 0; i < VehicleManager::kMaxVehicles; ++i) EXPECT_EQ(made[i], vehicles->GetVehicle(i));
    // Log hands over what was printed since its last call, so this empties it and the next check
    // sees only the refusal.
    Log();
    EXPECT_EQ(vehicles->CreateVehicle(5, 0), nullptr);
    EXPECT_NE(Log().find("no free vehicle slot for vehicle 5"), std::string::npos);
    // The refused vehicle must not be counted.
    EXPECT_EQ(vehicles->GetVehicleCount(), 16);

    // Destroyed out of order: the next vehicle takes that slot and the live ones stay as they are.
    vehicles->DestroyVehicle(made[4]);
    Vehicle* again = vehicles->CreateVehicle(9, 15);
    // Slot 4 is the only free one, so the same address comes back with a new id.
    EXPECT_EQ(again, made[4]);
    EXPECT_EQ(again->GetVehicleId(), 9);
    EXPECT_EQ(made[15]->GetVehicleId(), 0);
    EXPECT_EQ(vehicles->GetVehicleCount(), 16);

    // Lookups: missing, and the lower slot of a repeated id.
    EXPECT_EQ(vehicles->FindVehicle(42), nullptr);
    // Id 1 is live in slots 1, 7, 10 and 13 by now, and the search from slot 0 stops at the first.
    EXPECT_EQ(vehicles->FindVehicle(1), made[1]);
    EXPECT_EQ(vehicles->FindVehicle(9), made[4]);

    // Teardown reaches every live slot, the reused one included.
    vehicles->LevelDeInit();
    EXPECT_EQ(vehicles->GetVehicle(0), nullptr);
    EXPECT_EQ(vehicles->GetVehicleCount(), 0);
    EXPECT_EQ(gAssertExpression, nullptr);
}

TEST_F(VehicleManagerTest, MisorderedStartsAndEndsWarnOrAssert) {
    vehicles->LevelInit();
    vehicles->CreateVehicle(1, 0);
    vehicles->LevelInit();  // a list left over
    // The assertion reports the leftover list but does not stop the start: the old vehicle is gone
    // and a new, empty list is in place.
    EXPECT_EQ(Expression(), "!m_vehicleList");
    EXPECT_EQ(vehicles->GetVehicleCount(), 0);
    EXPECT_NE(vehicles->GetVehicle(0), nullptr);
    vehicles->LevelDeInit();

    Log();
    vehicles->FrontEndInit();
    Vehicle* shown = vehicles->CreateVehicle(2, 1);
    vehicles->FrontEndInit();
    EXPECT_NE(Log().find("Warning: FrontEndInit called inappropriately"), std::string::npos);
    EXPECT_EQ(vehicles->FindVehicle(2), shown);  // the list stays
    vehicles->FrontEndDeInit();
    // The last Log call already took the earlier warning, so this shows that ending the front end
    // with a list in place is silent.
    EXPECT_EQ(Log().find("Warning"), std::string::npos);

    // Without a list: the warning, and the shared shapes still go.
    vehicles->GetResource()->LoadCommonShapes();
    vehicles->FrontEndDeInit();
    EXPECT_NE(Log().find("Warning: FrontEndDeInit called inappropriately"), std::string::npos);
    // The missing list brings the warning but does not skip the release of the shared art.
    EXPECT_EQ(vehicles->GetResource()->GetCommonShapeFile(), nullptr);

    // The text from the second LevelInit is still held and would spoil the null check below.
    gAssertExpression = nullptr;
    vehicles->LevelInit();
    // The check is <=, so 17 itself passes and 18 is the first value to assert.
    vehicles->CreateVehicle(1, VehicleManager::kSkinTypeNum);
    EXPECT_EQ(gAssertExpression, nullptr);
    // The manager asserts, and then the vehicle it sets up.
    vehicles->CreateVehicle(1, VehicleManager::kSkinTypeNum + 1);
    // The manager's own text begins with "st"; this one comes from the vehicle and has replaced
    // it, because the latest assertion wins.
    EXPECT_EQ(Expression(), "skinType <= kSkinTypeNum");
}

TEST_F(VehicleManagerTest, SharedShapesLoadFromTheCarsAndTrackFolders) {
    // Missing: reported only when there is a device to draw with.
    VehicleResource* cache = vehicles->GetResource();
    // The file has to be gone for the load to fail in both halves of the test.
    std::remove(Host("CARS/common.fsh").c_str());
    Vexl::Device* device = gVexlDev;
    gVexlDev = nullptr;
    cache->LoadCommonShapes();
    // The device is put back before any check, so a failed expectation cannot leave later code
    // without it.
    gVexlDev = device;
    EXPECT_EQ(gAssertExpression, nullptr);
    EXPECT_EQ(cache->GetCommonShapeFile(), nullptr);
    cache->LoadCommonShapes();
    // The same missing file now asserts, and the device is the only difference.
    EXPECT_EQ(Expression(), "m_commonShapeFile || !gVexlDev");

    gAssertExpression = nullptr;
    // Brings back the common shapes removed above, which the level start below has to find.
    WriteArt("demo");
    std::string error;
    // The static environment map is looked for in the current track's folder, so it is written
    // under that track's name.
    ASSERT_TRUE(datakit::WriteStaticEnvMap(Host("TRACKS/") + trackManager()->GetTrackName(), &error)) << error;
    vehicles->LevelInit();
    ASSERT_NE(cache->GetCommonShapeFile(), nullptr);
    EXPECT_NE(cache->GetStaticEnvMapShapeFile(), nullptr);
    vehicles->LevelDeInit();
    EXPECT_EQ(cache->GetCommonShapeFile(), nullptr);
    EXPECT_EQ(cache->GetStaticEnvMapShapeFile(), nullptr);
    EXPECT_EQ(gAssertExpression, nullptr);
}

TEST_F(VehicleManagerTest, RecordsAreSharedCountedAndLimited) {
    WriteArt("demo");
    VehicleResource* cache = vehicles->GetResource();
    VehicleDataResource first, second;
    ASSERT_TRUE(cache->AcquireVehicleData(3, "demo", &first));
    ASSERT_TRUE(cache->AcquireVehicleData(3, "demo", &second));
    // The same pointer twice shows that the second holder shares the loaded file and does not load
    // its own copy.
    EXPECT_EQ(first.m_files.m_Car_o, second.m_files.m_Car_o);
    EXPECT_EQ(cache->GetVehicleData(0)->m_variationCount, 2);
    EXPECT_NE(first.m_files.m_carShapeFile, nullptr);
    EXPECT_NE(first.m_files.m_Skeleton_o, nullptr);
    cache->ReleaseVehicleData(3);
    EXPECT_NE(cache->GetVehicleData(0)->m_files.m_Car_o, nullptr);  // the second holder keeps it
    cache->ReleaseVehicleData(3);
    EXPECT_EQ(cache->GetVehicleData(0)->m_files.m_Car_o, nullptr);
    // An id of -1 marks a free record.
    EXPECT_EQ(cache->GetVehicleData(0)->m_vehicleId, -1);
    EXPECT_EQ(gAssertExpression, nullptr);

    // Eight holders at most.
    for (int i = 0; i < VehicleResource::kMaxVariations; ++i) ASSERT_TRUE(cache->AcquireVehicleData(3, "demo", &first));
    EXPECT_FALSE(cache->AcquireVehicleData(3, "demo", &first));
    EXPECT_EQ(Expression(), "dataResource->m_variationCount<kMaxVariations");
    // The refusal also clears the caller's record, which still held the pointers of the eighth
    // acquire.
    EXPECT_EQ(first.m_files.m_Car_o, nullptr);
    // The failed ninth acquire leaves the count at 8, so eight releases empty the record again.
    EXPECT_EQ(cache->GetVehicleData(0)->m_variationCount, 8);
    for (int i = 0; i < VehicleResource::kMaxVariations; ++i) cache->ReleaseVehicleData(3);

    // Twelve distinct vehicles at most; past eight that are not traffic the high-poly check speaks.
    gAssertExpression = nullptr;
    for (int id = 0; id < VehicleResource::kMaxVehicleData; ++id) {
        const std::string name = "car" + std::to_string(id);
        WriteArt(name);
        ASSERT_TRUE(cache->AcquireVehicleData(100 + id, name.c_str(), &first)) << id;
        // Ids 0 to 7 are the first eight vehicles, so id 8 is the ninth and the first to trip the
        // check. The acquire above still succeeded, so this limit only reports.
        if (id == VehicleResource::kMaxUniqueVehicles) {
            EXPECT_EQ(Expression(), "highpolycount<= kMaxUniqueVehicles");
        }
    }
    WriteArt("car12");
    gAssertExpression = nullptr;
    // Id 112 would be the thirteenth record. Its art has been written, so only the full table can
    // refuse it.
    EXPECT_FALSE(cache->AcquireVehicleData(112, "car12", &first));
    EXPECT_EQ(Expression(), "ix < sizeof(m_vehicleDataList)/sizeof(m_vehicleDataList[0])");
    // None of the twelve records may have been reused for the refused vehicle.
    for (int id = 0; id < VehicleResource::kMaxVehicleData; ++id) EXPECT_NE(cache->GetVehicleData(id)->m_vehicleId, 112);

    // Releases that do not match.
    gAssertExpression = nullptr;
    // No record has id 77. The release asserts and the twelve held records can still be released
    // one by one.
    cache->ReleaseVehicleData(77);
    EXPECT_EQ(Expression(), "0");
    for (int id = 0; id < VehicleResource::kMaxVehicleData; ++id) cache->ReleaseVehicleData(100 + id);
    gAssertExpression = nullptr;
    EXPECT_FALSE(cache->AcquireVehicleData(1, nullptr, &first));
    EXPECT_EQ(Expression(), "vehicleName");
}

// Checks which model file is chosen: the mirrored models need mirror mode without simple mode, and
// model kind 0 selects the rigid ones. The last case is mirrored but simple, and still gets the
// plain car.
TEST_F(VehicleManagerTest, TheModelFileFollowsMirrorModelKindAndSimpleMode) {
    ASSERT_NE(gVexlDev, nullptr);  // the loaders are built only with a device
    WriteArt("demo");
    struct Case {
        bool simple, mirrored;
        int carDetail;  // 3 and 4: model kind 1
        const char* model;  // each model file holds a model of its own name
    };
    const Case cases[] = {
        {false, true, 4, "carM"}, {false, true, 2, "carRigidM"}, {false, false, 4, "car"},
        {false, false, 1, "carRigid"}, {true, true, 4, "car"},
    };
    VehicleResource* cache = vehicles->GetResource();
    for (const Case& c : cases) {
        Race(c.carDetail);
        vehicles->ApplyDetailSettings();
        // Set after the detail row is applied, so the model kind comes from the case's own detail
        // even in the simple case.
        vehicles->SetSimpleModelMode(c.simple);
        gameRules()->SetData(kDirection, c.mirrored ? GameRules::kDirMirrored : GameRules::kDirForward);
        EXPECT_EQ(std::string(VehicleResource::ModelFileName()), std::string(c.model) + ".o");
        VehicleDataResource record;
        ASSERT_TRUE(cache->AcquireVehicleData(1, "demo", &record)) << c.model;
        ASSERT_NE(record.m_carDynamicLoader, nullptr) << c.model;
        EXPECT_NE(record.m_skeletonDynamicLoader, nullptr);
        EXPECT_NE(record.m_shadowDynamicLoader, nullptr);
        // Finding the model by name shows that the intended file was loaded and not merely that
        // some file was.
        EXPECT_NE(VexlInit_FindModel(record.m_carDynamicLoader, c.model, true).mpAddress, nullptr) << c.model;
        // Each case uses vehicle id 1, so the record has to be emptied here; otherwise the next
        // acquire would share this case's model.
        cache->ReleaseVehicleData(1);
    }
    EXPECT_EQ(gAssertExpression, nullptr);
}

TEST_F(VehicleManagerTest, SkinsByTheirFileNames) {
    struct Case {
        int skin;
        const char* file;
    };
    // Skins 15 and 16 have names of their own; the others use two digits, so 7 becomes skin07.fsh.
    for (const Case& c : {Case{15, "skincop.fsh"}, Case{16, "skintz.fsh"}, Case{7, "skin07.fsh"}, Case{3, "skin03.fsh"}}) {
        char name[32];
        ASSERT_TRUE(VehicleResource::SkinFileName(c.skin, name, sizeof(name)));
        EXPECT_STREQ(name, c.file);
        // The art writer and the loader each build the name themselves, and the tests below only
        // work if they agree.
        EXPECT_EQ(datakit::CarArtSkinFileName(c.skin), c.file);
    }

    WriteArt("demo");
    VehicleResource* cache = vehicles->GetResource();
    void* cop = cache->AcquireSkin(2, 15, "demo");
    ASSERT_NE(cop, nullptr);
    EXPECT_EQ(cache->AcquireSkin(2, 15, "demo"), cop);
    EXPECT_EQ(cache->GetSkin(0)->m_refCount, 2);
    void* special = cache->AcquireSkin(2, 16, "demo");
    EXPECT_NE(special, nullptr);
    // The same vehicle with another skin type gets its own entry and shape file.
    EXPECT_NE(special, cop);
    EXPECT_EQ(cache->AcquireSkin(2, 7, "demo"), nullptr);  // the demo car has no skin 7
    EXPECT_NE(cache->AcquireGloss(2, 15, "demo"), nullptr);

    Log();
    cache->ReleaseSkin(2, 1);
    EXPECT_NE(Log().find("veh/skin 2 1 not found!"), std::string::npos);
    // Releasing a skin that was never acquired is only logged; the count of the cop skin stays at
    // 2.
    EXPECT_EQ(cache->GetSkin(0)->m_refCount, 2);
    cache->ReleaseSkin(2, 15);
    cache->ReleaseSkin(2, 15);
    EXPECT_EQ(cache->GetSkin(0)->m_shapeFile, nullptr);
    // Emptying entry 0 does not move entry 1 down, so the second skin stays where it was.
    EXPECT_EQ(cache->GetSkin(1)->m_shapeFile, special);
    // The special skin still has a holder here, so this shows that ReleaseAll ignores the counts.
    cache->ReleaseAll();
    EXPECT_EQ(cache->GetSkin(1)->m_shapeFile, nullptr);
    EXPECT_EQ(gAssertExpression, nullptr);
}

TEST_F(VehicleManagerTest, ArchivePathsThatDoNotFitAreRefused) {
    char path[VehicleResource::kPathSize];
    ASSERT_TRUE(VehicleResource::ArchivePath("demo", "car.viv", path, sizeof(path)));
    EXPECT_NE(std::string(path).find("demo\\car.viv"), std::string::npos);
    // The name alone is as long as the whole buffer, so it cannot fit whatever folder comes before
    // it.
    const std::string longName(VehicleResource::kPathSize, 'x');
    EXPECT_FALSE(VehicleResource::ArchivePath(longName.c_str(), "car.viv", path, sizeof(path)));
    EXPECT_EQ(Expression(), "strlen(PATH_CARS)+strlen(datafile)+5 < sizeof(strspc)");
    VehicleDataResource record;
    EXPECT_FALSE(vehicles->GetResource()->AcquireVehicleData(1, longName.c_str(), &record));
    // The refused acquire must not leave a half-filled record: the first one is still free.
    EXPECT_EQ(vehicles->GetResource()->GetVehicleData(0)->m_vehicleId, -1);
}

TEST_F(VehicleManagerTest, EntriesOfAnArchiveInMemory) {
    std::vector<datakit::BigEntry> entries;
    std::string error;
    ASSERT_TRUE(datakit::CarArtVivEntries(&entries, &error)) << error;
    datakit::Bytes archive;
    ASSERT_TRUE(datakit::BigBuild(entries, datakit::BigOptions(), &archive, &error)) << error;
    int32_t size = -1;
    // The result points at the entry's bytes and the size comes back through the last argument.
    const uint8_t* found =
        static_cast<const uint8_t*>(VehicleResource::FindVivEntry(archive.data(), archive.size(), "SKELETON.O", &size));
    ASSERT_NE(found, nullptr);
    // The skeleton is the last entry put into the archive, so its size and bytes are compared with
    // entries.back().
    ASSERT_EQ(size_t(size), entries.back().data.size());
    EXPECT_EQ(std::memcmp(found, entries.back().data.data(), size_t(size)), 0);
    EXPECT_EQ(VehicleResource::FindVivEntry(archive.data(), archive.size(), "animbank.o", &size), nullptr);
    // A missing entry sets the size to 0 and does not leave the skeleton's size from the call
    // before.
    EXPECT_EQ(size, 0);
    // Cut short: the directory no longer matches the bytes held.
    EXPECT_EQ(VehicleResource::FindVivEntry(archive.data(), uint32_t(archive.size() - 1), "skeleton.o", &size), nullptr);
    // Eight bytes are too few to hold the archive's directory. The size pointer may be null here.
    EXPECT_EQ(VehicleResource::FindVivEntry(archive.data(), 8, "car.o", nullptr), nullptr);
}

// The car sizes its body from these: a vehicle that left them zero stopped the race at the start.
TEST_F(VehicleManagerTest, AVehicleTakesItsBoundsFromItsTableEntry) {
    std::string error;
    ASSERT_TRUE(datakit::WriteCarTable(Host("CARS"), datakit::DemoCars(), &error)) << error;
    // Dropped before the table is read again, so that Init sees the file just written and not a
    // cached older one.
    IniCache_Flush();
    vehicles->GetVehicleIdTable()->Init();
    vehicles->LevelInit();
    Vehicle* vehicle = vehicles->CreateVehicle(0, 0);
    ASSERT_NE(vehicle, nullptr);
    Vec3 minimum, maximum, half;
    vehicle->GetBounds(&minimum, &maximum);
    // The box is centred lengthwise, with z from -2.2 to 2.2.
    EXPECT_FLOAT_EQ(minimum.x, -0.9f);
    EXPECT_FLOAT_EQ(minimum.z, -2.2f);
    EXPECT_FLOAT_EQ(maximum.y, 1.4f);
    EXPECT_FLOAT_EQ(maximum.z, 2.2f);
    vehicle->GetHalfExtents(&half);
    EXPECT_FLOAT_EQ(half.x, 0.9f);
    // The half extents for y and z equal the maximum corner, so y is the full 1.4 and not 0.7.
    EXPECT_FLOAT_EQ(half.y, 1.4f);
    EXPECT_FLOAT_EQ(half.z, 2.2f);

    // An id the table does not have keeps zero bounds.
    Vehicle* unknown = vehicles->CreateVehicle(40, 0);
    // An unknown id still yields a vehicle, so callers cannot use a null result to detect one.
    ASSERT_NE(unknown, nullptr);
    unknown->GetBounds(&minimum, &maximum);
    EXPECT_EQ(maximum.x, 0.0f);
    *vehicles->GetVehicleIdTable() = VehicleId();
}

}  // namespace vehiclemanager_test
