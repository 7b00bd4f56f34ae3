/*
 * Checks AI path loading, route distances, segment geometry, path lookup and the track recorder on
 * small networks whose answers can be worked out by hand. The file tests build an image with
 * datakit, pass it through Load into nets and usually call buildRoute with a reference point,
 * after which node and point distances tell how far is left to travel to that point. The fixture
 * starts every test with the looped override at 1, so the point-to-point tests set it to 0 before
 * buildRoute. The geometry, node-sharing, lookup and walker tests need no file and use the paths
 * of MakePath directly.
 */
#include "source/utilities/ai_path/aipath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pc/tarn/filetestkit.h"
#include "port/win/win.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipathfile.h"
#include "source/utilities/ai_path/pathfinder.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/aipaths.h"
#include "tools/datakit/lib/course.h"

namespace aipath_test {

using datakit::AiNetworkSpec;
using datakit::AiPathsFault;
using datakit::AiPathSpec;
using datakit::AiVertex;

// Builds a path on the heap without a file. The caller owns it until a network's addPath returns
// true; a refused path, or one that is never added, has to be deleted by the test.
AI::Path* MakePath(std::vector<AiVertex> vertices, const char* name = "p", int difficulty = 0) {
    std::vector<AI::Segment> segments;
    for (const AiVertex& v : vertices) {
        AI::Segment s;
        s.x = v.x, s.y = v.y, s.z = v.z;
        s.left = v.left;
        s.right = v.right;
        s.best = v.best;
        s.speed = v.speed;
        segments.push_back(s);
    }
    AI::Path* p = new AI::Path;
    p->setSegments(segments.data(), int(segments.size()), name, difficulty);
    return p;
}

class AIPathTest : public filetestkit::FileSystemTest {
protected:
    static void SetUpTestSuite() {
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    void SetUp() override {
        folder = "aipathtest";
        FileSystemTest::SetUp();
        ArgManager::Clear();
        // Forces looped tracks for the whole fixture. TearDown puts back -1, because the override
        // lives outside the fixture and would otherwise carry over into the next test.
        AI::AINetwork_SetLoopedOverride(1);
        // Message boxes are collected and answered with IDIGNORE, so that a test run does not wait
        // for a person. The lambda holds this, so the hook has to be taken out before the fixture
        // goes away.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
        nets = std::make_unique<AI::AINetwork[]>(2);
    }
    void TearDown() override {
        // The networks go first, while the hook and the test file system that SetUp installed are
        // still in place; the rest is undone in the reverse order of SetUp.
        nets.reset();
        Win_SetMessageBoxHook(nullptr);
        AI::AINetwork_SetLoopedOverride(-1);
        ArgManager::Clear();
        FileSystemTest::TearDown();
    }
    // Loads the bytes as aipaths.dat; returns the debug log's lines.
    std::string Load(const datakit::Bytes& bytes) {
        Write("aipaths.dat", std::string(bytes.begin(), bytes.end()));
        // The capture covers only the load. Googletest allows one stdout capture at a time, so a
        // test that captures the output of buildRoute starts its own after Load has returned.
        testing::internal::CaptureStdout();
        AI::AIPaths_Load("aipaths.dat", nets.get());
        return testing::internal::GetCapturedStdout();
    }
    std::unique_ptr<AI::AINetwork[]> nets;
    std::vector<std::string> boxes;
};

// Distances count down in the direction of travel: a node's routeDistance is what is left from it
// to the reference point, here 10 m into P1. N1 therefore has 10, N4 has 10 plus the length of P4,
// and so on backwards round the ring.
TEST_F(AIPathTest, OvalLoadsAndBuildsTheRing) {
    Load(datakit::AiPathsBytes(datakit::AiOval(), datakit::AiOval(200.0f, 120.0f, 20.0f)));
    AI::AINetwork& cars = nets[0];
    ASSERT_EQ(cars.getNodeCount(), 4);
    ASSERT_EQ(cars.getPathCount(), 4);
    EXPECT_EQ(nets[1].getPathCount(), 4);
    EXPECT_EQ(nets[1].getNode(0)->position[1], 20.0f);
    float len[4];
    for (int i = 0; i < 4; ++i) len[i] = cars.getPath(i)->GetLength();
    AI::Path* p1 = cars.getPath(0);

    // 10 m along P1's first span.
    float dir[3];
    p1->GetUnitDirection(0, dir);
    auto along = [&](float d, float out[3]) {
        for (int k = 0; k < 3; ++k) out[k] = p1->GetSegment(0)->position()[k] + dir[k] * d;
    };
    float start[3];
    along(10.0f, start);
    // Set after Load, so the file dump stays off and only buildRoute prints the line about the
    // loop being closed.
    ArgManager::SetFlag(ARG_AIDUMPPATHS, 1);
    testing::internal::CaptureStdout();
    cars.buildRoute(start);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("    back to node 0, this track is looped\n"), std::string::npos) << log;

