/*
 * Feeds the positioner hand-made snapshots through a car's real queue and checks the chosen state,
 * the body and the messages sent. Before the start Update answers only with a drone, so StartRace
 * comes ahead of the updates whose rules are under test. A test then pushes a state, places the
 * body and calls Update at tick 600, adding ApplyStep where the motion of a step matters.
 * WarpToTime is tested without either. Ticks run at 60 a second, so a state at kNow - 12 is 0.2 s
 * old.
 */
#include "source/sim/network/positioner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/network/client.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netcarstate.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netrecord_test.h"
#include "source/sim/network/server.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/systemmanager.h"

namespace positioner_test {

// Gives the car an entity of type kNetCar, which is what makes the body's integration ask the
// positioner. The other members only satisfy the base class.
struct NetEntity : AI::Entity {
    NetEntity() : AI::Entity(nullptr) {}
    int getType() const override { return AI::kNetCar; }
    const float* getPosition() const override { return position; }
    void update() override {}
    float position[3] = {};
};

const uint32_t kNow = 600;  // the race ticks every test runs at

class PositionerTest : public aitest::SystemsTest {
protected:
    PositionerTest() : SystemsTest("positioner") {}
    void SetUp() override {
        SystemsTest::SetUp();
        body = Newton_Alloc();
        ASSERT_NE(body, nullptr);
        body->owner = &car;
        body->ownerKind = kNewtonOwnerCar;
        car.m_body = body;
        // Index 3 is not the car the statistics measure, and it is the car the racer update below
        // assigns to client 5.
        car.SetCarIndex(3);
        savedDirector = gCameraDirectors[0];
        // With no director the car counts as unwatched, so warps are unrestricted unless a test
        // installs one.
        gCameraDirectors[0] = nullptr;
    }
    void TearDown() override {
        gCameraDirectors[0] = savedDirector;
        // The car is a member and outlives this call, so it lets go of its body before the systems
        // are torn down.
        car.m_body = nullptr;
        SystemsTest::TearDown();
    }
    Positioner& positioner() { return netgame()->GetPositioner(); }
    // Brings the clock past the countdown and then sets the ticks. The progress timer starts
    // afresh here, since an old one could make the first update reset the car.
    void StartRace() {
        SimClock& clock = SimClock::Get();
        clock.Reset();
        clock.Tick();
        clock.CheckCountdown();
        clock.SetRaceTicks(int32_t(kNow));
        car.GetNetQueue().SetPosTime(Net::GetTime());
    }
    // A full state through the message's packing: facing +z, moving along x.
    void PushFull(uint32_t time, const float* position, float vx, uint16_t flags = 0) {
        CarNetState s{};
        s.time = time;
        std::memcpy(s.position, position, sizeof(s.position));
        s.orientation[0] = s.orientation[4] = s.orientation[8] = 1.0f;
        s.velocity[0] = vx;
        s.flags = flags;
        car.GetNetQueue().PushState(PackCarState(s));
    }
    void PlaceBody(float x, float y, float z) {
        const float p[3] = {x, y, z};
        Newton::Setposition(body, p);
    }
    uint16_t State() { return car.GetNetQueue().GetPosState(); }

