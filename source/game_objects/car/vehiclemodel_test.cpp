/*
 * Runs the car model, the whole vehicle and the car telemetry against a demo car whose files the
 * fixture writes to disk. The tests load the model alone or create a vehicle, drive it with a
 * locally built Car_tObj and Newton body, and then look at what came out: registered shader
 * constants, traced draw calls, watched shadow draws, skinning matrices or the text of car.txt.
 * The managers, the race clock, the trace hook and the assert expression are global, so SetUp and
 * TearDown reset them between tests. A failed SSASSERT does not end a test; it leaves its
 * expression in gAssertExpression, where the test reads it.
 */
#include "source/game_objects/car/vehiclemodelplatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/car/vehicledamage.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "cmn/vexl/anim/memorypool.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/gameoptions.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/game_objects/special_effects/shadowtestkit_test.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/game_objects/special_effects/worldlightmanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/render_util/renderobject.h"
#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/cartable.h"
#include "vexl/dynamicloader.h"
#include "vexl/model.h"
#include "vexl/rendercontext.h"

namespace vehiclemodel_test {

// The model with its lighting level and hot value open to the test.
class ScriptedModel : public VehicleModelPlatform {
public:
    // Sets all three channels and marks the lighting as started. The easing test relies on the
    // next UpdateLighting(true) stepping away from this level and not jumping to the target.
    void SetLighting(float level) {
        for (int i = 0; i < 3; ++i) m_lightingLevel[i] = level;
        m_lightingStarted = true;
    }
    float Lighting() const { return m_lightingLevel[0]; }
};

// Finds a shader constant by the name under which InitShared registered it. The constants sit at
// fixed addresses, so a pointer taken once shows the values of each later Render without another
// lookup.
const float* Constant(const char* name) {
    bool found = false;
    return static_cast<const float*>(Vexl::DynamicLoader::FindGlobalSymbol(name, &found));
}

// Holds one demo car: its id, its data record, its skin and a model that stays unloaded until the
// test calls LoadCar or Load.
class VehicleModelTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        vehicles = vehicleManager();
        std::string error;
        // The car table, the demo car's art and the environment map of track00 go to disk first,
        // because the manager is started below and the car is then looked up by name and its data
        // opened.
        ASSERT_TRUE(datakit::WriteCarTable(Host("CARS"), datakit::DemoCars(), &error)) << error;
        ASSERT_TRUE(datakit::WriteCarArt(Host("CARS"), "demo", &error)) << error;
        Fs_MakeDirs(Host("TRACKS/track00"));
        ASSERT_TRUE(datakit::WriteStaticEnvMap(Host("TRACKS/track00"), &error)) << error;
        // Without the flush, ini text cached by an earlier test could answer for the files just
        // written.
        IniCache_Flush();
        // Before a race's start and at tick 0, whatever clock an earlier test left.
        SimClock::Get().Reset();
        vehicles->SystemInit();
        // The tests want the full path: in simple mode ComputeLOD gives 100 even at a distance of
        // 90, and Render holds the hot blend at 0.
        vehicles->SetSimpleModelMode(false);
        vehicles->LevelInit();
        demoId = vehicles->GetVehicleIdTable()->GetIdByName("demo");
        ASSERT_TRUE(vehicles->GetResource()->AcquireVehicleData(demoId, "demo", &record));
        skin = vehicles->GetResource()->AcquireSkin(demoId, 0, "demo");
        // Cleared last, so that an expression found by a test comes from the test's own calls and
        // not from the start-up above.
        gAssertExpression = nullptr;
    }
    // The locals of the test body are already gone when this runs, while the fixture's members
    // still exist. Skin, vehicle data and level are given back in the reverse of the order in
    // which SetUp took them.
    void TearDown() override {
        // The failures went to the captured log: shown when there are any.
        if (HasFailure()) std::fprintf(stderr, "%s", Log().c_str());
        // The hooks capture vectors local to the test body, so the hook goes before a call below
        // can note a trace into them.
        CallTrace_SetHook(nullptr);
        // Frees the TAR while the level is still up. The model is destroyed after TearDown, and
        // its destructor then finds the pointer already null.
        model.ReleaseDamageTAR();
        vehicles->GetResource()->ReleaseSkin(demoId, 0);
        vehicles->GetResource()->ReleaseVehicleData(demoId);
        vehicles->LevelDeInit();
        vehicles->SetSimpleModelMode(true);
        GameRules_SetGlobalFlag(0);
        // Slot 1 may still point at a Car_tObj on the stack of the finished test.
        carManager()->SetCar(1, nullptr);
        SimClock::Get().Reset();
        LevelTest::TearDown();
    }
    // Variation 0 takes the symbol "car", variation 1 takes "car.variation1". The paint index has
    // to be set before this call, because Load reads it to choose the wheels.
    void LoadCar(int variation = 0) {
        model.Load(&record.m_files, record.m_carDynamicLoader, record.m_shadowDynamicLoader, skin, 0, variation);
    }
    // Turns null into an empty string, since a std::string must not be built from a null pointer
    // and a test may ask when no assert has fired.
    std::string Expression() const { return gAssertExpression ? gAssertExpression : ""; }

    VehicleManager* vehicles = nullptr;
    int demoId = -1;
    VehicleDataResource record;
    void* skin = nullptr;
    ScriptedModel model;
};