    auto routeOf = [&](int path, int end) {
        return cars.getNode(cars.getPath(path)->GetNodeIndex(end))->routeDistance;
    };
    EXPECT_NEAR(routeOf(0, 0), 10.0f, 1e-3);                             // N1
    EXPECT_NEAR(routeOf(3, 0), 10.0f + len[3], 1e-3);                    // N4
    EXPECT_NEAR(routeOf(2, 0), 10.0f + len[3] + len[2], 1e-3);           // N3
    EXPECT_NEAR(routeOf(1, 0), 10.0f + len[3] + len[2] + len[1], 1e-3);  // N2
    const float L = len[0] + len[1] + len[2] + len[3];
    EXPECT_NEAR(cars.getRouteLength(), L, 1e-3);

    float after[3], before[3], d;
    along(10.5f, after);
    along(9.5f, before);
    // On a ring there is no negative distance just past the reference. At 10.5 m a car has nearly
    // a whole lap to go, L - 0.5, while at 9.5 m it has 0.5 left.
    ASSERT_TRUE(cars.routeDistanceAt(p1, 0, after, &d));
    EXPECT_NEAR(d, L - 0.5f, 1e-3);
    ASSERT_TRUE(cars.routeDistanceAt(p1, 0, before, &d));
    EXPECT_NEAR(d, 0.5f, 1e-3);
    EXPECT_GT(d, 0.0f);
}

// The demo circuit: its course closes on itself with the bends where they belong, and its route
// network, in the render frame, is one loop as long as the course from its start line.
TEST_F(AIPathTest, DemoCircuitIsOneLoopAlongItsCourse) {
    const datakit::Course course = datakit::Course::Circuit(160.0f, 40.0f);
    // Two straights of 160 m and two half circles of radius 40 m: 320 + 2 * pi * 40, about 571.3
    // m.
    const float pi = 3.14159265f, lap = 320.0f + 80.0f * pi;
    ASSERT_TRUE(course.Closed());
    EXPECT_NEAR(course.Length(), lap, 1e-3);
    // Each row gives a distance s along the course and an offset to the right, then the expected
    // point and heading. At s = 300 + 40 pi the car is 140 m down the far straight at x = 80, so z
    // = 160 - 140 = 20; heading -z, its right is -x, and offset 5 gives x = 75.
    const struct {
        float s, offset, x, z, dx, dz;
    } places[] = {
        {10.0f, 0.0f, 0.0f, 10.0f, 0.0f, 1.0f},                    // out along the first straight
        {10.0f, 5.0f, 5.0f, 10.0f, 0.0f, 1.0f},                    // to the right of it
        {160.0f + 20.0f * pi, 0.0f, 40.0f, 200.0f, 1.0f, 0.0f},    // the top of the first bend
        {160.0f + 20.0f * pi, 5.0f, 40.0f, 195.0f, 1.0f, 0.0f},    // its inside is to the right
        {300.0f + 40.0f * pi, 5.0f, 75.0f, 20.0f, 0.0f, -1.0f},    // back along the far straight
        {320.0f + 60.0f * pi, 0.0f, 40.0f, -40.0f, -1.0f, 0.0f},   // the foot of the second bend
        {lap + 10.0f, 0.0f, 0.0f, 10.0f, 0.0f, 1.0f},              // round again
    };
    for (const auto& c : places) {
        const datakit::CoursePlace p = course.At(c.s, c.offset);
        EXPECT_NEAR(p.x, c.x, 1e-3) << c.s;
        EXPECT_NEAR(p.z, c.z, 1e-3) << c.s;
        EXPECT_NEAR(p.dx, c.dx, 1e-4) << c.s;
        EXPECT_NEAR(p.dz, c.dz, 1e-4) << c.s;
    }

    datakit::Bytes bytes;
    ASSERT_TRUE(datakit::AiPathsByName("circuit", "", &bytes));
    Load(bytes);
    AI::AINetwork& cars = nets[0];
    ASSERT_EQ(cars.getPathCount(), 4);
    EXPECT_EQ(cars.getNodeCount(), 4);
    // The networks have z negated against the course, so this point is on the first straight, 76 m
    // along it.
    const float line[3] = {0.0f, 0.0f, -76.0f};
    ArgManager::SetFlag(ARG_AIDUMPPATHS, 1);
    testing::internal::CaptureStdout();
    cars.buildRoute(line);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("this track is looped"), std::string::npos) << log;
    // The bends are polygons of 10 m chords inside the arcs.
    EXPECT_LT(cars.getRouteLength(), lap);
    // A 10 m arc of radius 40 m is longer than its chord by about 10^3 / (24 * 40^2) = 0.026 m.
    // Some 25 chords in the two bends lose about 0.65 m, which stays inside the 1 m allowed here.
    EXPECT_GT(cars.getRouteLength(), lap - 1.0f);
}