    Car_tObj car;
    Newton* body = nullptr;
    SSCameraDirector* savedDirector = nullptr;
};

// One Update from a fresh queue per row: the snapshot, where the body stands against the
// snapshot carried forward, and who watches.
TEST_F(PositionerTest, UpdatePicksTheStateByLagDistanceAndSpeed) {
    worldtest::TestWorld world;
    // The ground reaches 200 each way, so the watched row's target at x 54 lies on it and the warp
    // is allowed.
    world.SetGround({worldtest::Quad(-200, -200, 200, 200, 0.0f)});
    SSCameraDirector director;
    director.SetCar(&car);
    // The rows follow the rules by number. A guided car with a stopped snapshot 1 s old stays
    // guided by lag, then 3 units off is under 6 and interpolates, while 10 units off warps. The
    // row 60 ticks ahead also has a lag of 1 s and moves at 20, so it becomes guided, and its gap
    // of 100 brings no warp. Six seconds is beyond the limit of 5 and gives a drone.
    const struct Case {
        const char* what;
        uint16_t before;
        int32_t lagTicks;  // wanted time minus snapshot time
        float vx;
        float offset;  // body x minus target x
        bool distant;
        bool watched;
        uint16_t after;
        bool placed;  // the body now stands on the snapshot
    } cases[] = {
        {"fresh and near", POS_STATE_NULL, 12, 20, 3, false, false, POS_STATE_SIMULATE, false},
        {"fresh, far beyond the carried distance", POS_STATE_NULL, 12, 20, 11, false, false, POS_STATE_WARP, true},
        {"far but carried far", POS_STATE_NULL, 30, 100, 40, false, false, POS_STATE_CATCHUP, false},
        {"two seconds old and moving", POS_STATE_NULL, 120, 20, 50, false, false, POS_STATE_GUIDE, false},
        {"two seconds old, beyond 90", POS_STATE_NULL, 120, 20, 95, false, false, POS_STATE_WARP, true},
        {"six seconds old", POS_STATE_SIMULATE, 360, 20, 3, false, false, POS_STATE_DRONE, false},
        {"drone, fresh again", POS_STATE_DRONE, 12, 20, 3, false, false, POS_STATE_SIMULATE, false},
        {"drone, half a second and moving", POS_STATE_DRONE, 30, 20, 3, false, false, POS_STATE_GUIDE, false},
        {"guide, stopped and near", POS_STATE_GUIDE, 60, 0, 3, false, false, POS_STATE_INTERPOLATE, false},
        {"guide, stopped and 10 m off", POS_STATE_GUIDE, 60, 0, 10, false, false, POS_STATE_WARP, true},
        {"parked and near", POS_STATE_NULL, 12, 0, 3, false, false, POS_STATE_INTERPOLATE, false},
        {"ahead: no warp", POS_STATE_NULL, -60, 20, 100, false, false, POS_STATE_GUIDE, false},
        {"catch-up within 25", POS_STATE_CATCHUP, 12, 20, 8, false, false, POS_STATE_SIMULATE, false},
        {"distant, drone, old", POS_STATE_DRONE, 30, 0, 50, true, false, POS_STATE_DRONE, false},
        {"distant", POS_STATE_SIMULATE, 30, 0, 50, true, false, POS_STATE_WARP, true},
        {"watched, target on player 0's ground", POS_STATE_NULL, 12, 20, 11, false, true, POS_STATE_WARP, true},
    };
    StartRace();
    for (const Case& c : cases) {
        // An emptied queue keeps the row before from supplying a newer state. The fresh progress
        // time keeps the half-second reset out of the table, and -1, which no distance can be,
        // shows whether the parameter was written.
        car.GetNetQueue().Reset();
        car.GetNetQueue().SetPosState(c.before);
        car.GetNetQueue().SetPosTime(Net::GetTime());
        car.GetNetQueue().SetPosParam(-1.0f);
        // Only the last row is watched. In the others the car may warp wherever the snapshot lies.
        gCameraDirectors[0] = c.watched ? &director : nullptr;
        const float snapshot[3] = {50, 1, 20};
        const uint32_t time = kNow - uint32_t(c.lagTicks);
        if (c.distant)
            car.GetNetQueue().PushPosition(time, snapshot);
        else
            PushFull(time, snapshot, c.vx);
        // Mirrors the positioner's own rule that a snapshot ahead of time is not carried, so the
        // offset is the exact gap Update should measure.
        const float carried = c.lagTicks > 0 ? c.vx * (float(c.lagTicks) / 60.0f) : 0.0f;
        PlaceBody(snapshot[0] + carried + c.offset, 1, 20);
        // An inactive body would warp from simulation at any distance and hide the distance rules.
        // Clearing the disabled ticks drops what the row before left.
        body->active = 1;
        body->disabled = 0;
        positioner().Update(kNow, &car);
        EXPECT_EQ(State(), c.after) << c.what;
        // A warp uses the snapshot's own x of 50, not the carried one, and no other state in the
        // table moves the body during Update. Exact equality therefore tells the two apart.
        EXPECT_EQ(body->position[0] == snapshot[0], c.placed) << c.what;
        // A distant state the drone leaves alone keeps the old distance error.
        const float distance = c.distant && c.after == POS_STATE_DRONE ? -1.0f : std::fabs(c.offset);
        EXPECT_NEAR(car.GetNetQueue().GetPosParam(), distance, 1e-3f) << c.what;
    }
    gCameraDirectors[0] = nullptr;
}

// Follows one state from Update through a step: carried to 54, the body at 57 is 3 off, within the
// 4 carried plus 6 of slack, so it is simulated and not warped.
TEST_F(PositionerTest, SimulateStepsLandOnTheCarriedSnapshot) {
    gNetLogFile.Close();
    StartRace();
    const float snapshot[3] = {50, 1, 20};
    PushFull(kNow - 12, snapshot, 20);  // 0.2 s old at 20 m/s
    PlaceBody(57, 1, 20);               // 3 m from the carried 54
    positioner().Update(kNow, &car);
    ASSERT_EQ(State(), POS_STATE_SIMULATE);
    gNetLogFile.Close();
    const std::string log = ReadWholeFile(Fs_MapPath((std::string(GetSaveDataPath()) + "netlog.txt").c_str()));
    // The leading 0 is the first line number. The count is 0 because car 3 is not the measured
    // one, yet its update still writes the line.
    EXPECT_NE(log.find("0: Positioner gets new data this often: 0 fps\n"),
              std::string::npos);
    EXPECT_TRUE(positioner().ApplyStep(1.0f / 60.0f, &car));
    // Written as the same float operations the step uses, so the position can be compared exactly.
    const float e = float(12) * (1.0f / 60.0f);
    EXPECT_EQ(body->position[0], snapshot[0] + 20.0f * e);
    EXPECT_EQ(body->position[2], snapshot[2]);
    // 1.25 or more off: the velocity takes twelve steps' share of the gap.
    EXPECT_NEAR(car.m_netCorrection[0], -3.0f * 12.0f / 60.0f, 1e-4f);
    // The body was at rest, so after one step its velocity is the correction alone.
    EXPECT_EQ(body->linearVel[0], car.m_netCorrection[0]);

    // A network racer's body asks the positioner and skips its own integration.
    AI::ScopedEntityList entities;
    NetEntity entity;
    car.SetAIEntity(&entity);
    // This sideways speed must not move a simulated car, whose z comes from the target. It differs
    // from the snapshot's 0 by more than 25 miles per hour, so the step halves it to 15, and that
    // remainder is what moves the car once it is guided.
    body->linearVel[2] = 30.0f;
    EXPECT_EQ(1, Newton_IntegrateCar(body));
    EXPECT_EQ(body->position[2], snapshot[2]);
    car.GetNetQueue().SetPosState(POS_STATE_GUIDE);
    EXPECT_FALSE(positioner().ApplyStep(1.0f / 60.0f, &car));
    EXPECT_EQ(0, Newton_IntegrateCar(body));
    EXPECT_GT(body->position[2], snapshot[2]) << "the simulation moves a guided car";
    car.SetAIEntity(nullptr);
}

// The widest gap, 1.5 in height, needs six steps of a quarter, x needs four and z three, so eight
// steps bring all axes exactly onto the snapshot.
TEST_F(PositionerTest, AParkedCarGlidesAQuarterPerAxisAndStep) {
    StartRace();
    const float snapshot[3] = {50, 1, 20};
    PushFull(kNow - 12, snapshot, 0);
    PlaceBody(51, 2.5f, 19.4f);  // about 1.9 m away on three axes
    positioner().Update(kNow, &car);
    ASSERT_EQ(State(), POS_STATE_INTERPOLATE);
    for (int step = 0; step < 8; ++step) {
        const float before[3] = {body->position[0], body->position[1], body->position[2]};
        ASSERT_TRUE(positioner().ApplyStep(1.0f / 60.0f, &car));
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(std::fabs(body->position[i] - before[i]), 0.25f) << step << " axis " << i;
            // While interpolating, the velocity field holds the distance moved in the step, so it
            // is compared without dividing by the step time.
            EXPECT_NEAR(body->linearVel[i], body->position[i] - before[i], 1e-5f) << step << " axis " << i;
        }
    }
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(body->position[i], snapshot[i]) << i;
}