// Variation 0 asks for the plain name, variation 1 for the name with its suffix. kCarArtVariations
// is a variation the demo art does not have, so that lookup returns null and reports two messages,
// the first saying that the symbol was not found.
TEST_F(VehicleModelTest, TheFirstCarLooksUpCarAndTheSecondItsVariation) {
    VehicleFileInfo file;
    file.m_loader = record.m_carDynamicLoader;
    Vexl::Model* first = model.LoadModel(&file, "car", 0, false);
    Vexl::Model* second = model.LoadModel(&file, "car", 1, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->GetName(), "car");
    EXPECT_STREQ(second->GetName(), "car.variation1");
    // Drops the messages gathered so far, so that the count of 2 covers the failed lookup alone.
    boxes.clear();
    EXPECT_EQ(model.LoadModel(&file, "car", datakit::kCarArtVariations, false), nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("symbol not found"), std::string::npos);
}

// A complete set of files has to load without an assert, which the null expression shows once
// after Load and once after LoadGeometryDB.
TEST_F(VehicleModelTest, LoadBindsTheModelShadowAndGeometryDatabase) {
    LoadCar();
    EXPECT_EQ(gAssertExpression, nullptr);
    ASSERT_NE(model.GetModel(), nullptr);
    EXPECT_NE(model.GetShadowModel(), nullptr);
    EXPECT_NE(model.GetDamageTAR(), nullptr);
    model.LoadGeometryDB("demo");
    EXPECT_EQ(gAssertExpression, nullptr);
    EXPECT_EQ(model.GetGeomDB().GetNum(), int(datakit::CarArtGeometries().size()));
    float lo[3], hi[3];
    model.GetBounds(lo, hi);
    // GetBounds sorts the model's two stored corners on each axis, so lo and hi are real minima
    // and maxima: the demo car begins at z -2.2 and reaches up to y 1.4.
    EXPECT_FLOAT_EQ(lo[2], -2.2f);
    EXPECT_FLOAT_EQ(hi[1], 1.4f);
    // Starts at 99 so that a getter which writes nothing cannot pass. Load leaves the car state at
    // ABM_BLEND through its SetupState call.
    uint32_t blend = 99;
    model.GetCarState().GetAlphaBlendMode(&blend);
    EXPECT_EQ(blend, uint32_t(Vexl::ABM_BLEND));
}

// With paint index 16 Load looks for the shape wltz, which this bank lacks. The assert reports the
// null highWheelShape, and Load goes on to the branch that applies the whole car shape bank, so
// the wheel gets its wl00 shape and the model still exists.
TEST_F(VehicleModelTest, TheTitleSkinWithoutItsWheelsAssertsAndKeepsTheOrdinaryWheels) {
    datakit::Bytes bank;
    std::string error;
    ASSERT_TRUE(datakit::CarArtShapeBank({"body", "wl00", "wlod"}, &bank, &error)) << error;
    // A copy, so that swapping the shape file leaves the record released by TearDown as it was.
    VehicleVivFiles files = record.m_files;
    files.m_carShapeFile = bank.data();
    // Has to come before Load, which picks the wheels once, from the paint index it finds.
    model.SetPaintIndex(16);
    model.Load(&files, record.m_carDynamicLoader, record.m_shadowDynamicLoader, skin, 0, 0);
    EXPECT_EQ(Expression(), "highWheelShape");
    EXPECT_NE(model.GetModel(), nullptr);
}