// The pursuit road: 2 km of road from end to end in eight paths, and a helicopter loop 20 m up
// that runs out along the road and back beside it.
TEST_F(AIPathTest, PursuitRoadRunsEndToEndUnderItsHelicopterLoop) {
    AI::AINetwork_SetLoopedOverride(0);
    datakit::Bytes bytes;
    ASSERT_TRUE(datakit::AiPathsByName("pursuit", "", &bytes));
    Load(bytes);
    AI::AINetwork& cars = nets[0];
    ASSERT_EQ(cars.getPathCount(), 8);
    // Eight paths end to end have nine nodes, since neighbours share one. A closed loop has as
    // many nodes as paths, which is what the helicopter check below relies on.
    EXPECT_EQ(cars.getNodeCount(), 9);
    const float finish[3] = {0.0f, 0.0f, -1980.0f};
    cars.buildRoute(finish);
    EXPECT_NEAR(cars.getRouteLength(), 1980.0f, 1e-2);
    AI::AINetwork& helicopters = nets[1];
    ASSERT_GT(helicopters.getPathCount(), 16);
    EXPECT_EQ(helicopters.getNodeCount(), helicopters.getPathCount());
    for (int i = 0; i < helicopters.getPathCount(); ++i)
        EXPECT_FLOAT_EQ(helicopters.getPath(i)->GetFirstSegment()->position()[1], 20.0f) << i;
}

// The chain is three roads of 100 m along +z. With the reference at z = 250 the start has 250 m to
// go, and a point at z = 270, which is segment 7 of the third path, is 20 m past it and gets -20
// instead of wrapping round.
TEST_F(AIPathTest, ChainIsPointToPointAndGoesNegativePastTheReference) {
    AI::AINetwork_SetLoopedOverride(0);
    Load(datakit::AiPathsBytes(datakit::AiChain(), {}));
    AI::AINetwork& cars = nets[0];
    ASSERT_EQ(cars.getPathCount(), 3);
    const float finish[3] = {0, 0, 250};
    cars.buildRoute(finish);
    EXPECT_NEAR(cars.getRouteLength(), 250.0f, 1e-3);
    float d;
    const float beyond[3] = {0, 0, 270};
    ASSERT_TRUE(cars.routeDistanceAt(cars.getPath(2), 7, beyond, &d));
    EXPECT_NEAR(d, -20.0f, 1e-3);

    // 0.05 m from a path's ends counts as 0.1 m in.
    const float nearStart[3] = {0, 0, 200.05f};
    cars.buildRoute(nearStart);
    EXPECT_NEAR(cars.getNode(cars.getPath(2)->GetNodeIndex(0))->routeDistance, 0.1f, 1e-4);
    const float nearEnd[3] = {0, 0, 299.95f};
    cars.buildRoute(nearEnd);
    EXPECT_NEAR(cars.getNode(cars.getPath(2)->GetNodeIndex(0))->routeDistance, 99.9f, 1e-3);
}

