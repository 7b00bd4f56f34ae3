#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/game_objects/track/surfacewalls.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/physics/collide.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/utilities/system_init/argmanager.h"

namespace surfacewalls_test {

using worldtest::Quad;

datakit::MeshQuad Walled(datakit::MeshQuad q, uint8_t edge0, uint8_t level = 0) {
    q.wall[0] = edge0;  // edge 0 runs along z0 in +x; the road lies on its +z side
    q.level = level;
    return q;
}

datakit::MeshSim MeshOf(const std::vector<datakit::MeshQuad>& quads) {
    datakit::MeshSim mesh;
    mesh.quads = quads;
    mesh.BuildGrid(100.0f);
    return mesh;
}

struct Hit {
    int flag;
    float normal[3], point[3], height;
};

Hit Find(const float* p, const float* q, int level = 0) {
    Hit h = {};
    h.flag = Surface_FindWallHit(p, q, h.normal, h.point, &h.height, 0, level);
    return h;
}

class Walls : public testing::Test {
protected:
    void SetUp() override {
        ArgManager::Clear();
        StaticRefs_Reset();
    }
    void TearDown() override { ArgManager::Clear(); }
    worldtest::TestWorld world;
};

TEST_F(Walls, OnlyLeavingTheRoadThroughAWallHits) {
    world.SetGround({Walled(Quad(0, 0, 10, 10, 0.0f), 7)});
    const float inside[3] = {5, 0, 5}, outside[3] = {5, 0, -5};
    const Hit out = Find(inside, outside);
    EXPECT_EQ(7, out.flag);
    EXPECT_FLOAT_EQ(0.0f, out.point[0]);
    EXPECT_FLOAT_EQ(0.0f, out.point[2]);
    EXPECT_FLOAT_EQ(1.0f, out.normal[2]) << "the normal points back to the road";
    EXPECT_EQ(kWallHeight, out.height);
    EXPECT_EQ(0, Find(outside, inside).flag);
    const float along[3] = {9, 0, 5};
    EXPECT_EQ(0, Find(inside, along).flag);
}

TEST_F(Walls, TheNormalLeansWithASlopingRoad) {
    float n[3] = {0.0f, 1.0f, -0.5f};
    const float len = std::sqrt(1.25f);
    for (float& v : n) v /= len;
    world.SetGround({Walled(Quad(0, 0, 10, 10, 0.0f, n), 1)});
    const float p[3] = {5, 2, 5}, q[3] = {5, 2, -5};
    const Hit h = Find(p, q);
    ASSERT_EQ(1, h.flag);
    // (0, 0, 1) with y = -dot(quad normal, it), normalised
    const float y = 0.5f / len, z = 1.0f;
    const float k = std::sqrt(y * y + z * z);
    EXPECT_NEAR(0.0f, h.normal[0], 1e-4f);
    EXPECT_NEAR(y / k, h.normal[1], 1e-3f);
    EXPECT_NEAR(z / k, h.normal[2], 1e-3f);
}

TEST_F(Walls, OverpassLevelsFilterTheQuads) {
    const float p[3] = {5, 0, 5}, q[3] = {5, 0, -5};
    const struct {
        uint8_t quadLevel;
        int queryLevel;
        int flag;
    } cases[] = {{2, 1, 0}, {2, 2, 3}, {2, 0, 3}, {0, 1, 3}};
    for (const auto& c : cases) {
        world.Clear();
        world.SetGround({Walled(Quad(0, 0, 10, 10, 0.0f), 3, c.quadLevel)});
        EXPECT_EQ(c.flag, Find(p, q, c.queryLevel).flag) << int(c.quadLevel) << " " << c.queryLevel;
    }
}

TEST_F(Walls, TheFirstWallInListOrderWinsOverANearerOne) {
    world.SetGround({Walled(Quad(0, 0, 10, 10, 0.0f), 4), Walled(Quad(0, 10, 10, 20, 0.0f), 9)});
    const float p[3] = {5, 0, 15}, q[3] = {5, 0, -5};
    const Hit h = Find(p, q);
    EXPECT_EQ(4, h.flag);
    EXPECT_FLOAT_EQ(0.0f, h.point[2]);
}

// A bend: a ring of wedge-shaped quads walled on the inner and the outer edge, in small cells.
datakit::MeshSim Bend(float cx, float cz, float inner, float outer, int wedges, float cellSize) {
    datakit::MeshSim mesh;
    for (int i = 0; i < wedges; ++i) {
        const float a0 = 6.2831853f * float(i) / float(wedges), a1 = 6.2831853f * float(i + 1) / float(wedges);
        const float polar[4][2] = {{inner, a1}, {inner, a0}, {outer, a0}, {outer, a1}};
        datakit::MeshQuad q;
        for (int v = 0; v < 4; ++v) {
            q.vert[v][0] = cx + polar[v][0] * std::cos(polar[v][1]);
            q.vert[v][2] = cz + polar[v][0] * std::sin(polar[v][1]);
        }
        q.wall[0] = 1;
        q.wall[2] = 2;
        mesh.quads.push_back(q);
    }
    mesh.BuildGrid(cellSize);
    return mesh;
}

// A fan of segments round a point, as the camera asks: none of those before the first that may
// meet a wall meets one, and in the open none may.
TEST_F(Walls, AFanOfSegmentsIsPassedOverUpToTheFirstThatMayMeetAWall) {
    world.SetCompartment(0, Bend(0, 0, 10, 20, 24, 4.0f));
    world.SetCompartment(1, Bend(25, 5, 8, 14, 9, 3.0f));
    SurfaceWallSet set;
    Surface_GetWallSet(&set);
    ASSERT_EQ(2, set.count);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-26.0f, 42.0f), reach(0.2f, 6.0f), turn(0.0f, 6.2831853f);
    int open = 0, walled = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const float from[3] = {across(random), 0.0f, across(random) * 0.8f};
        float ends[16][3];
        const float r = reach(random), spin = turn(random);
        for (int k = 0; k < 16; ++k) {
            ends[k][0] = from[0] + r * std::sin(spin + 0.39269908f * float(k));
            ends[k][1] = 0.0f;
            ends[k][2] = from[2] + r * std::cos(spin + 0.39269908f * float(k));
        }
        const int first = Surface_FirstWallHitFrom(set, from, ends, 16);
        ASSERT_GE(first, 0);
        ASSERT_LE(first, 16);
        for (int k = 0; k < first; ++k) {
            float n[3], w[3], value;
            EXPECT_EQ(0, Surface_LineHitsWallIn(set, from, ends[k], n, w, &value)) << trial << " segment " << k;
        }
        ++(first == 16 ? open : walled);
    }
    EXPECT_GT(open, 100) << "most fans lie in the open";
    EXPECT_GT(walled, 20) << "and some reach a wall";
    float ends[2][3] = {{-29, 0, -30}, {NAN, 0, 1}};
    const float from[3] = {-30, 0, -30};
    EXPECT_EQ(0, Surface_FirstWallHitFrom(set, from, ends, 2)) << "an end not a number proves nothing";
    EXPECT_EQ(1, Surface_FirstWallHitFrom(set, from, ends, 1));
}