// The expected values fit 100 * (1 - distance / range), less the amount by which the scalability
// value falls short of 100, held between 1 and the cap. Detail 0 at 25 units: 100 * (1 - 25 / 50)
// = 50, less 35, gives 15; at 33 units 34 - 35 = -1 is raised to 1. For detail 1 the numbers fit a
// range of 100 with nothing taken off, and the cap of 40 cuts 90 down to 40. Simple mode gives 100
// in spite of the distance.
TEST_F(VehicleModelTest, LevelOfDetailByDistanceDetailAndCap) {
    SSCameraDirector director(0);  // no active camera: the camera stands at the origin
    struct Case {
        bool simple;
        int carDetail;  // 0: a 50-unit range and the scalability value 65
        float cap, distance, lod;
    };
    const Case cases[] = {
        {false, 1, 100.0f, 0.0f, 100.0f}, {false, 1, 100.0f, 100.0f, 1.0f}, {false, 1, 100.0f, 50.0f, 50.0f},
        {false, 0, 100.0f, 25.0f, 15.0f}, {false, 0, 100.0f, 10.0f, 45.0f}, {false, 0, 100.0f, 50.0f, 1.0f},
        {false, 0, 100.0f, 33.0f, 1.0f},  {false, 1, 40.0f, 10.0f, 40.0f},  {true, 0, 100.0f, 90.0f, 100.0f},
    };
    for (const Case& c : cases) {
        vehicles->SetSimpleModelMode(c.simple);
        gameRules()->GetDetailSettings()->mCarDetail = c.carDetail;
        vehicles->ApplyDetailSettings();
        // Set after ApplyDetailSettings, so the cap of the case is the last one written.
        vehicles->SetLODCap(c.cap);
        const float position[3] = {0.0f, 0.0f, c.distance};
        model.ComputeLOD(&director, position);
        EXPECT_FLOAT_EQ(model.GetLOD(), c.lod) << c.distance << " detail " << c.carDetail << " cap " << c.cap;
    }
    // Detail settings and cap live in global objects, so both go back to full for the tests that
    // follow.
    gameRules()->GetDetailSettings()->mCarDetail = 1;
    vehicles->SetLODCap(100.0f);
}

// The first update, made without easing, lands on the target at once. From 0 the way to 128/255
// takes twelve full steps of 10/255, up to 120/255, and a thirteenth of 8/255 that stops exactly
// on the target.
TEST_F(VehicleModelTest, LightingEasesByTenStepsOf255AndStopsOnTarget) {
    Car_tObj car;
    Newton body = {};
    car.m_body = &body;
    model.SetCarObj(&car);
    const float target = 128.0f / 255.0f;  // the shade without a ground quad
    model.UpdateLighting(false);
    EXPECT_FLOAT_EQ(model.Lighting(), target);
    model.SetLighting(0.0f);
    int steps = 0;
    // The limit of 100 ends the loop if the level should miss the target, and the count check
    // below then fails.
    while (model.Lighting() != target && steps < 100) {
        const float before = model.Lighting();
        model.UpdateLighting(true);
        ++steps;
        // The last step is shorter than the rest and is kept out of the size check.
        if (model.Lighting() != target) {
            EXPECT_NEAR(model.Lighting() - before, 10.0f / 255.0f, 1e-6f);
        }
    }
    EXPECT_EQ(steps, 13);
    EXPECT_EQ(model.Lighting(), target);
}