// The side road is not part of the ring but ends exactly on N2, so it shares that node. Its outer
// node gets the distance of N2 plus the road's own length, as a car has to drive the whole road to
// reach the ring.
TEST_F(AIPathTest, SideRoadGetsItsDistanceFromTheFirstCrystallisingPass) {
    AiNetworkSpec network = datakit::AiOval();
    const AiVertex& n2 = network.paths[1].vertices.front();
    AiPathSpec side{"side", 0, 60, {{n2.x + 50, 0, n2.z + 50}, {n2.x + 20, 0, n2.z + 20}, {n2.x, n2.y, n2.z}}};
    network.paths.push_back(side);
    // A road that ends nowhere near the ring keeps -1.
    network.paths.push_back({"far", 0, 60, {{500, 0, 500}, {520, 0, 500}}});
    Load(datakit::AiPathsBytes(network, {}));
    AI::AINetwork& cars = nets[0];
    const float* p = cars.getPath(0)->GetSegment(1)->position();
    cars.buildRoute(p);
    AI::Path* road = cars.getPath(4);
    float n2Distance = cars.getNode(road->GetNodeIndex(1))->routeDistance;
    EXPECT_NEAR(cars.getNode(road->GetNodeIndex(0))->routeDistance, n2Distance + road->GetLength(), 1e-3);
    AI::Path* far = cars.getPath(5);
    EXPECT_EQ(cars.getNode(far->GetNodeIndex(0))->routeDistance, -1.0f);
    float d = 0;
    // A path without a route makes the call return false and still writes -1 to the output, so
    // callers have to test the result and not the number alone.
    EXPECT_FALSE(cars.routeDistanceAt(far, 0, far->GetSegment(0)->position(), &d));
    EXPECT_EQ(d, -1.0f);
}

// An exact -1.0f marks a node without a distance, but a point-to-point road can produce the same
// number honestly. The value must therefore stay within 1e-6 of -1 and yet differ from it, or the
// road would count as unreachable.
TEST_F(AIPathTest, ANodeWhoseDistanceIsMinusOneStillCountsAsRouted) {
    // 9 m along a 10 m road: its far end lies exactly -1 m on.
    AiNetworkSpec network;
    network.paths.push_back({"road", 0, 60, {{0, 0, 0}, {0, 0, 9}, {0, 0, 10}}});
    Load(datakit::AiPathsBytes(network, {}));
    AI::AINetwork& cars = nets[0];
    ASSERT_EQ(cars.getPathCount(), 1);
    const float reference[3] = {0, 0, 9};
    cars.buildRoute(reference);
    AI::Path* road = cars.getPath(0);
    EXPECT_NEAR(cars.getNode(road->GetNodeIndex(1))->routeDistance, -1.0f, 1e-6f);
    EXPECT_NE(cars.getNode(road->GetNodeIndex(1))->routeDistance, -1.0f) << "reached, not left without a distance";
    float d = 0;
    const float at[3] = {0, 0, 4.5f};
    EXPECT_TRUE(cars.routeDistanceAt(road, 0, at, &d));
}

// The override from SetUp still says looped while the chain is open. The route never gets back to
// its first node, and the length is then reported as -1.
TEST_F(AIPathTest, LoopedTrackWhoseRouteDoesNotCloseHasNoLength) {
    Load(datakit::AiPathsBytes(datakit::AiChain(), {}));
    const float at[3] = {0, 0, 150};
    nets[0].buildRoute(at);
    EXPECT_EQ(nets[0].getRouteLength(), -1.0f);
}

