/*
 * Feeds the drawers one vertex at a time and reads the DrawPrimitiveUP calls from a recording
 * device to see where batches are cut. The coloured vertices carry their index as x, which shows
 * the ones carried over into the next batch. The expected numbers follow from the array of 16384
 * vertices and from the primitive count of each type.
 */
#include "vexl/immediate.h"

#include <gtest/gtest.h>

#include <vector>

#include "vexl/device.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/testenv_test.h"

namespace immediate_test {

using namespace vexltest;
using Vexl::DrawGouraud;
using Vexl::DrawTextured;

// A windowed device with frame buffers; calls recorded from the first drawer call on.
class DrawerTest : public DeviceEnv {
protected:
    void SetUp() override {
        DeviceEnv::SetUp();
        mRc->SetBackBufferDepth(32);
        mRc->SetZBufferDepth(16);
        SetUpFrameBuffers();
    }
    // Primitive counts of the draws from memory, in order.
    static std::vector<uint32_t> Draws() {
        // The second argument of DrawPrimitiveUP is the number of primitives, not of vertices.
        std::vector<uint32_t> counts;
        for (const D3D8CallRecord& c : D3D8Rec::Calls())
            if (c.name == "DrawPrimitiveUP") counts.push_back(c.args[1]);
        return counts;
    }
    // With w at 1 the division leaves x equal to i, and a float holds these indices exactly.
    static void Add(DrawGouraud* d, int i) {
        float p[4] = {(float)i, 0, 0, 1};
        d->AddVertex(p, 0xFFFFFFFF);
    }
    static float X(const DrawGouraud& d, int i) {
        return reinterpret_cast<const DrawGouraud::GouraudVertex*>(d.GetVertices())[i].x;
    }
};

TEST_F(DrawerTest, ATriangleListOf16383VerticesGoesInOneCallAsTheLastArrives) {
    DrawGouraud d;
    ASSERT_TRUE(d.Init());
    d.Begin(D3DPT_TRIANGLELIST);
    // Stops one short of a flush: 16382 vertices are 5460 triangles and two vertices over. The
    // next one completes 5461, and the single slot left cannot hold another triangle.
    for (int i = 0; i < 16382; ++i) Add(&d, i);
    EXPECT_TRUE(Draws().empty());
    Add(&d, 16382);
    EXPECT_EQ(Draws(), (std::vector<uint32_t>{5461}));
    EXPECT_EQ(d.GetVertexCount(), 0);
    Add(&d, 16383);
    EXPECT_EQ(d.GetVertexCount(), 1);
    // A list collects across Begin/End pairs.
    d.End();
    EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(DrawerTest, StripsAndFansOf20000SplitWithoutLosingTriangles) {
    struct Case {
        uint32_t type;
        float carried0, carried1;  // the second batch's first two vertices
    } cases[] = {{D3DPT_TRIANGLESTRIP, 16382, 16383}, {D3DPT_TRIANGLEFAN, 0, 16383}};
    for (const Case& c : cases) {
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
        DrawGouraud d;
        d.Init();
        d.Begin(c.type);
        for (int i = 0; i < 16384; ++i) Add(&d, i);
        ASSERT_EQ(d.GetVertexCount(), 2) << c.type;
        EXPECT_EQ(X(d, 0), c.carried0) << c.type;
        EXPECT_EQ(X(d, 1), c.carried1) << c.type;
        // With the two carried vertices the second batch has 3618, or 3616 triangles. Both batches
        // together give 19998, as one unbroken strip of 20000 would.
        for (int i = 16384; i < 20000; ++i) Add(&d, i);
        d.End();
        EXPECT_EQ(Draws(), (std::vector<uint32_t>{16382, 3616})) << c.type;
        EXPECT_EQ(D3D8Rec::Last("DrawPrimitiveUP")->args[0], c.type);
    }
}

TEST_F(DrawerTest, ALineStripCarriesItsLastVertexAndPointsFlushWhenFull) {
    DrawGouraud d;
    d.Init();
    d.Begin(D3DPT_LINESTRIP);
    for (int i = 0; i < 16384; ++i) Add(&d, i);
    // The full array went out as 16383 lines, and its last vertex is kept to start the next line.
    EXPECT_EQ(d.GetVertexCount(), 1);
    EXPECT_EQ(X(d, 0), 16383.0f);
    d.End();
    d.Begin(D3DPT_POINTLIST);
    for (int i = 0; i < 16384; ++i) Add(&d, i);
    EXPECT_EQ(d.GetVertexCount(), 0);
    // End sends the one carried vertex too: a strip of no lines.
    EXPECT_EQ(Draws(), (std::vector<uint32_t>{16383, 0, 16384}));
}

TEST_F(DrawerTest, PositionsAreDividedByWAndTextureCoordinatesByQ) {
    DrawTextured t;
    t.Init();
    Vexl::TAR* tar = new Vexl::TAR;
    t.SetTexture(tar);
    t.Begin(D3DPT_TRIANGLELIST);
    // The coordinates come out as 0.25 / 0.5 = 0.5 and 0.5 / 0.5 = 1.
    float p[4] = {2, 4, 6, 2}, uvq[3] = {0.25f, 0.5f, 0.5f};
    t.AddVertex(p, 0x80808080, uvq);
    const auto* v = reinterpret_cast<const DrawTextured::TexturedVertex*>(t.GetVertices());
    EXPECT_EQ(v->x, 1.0f);
    EXPECT_EQ(v->y, 2.0f);
    EXPECT_EQ(v->z, 3.0f);
    EXPECT_EQ(v->colour, 0x80808080u);
    EXPECT_EQ(v->u, 0.5f);
    EXPECT_EQ(v->v, 1.0f);
    t.SetTexture(nullptr);  // flushes the one vertex: no whole triangle, nothing to draw
    EXPECT_EQ(Draws(), (std::vector<uint32_t>{0}));
    delete tar;
}

TEST_F(DrawerTest, BeginFlushesOnlyOnAnotherTypeAndAnEmptyFlushTouchesNothing) {
    DrawGouraud d;
    d.Init();
    // Drops the calls made by Init, so the log shows just what an empty Flush and End do.
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    d.Flush();
    d.End();
    EXPECT_TRUE(D3D8Rec::Calls().empty());

    d.Begin(D3DPT_TRIANGLELIST);
    for (int i = 0; i < 3; ++i) Add(&d, i);
    d.End();
    // End kept the triangle, and beginning the same type does not send it; the change to a line
    // list below does.
    d.Begin(D3DPT_TRIANGLELIST);
    EXPECT_TRUE(Draws().empty());
    d.Begin(D3DPT_LINELIST);
    EXPECT_EQ(Draws(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(D3D8Rec::Last("SetVertexShader")->args[0], 0x42u);
    Add(&d, 0);
    Add(&d, 1);
    d.End();  // the coloured drawer ends line lists at once
    EXPECT_EQ(Draws(), (std::vector<uint32_t>{1, 1}));
}

TEST_F(DrawerTest, ATexturedDrawerWithoutATextureReportsAndStillCollects) {
    DrawTextured t;
    t.Init();
    t.Begin(D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(CountReports("SingleDrawTexture object requires a texture\n"), 1);
    float p[4] = {0, 0, 0, 1}, uvq[3] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) t.AddVertex(p, 0, uvq);
    EXPECT_EQ(t.GetVertexCount(), 3);
    t.End();
    // Three strip vertices make one triangle, drawn in the textured vertex format although no
    // texture is bound.
    EXPECT_EQ(Draws(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(D3D8Rec::Last("SetVertexShader")->args[0], 0x142u);
}

TEST_F(DrawerTest, AFailingVertexBufferIsReported) {
    D3D8Rec::Fail("CreateVertexBuffer", E_OUTOFMEMORY);
    DrawGouraud d;
    // Still true, because drawing uses the memory array and not this buffer.
    EXPECT_TRUE(d.Init());
    EXPECT_EQ(CountReports("DrawGouraud -- unable to create a vertex buffer\n"), 1);
}

TEST_F(DrawerTest, NothingIsDrawnWhileTheDeviceIsLost) {
    DrawGouraud d;
    d.Init();
    d.Begin(D3DPT_TRIANGLESTRIP);
    for (int i = 0; i < 3; ++i) Add(&d, i);
    // Lost after the vertices were collected, so End has a batch to send. It is dropped: no draw
    // is logged and the count returns to 0.
    Vexl::gD3DDevice->SetLostState(IDirect3DDevice8::LOST_LOST);
    d.End();
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(d.GetVertexCount(), 0);
    Vexl::gD3DDevice->SetLostState(IDirect3DDevice8::LOST_NONE);
}

}  // namespace immediate_test
