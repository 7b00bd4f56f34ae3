/*
 * Exercises vehicles and their driver figures against a small set of car, track and character
 * files that the fixture writes before each test. SetUp must write those files before the level
 * systems start, since the vehicles are then created from them through the vehicle manager. The
 * vehicles of a test share one car and one physics body, so a test steers them by setting brake,
 * gear, position or index there and then calling Render or an update. Results are read back from
 * the vehicle, the lights, the driver figure or the log. Much of the state touched is global,
 * which is why TearDown puts it back. The driver tests reuse the fixture but step the clock and
 * the driver directly, without rendering.
 */
#include "source/game_objects/car/vehicle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "source/game_objects/actors/characteractor.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicledriver.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/qquaddata.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/characterart.h"
#include "tools/datakit/lib/io.h"

namespace vehicle_test {

// A director whose active camera the test places and names.
class TestDirector : public SSCameraDirector {
public:
    // With the camera fixed at the origin, the z given to Render is also the distance to the
    // camera.
    TestDirector() : SSCameraDirector(0) { cam.SetPosition(Vec3(0.0f, 0.0f, 0.0f)); }
    camera* GetActiveCamera() override { return &cam; }
    camera cam;
};

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class VehicleTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        vehicles = vehicleManager();
        // The entry names the same directory that the character art is written to further down.
        std::snprintf(systemManager()->GetPathSystem()->mFolders[3], PathSystem::kPathSize, "ACTORS\\");
        std::string error;
        ASSERT_TRUE(datakit::WriteCarTable(Host("CARS"), datakit::DemoCars(), &error)) << error;
        // The tests look vehicles up under these three names, so each needs its art here.
        for (const char* name : {"demo", "barch", "ttaxi1"})
            ASSERT_TRUE(datakit::WriteCarArt(Host("CARS"), name, &error)) << error;
        Fs_MakeDirs(Host("TRACKS/track00"));
        ASSERT_TRUE(datakit::WriteStaticEnvMap(Host("TRACKS/track00"), &error)) << error;
        for (const char* name : {"Driver", "CopDriver"})
            ASSERT_TRUE(datakit::WriteCharacterArt(Host("ACTORS"), name, {"Model1"}, &error)) << error;
        // Drops ini contents cached earlier, so that the files just written are the ones read.
        IniCache_Flush();
        SimClock::Get().Reset();
        // The car was made before the clock went back to zero: its animations count from now.
        car.m_anim.Reset();
        skeletonSystem()->SystemInit();
        characterSystem()->LevelInit();
        vehicles->SystemInit();
        // Set ahead of LevelInit; a test that changes the detail later has to call
        // ApplyDetailSettings for it to take effect.
        gameRules()->GetDetailSettings()->mCarDetail = 3;  // the deformable model, full scalability
        vehicles->SetSimpleModelMode(false);
        vehicles->LevelInit();
        demoId = vehicles->GetVehicleIdTable()->GetIdByName("demo");
        // The body starts zeroed, so filling entries 0, 4 and 8, the diagonal of the 3x3 matrix,
        // is enough for the identity.
        body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
        car.m_body = &body;
        // Any index but 1 would do: the record run treats car 1 differently, and tests that want
        // that ask for it.
        car.SetCarIndex(4);
        // Gear 1 is neutral and 0 is reverse, so the car starts with its reverse lights off and
        // third gear is 3.
        car.GetControl().SetCurrentGear(1);
        // Cleared last, so that an assert raised during set-up is not taken for one from the test
        // body.
        gAssertExpression = nullptr;
    }
    // Runs after a failed ASSERT too, when a test has returned before its own clean-up, so the
    // settings the tests change are put back here as well.
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "%s", Log().c_str());
        // A test's hook may hold references to its local variables, which are gone by now, so it
        // is removed before anything else is shut down.
        RenderObject_SetHook(nullptr);
        // The global pointer may refer to the fixture's car, which dies with the fixture.
        Car_SetHumanCarObj(0, nullptr);
        for (int key : {Vehicle::kKeyOverlay, Vehicle::kKeyLeftShift}) PCDevice_SetKeyState(key, false);
        vehicles->LevelDeInit();
        characterSystem()->LevelDeInit();
        vehicles->SetSimpleModelMode(true);
        GameRules_SetGlobalFlag(0);
        gameRules()->SetData(kDirection, GameRules::kDirForward);
        gameRules()->GetDetailSettings()->mCarDetail = 1;
        LevelTest::TearDown();
    }
    // Returns null when the manager makes no vehicle. Every vehicle made here is tied to the same
    // car, so a change to its controls or index reaches all of them.
    Vehicle* Make(int id, int skin) {
        Vehicle* vehicle = vehicles->CreateVehicle(id, skin);
        if (vehicle) vehicle->SetCarObj(&car);
        return vehicle;
    }
    // The car's render at a distance straight ahead of a camera of this id at the origin.
    void RenderAt(Vehicle* vehicle, float distance, int cameraId = kCamLow) {
        // The id has to be set before the render, because visibility and the drawing of the driver
        // both depend on it.
        director.cam.SetCameraID(cameraId);
        vehicle->Render(&director, Vec3(0.0f, 0.0f, -distance), kIdentity);
    }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) SimClock::Get().Tick();
    }
    // Where the driver figure was last put: it moves only when drawn.
    static Vec3 DriverSpot(Vehicle* vehicle) {
        // Starts at zero, so a vehicle without a figure and a figure that was never drawn both
        // read as the origin. Tests take z == 0 to mean "not drawn".
        float at[3] = {};
        if (CharacterActor* actor = vehicle->GetDriver()->GetActor()) actor->GetAnimatedPosition(at);
        return Vec3(at[0], at[1], at[2]);
    }

    VehicleManager* vehicles = nullptr;
    int demoId = 0;
    Car_tObj car;
    Newton body = {};
    TestDirector director;
};