// Each row names a fault put into the oval's file and the number of car paths that must survive
// it. A bad version or a cut header gives none, a record running past the end keeps the three
// before it, and path 301 is refused while the first 300 stay.
TEST_F(AIPathTest, ReaderFaultsAndCorrections) {
    const struct {
        const char* shape;
        const char* fault;
        int paths;
    } cases[] = {
        {"oval", "version2", 0},        {"oval", "truncated-header", 0}, {"oval", "one-segment-path", 4},
        {"oval", "counts-past-end", 3}, {"oval", "301-paths", 300},
    };
    for (const auto& c : cases) {
        // New networks for each case, so that the count comes from this file alone.
        nets = std::make_unique<AI::AINetwork[]>(2);
        datakit::Bytes bytes;
        ASSERT_TRUE(datakit::AiPathsByName(c.shape, c.fault, &bytes));
        std::string log = Load(bytes);
        EXPECT_EQ(nets[0].getPathCount(), c.paths) << c.fault;
        if (std::string(c.fault) == "counts-past-end") {
            EXPECT_NE(log.find("aipaths.dat: path record at offset"), std::string::npos) << log;
        }
        if (std::string(c.fault) == "301-paths") {
            EXPECT_NE(log.find("path P1 refused"), std::string::npos);
        }
    }
    // The one-segment record is read past: the next one is read whole.
    nets = std::make_unique<AI::AINetwork[]>(2);
    datakit::Bytes bytes;
    datakit::AiPathsByName("oval", "one-segment-path", &bytes);
    Load(bytes);
    EXPECT_STREQ(nets[0].getPath(0)->GetName(), "P1");

    nets = std::make_unique<AI::AINetwork[]>(2);
    // The left edge may not be negative nor the right edge positive, so -2 and 3 both become 0.
    // The first speed of 30 is raised to 52 ahead of a point at 60, while the -4 and the 60 are
    // kept as they are.
    AiNetworkSpec network{{{"fix", 0, 60, {{0, 0, 0, -2, 3, 0, 30}, {0, 0, 10, 1, -4, 0, 60}}}}};
    Load(datakit::AiPathsBytes(network, {}));
    const AI::Path* p = nets[0].getPath(0);
    EXPECT_EQ(p->GetSegment(0)->speed, 52.0f);
    EXPECT_EQ(p->GetSegment(1)->speed, 60.0f);
    EXPECT_EQ(p->GetSegment(0)->left, 0.0f);
    EXPECT_EQ(p->GetSegment(0)->right, 0.0f);
    EXPECT_EQ(p->GetSegment(1)->right, -4.0f);

    nets = std::make_unique<AI::AINetwork[]>(2);
    datakit::AiPathsByName("oval", "name-without-nul", &bytes);
    Load(bytes);
    // The name fills all 16 bytes of the record, 2 letters and 14 signs, and the terminator has to
    // come from the path's own 17th byte.
    EXPECT_EQ(std::string(nets[0].getPath(0)->GetName()), "P1##############");
}