// Strength grows from 0 at level of detail 50 to 1 at 100: 75 gives (75 - 50) / 50 = 0.5. Pass 1
// is the splat and draws at that strength; pass 0 is the stencil shadow and takes 0.3 of it, so
// 0.15 at 75. At exactly 50 the strength is 0 and nothing is drawn.
TEST_F(VehicleModelTest, ShadowsFromLevelOfDetail50UpAndHeldAt30DegreesOnASlope) {
    LoadCar();
    ASSERT_NE(model.GetShadowModel(), nullptr);
    worldtest::TestWorld world;
    const float n = std::sqrt(0.5f);
    const float slope[3] = {n, n, 0.0f};  // 45 degrees
    // Left of x 0 the ground is flat, right of it the quad carries the 45 degree normal. The body
    // stands at x -10 first and at x 10 later, so it meets one and then the other.
    world.SetGround({worldtest::Quad(-50, -50, 0, 50, 0.0f), worldtest::Quad(0, -50, 50, 50, 0.0f, slope)});
    Car_tObj car;
    Newton body = {};
    const float flat[3] = {-10.0f, 1.0f, 0.0f};
    std::memcpy(body.position, flat, sizeof(flat));
    car.m_body = &body;
    model.SetCarObj(&car);
    model.SetLighting(0.8f);
    CallLog<ShadowDraw, WatchShadows> asked;
    // Refers to the live list, so comparing its size before and after a call tells whether that
    // call drew.
    const std::vector<ShadowDraw>& drawn = asked.calls();
    struct Case {
        float lod;
        int pass;
        bool drawn;
        float strength;
    };
    const Case cases[] = {{49.9f, 1, false, 0}, {50.0f, 1, false, 0}, {75.0f, 1, true, 0.5f},
                          {100.0f, 1, true, 1.0f}, {75.0f, 0, true, 0.5f * 0.3f}, {100.0f, 0, true, 0.3f}};
    for (const Case& c : cases) {
        const size_t before = drawn.size();
        model.SetLOD(c.lod);
        model.DrawShadow(c.pass);
        SCOPED_TRACE(testing::Message() << c.lod << " pass " << c.pass);
        // An ASSERT, because drawn.back() below needs the new entry to exist.
        ASSERT_EQ(drawn.size(), before + (c.drawn ? 1 : 0));
        if (c.drawn) {
            EXPECT_NEAR(drawn.back().alpha, c.strength, 1e-5f);
            EXPECT_EQ(drawn.back().splat, c.pass != 0);
            EXPECT_FLOAT_EQ(drawn.back().ground[1], 0.0f);  // on the ground
        }
    }
    // A dark car lays no stencil shadow.
    model.SetLighting(0.4f);
    const size_t before = drawn.size();
    model.DrawShadow(0);
    EXPECT_EQ(drawn.size(), before);

    // On the 45 degree slope the normal eases toward 30 degrees, and no further.
    const float onSlope[3] = {10.0f, 20.0f, 0.0f};
    std::memcpy(body.position, onSlope, sizeof(onSlope));
    model.SetLOD(100.0f);
    // The normal moves a little with each draw, so the loop gives it time to settle. A tilt of 30
    // degrees has a horizontal part of sin 30 = 0.5 and a vertical part of cos 30 = 0.866; the
    // ground's own 45 degrees would read 0.707 in both.
    for (int i = 0; i < 300; ++i) model.DrawShadow(1);
    ASSERT_FALSE(drawn.empty());
    const float* held = drawn.back().normal;
    EXPECT_NEAR(std::fabs(held[0]), 0.5f, 1e-3f);
    EXPECT_NEAR(held[1], 0.866f, 1e-3f);
    EXPECT_NEAR(held[2], 0.0f, 1e-3f);
    world.Clear();
    // The car and the body are locals of this test, while the model lives on in the fixture.
    model.SetCarObj(nullptr);
}