// Counts the character actors as vehicles come and go, to show that each driver belongs to one
// vehicle and that traffic never adds one.
TEST_F(VehicleTest, InitTakesTheTableArtSkinAndDriver) {
    Vehicle* vehicle = Make(demoId, 1);
    ASSERT_NE(vehicle, nullptr);
    VehicleIdRecord* record = vehicles->GetVehicleIdTable()->GetRecord(demoId);
    EXPECT_EQ(vehicle->GetKind(), 1);
    EXPECT_FALSE(vehicle->IsTraffic());
    // The table's colour with its top byte forced to 0xFF: 0x00123456 would come out as
    // 0xFF123456.
    EXPECT_EQ(vehicle->GetPaintColour(), record->mSkins[1].mPaintColor.mValue | 0xFF000000u);
    EXPECT_EQ(vehicle->GetHoodBounce(), record->mHoodBounce);
    EXPECT_EQ(vehicle->GetTrunkBounce(), record->mTrunkBounce);
    EXPECT_EQ(vehicle->GetWheelAnimSpeed(), record->mWheelAnimSpeed);
    EXPECT_EQ(vehicle->GetColorId(1), record->mSkins[1].mColorId);
    ASSERT_TRUE(vehicle->GetDriver()->HasActor());
    EXPECT_EQ(vehicle->GetDriver()->GetDriverType(), VehicleDriver::kDriver);
    EXPECT_EQ(vehicle->GetDriver()->GetActor()->GetId(), CharacterActor::kDriverId);
    EXPECT_FLOAT_EQ(vehicle->GetDriver()->GetSeat().x, -0.4f);

    // A skin the art does not have: skin 0 instead. The cop skin gets the cop driver.
    Vehicle* fallback = Make(demoId, 9);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetKind(), 0);
    Vehicle* cop = Make(demoId, Vehicle::kKindSiren);
    ASSERT_NE(cop, nullptr);
    EXPECT_EQ(cop->GetKind(), Vehicle::kKindSiren);
    EXPECT_EQ(cop->GetDriver()->GetDriverType(), VehicleDriver::kCopDriver);
    // One each for the first vehicle, the fallback and the cop.
    EXPECT_EQ(characterSystem()->NumActors(), 3);

    // Traffic has no driver; the arrest sequence takes the drivers away and gives them back.
    Vehicle* taxi = Make(vehicles->GetVehicleIdTable()->GetIdByName("ttaxi1"), 0);
    ASSERT_NE(taxi, nullptr);
    EXPECT_TRUE(taxi->IsTraffic());
    EXPECT_FALSE(taxi->GetDriver()->HasActor());
    vehicles->ReleaseDrivers();
    EXPECT_EQ(characterSystem()->NumActors(), 0);
    EXPECT_FALSE(cop->GetDriver()->HasActor());
    // Gives drivers back to the three vehicles that had one; the taxi must not gain one on the
    // way.
    vehicles->InitDrivers();
    EXPECT_EQ(characterSystem()->NumActors(), 3);
    EXPECT_FALSE(taxi->GetDriver()->HasActor());
    // Destroying a vehicle takes its driver along, so three actors become two.
    vehicles->DestroyVehicle(vehicle);
    EXPECT_EQ(characterSystem()->NumActors(), 2);
}