TEST_F(AIPathTest, DumpLines) {
    // The flag has to be set before Load, because the parser reads it once at its start. The lines
    // are looked for one by one, so their order is not checked.
    ArgManager::SetFlag(ARG_AIDUMPPATHS, 1);
    std::string log = Load(datakit::AiPathsBytes(datakit::AiChain(), {}));
    for (const char* line :
         {"path version = 1\n", "path numNodes = 4, numPaths = 3\n",
          "path C1: speed = 60.00, difficulty = 0, numSegments = 11\n",
          "    segment 1 (0.00, 0.00, 10.00) left = 4.00, right = -4.00, best = 0.00, speed = 60.00, \n",
          "AI::AINetwork::dumpRoute(): dumping route\n", "node 1: position <0.00,0.00,100.00> has 2 edges/paths.\n",
          "  edge 0, name C1, difficulty 0, number of segments 11\n",
          "           location <0.00,0.00,0.00> <0.00,0.00,100.00>\n", "printf_Link() Car paths..\n",
          "printf_Link() Heli paths..\n", "printf_Link() Done.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

// The two paths start 100 m apart in height, which must not count, and run away from each other
// along z so that nodes 0 and 2 are the close pair. The limit itself is outside: 19.9 is reported
// and 20.0 is not.
TEST_F(AIPathTest, NodesCloserThanTwentyMetresOnTheGroundAreReported) {
    const struct {
        float dx;
        bool reported;
    } cases[] = {{19.9f, true}, {20.0f, false}};
    for (const auto& c : cases) {
        AI::AINetwork net;
        net.addPath(MakePath({{0, 0, 0}, {0, 0, -50}}));
        net.addPath(MakePath({{c.dx, 100, 0}, {c.dx, 100, 50}}));
        testing::internal::CaptureStdout();
        AI::AIPaths_ReportCloseNodes(&net, "Car paths..");
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.find("Nodes 0 and 2 are ") != std::string::npos, c.reported) << log;
    }
}

// Sharing is decided axis by axis and not by true distance: an offset of 0.9 on all three axes is
// 1.56 m away but still shares the node, giving 3 nodes, while exactly 1.0 on one axis gives 4.
TEST_F(AIPathTest, EndsWithinOneMetreShareANode) {
    const struct {
        float dx, dy, dz;
        int nodes;
    } cases[] = {{0.9f, 0.9f, 0.9f, 3}, {1.0f, 0, 0, 4}, {0, 0, -1.0f, 4}};
    for (const auto& c : cases) {
        AI::AINetwork net;
        net.addPath(MakePath({{0, 0, 0}, {0, 0, 10}}));
        net.addPath(MakePath({{c.dx, c.dy, 10 + c.dz}, {0, 0, 20}}));
        EXPECT_EQ(net.getNodeCount(), c.nodes) << c.dx << " " << c.dz;
    }
    // A ninth path at one node is left off the node's list.
    AI::AINetwork net;
    // All nine paths start at the origin and their far ends are 10 m apart. The shared node lists
    // eight of them at most, yet the network itself keeps the ninth.
    for (int i = 0; i < 9; ++i) net.addPath(MakePath({{0, 0, 0}, {float(10 * i + 10), 0, 50}}));
    EXPECT_EQ(net.getNode(0)->paths.count(), 8);
    EXPECT_EQ(net.getPathCount(), 9);
    // One path below two segments is refused.
    AI::Path* single = MakePath({{0, 0, 0}});
    // A refused path stays with the caller, so it is deleted here.
    EXPECT_FALSE(net.addPath(single));
    delete single;
}

// The point (4, 0, 40) projects to t = 0.4 on the first span, so segment 0 wins with a distance of
// 4, although its nearest path point is about 40 m away. At z = 70, t is 0.7 and the later end,
// segment 1, is returned.
TEST_F(AIPathTest, SegmentGeometry) {
    std::unique_ptr<AI::Path> p(MakePath({{0, 0, 0, 3, -2, 1}, {0, 0, 100, 3, -2, 1}, {10, 0, 100}}));
    p->computeDistances();
    float d;
    const float beside[3] = {4, 0, 40};
    EXPECT_EQ(p->NearestSegment(beside, &d), 0);  // t < 0.5: the earlier end
    EXPECT_FLOAT_EQ(d, 4.0f);                     // perpendicular, not to either point
    const float beside2[3] = {-3, 0, 70};
    EXPECT_EQ(p->NearestSegment(beside2, &d), 1);
    EXPECT_FLOAT_EQ(d, 3.0f);
    EXPECT_EQ(p->NearestSegmentByPoint(beside2), 1);

    AI::SegmentFrame f;
    p->GetFrame(0, &f);
    EXPECT_FLOAT_EQ(f.side[0], 1.0f);  // left of travel along +z
    EXPECT_FLOAT_EQ(f.leftOffset[0], 3.0f);
    EXPECT_FLOAT_EQ(f.rightOffset[0], -2.0f);

    float pos[3], rows[3][3], rpos[3], rrows[3][3];
    p->GetPlacement(1, pos, rows, false);
    p->GetPlacement(1, rpos, rrows, true);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pos[k], rpos[k]);
        // Reversing turns the body round but does not move it: the position is equal and the third
        // row, the one along the path, changes sign. The position has z negated, so z = 100 gives
        // -100.
        EXPECT_FLOAT_EQ(rows[2][k], -rrows[2][k]);
    }
    EXPECT_EQ(pos[2], -100.0f);

    // New segments bring new frames: along +x now, the left of travel is -z.
    const AI::Segment alongX[2] = {{0, 0, 0, 3, -2}, {50, 0, 0, 3, -2}};
    // The frames are kept from the first set of segments, so setSegments has to work them out
    // again. A stale frame would still show the old +z direction here.
    p->setSegments(alongX, 2, "x");
    p->GetFrame(1, &f);
    EXPECT_FLOAT_EQ(f.position[0], 50.0f);
    EXPECT_FLOAT_EQ(f.direction[0], 1.0f);
    EXPECT_FLOAT_EQ(f.side[2], -1.0f);
    EXPECT_FLOAT_EQ(f.leftOffset[2], -3.0f);

    AI::Segment slow;
    slow.speed = 3.0f;
    EXPECT_EQ(slow.GetSpeed(), 10.0f);
}

