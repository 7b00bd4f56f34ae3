/*
 * Exercises the shortest-route search of the weighted graph and the path finder's walks over small
 * hand-built networks. The helpers lay straight paths along simple axes, so an expected distance
 * or segment index can be worked out in the head. Joining a network is what gives a path its node
 * indices, so paths are added before a graph edge is made from them or the finder is placed on
 * them. The fixture then puts the finder at a known segment and direction and checks offsets,
 * target points, turning round and the asserts of the cursor.
 */
#include "source/utilities/ai_path/pathfinder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "port/win/win.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/ai_path/weightedgraph.h"

namespace pathfinder_test {

// A straight path from a to b with n segment points; owned by the network it joins.
AI::Path* Line(const float a[3], const float b[3], int n, int difficulty = 0, float best = 0) {
    std::vector<AI::Segment> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Both ends are included: n = 10 from 0 to 90 gives points 10 m apart, with segment 9
        // exactly on b. A single point sits on a, which also avoids dividing by zero.
        float t = n > 1 ? float(i) / float(n - 1) : 0.0f;
        s[i].x = a[0] + (b[0] - a[0]) * t;
        s[i].y = a[1] + (b[1] - a[1]) * t;
        s[i].z = a[2] + (b[2] - a[2]) * t;
        s[i].left = 4;
        s[i].right = -4;
        s[i].best = best;
        s[i].speed = 60;
    }
    AI::Path* p = new AI::Path;
    p->setSegments(s.data(), n, "line", difficulty);
    return p;
}

// With the default of 10 points and a 90 m span, segment i lies at from + 10 * i. Z(0, 90) and
// Z(90, 180) therefore meet at z 90, and the network joins them there.
AI::Path* Z(float from, float to, int n = 10, int difficulty = 0) {
    const float a[3] = {0, 0, from}, b[3] = {0, 0, to};
    return Line(a, b, n, difficulty);
}

TEST(WeightedGraphTest, ShortestPaths) {
    // Two parallel paths between the same nodes: 100 m straight, and 120 m as 10 up, 100 along,
    // 10 down.
    AI::AINetwork net;
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 100};
    AI::Path* shorter = Line(a, b, 2);
    std::vector<AI::Segment> bent(4);
    bent[1].y = 10;
    bent[2].y = 10, bent[2].z = 100;
    bent[3].z = 100;
    AI::Path* longer = new AI::Path;
    longer->setSegments(bent.data(), 4, "long");
    // The edges below read their node indices from the paths, so both paths join the network
    // first. They share both ends, which leaves just nodes 0 and 1.
    net.addPath(shorter);
    net.addPath(longer);
    AI::PathSequence seq;
    AI::WeightedGraph graph;
    for (int i = 0; i < net.getNodeCount(); ++i) graph.addNode(*net.getNode(i));
    // The longer path goes in first, so the right answer cannot come from taking the first edge
    // stored.
    graph.addEdge(longer);
    graph.addEdge(shorter);
    EXPECT_NEAR(graph.getShortestPath(0, 1, &seq), 100.01f, 1e-3);
    ASSERT_EQ(seq.count(), 1);
    EXPECT_EQ(seq.get(0), shorter);

    // Source and destination are the same node: nothing is walked, and the path left in seq by the
    // search before is cleared.
    EXPECT_EQ(graph.getShortestPath(1, 1, &seq), 0.0f);
    EXPECT_EQ(seq.count(), 0);

    // Three zero-length hops, and a node no edge reaches.
    AI::WeightedGraph chain;
    AI::NetworkNode node{};
    for (int i = 0; i < 5; ++i) chain.addNode(node);
    std::vector<std::unique_ptr<AI::Path>> zero;
    for (int i = 0; i < 3; ++i) {
        zero.emplace_back(Z(0, 0, 2));
        // These paths join no network, so their node indices are set by hand to form the chain
        // 0-1-2-3, and the unique_ptrs own them. Node 4 gets no edge.
        zero.back()->SetNodeIndex(0, i);
        zero.back()->SetNodeIndex(1, i + 1);
        chain.addEdge(zero.back().get());
    }
    // Three hops of length 0 cost 3 * 0.01 = 0.03, so even here each hop has its price. The
    // sequence runs from source to destination, with the hop out of node 0 first.
    EXPECT_NEAR(chain.getShortestPath(0, 3, &seq), 0.03f, 1e-5);
    EXPECT_EQ(seq.count(), 3);
    EXPECT_EQ(seq.get(0), zero[0].get());
    EXPECT_EQ(chain.getShortestPath(0, 4, &seq), FLT_MAX);
    EXPECT_EQ(seq.count(), 0);
}