// The camera's line query too: between two compartments of one road the exit is open, or the
// chase camera behind a car that crosses it would be pushed to the car's roof.
TEST_F(Walls, ExitEdgesStopOnlyWhereNothingLiesBeyond) {
    const float p[3] = {5, 0, 5}, q[3] = {5, 0, -5};
    float n[3], w[3], value;
    // Compartment 0 alone: the exit leads nowhere.
    world.SetCompartment(0, MeshOf({Walled(Quad(0, 0, 10, 10, 0.0f), 255)}));
    EXPECT_EQ(255, Find(p, q).flag);
    EXPECT_EQ(1, Surface_LineHitsWall(p, q, n, w, &value, 0, 0));
    // Ground beyond it in the next compartment opens the exit.
    world.SetCompartment(1, MeshOf({Quad(0, -10, 10, 0, 0.0f)}));
    EXPECT_EQ(0, Find(p, q).flag);
    EXPECT_EQ(0, Surface_LineHitsWall(p, q, n, w, &value, 0, 0));
    // A wall of flag 1 behind the open exit still stops the line.
    world.SetCompartment(1, MeshOf({Walled(Quad(0, -10, 10, 0, 0.0f), 1)}));
    const float far[3] = {5, 0, -15};
    ASSERT_EQ(1, Surface_LineHitsWall(p, far, n, w, &value, 0, 0));
    EXPECT_FLOAT_EQ(-10.0f, w[2]);
}

TEST_F(Walls, IgnoreExitQuadsOpensSideWallsWithGroundBeyond) {
    const float p[3] = {5, 0, 5}, q[3] = {5, 0, -5};
    world.SetCompartment(0, MeshOf({Walled(Quad(0, 0, 10, 10, 0.0f), 5)}));
    world.SetCompartment(1, MeshOf({Quad(0, -10, 10, 0, 0.0f)}));
    EXPECT_EQ(5, Find(p, q).flag);
    ArgManager::SetFlag(ARG_IGNOREEXITQUADS, 1);
    EXPECT_EQ(0, Find(p, q).flag);
    world.Clear();
    world.SetCompartment(0, MeshOf({Walled(Quad(0, 0, 10, 10, 0.0f), 5)}));
    EXPECT_EQ(5, Find(p, q).flag) << "with nothing beyond it is still a wall";
}