// Both outputs start at 7 to prove that an empty network overwrites them, with segment -1 and
// direction 0.
TEST_F(AIPathTest, LocateWithAndWithoutTheHint) {
    AI::AINetwork net;
    AI::NetworkWalker walker;
    int segment = 7, direction = 7;
    const float heading[3] = {0, 0, 1}, at[3] = {5, 0, 50};
    net.locate(&walker, &segment, &direction, heading, at, nullptr, true);
    EXPECT_EQ(segment, -1);
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(walker.getNetwork(), nullptr);

    AI::Path* wide = MakePath({{0, 0, 0, 8, -8}, {0, 0, 100, 8, -8}});
    AI::Path* near = MakePath({{4, 0, 0}, {4, 0, 100}});
    net.addPath(wide);
    net.addPath(near);
    // Without a hint the closer line wins: the point at x = 5 is 1 m from near and 5 m from wide.
    // The heading agrees with the path, so direction is 1 and the current node is the path's
    // start.
    net.locate(&walker, &segment, &direction, heading, at, nullptr, false);
    EXPECT_EQ(walker.getCurrentPath(), near);
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(walker.getCurrentNode(), near->GetNodeIndex(0));

    AI::PathFinder finder;
    AI::NetworkWalker onWide(&net, wide->GetNodeIndex(0));
    onWide.setPath(wide);
    // The finder now stands on wide, whose half width of 8 m is taken off its distance of 5 m. The
    // heading is turned round as well, so direction is -1 and the node is the path's end.
    finder.setFrom(onWide, 0, 1, nullptr);
    const float back[3] = {0, 0, -1};
    net.locate(&walker, &segment, &direction, back, at, &finder, true);
    EXPECT_EQ(walker.getCurrentPath(), wide);  // 5 - 8 beats 1
    EXPECT_EQ(direction, -1);
    EXPECT_EQ(walker.getCurrentNode(), wide->GetNodeIndex(1));
}

// Paths b and c both leave the far end of a. The list leaves out the path just driven and keeps
// the order of adding, so b comes first; c is then chosen for its difficulty of 0 against 1.
TEST_F(AIPathTest, WalkerNextPaths) {
    AI::AINetwork net;
    AI::Path* a = MakePath({{0, 0, 0}, {0, 0, 100}});
    AI::Path* b = MakePath({{0, 0, 100}, {0, 0, 200}}, "b", 1);
    AI::Path* c = MakePath({{0, 0, 100}, {50, 0, 200}}, "c", 0);
    for (AI::Path* p : {a, b, c}) net.addPath(p);
    AI::NetworkWalker walker(&net, a->GetNodeIndex(0));
    walker.setPath(a);
    AI::PathList& next = walker.getNextPaths(false);
    ASSERT_EQ(next.count(), 2);
    EXPECT_EQ(next.get(0), b);
    walker.selectLowestDifficulty();
    EXPECT_EQ(walker.getCurrentPath(), c);
    walker.setPath(nullptr);  // keeps the old one
    EXPECT_EQ(walker.getCurrentPath(), c);

    // A node with one path: back along it.
    AI::PathList& end = walker.getNextPaths(false);
    ASSERT_EQ(end.count(), 1);
    EXPECT_EQ(end.get(0), c);
    EXPECT_EQ(walker.getCurrentPath(), c);

    // Rewinding lists the paths where the walker stands: the far end of c.
    const int farEnd = walker.getCurrentNode();
    AI::PathList& here = walker.rewind();
    EXPECT_EQ(here.count(), 1);
    EXPECT_EQ(walker.getCurrentNode(), farEnd);
}

TEST_F(AIPathTest, RecorderWritesEveryThirtyTicks) {
    const std::string folder = Fs_Root() + "/c/TZ2/datapipe/level";
    // The recorder's folder must exist before Start, or there is no file to open.
    Fs_MakeDirs(folder);
    const struct {
        int stopAt;
        // Lines are written at ticks 0, 30, 60 and so on, and Stop adds one more unless it falls
        // on a multiple of 30. Stopping at 45 gives 0, 30 and 45; at 60 only 0 and 30, as no
        // Update ran at tick 60; at 61 it gives 0, 30, 60 and 61.
        int lines;
    } cases[] = {{45, 3}, {60, 2}, {61, 4}};
    for (const auto& c : cases) {
        SimClock::Get().Reset();
        AI::gPathRecorder.Start();
        ASSERT_TRUE(AI::gPathRecorder.IsRecording());
        for (int t = 0; t < c.stopAt; ++t) {
            AI::gPathRecorder.Update();
            SimClock::Get().Tick();
        }
        AI::gPathRecorder.Stop();
        std::string text = ReadWholeFile(folder + "/AIPath.txt");
        int lines = 0;
        for (char ch : text) lines += ch == '\n';
        EXPECT_EQ(lines, c.lines) << c.stopAt;
        EXPECT_EQ(text.substr(0, 31), "0.000000\t0.000000\t0.000000\t0.00") << c.stopAt;
    }
}

}  // namespace aipath_test