// Renders twice, once dim with the damage off and once bright with zone 2 at its maximum, and
// reads the globals through their registered names. They hold what the latest Render wrote.
TEST_F(VehicleModelTest, ShaderConstantsReadBackFromTheirRegisteredAddresses) {
    LoadCar();
    model.LoadGeometryDB("demo");
    const float* zones = Constant("gVehicleDamageZoneAmounts");
    ASSERT_NE(zones, nullptr);
    const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float position[3] = {1, 2, 3};

    // Damage off: every zone vector is 1.
    VehicleDamage damage;
    // Init has not run on this object yet, so SetShaderConstants is expected to take the branch
    // for disabled damage.
    model.SetDamage(&damage);
    model.SetLighting(0.2f);
    model.Render(world, position);
    for (int i = 0; i < 16 * 4; ++i) EXPECT_EQ(zones[i], 1.0f) << i;
    // No hot blend at 0.2: the hot colour is the paint colour of the render before.
    const float* hot = Constant("gHotSpecularColour");
    const float* paint = Constant("gPaintSpecularColour");
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(hot[i], paint[i]);
    EXPECT_EQ(hot[3], 0.0f);
    // SetShaderConstants does not write the fourth component, which keeps the 0 it has from static
    // storage.
    EXPECT_EQ(Constant("gVehicleStandardConstants")[3], 0.0f);
    EXPECT_FLOAT_EQ(Constant("gVehicleStandardConstants")[2], 1.0f);
    EXPECT_FLOAT_EQ(Constant("gPaintLightConstants")[0], 0.4f);  // at least 0.4
    const float* position4 = Constant("gVehiclePosition");
    EXPECT_FLOAT_EQ(position4[2], 3.0f);
    EXPECT_FLOAT_EQ(position4[3], 1.0f);

    // The light block: the car's sun direction for light 0, the colours scaled by intensity.
    const WorldLightManager* lights = worldLightManager();
    // Vectors 0 to 2 hold directions, 3 to 5 hold colour times intensity with the intensity in the
    // fourth component. So 4 + 1 is the y direction of light 1, 12 the first colour channel of
    // light 0, 15 its intensity, and 20 + 3 the intensity of light 2.
    const float* block = Constant("gVehicleLightBlock");
    float carLight[3];
    lights->GetCarLightPosition(carLight);
    EXPECT_FLOAT_EQ(block[0], carLight[0]);
    EXPECT_FLOAT_EQ(block[4 + 1], lights->GetLight(1).direction[1]);
    EXPECT_FLOAT_EQ(block[12], lights->GetLight(0).colour[0] * 0.4f);
    EXPECT_FLOAT_EQ(block[15], 0.4f);
    EXPECT_FLOAT_EQ(block[20 + 3], lights->GetLight(2).intensity);

    // A zone at its maximum damage gives 0; vector 15 stays 1.
    const float lo[3] = {-1, 0, -2}, hi[3] = {1, 1.4f, 2};
    // The animation system is started before damage.Init and shut down after damage.DeInit, so the
    // damage model does not outlive it.
    VexlAnim::Init(64 * 1024, false);
    damage.Init("demo", lo, hi);
    ASSERT_TRUE(damage.IsEnabled());
    ASSERT_GT(damage.GetZoneMaxDamage(2), 0.0f);
    damage.SetDamagePercent(2, 100.0f);
    model.SetLighting(0.8f);
    model.Render(world, position);
    EXPECT_FLOAT_EQ(zones[2 * 4], 0.0f);
    EXPECT_FLOAT_EQ(zones[0], 1.0f);
    EXPECT_FLOAT_EQ(zones[15 * 4 + 3], 1.0f);
    damage.DeInit();
    VexlAnim::Shutdown();
    model.SetDamage(nullptr);
}

// The hook keeps three names, so the shadows show up just as the first pair of ZWrites around
// them. The number after SetupState is the blend mode (0 off, 1 blend, 2 add), the one after Draw
// the part mask (1 opaque, 8 add-on, 2 alpha, 4 additive).
TEST_F(VehicleModelTest, PassesInOrderAndTheRecordRunCarDrawsOnlyItsShadows) {
    LoadCar();
    model.LoadGeometryDB("demo");
    std::vector<std::string> calls;
    CallTrace_SetHook([&](const char* name, int argument) {
        const std::string n = name;
        if (n == "ZWrites" || n == "VehicleModel::SetupState" || n == "VehicleModel::Draw")
            calls.push_back(n + " " + std::to_string(argument));
    });
    const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float position[3] = {};
    model.Render(world, position);
    const std::vector<std::string> passes = {
        "ZWrites 0",         "ZWrites 1",
        "VehicleModel::SetupState 0", "VehicleModel::Draw 1", "VehicleModel::SetupState 1", "VehicleModel::Draw 8",
        "ZWrites 0",         "VehicleModel::SetupState 1", "VehicleModel::Draw 2", "VehicleModel::SetupState 2",
        "VehicleModel::Draw 4", "ZWrites 1"};
    EXPECT_EQ(calls, passes);

    Car_tObj car;
    model.SetCarObj(&car);
    // The body passes are skipped when the global flag is set, the model has a car and that car
    // sits in slot 1. Depth writes are switched on again before that return, so the expected list
    // still ends with ZWrites 1.
    carManager()->SetCar(1, &car);
    GameRules_SetGlobalFlag(1);
    calls.clear();
    model.Render(world, position);
    EXPECT_EQ(calls, (std::vector<std::string>{"ZWrites 0", "ZWrites 1"}));
    model.SetCarObj(nullptr);
}