// Option 0 makes no driver, 2 makes one that is not drawn, and 1 draws it.
TEST_F(VehicleTest, TheDriverOptionAndTheRecordRunDecideOverTheDriver) {
    ArgManager::SetFlag(ARG_DRIVER, 1);
    ArgManager::SetValue(ARG_DRIVER, "0");
    Vehicle* none = Make(demoId, 0);
    EXPECT_FALSE(none->GetDriver()->HasActor());

    ArgManager::SetValue(ARG_DRIVER, "2");
    Vehicle* hidden = Make(demoId, 0);
    ASSERT_TRUE(hidden->GetDriver()->HasActor());
    RenderAt(hidden, 5.0f);
    EXPECT_TRUE(hidden->IsVisible());
    EXPECT_EQ(DriverSpot(hidden).z, 0.0f) << "made, never drawn";

    // The option is read again at render time: the same vehicle now shows the driver it was made
    // with. At distance 5 the figure lands at z = -5 plus the seat's z.
    ArgManager::SetValue(ARG_DRIVER, "1");
    RenderAt(hidden, 5.0f);
    EXPECT_FLOAT_EQ(DriverSpot(hidden).z, -5.0f + hidden->GetDriver()->GetSeat().z);
    ArgManager::Clear();

    // The record run's car 1 drives without one.
    Vehicle* ghost = Make(demoId, 0);
    // Both the index and the global flag are needed to hide the driver. Clearing the flag below
    // brings it back although the index is still 1.
    car.SetCarIndex(1);
    GameRules_SetGlobalFlag(1);
    RenderAt(ghost, 7.0f);
    EXPECT_EQ(DriverSpot(ghost).z, 0.0f);
    GameRules_SetGlobalFlag(0);
    RenderAt(ghost, 7.0f);
    EXPECT_FLOAT_EQ(DriverSpot(ghost).z, -7.0f + ghost->GetDriver()->GetSeat().z);
}

TEST_F(VehicleTest, VisibilityByCameraDistanceAndTheSimulationMesh) {
    Vehicle* vehicle = Make(demoId, 0);
    struct Case {
        float distance;
        int cameraId;
        bool followed;  // the director follows this car
        bool onMesh;
        bool visible;
    };
    static const QQuad kGround = {};  // a quad of the simulation mesh under the car
    static const QQuad* const kSomeQuad = &kGround;
    // The pairs bracket the limits. Off the mesh a car shows at 99 but not at 150; on it, at 150
    // but no longer at 301. The bumper camera hides only the car the director follows.
    const Case cases[] = {
        {5.0f, kCamBumper, true, true, false}, {5.0f, kCamLow, true, true, true},
        {5.0f, kCamBumper, false, true, true}, {150.0f, kCamLow, false, false, false},
        {150.0f, kCamLow, false, true, true},  {301.0f, kCamLow, false, true, false},
        {99.0f, kCamLow, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " camera " << c.cameraId);
        director.SetCar(c.followed ? &car : nullptr);
        // A null quad stands for a car that is off the simulation mesh.
        body.groundPos.eQuad = c.onMesh ? kSomeQuad : nullptr;
        RenderAt(vehicle, c.distance, c.cameraId);
        EXPECT_EQ(vehicle->IsVisible(), c.visible);
    }
    // The reflection pass leaves out the camera's own car whatever the camera.
    director.SetCar(&car);
    // The low camera at distance 5 showed the followed car in the second case, so only this switch
    // can hide it now.
    vehicles->SetRenderCameraCar(false);
    RenderAt(vehicle, 5.0f);
    EXPECT_FALSE(vehicle->IsVisible());
    vehicles->SetRenderCameraCar(true);
    body.groundPos.eQuad = nullptr;
}