TEST(WeightedGraphTest, ShortestDistanceBetweenPositions) {
    AI::AINetwork net;
    AI::Path* p1 = Z(0, 100, 11);
    const float c[3] = {100, 0, 100}, b[3] = {0, 0, 100};
    AI::Path* p2 = Line(c, b, 11);  // ends where p1 ends
    net.addPath(p1);
    net.addPath(p2);
    AI::PathSequence seq;
    // A start value other than -1 proves that the call writes the exit node itself.
    int exit = 7;
    float d = 0;
    const float at10[3] = {0, 0, 10}, at25[3] = {0, 0, 25};
    net.shortestDistance(p1, 1, at10, p1, 2, at25, &seq, &exit, &d);
    EXPECT_NEAR(d, 15.0f, 1e-4);
    EXPECT_EQ(exit, -1);
    // On one path the distance is signed: 25 to 10 gives -15, and no node is passed, so the exit
    // stays -1.
    net.shortestDistance(p1, 2, at25, p1, 1, at10, &seq, &exit, &d);
    EXPECT_NEAR(d, -15.0f, 1e-4);

    const float q1[3] = {0, 0, 30}, q2[3] = {80, 0, 100};  // 20 m along p2
    // From z 30 it is 70 m to the shared node, then 80 m back along p2, which runs from x 100 to x
    // 0. The sequence holds only paths lying between the two, and these meet directly.
    net.shortestDistance(p1, 3, q1, p2, 2, q2, &seq, &exit, &d);
    EXPECT_NEAR(d, 70.0f + 80.0f, 1e-3);
    EXPECT_EQ(exit, p1->GetNodeIndex(1));
    EXPECT_EQ(seq.count(), 0);
}

class PathFinderTest : public testing::Test {
protected:
    // Places the finder on the path at the segment, driving in the direction.
    void Place(AI::Path* path, int segment, int direction) {
        // The walker stands on the node the vehicle comes from: node 0 when driving forward, node
        // 1 when driving back.
        AI::NetworkWalker walker(&net, path->GetNodeIndex(direction > 0 ? 0 : 1));
        walker.setPath(path);
        finder.setFrom(walker, segment, direction, nullptr);
    }
    // Declared before the finder and so destroyed after it, since the finder's cursors point at
    // paths this network owns.
    AI::AINetwork net;
    AI::PathFinder finder;
};

TEST_F(PathFinderTest, OffsetsCrossIntoTheNextPathAndClamp) {
    AI::Path* current = Z(0, 90);
    AI::Path* next = Z(90, 180);
    AI::Path* behind = Z(-90, 0);
    for (AI::Path* p : {current, next, behind}) net.addPath(p);

    Place(current, 8, 1);
    ASSERT_EQ(finder.getNextPath(), next);
    EXPECT_EQ(finder.next().segment(), 0);
    EXPECT_EQ(finder.segmentAhead(1), current->GetSegment(9));
    // Segment 9 of this path and segment 0 of the next are the same point at z 90, and it counts
    // once: from z 80, one step is z 90 and two steps are z 100, segment 1 of the next path.
    EXPECT_EQ(finder.segmentAhead(2), next->GetSegment(1));
    EXPECT_EQ(finder.segmentAhead(50), next->GetSegment(9));
    EXPECT_EQ(finder.maxOffsetAhead(0), 1 + 10);
    EXPECT_EQ(finder.minOffsetBehind(0), -8);

    Place(current, 1, -1);
    ASSERT_EQ(finder.getNextPath(), behind);  // entered at its end node going back
    EXPECT_EQ(finder.next().direction(), -1);
    EXPECT_EQ(finder.segmentAhead(1), current->GetSegment(0));
    // Going back from z 10, one step reaches z 0 and two reach z -10, which is -90 + 8 * 10 on the
    // path behind.
    EXPECT_EQ(finder.segmentAhead(2), behind->GetSegment(8));
    EXPECT_EQ(finder.pathAhead(-50), current);  // nothing behind: clamped on the current path
    EXPECT_EQ(finder.segmentAhead(-50), current->GetSegment(9));
}

