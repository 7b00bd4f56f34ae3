/*
 * Checks the shifter watch, the markers above cars, the locator images and the debug drawing of
 * the path network. Most tests share a fixture that starts the game's systems, puts one manual car
 * in human slot 0 and sends debug draw calls to a list instead of the screen. The tests then set
 * the race clock, button counters, car position or drawing context, call the code once and compare
 * flags or recorded calls. Watch, counters, recorder and locator textures are static or global, so
 * what one test sets must be undone before the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/source/gdcrecord.h"
#include "port/cabinet/qxminputraw.h"
#include "port/win/clock.h"
#include "cmn/tarn/shape.h"
#include "tools/datakit/lib/locatorshapes.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/network/client.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/ai_path/aidebugdraw.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/render_util/renderobject.h"
#include "vexl/geoprimstate.h"

namespace aicarmarkers_test {

struct Driver : AI::CarBase {
    int getType() const override { return AI::kRacer; }
    void Control(DriverInput&) override {}
};

// One camera of the test's own.
struct OneCameraDirector : SSCameraDirector {
    // Handing out its own camera lets a test place the view exactly, whatever the running systems
    // have set up.
    camera* GetActiveCamera() override { return &cam; }
    camera cam;
};

class CarMarkersTest : public aitest::SystemsTest {
protected:
    CarMarkersTest() : SystemsTest("aicarmarkers") {}
    void SetUp() override {
        SystemsTest::SetUp();
        // The watch is static and outlives a test, so a finished or forced watch from an earlier
        // test would change what this one sees.
        AI::CarBase::shifterWatch() = AI::CarBase::ShifterWatch();
        gStuckShifterFlag = 0;
        QXMInputRaw_ClearCounters();
        gameRules()->GetCarSlot(0)->mHuman = 1;
        car.SetCarIndex(0);
        car.SetAutomatic(false);
        car.GetControl().SetCurrentGear(2);
        carManager()->SetCar(0, &car);
        // The recorder holds a pointer to this fixture, so TearDown has to clear it before the
        // fixture is gone.
        AI::DebugDraw_SetRecorder([this](const AI::DebugDrawCall& call) { drawn.push_back(call); });
        // Outside a frame the primitives are only recorded.
        savedDrawer = gpVexlSingleDraw;
        gpVexlSingleDraw = nullptr;
    }
    void TearDown() override {
        AI::DebugDraw_SetRecorder({});
        gpVexlSingleDraw = savedDrawer;
        // The car is a member of the fixture, so the manager must let go of it while the systems
        // still run; the base TearDown shuts them down. The check covers a start that failed and
        // left no manager.
        if (carManager()) carManager()->SetCar(0, nullptr);
        QXMInputRaw_ClearCounters();
        gStuckShifterFlag = 0;
        SystemsTest::TearDown();
    }
    // A countdown of 0 needs one tick before CheckCountdown can see it as run out; the tests use
    // this as the moment the race starts.
    void StartRace() {
        SimClock::Get().SetCountdown(0);
        Ticks(1);
        SimClock::Get().CheckCountdown();
    }
    static void AdvanceMs(uint64_t ms) { Clock::AdvanceNs(ms * 1000000ull); }
    // A forced switch shows in three places: the car, the stuck-shifter flag and the client's
    // setting. Requiring all three means a half-made switch counts as not switched.
    bool Switched() const { return car.IsAutomatic() && gStuckShifterFlag == 1 && client()->GetForcedAutomatic() == 1; }

    Car_tObj car;
    std::vector<AI::DebugDrawCall> drawn;
    Vexl::DrawGouraud* savedDrawer = nullptr;
};

// Each case runs one watch from before the start to 10,001 ms and looks at it after 5,000, 10,000
// and 10,001 ms. That pins both limits: three faults are tolerated and four are not, and 10,000 ms
// is still in time while one more is too late.
TEST_F(CarMarkersTest, TheShifterWatchForcesAutomaticOnFaultsOrNeglect) {
    enum Outcome { kManual, kSwitchedLate, kSwitchedAtOnce };
    struct Case {
        const char* name;
        int gearAt5s;     // the gear 5 s after the start
        int faultsAt5s;   // faults of the shift-up button then
        Outcome outcome;
    } cases[] = {
        {"gear 4 within 10 s", 4, 0, kManual},
        {"gear 3 for good", 3, 0, kSwitchedLate},
        {"three faults", 2, 3, kSwitchedLate},
        {"four faults", 2, 4, kSwitchedAtOnce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All state a former case may have switched is put back, since a case that ended in
        // automatic would otherwise start there.
        AI::CarBase::shifterWatch() = AI::CarBase::ShifterWatch();
        QXMInputRaw_ClearCounters();
        gStuckShifterFlag = 0;
        client()->SetForcedAutomatic(0);
        car.SetAutomatic(false);
        car.GetControl().SetCurrentGear(2);
        // Gear 5 differs from the 2 expected of GetGearRequest after a switch, so that check
        // cannot pass on a value set here.
        car.GetControl().SetGear(5);
        SimClock::Get().Reset();

        AI::CarBase::watchShifter();  // before the start: nothing is captured
        EXPECT_EQ(AI::CarBase::shifterWatch().capturedGear, -1);
        StartRace();
        // The first call after the start captures gear 2 and begins the timing, so the advances
        // below are measured from here.
        AI::CarBase::watchShifter();
        EXPECT_EQ(AI::CarBase::shifterWatch().capturedGear, 2);
        AdvanceMs(5000);
        car.GetControl().SetCurrentGear(uint8_t(c.gearAt5s));
        QXMInputRaw_SetButtonCounters(QXM_BUTTON_SHIFTUP, c.faultsAt5s, 0);
        AI::CarBase::watchShifter();
        EXPECT_EQ(Switched(), c.outcome == kSwitchedAtOnce);
        AdvanceMs(5000);  // 10,000 ms: still watching
        AI::CarBase::watchShifter();
        EXPECT_EQ(Switched(), c.outcome == kSwitchedAtOnce);
        AdvanceMs(1);
        AI::CarBase::watchShifter();
        EXPECT_EQ(Switched(), c.outcome != kManual);
        // The watch is done only when the driver has proved able to shift. After a forced switch
        // it stays open, because it must still notice the buttons working again.
        EXPECT_EQ(AI::CarBase::shifterWatch().done, c.outcome == kManual);
        if (c.outcome != kManual) {
            EXPECT_EQ(car.GetControl().GetGearRequest(), 2);
        }
    }

    // The input system sees the buttons work again: back to manual, and the watch is over.
    gStuckShifterFlag = 0;
    // This relies on the loop's last case having left the car forced into automatic. The four
    // faults are still counted, yet the cleared flag alone brings manual back.
    AI::CarBase::watchShifter();
    EXPECT_FALSE(car.IsAutomatic());
    EXPECT_EQ(client()->GetForcedAutomatic(), 0);
    EXPECT_EQ(AI::CarBase::shifterWatch().done, 1);
    EXPECT_EQ(AI::CarBase::shifterWatch().forced, 0);

    // A later race: neglect no longer counts, a stuck button still does, but only once started.
    SimClock::Get().Reset();
    // The watch itself is not reset here, so its done mark carries over from the race before.
    QXMInputRaw_ClearCounters();
    car.GetControl().SetCurrentGear(2);
    StartRace();
    // Twice the time limit in gear 2 would have forced automatic in a first race; with the watch
    // done it must not.
    AdvanceMs(20000);
    AI::CarBase::watchShifter();
    EXPECT_FALSE(car.IsAutomatic());
    SimClock::Get().Reset();
    // One stuck count is set while the clock is back before the start, so the same counter must do
    // nothing now and switch the car after StartRace.
    QXMInputRaw_SetButtonCounters(QXM_BUTTON_SHIFTDOWN, 0, 1);
    AI::CarBase::watchShifter();
    EXPECT_FALSE(car.IsAutomatic());
    StartRace();
    AI::CarBase::watchShifter();
    EXPECT_TRUE(Switched());
}

// Slot 9 holds a human with a stuck button, which would switch a followed car at once; staying
// manual shows that the car there is not watched.
TEST_F(CarMarkersTest, TheShifterWatchFollowsOnlyAFirstHumanInRange) {
    gameRules()->GetCarSlot(0)->mHuman = 0;
    gameRules()->GetCarSlot(9)->mHuman = 1;
    carManager()->SetCar(9, &car);
    QXMInputRaw_SetButtonCounters(QXM_BUTTON_SHIFTUP, 0, 1);
    StartRace();
    AI::CarBase::watchShifter();
    EXPECT_FALSE(car.IsAutomatic());
    carManager()->SetCar(9, nullptr);

    // The clock wraps round: the elapsed time is still the difference.
    gameRules()->GetCarSlot(0)->mHuman = 1;
    // Without this the stuck button from the first half would switch the car at once and hide the
    // timing.
    QXMInputRaw_ClearCounters();
    const uint64_t now = timeGetTime();
    // Moves the millisecond clock to 100 short of its 32-bit maximum. From 1,000 it goes forward
    // 4,294,966,195 ms to 4,294,967,195, so the next 5,000 ms pass through zero. The watch must
    // then read 5,000 ms elapsed, and 10,200 after the second advance.
    Clock::StallNs((0xFFFFFFFFull - (now & 0xFFFFFFFFull) - 100) * 1000000ull);
    ASSERT_GT(timeGetTime(), 0xFFFFFFFFu - 200);
    AI::CarBase::watchShifter();
    AdvanceMs(5000);
    AI::CarBase::watchShifter();
    EXPECT_FALSE(car.IsAutomatic());
    AdvanceMs(5200);
    AI::CarBase::watchShifter();
    EXPECT_TRUE(car.IsAutomatic());
}

// The distances bracket the range from both sides: 1.99 is too near, 2 and 240 are still drawn,
// 241 is too far.
TEST_F(CarMarkersTest, MarkersStandAboveCarsInRangeOfTheCamera) {
    Driver* d = new Driver;
    Newton* body = Newton_Alloc();
    // Half the body's height enters the marker's height, as the 0.5 in the sum checked below.
    body->halfDim[1] = 0.5f;
    car.m_body = body;
    car.SetAIEntity(d);
    d->attachCar(&car);
    OneCameraDirector view;
    view.cam.SetPosition(Vec3(0, 0, 0));
    view.cam.SetLookAt(Vec3(0, 0, -10));
    view.cam.SetUpVector(Vec3(0, 1, 0));

    const struct {
        float distance;
        bool drawn;
    } cases[] = {{1.0f, false}, {1.99f, false}, {2.0f, true}, {10.0f, true}, {240.0f, true}, {241.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        drawn.clear();
        body->position[2] = -c.distance;  // in front of the camera
        d->drawMarker(&view, 255, 128, 0);
        // A drawn marker is four calls: the filled triangle first, then its three outline lines.
        ASSERT_EQ(drawn.size(), c.drawn ? 4u : 0u);
        if (!c.drawn) continue;
        const AI::DebugDrawCall& tri = drawn[0];
        EXPECT_EQ(tri.type, Vexl::PT_TRIANGLELIST);
        // The colour packs as alpha, red, green, blue: 0x9F for a see-through fill, then 255, 128
        // and 0 as FF, 80 and 00.
        EXPECT_EQ(tri.colour, 0x9FFF8000u);
        // The size grows slowly with distance so that far markers stay visible: about 0.63 at 10
        // and 0.87 at 240. At 10 the upper corners therefore stand near 1.33.
        const float s = 0.5f * std::pow(c.distance, 0.1f);
        // Two corners across the view s + 0.5 + 0.2 above the car, the third s below them.
        EXPECT_NEAR(tri.points[0][1], s + 0.7f, 1e-5f);
        EXPECT_NEAR(tri.points[2][1], 0.7f, 1e-5f);
        EXPECT_NEAR(std::fabs(tri.points[0][0] - tri.points[1][0]), 2.0f * s, 1e-5f);
        // The body was put at minus the distance, so the recorded point has the sign of z turned
        // round.
        EXPECT_NEAR(tri.points[0][2], c.distance, 1e-4f);  // world coordinates
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(drawn[i].type, Vexl::PT_LINELIST);
            EXPECT_EQ(drawn[i].colour, 0xFF000000u);
        }
    }
    // Behind the camera, or without one, nothing.
    drawn.clear();
    body->position[2] = 10.0f;
    d->drawMarker(&view, 255, 0, 0);
    d->drawMarker(nullptr, 255, 0, 0);
    EXPECT_TRUE(drawn.empty());
    // The body comes from the pool that TearDown sets up afresh, while the car lives on until the
    // fixture goes, so it must not keep the pointer.
    car.m_body = nullptr;
}

// A drawing context with the locator images, each with a texture of its own.
struct LocatorDC : GDCRecorder {
    // Zero stands for an image that was not found; the offset keeps each texture number apart from
    // its shape number.
    uint32_t GetShapeTexture(uint32_t shape) override { return shape ? 0x1000 + shape : 0; }
};

TEST_F(CarMarkersTest, LocatorImagesComeFromTheFrontEndsDrawingContext) {
    // The textures are kept statically, and a set already loaded would make the loads below return
    // early.
    AI::CarBase::forgetLocatorTextures();
    // The front end's own context from its start stands aside for the test's.
    frontEnd()->DestroyDrawContexts();
    frontEnd()->mInterface = nullptr;
    AI::CarBase::loadLocatorTextures();
    EXPECT_TRUE(Asserted("NULL!"));
    GUI root;
    frontEnd()->mInterface = &root;
    LocatorDC dc;
    const char* names[] = {"ppp1", "ppp2", "ppp3", "ppp4", "ppp5", "ppp6", "ppp7",
                           "ppp8", "ppp9", "pp10", "pp11", "pp12"};  // "blnk" is missing
    for (const char* n : names) dc.AddShape((std::string("[PC:QXM_LOCATORS.TGA] ") + n).c_str(), 64, 64);
    // Drops the "NULL!" box, so the next check sees only what the load without a context reports.
    boxes.clear();
    AI::CarBase::loadLocatorTextures();  // no context yet: tried again later, quietly
    EXPECT_TRUE(boxes.empty());
    dc.MakeCurrent();
    AI::CarBase::loadLocatorTextures();
    int lookups = 0;
    // rfind with position 0 matches only at the start of the text, so this counts calls beginning
    // with that prefix. The result is 13 because the missing "blnk" is looked up too.
    for (const std::string& call : dc.calls) lookups += call.rfind("LoadShape [PC:QXM_LOCATORS.TGA] ", 0) == 0;
    EXPECT_EQ(lookups, 13);
    EXPECT_TRUE(Asserted("[PC:QXM_LOCATORS.TGA] blnk"));
    // Loaded once for the run.
    dc.calls.clear();
    // The missing image does not cause another try: one pass with a context settles all thirteen.
    AI::CarBase::loadLocatorTextures();
    EXPECT_TRUE(dc.calls.empty());
    // The context and the GUI are locals, so everything that refers to them is cleared before they
    // go, along with the textures that came from this context.
    dc.ReleaseCurrent();
    frontEnd()->mInterface = nullptr;
    AI::CarBase::forgetLocatorTextures();
}

// Needs no running systems: the bank is built in memory and read back with the shape functions.
TEST(LocatorShapes, TheDemoBankHoldsEveryImageTheLocatorsLookUp) {
    datakit::Bytes bank;
    std::string error;
    ASSERT_TRUE(datakit::LocatorShapeBank(&bank, &error)) << error;
    ASSERT_TRUE(SHAPE_checkbank("QXM_LOCATORS.TGA", bank.data(), uint32_t(bank.size()), false));
    EXPECT_EQ(SHAPE_count(bank.data()), 13);
    for (const char* name : {"ppp1", "ppp2", "ppp3", "ppp4", "ppp5", "ppp6", "ppp7", "ppp8", "ppp9", "pp10", "pp11",
                             "pp12", "blnk"}) {
        const SHAPE* shape = SHAPE_search(bank.data(), name);
        ASSERT_NE(shape, nullptr) << name;
        // A single bank: images of their own, whose sides are powers of two.
        EXPECT_EQ(shape->width, 32) << name;
        EXPECT_EQ(shape->height, 32) << name;
        EXPECT_EQ(SHAPE_bpp(shape), 32) << name;
        int opaque = 0;
        // Pixels are four bytes with alpha last, so pixel i has its alpha at 4 * i + 3; the last
        // one read is byte 4,095.
        for (int i = 0; i < 32 * 32; ++i) opaque += SHAPE_data(shape)[4 * i + 3] != 0;
        if (std::string(name) == "blnk")
            EXPECT_EQ(opaque, 0);
        else
            EXPECT_GT(opaque, 100) << name;
    }
}

// Roads of 4 and 3 points have 3 and 2 stretches, and the expected counts follow from these. Lines
// drawn for both roads come to 5, the current road's racing line to 3 and the other's to 2, and a
// cube takes 12 edges.
TEST_F(CarMarkersTest, TheNetworkDrawsItsPathsInTheirColours) {
    AI::AINetwork network;
    AI::Path* road = aitest::StraightRoad(4);
    AI::Path* other = aitest::StraightRoad(3);
    ASSERT_TRUE(network.addPath(road));
    ASSERT_TRUE(network.addPath(other));
    AI::AINetwork::DebugCar debugCar;
    debugCar.current = road;
    const float ahead[3] = {0, 0, 20};
    debugCar.lookAhead = ahead;
    network.drawDebug(debugCar);
    auto count = [&](uint32_t colour) {
        int n = 0;
        for (const AI::DebugDrawCall& c : drawn) n += c.colour == colour;
        return n;
    };
    const int nodes = network.getNodeCount();
    EXPECT_EQ(count(AI::DebugColour(255, 255, 255)), 12 * nodes + 3);  // node cubes, the current racing line
    EXPECT_EQ(count(AI::DebugColour(0, 192, 0)), 3 + 2);
    EXPECT_EQ(count(AI::DebugColour(80, 112, 0)), 5);
    EXPECT_EQ(count(AI::DebugColour(0, 112, 80)), 5);
    EXPECT_EQ(count(AI::DebugColour(176, 176, 96)), 2);
    EXPECT_EQ(count(AI::DebugColour(255, 255, 0)), 12);  // the look-ahead cube
    // The left edge lies 6 m to the side of the centre line.
    for (const AI::DebugDrawCall& c : drawn)
        if (c.colour == AI::DebugColour(80, 112, 0)) {
            EXPECT_EQ(std::fabs(c.points[0][0]), 6.0f);
        }

    // The map: paths off the route in yellow, flattened; an entity's triangle.
    drawn.clear();
    // The entity stands at height 3, off the ground plane, and its type picks the blue counted at
    // the end. Yellow was also the look-ahead cube's colour, so the list had to be emptied first.
    AI::AINetwork::MapEntity entity = {{5, 3, 5}, {0, 0, 1}, AI::kCop};
    network.drawMap(&entity, 1);
    EXPECT_EQ(count(AI::DebugColour(255, 255, 0)), 5);
    for (const AI::DebugDrawCall& c : drawn)
        if (c.colour == AI::DebugColour(255, 255, 0)) {
            EXPECT_EQ(c.points[0][1], 0.0f);
        }
    EXPECT_EQ(count(AI::DebugColour(0, 0, 255)), 3);
}

}  // namespace aicarmarkers_test