TEST_F(VehicleTest, LevelOfDetailAndTheDriverAtLowDetail) {
    Vehicle* demo = Make(demoId, 0);
    Vehicle* kept = Make(vehicles->GetVehicleIdTable()->GetIdByName("barch"), 0);
    // The checks below hold only for an id that keeps its driver at low detail, so the test stops
    // here if the table gives barch another one.
    ASSERT_EQ(kept->GetVehicleId(), 1);
    // 50 units off the model's detail is 50: only vehicles 1, 15 and 23 keep their drivers, from
    // the bird or the jump camera.
    RenderAt(demo, 50.0f, kCamBird);
    EXPECT_LT(demo->GetModel()->GetLOD(), Vehicle::kDriverLOD);
    EXPECT_EQ(DriverSpot(demo).z, 0.0f);
    RenderAt(kept, 50.0f, kCamLow);
    EXPECT_EQ(DriverSpot(kept).z, 0.0f);
    RenderAt(kept, 50.0f, kCamBird);
    EXPECT_FLOAT_EQ(DriverSpot(kept).z, -50.0f + kept->GetDriver()->GetSeat().z);

    // At scalability level 0 the jump camera takes the scalability value and no driver is drawn.
    gameRules()->GetDetailSettings()->mCarDetail = 0;
    // Carries the changed detail over to the manager, which was set up with level 3.
    vehicles->ApplyDetailSettings();
    ASSERT_EQ(vehicles->GetScalabilityLevel(), 0);
    RenderAt(kept, 20.0f, kCamJump);
    EXPECT_EQ(kept->GetModel()->GetLOD(), vehicles->GetScalabilityValue());
    // Still the spot from the draw at 50. Had the driver been drawn this time, z would be -20 plus
    // the seat's z.
    EXPECT_FLOAT_EQ(DriverSpot(kept).z, -50.0f + kept->GetDriver()->GetSeat().z);
}

TEST_F(VehicleTest, AHugeGlowCountIsCutToTheGlowsTheLightsCanShow) {
    const std::string path = Host("CARS/demo/vehicle.ini");
    datakit::Bytes bytes;
    std::string error;
    ASSERT_TRUE(datakit::ReadFile(path, &bytes, &error)) << error;
    std::string text(bytes.begin(), bytes.end());
    // The search starts at the section's heading, so that a glow_num in an earlier section is not
    // changed by mistake.
    const size_t at = text.find("glow_num=4", text.find("[lightglows]"));
    ASSERT_NE(at, std::string::npos) << text;
    // 10 is the length of "glow_num=4". The new count still fits a signed 32-bit integer, so it is
    // the limit on glows that is tested and not a failed number conversion.
    text.replace(at, 10, "glow_num=2000000000");
    ASSERT_TRUE(datakit::WriteFile(path, text.data(), text.size(), &error)) << error;
    // SetUp may have left the old text in the cache, which would hide the edit.
    IniCache_Flush();
    Vehicle* vehicle = Make(demoId, 0);
    ASSERT_NE(vehicle, nullptr);
    const VehicleLightGlow* glow = vehicle->GetLightGlow();
    EXPECT_EQ(glow->GetGlowNum(), VehicleLightGlow::kMaxGlows);
    EXPECT_NE(glow->GetGlowInstance(2), nullptr);
    // The limit is spelled out as 28 in this text, so a change of kMaxGlows has to be made here
    // too.
    EXPECT_NE(Log().find("glow_num=2000000000 is more than the 28 glows the lights can show; reading 28"), std::string::npos);
}