TEST_F(PathFinderTest, PositionsAheadInOneWalkMatchEachOffset) {
    AI::Path* current = Z(0, 90);
    AI::Path* next = Z(90, 180);
    AI::Path* behind = Z(-90, 0);
    for (AI::Path* p : {current, next, behind}) net.addPath(p);
    // Both directions, near each end: offsets inside the current path, in the neighbours and
    // clamped past them.
    const int places[][2] = {{8, 1}, {1, 1}, {1, -1}, {8, -1}};
    for (const auto& place : places) {
        Place(current, place[0], place[1]);
        const float* walked[61];
        // The 61 offsets from -30 to 30 land in walked[0] to walked[60], so offset n is at n + 30.
        // Pointers are compared, so both ways must reach the very same segment, clamped ones
        // included.
        finder.positionsAhead(-30, 30, walked);
        for (int n = -30; n <= 30; ++n)
            EXPECT_EQ(walked[n + 30], finder.positionAhead(n)) << place[0] << " " << place[1] << " offset " << n;
    }
    AI::PathFinder none;
    const float* walked[3];
    // A finder without a path must still fill each entry, with the same fallback that
    // positionAhead gives.
    none.positionsAhead(-1, 1, walked);
    for (int n = -1; n <= 1; ++n) EXPECT_EQ(walked[n + 1], none.positionAhead(n));
}

TEST_F(PathFinderTest, ALoneEndTurnsTheVehicleRound) {
    AI::Path* only = Z(0, 90);
    net.addPath(only);
    Place(only, 8, 1);
    EXPECT_EQ(finder.getNextPath(), only);
    EXPECT_EQ(finder.next().direction(), -1);
    // The next cursor starts at segment 9, the end where the vehicle arrives, because it drives
    // the same path back.
    EXPECT_EQ(finder.next().segment(), 9);
}

TEST_F(PathFinderTest, TargetAheadOnTheRacingLine) {
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 90};
    AI::Path* current = Line(a, b, 10, 0, 2.0f);  // racing line 2 m to the left
    AI::Path* next = Z(90, 180);
    net.addPath(current);
    net.addPath(next);
    Place(current, 2, 1);
    float target[3], speed;
    const AI::Segment* segment;
    AI::SegmentFrame frame;
    const float behind[3] = {0, 0, -10};  // 30 m behind segment 2 (z 20)
    // The vehicle is 30 m short of its segment and asks for only 20 m, so the target stays on
    // segment 2 instead of falling before it.
    ASSERT_TRUE(finder.targetAhead(target, &speed, &segment, &frame, 20, behind, false));
    EXPECT_EQ(segment, current->GetSegment(2));
    EXPECT_FLOAT_EQ(target[0], 2.0f);
    EXPECT_FLOAT_EQ(target[2], 20.0f);

    const float past[3] = {0, 0, 23};  // 3 m past it: the target lies 23 m on
    ASSERT_TRUE(finder.targetAhead(target, &speed, &segment, &frame, 20, past, false));
    // The 3 m already driven past segment 2 are added to the 20 m asked for: z 20 + 23 = 43,
    // between segments 4 and 5.
    EXPECT_NEAR(target[2], 43.0f, 1e-4);
    EXPECT_FLOAT_EQ(speed, 60.0f);
    int offset;
    // The walk goes by whole segments, 10, 20, 30, and stops at the first sum above 23, three
    // segments on.
    EXPECT_FLOAT_EQ(finder.lookAhead(23, &offset, nullptr), 30.0f);
    EXPECT_EQ(offset, 3);

    EXPECT_FALSE(finder.targetAhead(target, &speed, &segment, &frame, -1, past, false));
    finder.reset();
    EXPECT_FALSE(finder.targetAhead(target, &speed, &segment, &frame, 20, past, false));
}