// The target is 54 and the body 8 off: too little for a warp, whose limit is 10, but not under 6,
// which would count as progress. The timer therefore runs while the state stays simulated.
TEST_F(PositionerTest, ACarWithoutProgressIsResetAtThirtyFiveMph) {
    positioner().Update(kNow, &car);  // before the start: a drone, progress noted
    EXPECT_EQ(State(), POS_STATE_DRONE);
    StartRace();
    const float snapshot[3] = {50, 1, 20};
    PushFull(kNow - 12, snapshot, 20);
    PlaceBody(62, 1, 20);  // 8 m off: within reach, but no progress
    positioner().Update(kNow, &car);
    ASSERT_EQ(State(), POS_STATE_SIMULATE);
    // The limit has to be exceeded, not reached, so the clock first moves exactly 500 ms and then
    // one more.
    Clock::AdvanceNs(500000000ull);
    positioner().Update(kNow, &car);
    EXPECT_EQ(State(), POS_STATE_SIMULATE) << "500 ms is not yet too long";
    EXPECT_FALSE(Traced("Car_tObj::ManualReset"));
    Clock::AdvanceNs(1000000ull);
    positioner().Update(kNow, &car);
    EXPECT_EQ(State(), POS_STATE_DRONE);
    ASSERT_TRUE(Traced("Car_tObj::ManualReset"));
    for (size_t i = 0; i < trace.size(); ++i)
        if (trace[i] == "Car_tObj::ManualReset") {
            // The traced argument is the reset speed of 15.64605 times 100000.
            EXPECT_EQ(arguments[i], 1564605);
        }
}