// Runs one vehicle through a chain of situations. Controls carry over from one step to the next,
// so the order of the steps matters.
TEST_F(VehicleTest, LightsFollowBrakeGearAndSiren) {
    Vehicle* vehicle = Make(demoId, 0);
    car.SetVehicle(vehicle);
    Car_SetHumanCarObj(0, &car);
    const VehicleLightGlow* glow = vehicle->GetLightGlow();
    auto lit = [&](int type) { return glow->GetLightList(type)->m_state; };
    // A reference into the cabinet's state, so each check sees what the last update left there.
    uint8_t& lamp = gCabinetInputState.bytes[Vehicle::kCabinetBrakeLightByte];

    car.GetControl().m_brake = 0.5f;
    vehicle->UpdateLights();
    EXPECT_EQ(lit(VehicleLightGlow::kBrakeLights), 1);
    EXPECT_EQ(lamp, 128);
    car.GetControl().m_brake = 0.0f;
    vehicle->UpdateLights();
    EXPECT_EQ(lit(VehicleLightGlow::kBrakeLights), 0);
    EXPECT_EQ(lamp, 0);

    // Only the player's car drives the cabinet's lamp; a car out of sight still switches.
    Car_SetHumanCarObj(0, nullptr);
    car.GetControl().m_brake = 1.0f;
    car.GetControl().SetCurrentGear(0);
    car.GetControl().m_siren = 1;
    // Render is used in place of UpdateLights to show that it switches the lights even at 400,
    // where the car itself is not drawn.
    RenderAt(vehicle, 400.0f);
    EXPECT_FALSE(vehicle->IsVisible());
    EXPECT_EQ(lit(VehicleLightGlow::kBrakeLights), 1);
    EXPECT_EQ(lit(VehicleLightGlow::kReverseLights), 1);
    EXPECT_EQ(lit(VehicleLightGlow::kCopLights), 1);
    EXPECT_EQ(lamp, 0);

    // The record run's car 1 shows brake lights and headlights off the brake.
    car.GetControl().m_brake = 0.0f;
    car.GetControl().SetCurrentGear(2);
    GameRules_SetGlobalFlag(1);
    vehicle->UpdateLights();
    // The car has to sit in the manager's slot 1; with the flag alone nothing lights. Its own
    // index stays 4 throughout, so that is not what counts here.
    EXPECT_EQ(lit(VehicleLightGlow::kHeadLights), 0) << "not car 1";
    carManager()->SetCar(1, &car);
    vehicle->UpdateLights();
    EXPECT_EQ(lit(VehicleLightGlow::kBrakeLights), 1);
    EXPECT_EQ(lit(VehicleLightGlow::kHeadLights), 1);
    EXPECT_EQ(lit(VehicleLightGlow::kReverseLights), 0);
    carManager()->SetCar(1, nullptr);

    // In the checkpoint time-out of a running race only a hard press lights them.
    GameRules_SetGlobalFlag(0);
    Car_SetHumanCarObj(0, &car);
    // Mode and type are set before CreateRace, and the time-out is then delivered as a server
    // message with its flag in byte 12.
    gameRules()->SetData(kGameMode, 1);
    gameRules()->SetData(kRaceType, 0);
    raceManager()->CreateRace();
    Race* race = raceManager()->GetRace();
    ASSERT_NE(race, nullptr);
    race->LevelInit();
    uint8_t message[CheckPointLogic::kServerMessageSize];
    CheckPointLogic::BuildServerMessage(message);
    message[12] = CheckPointLogic::kFlagTimeOut;
    race->GetCheckPointLogic()->ClientStateUpdate(message, sizeof message);
    ASSERT_TRUE(CheckPointLogic::IsTimedOut());
    ASSERT_FALSE(race->IsRaceOver());
    // The time-out goes by the filtered brake: 35 leaves the lights off although m_brake is above
    // zero, and 36 turns them on.
    car.GetControl().m_brake = 0.2f;
    car.GetControl().m_filteredBrake = 35;
    vehicle->UpdateLights();
    EXPECT_EQ(lit(VehicleLightGlow::kBrakeLights), 0);
    EXPECT_EQ(lamp, 0);
    car.GetControl().m_filteredBrake = 36;
    vehicle->UpdateLights();
    EXPECT_EQ(lit(VehicleLightGlow::kBrakeLights), 1);
    EXPECT_EQ(lamp, 128);
    // The time-out is asked for through a static call, not through the race object, so it is
    // cleared before the race goes away.
    message[12] = 0;
    race->GetCheckPointLogic()->ClientStateUpdate(message, sizeof message);
    raceManager()->LevelDeInit();

    // Brake and siren are still on from the steps above, so the lights going out is the work of
    // simple mode alone.
    vehicles->SetSimpleModelMode(true);
    vehicle->UpdateLights();
    for (int type = 0; type < VehicleLightGlow::kLightNum; ++type) EXPECT_EQ(lit(type), 0) << type;
}

