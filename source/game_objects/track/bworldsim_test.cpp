/*
 * Builds small worlds of a few rectangles so that each quad, height and normal the ground search
 * returns can be worked out by hand. Most tests lay ground, zero a SimPos, ask for a point and
 * then inspect that SimPos. It carries the cached quad from one query to the next, so a test
 * zeroes it again, or sets its fields by hand, whenever it needs a real search. Compartments are
 * then loaded, changed or unloaded between queries to see when a cached answer or a remembered
 * miss stops counting. One test covers the streamer's ring arithmetic, on which the order of the
 * search rests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/qquaddata.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/utilities/debug/ssassert.h"

namespace bworldsim_test {

using worldtest::Quad;

// BuildGrid takes just the cell size and works on the quads already in the mesh, so the list has
// to be filled first.
datakit::MeshSim Mesh(const std::vector<datakit::MeshQuad>& quads, float cell = 10.0f) {
    datakit::MeshSim mesh;
    mesh.quads = quads;
    mesh.BuildGrid(cell);
    return mesh;
}

TEST(WorldSim, HeightWindowOfTwoAboveThePoint) {
    worldtest::TestWorld world;
    world.SetGround({Quad(0, 0, 10, 10, 5.0f)});
    SimPos pos;
    BWorldSim_InitPos(&pos);
    // The window is strict: 3.1 + 2 = 5.1 is above corner 0 at 5 and passes, while 3.0 + 2 = 5.0
    // is not and fails.
    const float close[3] = {5, 3.1f, 5}, far[3] = {5, 3.0f, 5};
    EXPECT_EQ(1, BWorldSim_FindQuad(close, &pos));
    // Without this the quad cached by the first query would answer the second, and the cache makes
    // no height test.
    BWorldSim_InitPos(&pos);
    EXPECT_EQ(0, BWorldSim_FindQuad(far, &pos));
    SimPos cleared;
    BWorldSim_InitPos(&cleared);
    // Comparing raw bytes works because both structs were zeroed whole with memset, padding
    // included.
    EXPECT_EQ(0, std::memcmp(&cleared, &pos, sizeof(pos))) << "a failed search clears the position";
}

TEST(WorldSim, StackedQuadsPreferTheOneWithinReach) {
    struct Case {
        float first, second;  // corner-0 heights, listed in this order
        // With the point at height 0, the first quad whose corner 0 is above -2 ends the search;
        // lower ones are kept as a fallback, each replacing the last. So {-5, -1} goes on to quad
        // 1, {-1, -5} stops at quad 0, and {-5, -7} has none within reach and ends with the last
        // listed, even though it is the deeper.
        int expected;
    } cases[] = {{-5.0f, -1.0f, 1}, {-1.0f, -5.0f, 0}, {-5.0f, -7.0f, 1}};
    for (const Case& c : cases) {
        worldtest::TestWorld world;
        world.SetGround({Quad(0, 0, 10, 10, c.first), Quad(0, 0, 10, 10, c.second)});
        SimPos pos;
        BWorldSim_InitPos(&pos);
        const float p[3] = {5, 0, 5};
        ASSERT_EQ(1, BWorldSim_FindQuad(p, &pos));
        EXPECT_EQ(world.streamer.GetCompartmentSimData(0, 0)->GetQuad(c.expected), pos.eQuad) << c.first;
    }
}

TEST(WorldSim, OverpassLevelsOfTheCachedQuad) {
    worldtest::TestWorld world;
    datakit::MeshQuad bridge = Quad(0, 0, 10, 10, 0.5f), road = Quad(0, 0, 10, 10, 0.0f), plain = Quad(20, 0, 30, 10, 0);
    bridge.level = 2;
    road.level = 1;
    // The list order gives the indices used below: road 0, bridge 1, plain 2 and an unlevelled
    // quad 3.
    world.SetGround({road, bridge, plain, Quad(0, 0, 10, 10, -0.5f)});
    const QQuadData* data = world.streamer.GetCompartmentSimData(0, 0);
    SimPos pos;
    BWorldSim_InitPos(&pos);
    const float onBridgeOnly[3] = {25, 0, 5};
    // A hand-made cache entry needs both the quad and its corner copy: the point is tested against
    // the copy, and the x of corner 0 must agree in both.
    pos.eQuad = data->GetQuad(1);  // cached: the level-2 bridge, seen from outside its outline
    std::memcpy(pos.privateVerts, data->GetQuad(1)->vert, sizeof(pos.privateVerts));
    const float under[3] = {5, 0, 5};
    ASSERT_EQ(1, BWorldSim_FindQuad(under, &pos)) << "answered from the cache";
    EXPECT_EQ(data->GetQuad(1), pos.eQuad);
    // The point is outside the cached bridge, so a search runs with the bridge's level 2; the quad
    // there has level 0 and is accepted.
    ASSERT_EQ(1, BWorldSim_FindQuad(onBridgeOnly, &pos));
    EXPECT_EQ(data->GetQuad(2), pos.eQuad) << "level 0 matches every level";
    pos.eQuad = data->GetQuad(1);
    std::memcpy(pos.privateVerts, data->GetQuad(2)->vert, sizeof(pos.privateVerts));
    // The quad's own corner 0 has x 0, so 99 makes the cache fail while the quad still counts as
    // loaded and passes on level 2. The road is listed first and is within reach, so it would win
    // if the level were ignored.
    pos.privateVerts[0][0] = 99.0f;  // forces the search
    ASSERT_EQ(1, BWorldSim_FindQuad(under, &pos));
    EXPECT_EQ(data->GetQuad(1), pos.eQuad) << "the level-1 road is skipped";
}

TEST(WorldSim, CacheAnswersWithoutAHeightTestUntilTheCompartmentReloads) {
    worldtest::TestWorld world;
    world.SetGround({Quad(0, 0, 10, 10, 0)});
    SimPos pos;
    BWorldSim_InitPos(&pos);
    const float p[3] = {5, 0, 5}, high[3] = {5, 50, 5};
    ASSERT_EQ(1, BWorldSim_FindQuad(p, &pos));
    // FindQuad zeroes this word once it gets past the cache, so a surviving 7 proves that no
    // search ran.
    pos.cacheWord = 7;
    EXPECT_EQ(1, BWorldSim_FindQuad(high, &pos));
    EXPECT_EQ(7, pos.cacheWord) << "the cache leaves the position alone";
    // Other ground in the same memory: corner 0 moved, a full search follows (the quad, now
    // 2 or more below, is still the only one there).
    QQuad* q = world.streamer.GetCompartmentSimData(0, 0)->GetQuad(0);
    q->vert[0][0] = 1.0f;
    EXPECT_EQ(1, BWorldSim_FindQuad(high, &pos));
    EXPECT_EQ(0, pos.cacheWord);
    EXPECT_EQ(1.0f, pos.privateVerts[0][0]);
    // A compartment that unloaded is no longer read through the cache.
    q->vert[0][0] = 0.0f;
    // The corner copy still holds x 1 from the last search, so this query searches again and
    // leaves a valid cache entry for the unloading to invalidate.
    ASSERT_EQ(1, BWorldSim_FindQuad(p, &pos));
    world.Clear();
    EXPECT_EQ(0, BWorldSim_FindQuad(p, &pos));
    EXPECT_EQ(nullptr, pos.eQuad);
}

TEST(WorldSim, SearchesTheThreeAroundThePlayerThenEveryLoadedSlot) {
    worldtest::TestWorld world;
    for (int n = 0; n < 3; ++n) world.SetCompartment(n, Mesh({Quad(n * 10.0f, 0, n * 10.0f + 10, 10, 0)}));
    world.SetCompartment(5, Mesh({Quad(100, 0, 110, 10, 0)}));
    world.streamer.SetNumCompartments(3);
    // With slot 1 current, the search asks slot 1, then 2, then 0. Slot 5 lies beyond the count of
    // three, so x = 105 is found only by the final pass over all slots.
    world.streamer.SetCurrentCompartment(0, 1);
    for (float x : {5.0f, 15.0f, 25.0f, 105.0f}) {
        SimPos pos;
        BWorldSim_InitPos(&pos);
        const float p[3] = {x, 0, 5};
        EXPECT_EQ(1, BWorldSim_FindQuad(p, &pos)) << x;
    }
    const float edge[3] = {10, 0, 10};
    SimPos pos;
    BWorldSim_InitPos(&pos);
    EXPECT_EQ(1, BWorldSim_FindQuad(edge, &pos)) << "a point on an edge is inside";
}

TEST(WorldSim, GroundHeightsAndTheReversedFrame) {
    worldtest::TestWorld world;
    const float n[3] = {0.0f, 0.8f, 0.6f};
    world.SetGround({Quad(0, -20, 10, 0, 2.0f, n, 9)});
    SimPos pos;
    BWorldSim_InitPos(&pos);
    float p[3] = {5, 16, -10};  // corner 0 lies at 17
    // Quad's height argument is the plane's height at x = z = 0. At z = -10 that gives 2 + 7.5 =
    // 9.5, and at corner 0, z = -20, it gives 17, which a point at 16 still reaches. The height
    // above ground is 16 - 9.5 = 6.5.
    const float expected = 2.0f - (-10.0f * 0.6f) / 0.8f;
    float height = 0;
    ASSERT_TRUE(BWorldSim_GetGroundHeight(&pos, p, &height));
    EXPECT_NEAR(p[1] - expected, height, 1e-3f);
    ASSERT_EQ(1, BWorldSim_PutOnGround(&pos, p));
    EXPECT_NEAR(expected, p[1], 1e-3f);
    EXPECT_EQ(9, pos.surface);

    // Negating z gives the same sim point as before. The ground point keeps the caller's z of 10,
    // and the normal's z changes sign from 0.6 to -0.6.
    const float reversed[3] = {5, 16, 10};
    const QQuad* quad = nullptr;
    float ground[3], normal[3];
    ASSERT_TRUE(BWorldSim_GroundUnderPoint(reversed, &quad, ground, normal));
    EXPECT_EQ(pos.eQuad, quad);
    EXPECT_NEAR(expected, ground[1], 1e-3f);
    EXPECT_EQ(10.0f, ground[2]);
    EXPECT_NEAR(-0.6f, normal[2], 1e-3f);
    const float off[3] = {50, 1, 50};
    EXPECT_FALSE(BWorldSim_GroundUnderPoint(off, &quad, ground, normal));
    EXPECT_EQ(nullptr, quad);
    EXPECT_EQ(1.0f, normal[1]);
    EXPECT_EQ(50.0f, ground[2]);
    // Starts away from zero so that the check shows the failing call writes its output.
    float missing = 5.0f;
    EXPECT_FALSE(BWorldSim_GetGroundHeight(&pos, off, &missing));
    EXPECT_EQ(0.0f, missing);
}

// A point that found no ground asks again once ground comes or goes, in any compartment.
TEST(WorldSim, GroundUnderAPointThatMissedIsFoundOnceItsCompartmentLoads) {
    auto MeshOf = [](const datakit::MeshQuad& quad) {
        datakit::MeshSim mesh;
        mesh.quads = {quad};
        mesh.BuildGrid(100.0f);
        return mesh;
    };
    worldtest::TestWorld world;
    world.SetCompartment(0, MeshOf(Quad(100, 100, 110, 110, 0)));
    const float at[3] = {5, 10, -5};
    const QQuad* quad = nullptr;
    float ground[3], normal[3];
    // The first ask searches and records the miss; the next two are answered from that record, as
    // neither the world nor its ground has changed.
    for (int ask = 0; ask < 3; ++ask) EXPECT_FALSE(BWorldSim_GroundUnderPoint(at, &quad, ground, normal)) << ask;
    world.SetCompartment(3, MeshOf(Quad(0, 0, 10, 10, 2.0f)));
    ASSERT_TRUE(BWorldSim_GroundUnderPoint(at, &quad, ground, normal)) << "ground loaded in another compartment";
    EXPECT_EQ(2.0f, ground[1]);
    world.streamer.GetCompartmentSimData(3, 0)->Unload();
    EXPECT_FALSE(BWorldSim_GroundUnderPoint(at, &quad, ground, normal));
    EXPECT_EQ(nullptr, quad);
    EXPECT_EQ(-5.0f, ground[2]);
    EXPECT_EQ(1.0f, normal[1]);
    world.SetCompartment(3, MeshOf(Quad(0, 0, 10, 10, 4.0f)));
    ASSERT_TRUE(BWorldSim_GroundUnderPoint(at, &quad, ground, normal)) << "and again after an unload";
    EXPECT_EQ(4.0f, ground[1]);
    // Another world at all is looked into afresh.
    worldtest::TestWorld other;
    other.SetGround({Quad(0, 0, 10, 10, 6.0f)});
    ASSERT_TRUE(BWorldSim_GroundUnderPoint(at, &quad, ground, normal));
    EXPECT_EQ(6.0f, ground[1]);
}

TEST(WorldSim, RingProbeNeedsGroundAllRound) {
    worldtest::TestWorld world;
    world.SetGround({Quad(-10, -10, 10, 10, 0)});
    const float centre[3] = {0, 0, 0}, nearEdge[3] = {9.5f, 0, 0};
    EXPECT_TRUE(BWorldSim_ProbeRing(centre, 4.0f));
    // The first probe goes to x = 9.5 + 1 = 10.5, past the edge at 10.
    EXPECT_FALSE(BWorldSim_ProbeRing(nearEdge, 1.0f));
    world.SetGround({Quad(-10, -10, 10, 10, 0), Quad(-1, -1, 1, 1, 0)});
    // A free spot comes from half a diagonal beyond a quad's corner 0.
    float spot[3] = {};
    EXPECT_TRUE(world.streamer.GetCompartmentSimData(0, 0)->FindFreeSpot(spot));
    // Corner 0 of the small quad is at -1 and half its side is 1, giving -2, which still lies on
    // the large quad.
    EXPECT_FLOAT_EQ(-2.0f, spot[0]);
    EXPECT_FLOAT_EQ(-2.0f, spot[2]);
}

TEST(WorldSim, QuadShadeOfTheBody) {
    Newton_InitPool();
    worldtest::TestWorld world;
    datakit::MeshQuad q = Quad(0, 0, 10, 10, 0);
    // The shades add up to 101, so the mean of 25.25 also shows that the division is not done in
    // integers.
    q.shade[0] = 10, q.shade[1] = 20, q.shade[2] = 30, q.shade[3] = 41;
    world.SetGround({q});
    Newton* body = Newton_Alloc();
    EXPECT_FLOAT_EQ(128.0f, BWorldSim_GetQuadShade(body));
    const float p[3] = {5, 0, 5};
    ASSERT_EQ(1, BWorldSim_FindQuad(p, &body->groundPos));
    EXPECT_FLOAT_EQ(25.25f, BWorldSim_GetQuadShade(body));
    // The compartment goes (a jump of the player's compartments) before the body is stepped
    // again: its cached quad is gone with it.
    world.streamer.GetCompartmentSimData(0, 0)->Unload();
    EXPECT_EQ(nullptr, BWorldSim_LoadedGroundQuad(body));
    EXPECT_FLOAT_EQ(128.0f, BWorldSim_GetQuadShade(body));
    Newton_InitPool();
}

TEST(Streamer, RingAndCompartments) {
    worldtest::TestWorld world;
    Streamer& s = world.streamer;
    s.SetNumCompartments(2);
    EXPECT_EQ(1, s.CompartmentAfter(0));
    EXPECT_EQ(0, s.CompartmentAfter(1));
    EXPECT_EQ(1, s.CompartmentBefore(0));
    // In a ring of two, two steps either way lead back to the same slot.
    EXPECT_EQ(0, s.CompartmentTwoAfter(0));
    EXPECT_EQ(1, s.CompartmentTwoAfter(1));
    EXPECT_EQ(0, s.CompartmentTwoBefore(0));
    s.SetNumCompartments(5);
    // Wrapping by five: 4 + 2 = 6 becomes 1, and 0 - 2 becomes 3.
    EXPECT_EQ(1, s.CompartmentTwoAfter(4));
    EXPECT_EQ(3, s.CompartmentTwoBefore(0));
    EXPECT_EQ(4, s.CompartmentTwoBefore(1));
    EXPECT_EQ(4, s.CompartmentAfter(3));
    EXPECT_EQ(6, s.CompartmentAfter(5)) << "computed all the same";
    EXPECT_STREQ("c >= 0 && c < m_numCompartments", gAssertExpression);
    s.SetCurrentCompartment(0, 4);
    // Index 0 is the compartment after the current one, 1 the current one and 2 the one before;
    // with slot 4 of five current, the one after wraps to slot 0.
    EXPECT_EQ(s.GetCompartmentSimData(0, 0), s.GetCompartment(0, 0));
    EXPECT_EQ(s.GetCompartmentSimData(4, 0), s.GetCompartment(1, 0));
    EXPECT_EQ(s.GetCompartmentSimData(3, 0), s.GetCompartment(2, 0));
    EXPECT_EQ(nullptr, s.GetCompartment(3, 0));
    // A count above the limit is cut to 47 rather than refused.
    s.SetNumCompartments(60);
    EXPECT_EQ(47, s.GetNumCompartments());
}

TEST(WorldSim, ZeroCellSizeFindsNothing) {
    worldtest::TestWorld world;
    datakit::MeshSim mesh = Mesh({Quad(0, 0, 10, 10, 0)});
    // The quad does cover the point, so only the zero cell size can make the lookup come back
    // empty.
    mesh.cellSize[1] = 0.0f;
    world.SetCompartment(0, mesh);
    SimPos pos;
    BWorldSim_InitPos(&pos);
    const float p[3] = {5, 0, 5};
    EXPECT_EQ(0, BWorldSim_FindQuad(p, &pos));
    EXPECT_FALSE(BWorldSim_IsPointInCompartment(world.streamer.GetCompartmentSimData(0, 0), p));
}

}  // namespace bworldsim_test