// The gap of about 504 exceeds the limit of 360 and calls for a warp, but the target lies off the
// 100-unit ground of the watching player. The car turns to catch-up, stays at x 0 and is made a
// ghost instead.
TEST_F(PositionerTest, AWatchedCarCatchesUpInsteadOfWarpingOffItsViewersGround) {
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-100, -100, 100, 100, 0.0f)});
    SSCameraDirector director;
    director.SetCar(&car);
    gCameraDirectors[0] = &director;
    // A client drives the car: a car made a ghost is announced for it.
    netgame()->OnPlayerJoined(5, "Bo", 1);
    // Ties client 5 to car 3, so the positioner finds a client id for the car and sends the ghost
    // message.
    netgame()->OnRacerUpdate(5, 3, CLIENT_STATE_RACER, CarSlot());
    // Drops whatever joining may have sent, so the ghost message is the only one counted below.
    nettest::ClearSent(client());
    StartRace();
    const float away[3] = {500, 1, 20};
    PushFull(kNow - 12, away, 20);
    PlaceBody(0, 1, 20);
    positioner().Update(kNow, &car);
    EXPECT_EQ(State(), POS_STATE_CATCHUP);
    EXPECT_EQ(body->position[0], 0.0f);
    EXPECT_EQ(Newton::GetDisabledTicks(body), 30);
    ASSERT_EQ(nettest::Sent(client()).size(), 1u);
    EXPECT_EQ(nettest::Sent(client())[0][0], MSG_CLIENT_GHOST);
    EXPECT_EQ(nettest::Sent(client())[0][2], 5);

    const float near[3] = {4, 1, 20};
    PushFull(kNow - 6, near, 20);  // carried to 6, 6 m from the body
    positioner().Update(kNow, &car);
    // A gap of 6 is under the 25 that ends a catch-up, and under the 8 allowed for a state carried
    // 2 units.
    EXPECT_EQ(State(), POS_STATE_SIMULATE);

    // Nobody watches: the same stray state is a warp.
    gCameraDirectors[0] = nullptr;
    // Newer than both states before it. The target is 501, but the warp lands on the snapshot's
    // 500.
    PushFull(kNow - 3, away, 20);
    positioner().Update(kNow, &car);
    EXPECT_EQ(State(), POS_STATE_WARP);
    EXPECT_EQ(body->position[0], 500.0f);
}