TEST_F(VehicleTest, TheHoodBouncesOnlyWhenDamagedAndGivenABounce) {
    VehicleIdRecord* record = vehicles->GetVehicleIdTable()->GetRecord(demoId);
    // The bounce is taken from the record when the vehicle is made: the first keeps 40 after the
    // record drops to 0 for the second.
    record->mHoodBounce = 40.0f;
    Vehicle* bouncy = Make(demoId, 0);
    record->mHoodBounce = 0.0f;
    Vehicle* stiff = Make(demoId, 0);
    for (Vehicle* vehicle : {bouncy, stiff}) {
        ASSERT_TRUE(vehicle->GetDamage()->IsEnabled());
        vehicle->GetDamage()->SetDamagePercent(0, 100.0f);
    }
    car.m_anim.pitch.Reset(0.0f);
    car.m_anim.pitchRate.Reset(0.0f);
    car.m_linearVelCh[1] = -20.0f;  // a jolt that lifts the hood
    Ticks(2);
    // Both vehicles write to the same car, so the stiff one goes first. After the other its check
    // would meet a bounce that is not its own.
    stiff->UpdateBounce();
    EXPECT_EQ(car.GetHoodBounce(), 0.0f);
    bouncy->UpdateBounce();
    EXPECT_GT(car.GetHoodBounce(), 0.0f);
    // The record holds degrees and the car holds turns, so 40 degrees is at most about 0.111.
    EXPECT_LE(car.GetHoodBounce(), 40.0f / 360.0f);
}

TEST_F(VehicleTest, AnImpactIsKeptInTheBodysFrame) {
    Vehicle* vehicle = Make(demoId, 0);
    // The body turned a quarter about y: its x axis points along world -z.
    const float turned[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    for (int k = 0; k < 9; ++k) body.orientMat[k] = turned[k];
    body.position[0] = 10.0f;
    NewtonContact contact = {};
    contact.point[0] = 10.0f;
    contact.point[2] = -1.0f;
    contact.normal[2] = -4.0f;
    vehicle->SetImpact(contact);  // no magnitude: ignored
    EXPECT_EQ(vehicle->GetImpactLineEnd().x, 0.0f);
    contact.normalMomentum = 3.0f;
    vehicle->SetImpact(contact);
    // The contact lies at (0, 0, -1) from the body's position. Along the body's x axis (0, 0, -1)
    // that is 1, and along its z axis (1, 0, 0) it is 0.
    EXPECT_FLOAT_EQ(vehicle->GetImpactPoint().x, 1.0f);
    EXPECT_FLOAT_EQ(vehicle->GetImpactPoint().z, 0.0f);
    // Equal to the momentum of 3; the normal's length of 4 does not multiply it to 12.
    EXPECT_FLOAT_EQ(vehicle->GetImpactLineEnd().x, 3.0f);

    // Null arguments assert and change nothing.
    vehicle->SetCarObj(nullptr);
    EXPECT_STREQ(gAssertExpression, "carObj");
    EXPECT_EQ(vehicle->GetCarObj(), &car);
    gAssertExpression = nullptr;
    vehicle->Render(nullptr, Vec3(), kIdentity);
    EXPECT_STREQ(gAssertExpression, "camDir");
}

TEST_F(VehicleTest, TheDebugKeysShowAndHideTheOverlay) {
    Vehicle* vehicle = Make(demoId, 0);
    int lines = 0;
    // Adds up the vertices of every draw call, so the total is for one whole render when the count
    // starts at zero.
    RenderObject_SetHook([&](int, const RenderObjectVertex*, int count, bool) { lines += count; });
    PCDevice_SetKeyState(Vehicle::kKeyOverlay, true);
    RenderAt(vehicle, 5.0f);
    EXPECT_TRUE(Vehicle::IsDebugOverlayOn());
    // 56 hull segments, the impact line and two boxes of 12 edges, each drawn as three points.
    EXPECT_EQ(lines, (56 + 1 + 24) * 3);

    // The overlay key is still held down; with left shift added, the same key switches the overlay
    // off.
    PCDevice_SetKeyState(Vehicle::kKeyLeftShift, true);
    lines = 0;
    RenderAt(vehicle, 5.0f);
    EXPECT_FALSE(Vehicle::IsDebugOverlayOn());
    EXPECT_EQ(lines, 0);
}

// ---- the driver ----------------------------------------------------------------------------

class VehicleDriverTest : public VehicleTest {
protected:
    // One driver update a frame, ticks frames apart.
    int Update(VehicleDriver* driver, int side = 0, int ticks = 1) {
        // The clock moves first, so the driver's update sees the time as passed. The driver must
        // have an actor, as its animation is read without a check.
        Ticks(ticks);
        driver->Update(side);
        return driver->GetActor()->GetCurrentAnimation();
    }
};

TEST_F(VehicleDriverTest, GearChangesPlayOnceThenTheSteeringGoesOn) {
    struct Case {
        bool leftSideDrive;
        bool mirrored;
        int animation;
    };
    // Either the left-side flag or a mirrored track picks the other gear animation. The seat
    // changes sides only with the mirrored track, so the second case still has x at -0.4.
    const Case cases[] = {{false, false, 90903}, {true, false, 90907}, {false, true, 90907}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leftSideDrive << c.mirrored);
        gameRules()->SetData(kDirection, c.mirrored ? GameRules::kDirMirrored : GameRules::kDirForward);
        vehicles->GetVehicleIdTable()->GetRecord(demoId)->mLeftSideDrive = c.leftSideDrive;
        Vehicle* vehicle = Make(demoId, 0);
        VehicleDriver* driver = vehicle->GetDriver();
        ASSERT_TRUE(driver->HasActor());
        EXPECT_FLOAT_EQ(driver->GetSeat().x, c.mirrored ? 0.4f : -0.4f);
        car.GetControl().SetCurrentGear(3);
        EXPECT_EQ(Update(driver), c.animation) << "neutral to third";
        // Lets the first change run out before the next one. The cap of 100 updates of 4 ticks
        // keeps a stuck animation from hanging the test.
        for (int i = 0; i < 100 && Update(driver, 0, 4) != VehicleDriver::kAnimSteer; ++i) {
        }
        ASSERT_EQ(driver->GetActor()->GetCurrentAnimation(), VehicleDriver::kAnimSteer);
        car.GetControl().SetCurrentGear(4);
        EXPECT_EQ(Update(driver), c.animation);
        int steps = 0;
        // The update that ends this loop has already moved on to the next animation, which is what
        // the check after it reads.
        while (Update(driver, 0, 4) == c.animation && steps < 100) {
            EXPECT_TRUE(driver->IsReacting());
            ++steps;
        }
        EXPECT_EQ(driver->GetActor()->GetCurrentAnimation(), VehicleDriver::kAnimSteer) << "steering resumes";
        EXPECT_GT(steps, 5) << "the gear change plays to its end";
        EXPECT_LT(steps, 100);
        EXPECT_EQ(Update(driver, 0, 4), VehicleDriver::kAnimSteer) << "once";
        vehicles->DestroyVehicle(vehicle);
        // Back to neutral, so the next case begins with the same change from 1 to 3.
        car.GetControl().SetCurrentGear(1);
    }
    vehicles->GetVehicleIdTable()->GetRecord(demoId)->mLeftSideDrive = false;
}