TEST_F(VehicleModelTest, TelemetryWritesItsHeaderOnceAndARowPerCall) {
    const std::string path = Fs_MapPath("car.txt");
    // Rows are appended, and the header is written just for a new file, so a leftover car.txt
    // would spoil the line count.
    std::remove(path.c_str());
    Car_tObj car;
    DumpCarTelemetry(&car);  // before the start: nothing
    // Shows that the file was not even created, since the race check comes before the open.
    FILE* none = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(none, nullptr);
    if (none) std::fclose(none);

    // With a countdown of 0 the first tick starts the race, which is why the rows begin with tick
    // 1.
    SimClock::Get().SetCountdown(0);
    SimClock::Get().Tick();
    SimClock::Get().CheckCountdown();
    ASSERT_TRUE(SimClock::Get().IsRaceStarted());
    car.m_speed = 10.0f;
    DumpCarTelemetry(&car);  // no local player car: the Acf column is 0
    DumpCarTelemetry(&car);
    // Binary mode hands over the bytes untranslated, so the last check would see a carriage return
    // in the file.
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
    std::fclose(file);
    std::remove(path.c_str());
    std::vector<std::string> lines;
    size_t at = 0;
    // Splits at line feeds. The one that closes the file adds no empty line, so a header and two
    // rows count as 3. A last line without a line feed is taken whole, as substr limits the length
    // to what is left.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("t\tlinacc_ch.x\t", 0), 0u);
    EXPECT_NE(lines[0].find("TF[3].x\tTF[3].y\tTF[3].z\t"), std::string::npos);
    EXPECT_EQ(lines[1].rfind("1\t", 0), 0u);
    EXPECT_NE(lines[1].find("\t10.00\t"), std::string::npos);
    // This text can come from a %4.2f column but not from a %5.2f one, which pads the zero with a
    // leading blank.
    EXPECT_NE(lines[1].find("\t0.00\t"), std::string::npos);
    // Neither the tick nor the car changes between the two calls.
    EXPECT_EQ(lines[1], lines[2]);
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

// Variable 0 is given another type than the state SetupState wants to assign. The call has to log
// the violation and write nothing, which the word 7 still in place shows.
TEST_F(VehicleModelTest, AStateOfAnotherTypeIsReportedAndLeftAlone) {
    datakit::ModelSpec stateless = datakit::CarArtCarModel("car", datakit::CarArtGeometries());
    stateless.variables[0].type = 0;  // plain words
    stateless.variables[0].words = {7};
    datakit::Bytes file;
    std::string error;
    ASSERT_TRUE(datakit::ModelFileBuild({stateless}, datakit::ElfOptions(), &file, &error)) << error;
    // The loader gets a pointer into file, which is declared earlier and so destroyed later.
    Vexl::DynamicLoader loader(file.data(), uint32_t(file.size()));
    auto* car = static_cast<Vexl::Model*>(VexlInit_FindModel(&loader, "car", true).mpAddress);
    ASSERT_NE(car, nullptr);
    Vexl::GeoPrimState state;
    Log();
    model.SetupState(car, &state, Vexl::ABM_ADD);
    EXPECT_NE(Log().find("Type violation in SetValue assignment"), std::string::npos);
    EXPECT_EQ(*static_cast<const uint32_t*>(car->mpVariables[0].mpData), 7u);
}

// Each render poses the skeleton before the model draws: the tracked bones read back their places,
// and the glows follow the car.
TEST_F(VehicleModelTest, TheVehiclePosesItsSkeletonEachRenderAndDrawsItsGlowsWhenSeen) {
    // No view is being drawn (an earlier draw may have left its view current), so nothing culls.
    gVexlCurViewPort = nullptr;
    // Comes before CreateVehicle, as the new vehicle is expected to have its skeleton at once.
    skeletonSystem()->SystemInit();
    Vehicle* vehicle = vehicles->CreateVehicle(demoId, 0);
    ASSERT_NE(vehicle, nullptr);
    ASSERT_NE(vehicle->GetSkeleton()->GetSkeleton(), nullptr);
    EXPECT_TRUE(vehicle->GetLightGlow()->IsEnabled());
    float orientation[9], translate[3];
    EXPECT_FALSE(vehicle->GetBoneTransform(VehicleHierachy::LIGHT_COP_W, orientation, translate));

    Car_tObj car;
    Newton body = {};
    // Elements 0, 4 and 8 are the diagonal of the 3 by 3 matrix. The zeroed body would otherwise
    // have no valid orientation.
    body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
    car.m_body = &body;
    SSCameraDirector director(0);
    std::vector<std::string> calls;
    CallTrace_SetHook([&](const char* name, int) {
        if (std::strcmp(name, "VehicleModel::Draw") == 0) calls.push_back(name);
    });
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    vehicle->SetCarObj(&car);
    vehicle->Render(&director, Vec3(0.0f, 0.0f, -5.0f), identity);
    EXPECT_FALSE(calls.empty());
    // The car is drawn at z -5, yet the exhaust reads -2.2 and not -7.2: bone places come back in
    // the car's own frame.
    ASSERT_TRUE(vehicle->GetBoneTransform(VehicleHierachy::EXHAUST_1, orientation, translate));
    EXPECT_FLOAT_EQ(translate[0], -0.4f);
    EXPECT_FLOAT_EQ(translate[2], -2.2f);
    vehicle->RenderGlows(&director);

    // A render too far away draws nothing, glows included.
    calls.clear();
    vehicle->Render(&director, Vec3(0.0f, 0.0f, -301.0f), identity);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(vehicle->IsVisible());
    // Cleared so that the expression read next can stem just from the null orientation passed
    // here.
    gAssertExpression = nullptr;
    vehicle->GetBoneTransform(VehicleHierachy::EXHAUST_1, nullptr, translate);
    EXPECT_EQ(Expression(), "orientation");
    vehicles->DestroyVehicle(vehicle);
}

// A dent reaches the drawn car: the hood panel is skinned to the hood hinge, so the skinning
// matrix it draws with drops by the dent while the trunk's stays at rest.
TEST_F(VehicleModelTest, AFrontDentLowersTheDrawnHoodPanel) {
    gVexlCurViewPort = nullptr;
    skeletonSystem()->SystemInit();
    Vehicle* vehicle = vehicles->CreateVehicle(demoId, 0);
    ASSERT_NE(vehicle, nullptr);
    // The damage model as a full-detail machine starts it for the car.
    const float boundsMin[3] = {-0.9f, 0.0f, -2.2f}, boundsMax[3] = {0.9f, 1.4f, 2.2f};
    vehicle->GetDamage()->Init("demo", boundsMin, boundsMax);
    ASSERT_TRUE(vehicle->GetDamage()->IsEnabled());
    // A bone's index in this list is also the index of its matrix in VexlAnimationBuffer, so both
    // panels are first found by name.
    const std::vector<datakit::SkeletonBone> bones = datakit::CarArtSkeletonBones();
    int hood = -1, trunk = -1;
    for (size_t b = 0; b < bones.size(); ++b) {
        if (bones[b].name == "Root.DAMAGE02") hood = int(b);
        if (bones[b].name == "Root.DAMAGE08") trunk = int(b);
    }
    // Guards the indexing below, where -1 would read in front of the arrays.
    ASSERT_GE(hood, 0);
    ASSERT_GE(trunk, 0);

    Car_tObj car;
    Newton body = {};
    body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
    car.m_body = &body;
    SSCameraDirector director(0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    vehicle->SetCarObj(&car);
    // The skinning matrices as the panels read them: translation y in element 7.
    auto height = [&](int bone) { return VexlAnimationBuffer[16 * bone + 7]; };

    vehicle->Render(&director, Vec3(0.0f, 0.0f, -5.0f), identity);
    const float hoodAtRest = height(hood), trunkAtRest = height(trunk);
    EXPECT_NEAR(hoodAtRest, bones[hood].trans[1], 1e-5f);

    // The dent shows up with the next Render, which poses the skeleton anew.
    vehicle->GetDamage()->SetDamagePercent(0, 100.0f);
    vehicle->Render(&director, Vec3(0.0f, 0.0f, -5.0f), identity);
    EXPECT_NEAR(height(hood), hoodAtRest - datakit::kCarArtDentDepth, 1e-4f);
    EXPECT_EQ(height(trunk), trunkAtRest);
    // The panels' palette as the card's vertex shader got it: the hood's rows, then the trunk's.
    float palette[8][4];
    // Eight registers from number 8 on, four rows to a bone: rows 0 to 3 are the hood's, 4 to 7
    // the trunk's. The second row of each holds y, so [1][3] and [5][3] are the two heights.
    ASSERT_EQ(Vexl::gD3DDevice->GetVertexShaderConstant(8, palette, 8), D3D_OK);
    EXPECT_NEAR(palette[1][3], hoodAtRest - datakit::kCarArtDentDepth, 1e-4f);
    EXPECT_EQ(palette[5][3], trunkAtRest);
    vehicle->SetCarObj(nullptr);
    vehicles->DestroyVehicle(vehicle);
}

// A crash reports its point from the body's centre, forward along +z; the demo car's walls are met
// square on, at a corner (a hair outside the box, as the body's corner turns into the car's frame),
// low or high, and each of these nose hits lowers the drawn hood.
TEST_F(VehicleModelTest, ACrashAnywhereOnTheNoseLowersTheDrawnHood) {
    gVexlCurViewPort = nullptr;
    skeletonSystem()->SystemInit();
    Vehicle* vehicle = vehicles->CreateVehicle(demoId, 0);
    ASSERT_NE(vehicle, nullptr);
    Vec3 low, high;
    vehicle->GetBounds(&low, &high);
    // Taken from the vehicle and not from literals, so the hit points built from high below lie on
    // the walls of the very box the damage model gets.
    const float boundsMin[3] = {low.x, low.y, low.z}, boundsMax[3] = {high.x, high.y, high.z};
    vehicle->GetDamage()->Init("demo", boundsMin, boundsMax);
    ASSERT_TRUE(vehicle->GetDamage()->IsEnabled());
    const std::vector<datakit::SkeletonBone> bones = datakit::CarArtSkeletonBones();
    int hood = -1;
    for (size_t b = 0; b < bones.size(); ++b)
        if (bones[b].name == "Root.DAMAGE02") hood = int(b);
    ASSERT_GE(hood, 0);

    Car_tObj car;
    Newton body = {};
    body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
    car.m_body = &body;
    SSCameraDirector director(0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    vehicle->SetCarObj(&car);
    const float half = high.y;  // the physics takes the maximum as the body's half size
    // The next float beyond high.x, the smallest step that leaves the box.
    const float outside = std::nextafter(high.x, 2.0f * high.x);
    // Heights count from the body's centre: for a half size of 1.4 the low points lie at -0.7 and
    // the high one at 0.7. The z is that of the front wall in each case.
    const struct {
        const char* where;
        float point[3];
    } kHits[] = {
        {"square on, low", {0.0f, -0.5f * half, high.z}},
        {"square on, just below the middle", {0.0f, -0.001f, high.z}},
        {"square on, high", {0.0f, 0.5f * half, high.z}},
        {"left corner, low", {-outside, -0.5f * half, high.z}},
        {"right corner, middle", {outside, 0.0f, high.z}},
    };
    for (const auto& hit : kHits) {
        // Takes back the dent of the hit before, so the drop measured below belongs to this hit
        // alone. An impact of 1.0 is expected to give the full dent depth, just as 100 percent
        // does in the test above.
        vehicle->GetDamage()->SetDamagePercent(-1, 0.0f);
        vehicle->GetDamage()->ApplyImpact(hit.point, 1.0f);
        vehicle->Render(&director, Vec3(0.0f, 0.0f, -5.0f), identity);
        EXPECT_NEAR(VexlAnimationBuffer[16 * hood + 7], bones[hood].trans[1] - datakit::kCarArtDentDepth, 1e-4f)
            << hit.where;
    }
    vehicle->SetCarObj(nullptr);
    vehicles->DestroyVehicle(vehicle);
}

}  // namespace vehiclemodel_test