TEST_F(PathFinderTest, TurnRoundSwapsAndReverses) {
    AI::Path* current = Z(0, 90);
    AI::Path* next = Z(90, 180);
    AI::Path* behind = Z(-90, 0);
    for (AI::Path* p : {behind, current, next}) net.addPath(p);
    Place(behind, 9, 1);
    ASSERT_EQ(finder.getNextPath(), current);
    AI::NetworkWalker walker(&net, current->GetNodeIndex(0));
    walker.setPath(current);
    // Moving on from the path behind is what fills the previous cursor; placing the finder
    // straight on this path would leave it empty.
    finder.setFrom(walker, 0, 1, nullptr);
    ASSERT_EQ(finder.getPreviousPath(), behind);
    ASSERT_EQ(finder.getNextPath(), next);
    finder.turnRound();
    EXPECT_EQ(finder.getPreviousPath(), next);
    EXPECT_EQ(finder.getNextPath(), behind);
    EXPECT_EQ(finder.getDirection(), -1);
    EXPECT_EQ(finder.next().direction(), -1);
}

TEST_F(PathFinderTest, CursorAssertsAndKeepsToThePath) {
    AI::Path* path = Z(0, 90);
    net.addPath(path);
    std::vector<std::string> boxes;
    // The hook records the text of each assert box and answers Ignore, so the test can go on past
    // a failed assert and check the fallback value.
    Win_SetMessageBoxHook([&boxes](const MsgBoxInfo& box) {
        boxes.push_back(box.text);
        return IDIGNORE;
    });
    auto asserted = [&boxes](const char* text) {
        for (const std::string& b : boxes)
            if (b.find(text) != std::string::npos) return true;
        return false;
    };
    AI::PathCursor cursor;
    cursor.setPath(path);
    EXPECT_EQ(cursor.firstSegment(), path->GetFirstSegment());  // no direction yet
    EXPECT_TRUE(asserted("m_direction"));
    cursor.setDirection(-1);
    const struct {
        int index;
        const char* message;
        int expected;
    } cases[] = {{-1, "index >= 0", 0}, {10, "index < m_path->GetNumSegments()", 9}, {4, nullptr, 4}};
    for (const auto& c : cases) {
        boxes.clear();
        EXPECT_EQ(cursor.segmentAt(c.index), path->GetSegment(c.expected)) << c.index;
        if (c.message) {
            EXPECT_TRUE(asserted(c.message)) << c.index;
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
    // In direction -1 the first segment is the one driven first, which is the path's last.
    EXPECT_EQ(cursor.firstSegment(), path->GetLastSegment());
    EXPECT_EQ(cursor.lastSegment(), path->GetFirstSegment());
    // The hook refers to the local boxes, so it must be gone before this function returns.
    Win_SetMessageBoxHook(nullptr);
}

TEST_F(PathFinderTest, LookAheadPositionFollowsTheOffsetSet) {
    AI::Path* current = Z(0, 90);
    AI::Path* next = Z(90, 180);
    net.addPath(current);
    net.addPath(next);
    Place(current, 2, 1);
    EXPECT_EQ(finder.lookAheadPosition(), current->GetSegment(3)->position());  // one segment ahead
    int offset = 0;
    // From segment 2, 10 and 20 m do not exceed 25 but 30 does, so the offset becomes 3 and the
    // position that of segment 5.
    EXPECT_FLOAT_EQ(finder.setLookAhead(25, &offset), 30.0f);
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(finder.lookAheadPosition(), current->GetSegment(5)->position());
    // Asking past every path known stops at the next path's end.
    finder.setLookAhead(1000, &offset);
    EXPECT_EQ(finder.lookAheadPosition(), next->GetSegment(9)->position());
    finder.reset();
    const float* origin = finder.lookAheadPosition();
    // After a reset the position is still readable and holds zeros, so callers need no null check.
    EXPECT_EQ(origin[0] + origin[1] + origin[2], 0.0f);
}

}  // namespace pathfinder_test