TEST_F(VehicleDriverTest, HitsBySideAndTheSteeringPose) {
    Vehicle* vehicle = Make(demoId, 0);
    VehicleDriver* driver = vehicle->GetDriver();
    EXPECT_EQ(Update(driver, 4), VehicleDriver::kAnimSteer) << "side 4 has no animation";
    EXPECT_EQ(Update(driver, 1), VehicleDriver::kAnimHitSide1);
    EXPECT_TRUE(driver->IsReacting());
    // Ends the running reaction, so that the next side is tested from a fresh start.
    driver->Reset();
    EXPECT_EQ(Update(driver, 2), VehicleDriver::kAnimHitSide2);
    driver->Reset();
    EXPECT_EQ(Update(driver, 3), VehicleDriver::kAnimHitSide3);
    driver->Reset();

    // Full lock: a tenth at a time, no more often than every fourth tick.
    car.setSteerOutput(1.0f);
    std::vector<float> poses;
    for (int i = 0; i < 12; ++i) {
        Update(driver, 0, 2);
        poses.push_back(driver->GetSteeringPose());
    }
    // Two ticks pass per update, so the pose moves on every second one. It goes up by a tenth from
    // the middle at 0.5, reaches 1.0 at the ninth update and stays there.
    const std::vector<float> expected = {0.6f, 0.6f, 0.7f, 0.7f, 0.8f, 0.8f, 0.9f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f};
    ASSERT_EQ(poses.size(), expected.size());
    for (size_t i = 0; i < poses.size(); ++i) EXPECT_NEAR(poses[i], expected[i], 1e-5f) << i;
    CharacterActor* actor = driver->GetActor();
    // The pose is a fraction of the steering animation, so full lock puts the channel at its very
    // end.
    EXPECT_NEAR(actor->GetChannelTime(0), actor->GetAnimationLength(VehicleDriver::kAnimSteer), 1e-4f);

    driver->Release();
    EXPECT_FALSE(driver->HasActor());
    EXPECT_EQ(characterSystem()->NumActors(), 0);
}

}  // namespace vehicle_test