TEST_F(Walls, ExitProbeAndDegenerateEdges) {
    const float a[3] = {3, 0, 0}, same[3] = {3, 0, 0};
    const QQuadData* none[2] = {nullptr, nullptr};
    EXPECT_FALSE(Surface_IsExitBlocked(a, same, none));
    const float b[3] = {13, 0, 0};
    EXPECT_TRUE(Surface_IsExitBlocked(a, b, none));
}

// Four compartments along x, 100 wide each.
class CarCompartments : public Walls {
protected:
    void SetUp() override {
        Walls::SetUp();
        for (int n = 0; n < 4; ++n) world.SetCompartment(n, MeshOf({Quad(100.0f * n, 0, 100.0f * n + 100, 100, 0.0f)}));
        Newton_InitPool();
        car.m_body = Newton_Alloc();
        car.SetCarIndex(20);
        Surface_ResetCarCompartments(0);
    }
    void TearDown() override {
        Newton_InitPool();
        Walls::TearDown();
    }
    int At(int compartment) {
        const float p[3] = {100.0f * compartment + 50.0f, 0.0f, 50.0f};
        Newton::Setposition(car.m_body, p);
        return Surface_GetCarCompartment(&car);
    }
    Car_tObj car;
};

TEST_F(CarCompartments, ACarMovesOneCompartmentAtATimeAndWraps) {
    EXPECT_EQ(1, At(1));
    EXPECT_EQ(1, At(3)) << "two ahead keeps the old entry";
    EXPECT_EQ(2, At(2));
    EXPECT_EQ(3, At(3));
    EXPECT_EQ(0, At(0)) << "the last compartment wraps to the first";
    EXPECT_EQ(3, At(3)) << "and back";
    EXPECT_EQ(2, At(2));
}

TEST_F(CarCompartments, ACarOutsideTheTableSearchesFromPlayerZero) {
    car.SetCarIndex(-1);
    world.streamer.SetCurrentCompartment(0, 2);
    EXPECT_EQ(3, At(3));
    EXPECT_EQ(1, At(1));
    EXPECT_EQ(2, At(0)) << "nothing stored: still two compartments from player 0";
}

// A prop box sliding at a wall one step away.
class BodyWalls : public Walls {
protected:
    void SetUp() override {
        Walls::SetUp();
        Newton_InitPool();
        body = Newton_Alloc();
        Newton_Init(body, 50.0f, 0.5f, 0.5f, 0.5f, 0, 3);
        body->ownerKind = kNewtonOwnerBoom;
        body->held = 1.0f;
        body->airTime = 1;  // all eight corners
    }
    void TearDown() override {
        Newton_InitPool();
        Walls::TearDown();
    }
    void Place(float z, float vz) {
        const float p[3] = {5, 0.5f, z};
        Newton::Setposition(body, p);
        body->linearVel[2] = vz;
    }
    Newton* body = nullptr;
};

TEST_F(BodyWalls, ABodyRunningIntoAWallIsTurnedBack) {
    world.SetGround({Walled(Quad(0, 0, 10, 10, 0.0f), 1)});
    Place(1.0f, -30.0f);
    Surface_CollideBody(body, 1);
    // The corner that struck takes the impulse along the wall's normal; the box turns as well.
    EXPECT_GT(body->linearVel[2], -20.0f);
    EXPECT_EQ(1, body->contact.touching);
    EXPECT_EQ(1.0f, body->contact.normal[2]);
    EXPECT_EQ(0.0f, body->held) << "a struck body no longer rests";

    Place(5.0f, -3.0f);  // the step ends short of the wall
    body->held = 1.0f;
    Surface_CollideBody(body, 1);
    EXPECT_EQ(-3.0f, body->linearVel[2]);
    EXPECT_EQ(1.0f, body->held);
}