// A dedicated host has no player whose ground a warp could leave: the car its camera follows is
// placed from each position like any other (it stood where it left the first compartment).
TEST_F(PositionerTest, ADedicatedHostPlacesTheCarItsCameraFollows) {
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-100, -100, 100, 100, 0.0f)});
    SSCameraDirector director;
    director.SetCar(&car);
    gCameraDirectors[0] = &director;
    StartRace();
    PlaceBody(0, 1, 20);
    const float away[3] = {500, 1, 20};
    // The host that is not running comes first and must refuse the warp, leaving the body at 0 for
    // the second pass.
    for (bool dedicated : {false, true}) {
        server()->SetRunning(dedicated);
        server()->SetDedicated(dedicated);
        // The second state is one tick newer than the first, so the second pass has something new
        // to take. Both are at most 0.1 s old, within the 0.35 s a drone accepts.
        car.GetNetQueue().PushPosition(kNow - 6 + (dedicated ? 1 : 0), away);
        positioner().Update(kNow, &car);
        EXPECT_EQ(State(), dedicated ? POS_STATE_WARP : POS_STATE_CATCHUP) << dedicated;
        EXPECT_EQ(body->position[0], dedicated ? 500.0f : 0.0f) << dedicated;
    }
    // Switched off again so that the server does not stay dedicated after the test.
    server()->SetRunning(false);
    server()->SetDedicated(false);
    gCameraDirectors[0] = nullptr;
}

// An empty queue yields no time, so each update stops before it touches the body, and the step is
// left to the simulation. The newest time of an empty queue reads as 0.
TEST_F(PositionerTest, NothingEverReceivedLeavesADroneWhereItIs) {
    StartRace();
    PlaceBody(7, 1, 9);
    for (int i = 0; i < 3; ++i) positioner().Update(kNow + uint32_t(i), &car);
    EXPECT_EQ(State(), POS_STATE_DRONE);
    EXPECT_FALSE(positioner().ApplyStep(1.0f / 60.0f, &car));
    EXPECT_EQ(body->position[0], 7.0f);
    EXPECT_EQ(body->position[2], 9.0f);
    EXPECT_EQ(positioner().GetNewestTime(&car), 0u);
}

TEST_F(PositionerTest, WarpToTimeMovesTheViewOnlyToCompartmentsOfTheTrack) {
    worldtest::TestWorld world;
    datakit::MeshSim mesh;
    mesh.quads = {worldtest::Quad(-100, -100, 100, 100, 0.0f)};
    mesh.BuildGrid(100.0f);
    // Three compartments make 0 to 2 the only numbers the view may take.
    for (int n = 0; n < 3; ++n) world.SetCompartment(n, mesh);
    world.streamer.SetCurrentCompartment(0, 0);
    SSCameraDirector director;
    director.SetCar(&car);
    gCameraDirectors[0] = &director;
    // 2 and 1 exist and are taken. 63, the highest value six bits can hold, and 3, the first one
    // past the end, are refused, so the view stays at 2 from the row before.
    const struct {
        uint32_t compartment;
        int after;
    } cases[] = {{2, 2}, {63, 2}, {3, 2}, {1, 1}};
    uint32_t time = 100;
    for (const auto& c : cases) {
        // Each row has its own x, 25, 27.5, 30 and 32.5, so a body left over from the row before
        // would be noticed.
        const float p[3] = {float(time) / 4.0f, 1, 3};
        PushFull(time, p, 2, uint16_t(c.compartment << CARSTATE_COMPARTMENT_SHIFT));
        positioner().WarpToTime(time, &car);
        EXPECT_EQ(State(), POS_STATE_WARP);
        EXPECT_EQ(body->position[0], p[0]);
        EXPECT_EQ(body->linearVel[0], 2.0f);
        EXPECT_EQ(world.streamer.GetPlayerCompartment(0), c.after) << c.compartment;
        float focus[3];
        director.GetFocusPoint(focus);
        // The director's focus has followed the car, which shows that it is updated after the body
        // moves.
        EXPECT_EQ(focus[0], p[0]);
        time += 10;
    }
    // Asked for a time before everything queued: the oldest is taken.
    const float later[3] = {70, 1, 3};
    car.GetNetQueue().PushPosition(500, later);
    positioner().WarpToTime(450, &car);
    EXPECT_EQ(body->position[0], 70.0f);
    EXPECT_EQ(body->linearVel[0], 0.0f) << "a distant state stops the car";
}

}  // namespace positioner_test
