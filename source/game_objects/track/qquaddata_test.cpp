/*
 * Tests the mesh grid on small blobs built in memory, and on one loaded from a file. Most tests
 * describe a mesh, turn it into bytes with WriteMeshSim, attach them and then ask for cells, quads
 * or wall crossings; others damage the bytes first and expect a refusal. Since Attach writes
 * addresses into an aligned blob, the bytes have to outlive the QQuadData that reads them. The
 * last test tries LineMissesBox against the exact crossing test on thousands of generated
 * segments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "pc/tarn/filetestkit.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/qquaddata.h"
#include "source/utilities/math/mathkrv.h"
#include "tools/datakit/lib/meshsim.h"

namespace qquaddata_test {

// A flat square quad of the given size with its corner 0 at (x, z).
datakit::MeshQuad Square(float x, float z, float size, float y = 0.0f) {
    datakit::MeshQuad q;
    const float c[4][2] = {{x, z}, {x + size, z}, {x + size, z + size}, {x, z + size}};
    for (int i = 0; i < 4; ++i) {
        q.vert[i][0] = c[i][0];
        q.vert[i][1] = y;
        q.vert[i][2] = c[i][1];
    }
    return q;
}

// The blob of a mesh, attached; the bytes live as long as the fixture.
struct Attached {
    // Declared before data so that the bytes exist when Attach runs and are destroyed after the
    // object that points into them.
    datakit::Bytes bytes;
    QQuadData data;
    explicit Attached(const datakit::MeshSim& mesh) : bytes(datakit::WriteMeshSim(mesh)) {
        EXPECT_TRUE(data.Attach(bytes.data(), uint32_t(bytes.size())));
    }
};

TEST(QQuadData, CellsRoundToTheNearestTiesToEven) {
    datakit::MeshSim mesh;
    mesh.quads.push_back(Square(-5, -5, 10));
    mesh.origin[0] = mesh.origin[1] = 0.0f;
    mesh.columns = 2;
    mesh.rows = 1;
    mesh.lists = {{0}, {}};
    mesh.wallCounts = {0, 0};
    Attached a(mesh);
    // The cells are 10 wide with cell 0 centred on 0, so 5.0 is the tie 0.5 and goes to column 0,
    // while 15.0 is the tie 1.5 and goes to 2, off a grid of two columns. -5.1 rounds to -1 and is
    // off the other side.
    struct Case {
        float x;
        int column;  // -1: none
    } cases[] = {{4.9f, 0}, {5.1f, 1}, {5.0f, 0}, {14.9f, 1}, {15.0f, -1}, {-4.9f, 0}, {-5.1f, -1}, {15.1f, -1}};
    for (const Case& c : cases) {
        const float p[3] = {c.x, 0.0f, 0.0f};
        QQuadCell* cell = a.data.GetCell(p);
        EXPECT_EQ(c.column < 0 ? nullptr : a.data.GetCellAt(float(c.column), 0.0f), cell) << c.x;
    }
    // Column -3 and row 10 are pulled back to the only row and the first column.
    const float far[3] = {-30.0f, 0.0f, 99.0f};
    int column = -1, row = -1;
    a.data.GetCellIndexClamped(far, &column, &row);
    EXPECT_EQ(0, column);
    EXPECT_EQ(0, row);
    EXPECT_EQ(0u, a.data.GetCellAt(1, 0)->list) << "a cell without quads keeps its stored word";
}

TEST(QQuadData, ZeroCellSizePutsEveryPointOutside) {
    datakit::MeshSim mesh = datakit::BuildRoad({{0, 0}, {0, 20}}, 6, 0, 1, 10);
    // One side at zero is enough for GetCell to refuse before it divides.
    mesh.cellSize[0] = 0.0f;
    Attached a(mesh);
    const float p[3] = {0, 0, 5};
    EXPECT_EQ(nullptr, a.data.GetCell(p));
    EXPECT_FALSE(a.data.IsPointOnCell(p));
}

TEST(QQuadData, NoQuadsPutsTheGridAtOffsetEight) {
    datakit::MeshSim mesh;
    mesh.origin[0] = 3.0f;
    mesh.columns = mesh.rows = 1;
    mesh.lists = {{}};
    mesh.wallCounts = {0};
    datakit::Bytes bytes = datakit::WriteMeshSim(mesh);
    // The header, the grid header and a single cell, with no quad bytes between them.
    ASSERT_EQ(8u + 24 + 8, bytes.size());
    QQuadData data;
    ASSERT_TRUE(data.Attach(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(0u, data.GetNumQuads());
    const uint16_t entry = 0;
    float* verts[4];
    EXPECT_EQ(nullptr, data.GetQuadVerts(&entry, verts));
    const float p[3] = {3, 0, 0};
    // The cell is there although its list is empty, so the lookup succeeds and only the search for
    // a quad fails.
    EXPECT_NE(nullptr, data.GetCell(p));
    EXPECT_FALSE(data.IsPointOnCell(p));
}

TEST(QQuadData, KeepsAStoredWordOfACellWithoutQuads) {
    datakit::MeshSim mesh;
    mesh.quads.push_back(Square(0, 0, 10));
    mesh.columns = 3;
    mesh.rows = 1;
    mesh.lists = {{0}, {}, {0}};
    mesh.wallCounts = {0, 0, 0};
    datakit::Bytes bytes = datakit::WriteMeshSim(mesh);
    const size_t cells = 8 + 64 + 24;
    const uint32_t marker = 0x12345678;
    // The second cell starts 8 bytes into the cell array and its list word 4 bytes further, at
    // byte 108 of the blob.
    std::memcpy(&bytes[cells + 8 + 4], &marker, 4);
    QQuadData data;
    ASSERT_TRUE(data.Attach(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(marker, data.GetCellAt(1, 0)->list);
    // The empty cell takes no room among the lists, so the third cell's list starts one entry
    // after the first cell's.
    EXPECT_EQ(QQuadData::GetList(data.GetCellAt(0, 0)) + 1, QQuadData::GetList(data.GetCellAt(2, 0)));
}

TEST(QQuadData, RoadQuadsAreFoundInTheirCells) {
    datakit::MeshSim mesh = datakit::BuildRoad({{0, 0}, {0, 20}, {10, 30}}, 6, 2, 5, 8);
    mesh.quads[1].shade[0] = 10;
    Attached a(mesh);
    ASSERT_EQ(2u, a.data.GetNumQuads());
    const float onRoad[3] = {0, 2, 10};
    // The road is 6 wide round x = 0, so its edge lies at 3 and the point at 4 is off it.
    const float onEdge[3] = {3, 2, 10};
    const float beside[3] = {4, 2, 10};
    EXPECT_TRUE(a.data.IsPointOnCell(onRoad));
    EXPECT_TRUE(a.data.IsPointOnCell(onEdge)) << "edges are inside";
    EXPECT_FALSE(a.data.IsPointOnCell(beside));
    const QQuad* q = a.data.GetQuad(1);
    EXPECT_EQ(5, q->surface);
    EXPECT_EQ(10, q->shade[0]);
    EXPECT_EQ(1, q->wall[1]);
    EXPECT_EQ(255, q->wall[2]);
    float n[3];
    QQuadData::DecodeNormal(q, n);
    EXPECT_FLOAT_EQ(0.0f, n[0]);
    // A 16-bit normal cannot hold exactly 1: 32767 decodes to about 0.99997, hence the tolerance.
    EXPECT_NEAR(1.0f, n[1], 1e-4f);
    float* verts[4];
    QQuadData::GetVerts(a.data.GetQuad(0), verts);
    EXPECT_FLOAT_EQ(-3.0f, verts[0][0]);
    EXPECT_FLOAT_EQ(20.0f, verts[2][2]);
}

// An archive read in place can hold the mesh at an odd byte: it reads as the aligned one does.
TEST(QQuadData, AMeshAtAnOddByteReadsAsAnAlignedOne) {
    datakit::Bytes mesh = datakit::WriteMeshSim(datakit::BuildRoad({{0, 0}, {0, 20}, {10, 30}}, 6, 2, 5, 8));
    // The vector's own storage starts on a word, so one byte further is sure to be off it and
    // Attach has to take its copying path.
    datakit::Bytes held(mesh.size() + 1);
    std::memcpy(held.data() + 1, mesh.data(), mesh.size());
    QQuadData data;
    ASSERT_TRUE(data.Attach(held.data() + 1, uint32_t(mesh.size())));
    ASSERT_EQ(2u, data.GetNumQuads());
    const float onRoad[3] = {0, 2, 10}, beside[3] = {4, 2, 10};
    EXPECT_TRUE(data.IsPointOnCell(onRoad));
    EXPECT_FALSE(data.IsPointOnCell(beside));
    EXPECT_EQ(5, data.GetQuad(1)->surface);
    EXPECT_EQ(0, std::memcmp(held.data() + 1, mesh.data(), mesh.size())) << "the held bytes are left as read";
}

TEST(QQuadData, WallsStopOnlySegmentsLeavingTheRoad) {
    datakit::MeshSim mesh = datakit::BuildRoad({{0, 0}, {0, 40}}, 6, 0, 1, 10);
    Attached a(mesh);
    const float inside[3] = {0, 0, 20};
    const float outside[3] = {8, 0, 22};
    const float along[3] = {1, 0, 35};
    // This segment passes x = 3, the road's side, at z = 20.75. The same line walked back is
    // allowed, because a wall stops only the way out.
    EXPECT_FALSE(a.data.SegmentCrossesWall(inside, outside));
    EXPECT_TRUE(a.data.SegmentCrossesWall(outside, inside));
    EXPECT_TRUE(a.data.SegmentCrossesWall(inside, along));
    EXPECT_EQ(1, QQuad_FindCrossedEdge(a.data.GetQuad(0), inside, outside));
    EXPECT_EQ(-1, QQuad_FindCrossedEdge(a.data.GetQuad(0), outside, inside));
}

TEST(QQuadData, FreeSpotFailsAtTheLastQuadsCandidate) {
    datakit::MeshSim mesh;
    mesh.quads = {Square(0, 0, 10), Square(10, 0, 10)};
    mesh.BuildGrid(10);
    Attached a(mesh);
    float p[3] = {1, 1, 1};
    EXPECT_FALSE(a.data.FindFreeSpot(p));
    // The first quad offers -5 and the second 5 in x, and what is left in the point is the second
    // quad's, not the 1 it came in with.
    EXPECT_FLOAT_EQ(10 + 0.5f * (10 - 20), p[0]);
    EXPECT_FLOAT_EQ(0.0f, p[1]);
    EXPECT_FLOAT_EQ(0 + 0.5f * (0 - 10), p[2]);
}

TEST(QQuadData, BadLayoutsAreRefused) {
    const datakit::MeshSim mesh = datakit::BuildRoad({{0, 0}, {0, 20}, {0, 40}}, 6, 0, 1, 10);
    for (datakit::MeshCorruption c : {datakit::kMeshIndexOutOfRange, datakit::kMeshWallCountAboveCount,
                                      datakit::kMeshTruncated, datakit::kMeshHugeQuadCount}) {
        datakit::Bytes bytes = datakit::WriteMeshSim(mesh, c);
        // Kept to show that the check comes before the fix-up: writing addresses into a bad blob
        // would change it.
        const datakit::Bytes before = bytes;
        QQuadData data;
        EXPECT_FALSE(data.Attach(bytes.data(), uint32_t(bytes.size()))) << c;
        EXPECT_FALSE(data.IsLoaded()) << c;
        EXPECT_EQ(before, bytes) << "nothing written into a refused blob";
        const float p[3] = {0, 0, 10};
        EXPECT_EQ(nullptr, data.GetCell(p));
    }
}

TEST(QQuadData, AGridWhoseCellBytesWrapIsRefused) {
    // No quads, a grid of 2147352580 x 1073807362 cells: 8 bytes a cell wraps 64 bits to 64.
    datakit::Bytes bytes = datakit::WriteMeshSim(datakit::MeshSim());
    ASSERT_EQ(32u, bytes.size());
    // Both are below 2^31, so they pass the test for negative sides and only the size comparison
    // can stop them.
    const uint32_t columns = 2147352580u, rows = 1073807362u;
    std::memcpy(bytes.data() + 24, &columns, 4);
    std::memcpy(bytes.data() + 28, &rows, 4);
    // 32 bytes of headers and 64 more: just the size at which a wrapped product would seem to fit.
    bytes.resize(96, 0);
    // Refused by its size, before a single cell past the 96 bytes is read.
    const char* why = nullptr;
    EXPECT_FALSE(QQuadData::CheckLayout(bytes.data(), uint32_t(bytes.size()), &why));
    EXPECT_STREQ(why, "cell records past the end");
    QQuadData data;
    EXPECT_FALSE(data.Attach(bytes.data(), uint32_t(bytes.size())));
    EXPECT_FALSE(data.IsLoaded());
}

// The answer comes before the origin or cell size is read, as those pointers are still null.
TEST(QQuadData, AnUnloadedGridStopsNoSegment) {
    QQuadData data;
    const float p[3] = {0, 0, 0}, q[3] = {10, 0, 10};
    EXPECT_TRUE(data.SegmentCrossesWall(p, q));
}

struct QQuadDataFile : filetestkit::FileSystemTest {
    QQuadDataFile() { folder = "qquadfile"; }
};

TEST_F(QQuadDataFile, LoadFileKeepsItsBufferUntilUnload) {
    const datakit::Bytes bytes = datakit::WriteMeshSim(datakit::BuildRoad({{0, 0}, {0, 20}}, 6, 0, 1, 10));
    Write("mesh.sim", std::string(bytes.begin(), bytes.end()));
    QQuadData data;
    ASSERT_TRUE(data.LoadFile("mesh.sim"));
    const float p[3] = {0, 0, 10};
    // Asked after LoadFile has returned, so it reads the buffer that the object kept.
    EXPECT_TRUE(data.IsPointOnCell(p));
    data.Unload();
    EXPECT_FALSE(data.IsLoaded());
    EXPECT_EQ(nullptr, data.GetCell(p));
}

// A cell is passed over only when no edge between points of its wall box can pass the crossing
// test: tried on segments along, across and beside the box, some on the very line through two of
// its points (where rounding decides the sides); and a road's cells hold their walls' corners.
TEST(QQuadData, AWallBoxIsPassedOverOnlyWhenNoEdgeInItCrosses) {
    uint32_t seed = 12345u;
    auto next = [&seed] {
        // A fixed seed and 32-bit wrapping make the same sequence on every run, so a trial number
        // in a failure can be repeated.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, which gives values from 0 up to but not including
        // 1.
        return float(seed >> 8) / float(1u << 24);
    };
    int missed = 0, reached = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        // Three sizes, so that rounding is tried on large, middling and tiny coordinates.
        const float scale = trial % 3 == 0 ? 1000.0f : (trial % 3 == 1 ? 3.0f : 0.001f);
        const float box[4] = {next() * scale, 0.0f, next() * scale, 0.0f};
        const float full[4] = {box[0], box[0] + next() * scale, box[2], box[2] + next() * scale};
        // Points of the box: its corners, points on its sides and inside.
        float pts[12][3];
        // The first four take u and v from the bits of i, giving (0,0), (1,0), (0,1) and (1,1).
        // The next four have a random v, with u at 0 for even i.
        for (int i = 0; i < 12; ++i) {
            const float u = i < 4 ? float(i & 1) : (i < 8 ? float(i & 1) * next() : next());
            const float v = i < 4 ? float(i >> 1 & 1) : (i < 8 ? next() : next());
            pts[i][0] = full[0] + (full[1] - full[0]) * u;
            pts[i][1] = 0.0f;
            pts[i][2] = full[2] + (full[3] - full[2]) * v;
            // Rounding in the interpolation can put a point just past a side, and LineMissesBox
            // promises nothing for points outside the box.
            pts[i][0] = std::fmin(std::fmax(pts[i][0], full[0]), full[1]);
            pts[i][2] = std::fmin(std::fmax(pts[i][2], full[2]), full[3]);
        }
        // The segment: anywhere round the box, or through two of its points (on their line).
        float p[3], q[3];
        if (trial % 4 == 0) {
            const float* a = pts[trial % 12];
            const float* b = pts[(trial / 12 + 1) % 12];
            // From -2 to 2, so the ends may fall between the two points or beyond either of them.
            const float t = next() * 4.0f - 2.0f, s = next() * 4.0f - 2.0f;
            for (int k = 0; k < 3; ++k) {
                p[k] = a[k] + (b[k] - a[k]) * t;
                q[k] = a[k] + (b[k] - a[k]) * s;
            }
        } else {
            for (int k = 0; k < 3; k += 2) {
                p[k] = full[k == 0 ? 0 : 2] + (next() * 3.0f - 1.0f) * scale;
                // Every fifth trial adds nothing here, which makes p and q the same point and
                // tries a segment of no length.
                q[k] = p[k] + (next() - 0.5f) * (trial % 5 == 0 ? 0.0f : scale);
            }
            p[1] = q[1] = 0.0f;
        }
        // False only means that nothing was proven, so there is nothing to check against the
        // crossing test.
        if (!QQuadData::LineMissesBox(full, p, q)) {
            ++reached;
            continue;
        }
        ++missed;
        // Both orders of every pair are tried, since the crossing test depends on an edge's
        // direction.
        for (const auto& a : pts)
            for (const auto& b : pts) ASSERT_FALSE(Math_SegmentsCrossXZ(a, b, p, q)) << "trial " << trial;
    }
    // Without these the loop could pass by giving one answer throughout and checking nothing.
    EXPECT_GT(missed, 100);
    EXPECT_GT(reached, 100);
    const float nan[4] = {NAN, NAN, NAN, NAN}, p[3] = {0, 0, 0}, q[3] = {1, 0, 1};
    EXPECT_FALSE(QQuadData::LineMissesBox(nan, p, q)) << "a box not a number proves nothing";
    const float box[4] = {5, 6, 5, 6}, inf[3] = {INFINITY, 0, 0};
    EXPECT_FALSE(QQuadData::LineMissesBox(box, inf, q)) << "nor does an endless segment";
    EXPECT_FALSE(QQuadData::LineMissesBox(box, p, q)) << "the segment's line runs through the box";
    const float away[3] = {1, 0, 0};
    // With p at the origin and q at (1, 0), the side value of a corner is just its z, from 5 to 6
    // here, so no corner is on the other side.
    EXPECT_TRUE(QQuadData::LineMissesBox(box, p, away)) << "the line along z = 0 passes below it";

    Attached road(datakit::BuildRoad({{0, 0}, {0, 40}}, 6, 0, 1, 10));
    int walled = 0;
    // Steps through grid coordinates larger than the road needs; those off the grid give null and
    // are skipped.
    for (float r = 0; r < 8; ++r)
        for (float c = 0; c < 8; ++c) {
            const QQuadCell* cell = road.data.GetCellAt(c, r);
            if (!cell || !cell->numWallQuads) continue;
            ++walled;
            const float* b = road.data.WallBounds(cell);
            ASSERT_NE(nullptr, b);
            const uint16_t* list = QQuadData::GetList(cell);
            // Only the leading wall entries count, as the box is built from those and other quads
            // of the cell may reach outside it.
            for (int i = 0; i < cell->numWallQuads; ++i)
                for (const auto& v : road.data.GetQuad(list[i])->vert) {
                    EXPECT_TRUE(v[0] >= b[0] && v[0] <= b[1] && v[2] >= b[2] && v[2] <= b[3]);
                }
        }
    // Makes sure that at least one box was compared.
    EXPECT_GT(walled, 0);
}

}  // namespace qquaddata_test