TEST_F(BodyWalls, ABodyDrivenAtTheWallStaysOnTheRoadSide) {
    world.SetGround({Walled(Quad(-50, 0, 50, 10, 0.0f), 1)});
    // Centre z and velocity: meeting the wall within the step, already a little through it (those
    // corners no longer cross it), head-on, and at a glancing angle.
    const struct {
        float z, vx, vz;
    } cases[] = {{0.6f, 10.0f, -30.0f}, {0.4f, 10.0f, -30.0f}, {0.55f, 0.0f, -5.0f}, {0.6f, 20.0f, -5.0f}};
    for (const auto& c : cases) {
        Place(c.z, c.vz);
        body->linearVel[0] = c.vx;
        body->angularVel[0] = body->angularVel[1] = body->angularVel[2] = 0.0f;
        Surface_CollideBody(body, 1);
        EXPECT_GE(body->linearVel[2], 0.0f) << c.z << " " << c.vz << ": still heading into the wall";
        const float* points = Collide_TransformShapePoints(body);
        for (int i = 0; i < 8; ++i) EXPECT_GE(points[3 * i + 2], -1e-4f) << c.z << " " << c.vz << ": corner " << i;
    }
    EXPECT_GT(body->linearVel[0], 10.0f) << "a glancing blow slides along the wall";
}

TEST_F(BodyWalls, ExitEdgesBindOnlyBodiesThatObeyThem) {
    world.SetGround({Walled(Quad(0, 0, 10, 10, 0.0f), 255)});
    const float n[3] = {0, 0, 1}, hit[3] = {0, 0.5f, 0};
    Place(0.2f, -30.0f);
    EXPECT_FALSE(Surface_WallResponse(body, n, hit, 1.0f, kWallHeight, 255, 0));
    EXPECT_EQ(-30.0f, body->linearVel[2]);
    EXPECT_TRUE(Surface_WallResponse(body, n, hit, 1.0f, kWallHeight, 255, 1));
    EXPECT_GT(body->linearVel[2], -20.0f);
    // A body with no AI vehicle obeys them whatever the caller says.
    Place(1.0f, -30.0f);
    Surface_CollideBody(body, 0);
    EXPECT_GT(body->linearVel[2], -20.0f);
}

// A car on a bend, whose small cells hold wall edges at every angle: the walls near it are
// ruled out for all its points at once only where none of its points' paths crosses one.
TEST_F(BodyWalls, ACarOnABendMeetsOnlyTheWallItsPathCrosses) {
    world.SetCompartment(0, Bend(0, 0, 10, 20, 24, 4.0f));
    Surface_ResetCarCompartments(0);
    Car_tObj car;
    car.SetCarIndex(3);
    car.m_body = body;
    body->owner = &car;
    body->ownerKind = kNewtonOwnerCar;
    // Radius and angle of the centre, speed out from the bend's centre and along the road.
    const struct {
        float r, angle, out, along;
        bool turned;
    } cases[] = {
        {18.8f, 0.13f, 40.0f, 0.0f, true},    // straight out through the outer wall
        {11.2f, 2.0f, -40.0f, 0.0f, true},    // in through the inner one
        {18.8f, 4.0f, 30.0f, 30.0f, true},    // out at an angle
        {15.0f, 0.13f, 0.0f, 30.0f, false},   // along the middle of the road
        {15.0f, 3.3f, 5.0f, -20.0f, false},
        {18.8f, 5.5f, 0.0f, 30.0f, false},    // along the outer wall, not reaching it within the step
        {11.2f, 1.0f, 0.0f, -30.0f, false},   // and along the inner one
    };
    for (const auto& c : cases) {
        const float cs = std::cos(c.angle), sn = std::sin(c.angle);
        const float p[3] = {c.r * cs, 0.5f, c.r * sn};
        const float vx = c.out * cs - c.along * sn, vz = c.out * sn + c.along * cs;
        Newton::Setposition(body, p);
        body->linearVel[0] = vx;
        body->linearVel[1] = 0.0f;
        body->linearVel[2] = vz;
        body->angularVel[0] = body->angularVel[1] = body->angularVel[2] = 0.0f;
        Surface_CollideBody(body, 1);
        const bool turned = body->linearVel[0] != vx || body->linearVel[2] != vz;
        EXPECT_EQ(c.turned, turned) << c.r << " " << c.angle << " " << c.out << " " << c.along;
    }
    body->owner = nullptr;
    body->ownerKind = kNewtonOwnerBoom;
    car.m_body = nullptr;
}

TEST_F(BodyWalls, PointsWithoutAWallReportNoWallContact) {
    world.SetGround({Quad(0, 0, 10, 10, 0.0f)});
    CarRecordTracking_CurrentRun()->SetWallContact(1);
    Place(5.0f, -3.0f);
    Surface_CollideBody(body, 1);
    EXPECT_EQ(0, CarRecordTracking_CurrentRun()->GetWallContact());
}

}  // namespace surfacewalls_test
