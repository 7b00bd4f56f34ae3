/*
 * Exercises the immediate drawing calls, their shared render states, the beginning of views, the
 * box visibility test and render-object lists. A base fixture starts the platform, hooks the draw
 * calls so that each batch of vertices is recorded, and leaves the ortho view open; the tests
 * compare those batches, read states back or count pixels. The list fixture builds on it with a
 * model file in memory and a perspective view. Hook, texture, flat z and current view are global,
 * so a test that changes the view closes the open one first and teardown puts the shared values
 * back.
 */
#include "source/utilities/render_util/renderobject.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "source/game_objects/common/newton.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/render_util/depthsorter.h"
#include "source/utilities/render_util/filerenderobject.h"
#include "source/utilities/render_util/visibility.h"
#include "source/utilities/system_init/argmanager.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/model.h"
#include "tools/datakit/lib/renderobjects.h"
#include "vexl/dynamicloader.h"
#include "vexl/rendermethod.h"
#include "vexl/geoprimstate.h"
#include "vexl/immediate.h"
#include "vexl/rendercontext.h"
#include "vexl/viewport.h"

namespace renderobject_test {

// One hooked draw call. The hook receives a pointer and a count, so the vertices are copied here
// to be compared after the call has returned.
struct Drawn {
    int type;
    std::vector<RenderObjectVertex> vertices;
    bool textured;
};

class RenderObjectTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        // The lambda holds this fixture's address, so TearDown has to remove the hook before the
        // fixture is destroyed.
        RenderObject_SetHook([this](int type, const RenderObjectVertex* v, int count, bool textured) {
            drawn.push_back(Drawn{type, std::vector<RenderObjectVertex>(v, v + count), textured});
        });
        // Leaves the ortho view open for the test body. A test that needs another view must end
        // this one first and begin it again afterwards.
        RenderObject_BeginViewClear(gVexlOrthoView);
    }
    void TearDown() override {
        // The view is closed before the platform goes down in PlatformEnv::TearDown; a null
        // pointer means that there is no view to close.
        if (gVexlOrthoView) gVexlOrthoView->EndView();
        RenderObject_SetHook(nullptr);
        RenderObject_SetTexture(nullptr);
        RenderObject_SetAlpha(false);
        RenderObject_SetFlatZ(-1.0f);
        RenderObject_Begin2D();
        PlatformEnv::TearDown();
    }
    // An opaque white vertex whose last two fields repeat x and y.
    static RenderObjectVertex V(float x, float y, float z) { return RenderObjectVertex{x, y, z, 0xFFFFFFFF, x, y}; }
    // Keeps the vertices' order, so giving every corner its own x lets a test read from the result
    // which corners were sent and when.
    static std::vector<float> Xs(const Drawn& d) {
        std::vector<float> xs;
        for (const RenderObjectVertex& v : d.vertices) xs.push_back(v.x);
        return xs;
    }
    std::vector<Drawn> drawn;
};

// Compares each state with its row of the table, first in 2-D mode and then outside it. The row
// index n is printed on failure.
TEST_F(RenderObjectTest, SixStatesHaveTheirSettings) {
    // The no-alpha states keep a fresh state's blend mode.
    constexpr uint32_t kDefault = 0xFFFFFFFF;
    // A blend of kDefault stands for whatever a fresh state holds, and an alphaMethod of 0 means
    // that the method is not compared.
    struct Expected {
        Vexl::GeoPrimState* state;
        int32_t primitive;
        bool texture, alphaTest;
        uint32_t blend, alphaMethod;
    };
    const Expected cases[] = {
        {RenderObject_GetStateTriTexAlpha(), Vexl::PT_TRIANGLELIST, true, true, Vexl::ABM_BLEND, Vexl::ATM_GREATER},
        {RenderObject_GetStateTriTexNoAlpha(), Vexl::PT_TRIANGLELIST, true, false, kDefault, 0},
        {RenderObject_GetStateTriNoTexAlpha(), Vexl::PT_TRIANGLELIST, false, false, Vexl::ABM_BLEND, Vexl::ATM_ALWAYS},
        {RenderObject_GetStateTriNoTexNoAlpha(), Vexl::PT_TRIANGLELIST, false, false, kDefault, 0},
        {RenderObject_GetStateLineAlpha(), Vexl::PT_LINELIST, false, false, Vexl::ABM_BLEND, Vexl::ATM_ALWAYS},
        {RenderObject_GetStateLineNoAlpha(), Vexl::PT_LINELIST, false, false, kDefault, 0},
    };
    // Not touched by the RenderObject calls, so it supplies the default blend mode and depth test
    // without naming them here.
    Vexl::GeoPrimState fresh;
    uint32_t defaultDepth = 0;
    fresh.GetDepthTestMethod(&defaultDepth);
    int n = 0;
    for (const Expected& c : cases) {
        ASSERT_NE(c.state, nullptr) << n;
        int32_t primitive = 0;
        bool texture = false, alphaTest = true;
        // The comparison value starts at 99 while 0 is expected, so the check below passes only if
        // the getter really writes it.
        uint32_t shading = 0, blend = 99, method = 0, depth = 0, compare = 99;
        c.state->GetPrimitiveType(&primitive);
        c.state->GetShading(&shading);
        c.state->GetTextureEnable(&texture);
        c.state->GetAlphaTestEnable(&alphaTest);
        c.state->GetAlphaBlendMode(&blend);
        c.state->GetDepthTestMethod(&depth);
        EXPECT_EQ(primitive, c.primitive) << n;
        EXPECT_EQ(shading, uint32_t(Vexl::S_GOURAUD)) << n;
        EXPECT_EQ(texture, c.texture) << n;
        EXPECT_EQ(alphaTest, c.alphaTest) << n;
        uint32_t freshBlend = 0;
        fresh.GetAlphaBlendMode(&freshBlend);
        EXPECT_EQ(blend, c.blend == kDefault ? freshBlend : c.blend) << n;
        EXPECT_EQ(depth, uint32_t(Vexl::DTM_ALWAYS)) << n;  // 2-D at start
        // The untextured alpha states have a method, ATM_ALWAYS, although their alpha test is off,
        // so this check depends on alphaMethod and not on alphaTest.
        if (c.alphaMethod) {
            c.state->GetAlphaTestMethod(&method);
            EXPECT_EQ(method, c.alphaMethod) << n;
        }
        if (c.alphaTest) {
            c.state->GetAlphaCompareValue(&compare);
            EXPECT_EQ(compare, 0u) << n;
        }
        // Leaving 2-D must change the depth test of the same state object back to the default.
        // Begin2D then restores the mode, because the next row expects DTM_ALWAYS again.
        RenderObject_End2D();
        c.state->GetDepthTestMethod(&depth);
        EXPECT_EQ(depth, defaultDepth) << n;
        RenderObject_Begin2D();
        ++n;
    }
}

// Uses the same triangle twice: while flat z is active its depths 5, 6 and 7 are all replaced by
// 9.99, and after End2D the third vertex keeps its 7.
TEST_F(RenderObjectTest, FlatZUntilEnd2DAndQuadsSplitAlongTheirFirstDiagonal) {
    RenderObject_SetFlatZFar();
    RenderObject_DrawTri(V(0, 0, 5), V(1, 0, 6), V(0, 1, 7));
    RenderObject_End2D();
    RenderObject_DrawTri(V(0, 0, 5), V(1, 0, 6), V(0, 1, 7));
    ASSERT_EQ(drawn.size(), 2u);
    for (const RenderObjectVertex& v : drawn[0].vertices) EXPECT_EQ(v.z, 9.99f);
    EXPECT_EQ(drawn[1].vertices[2].z, 7.0f);
    RenderObject_SetFlatZNear();
    EXPECT_EQ(RenderObject_GetFlatZ(), 1.0f);

    drawn.clear();
    RenderObject_SetTexture(nullptr);
    // The x values 1 to 4 name the corners. The two triangles are 1, 2, 3 and 1, 3, 4, so both
    // contain the diagonal from the first corner to the third.
    RenderObject_DrawQuad(V(1, 0, 0), V(2, 0, 0), V(3, 0, 0), V(4, 0, 0));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(Xs(drawn[0]), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(Xs(drawn[1]), (std::vector<float>{1, 3, 4}));
    EXPECT_FALSE(drawn[0].textured);
}

// Every segment goes out as three vertices of a line strip, one end being repeated. The single
// line and the strip repeat the second end (0, 1, 1), the list repeats the first (0, 1, 0).
TEST_F(RenderObjectTest, LinePatterns) {
    RenderObjectVertex v[4] = {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0)};
    const int pairs[] = {0, 1, 2, 3};
    RenderObject_DrawLine(v[0], v[1]);
    // The count is in lines, so 2 uses all four indices and gives six vertices.
    RenderObject_DrawLineList(2, v, pairs);
    // The count is in segments: 3 segments join four points and give nine vertices.
    RenderObject_DrawLineStrip(3, v);  // reads four vertices
    ASSERT_EQ(drawn.size(), 3u);
    for (const Drawn& d : drawn) EXPECT_EQ(d.type, int(Vexl::PT_LINESTRIP));
    EXPECT_EQ(Xs(drawn[0]), (std::vector<float>{0, 1, 1}));
    EXPECT_EQ(Xs(drawn[1]), (std::vector<float>{0, 1, 0, 2, 3, 2}));
    EXPECT_EQ(Xs(drawn[2]), (std::vector<float>{0, 1, 1, 1, 2, 2, 2, 3, 3}));
}

// A box body of the given half extents at (x, y, 4).
Newton* BoxBody(float a, float b, float c, float x, float y) {
    Newton_InitPool();
    Newton* body = Newton_Alloc();
    Newton_Init(body, 10.0f, a, b, c, 0, 0);
    const float at[3] = {x, y, 4};
    Newton::Setposition(body, at);
    return body;
}

// Draws the same body without and with ARG_BOXES. With it, one batch of 64 segments at three
// vertices each is expected, 192 in all, in opaque green.
TEST_F(RenderObjectTest, BodyBoxesOnlyWithTheOption) {
    Newton* body = BoxBody(1, 2, 3, 5, 0);
    // Starts from no options, so the first draw does not depend on flags set earlier.
    ArgManager::Clear();
    Newton_DrawBox(body);
    EXPECT_TRUE(drawn.empty());
    ArgManager::SetFlag(ARG_BOXES, 1);
    Newton_DrawBox(body);
    // Cleared before the first ASSERT, which could leave the test early with the flag still set
    // for later ones.
    ArgManager::Clear();
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].vertices.size(), 64u * 3u);
    for (const RenderObjectVertex& v : drawn[0].vertices) EXPECT_EQ(v.colour, 0xFF00FF00u);
    // The first segment joins points 1 and 19 (the view flattens z).
    EXPECT_EQ(drawn[0].vertices[0].x, 6.0f);
    // The box is centred on (5, 0) with half extents 1 and 2, so this edge stands at x = 5 + 1 = 6
    // and y = 0 - 2 = -2. Both ends share these values.
    EXPECT_EQ(drawn[0].vertices[0].y, -2.0f);
    EXPECT_EQ(drawn[0].vertices[1].x, 6.0f);
    EXPECT_EQ(drawn[0].vertices[1].y, -2.0f);
    EXPECT_EQ(drawn[0].vertices[3].x, 6.0f);  // the second: 19 to 2

    // Untextured, over everything and from both sides, whatever the shared line state says.
    Vexl::GeoPrimState* state = gpVexlSingleDraw->GetState();
    // Each check below needs the getter to return true as well as to deliver the value, so a value
    // left over from the previous check cannot pass by itself.
    bool on = true;
    uint32_t value = 0;
    EXPECT_TRUE(state->GetTextureEnable(&on) && !on);
    EXPECT_TRUE(state->GetAlphaTestEnable(&on) && !on);
    EXPECT_TRUE(state->GetCullEnable(&on) && !on);
    EXPECT_TRUE(state->GetDepthTestMethod(&value) && value == Vexl::DTM_ALWAYS);
    EXPECT_TRUE(state->GetAlphaBlendMode(&value) && value == Vexl::ABM_BLEND);
    EXPECT_TRUE(state->GetTransparencyMethod(&value) && value == Vexl::TM_ALPHA);
    EXPECT_TRUE(state->GetShading(&value) && value == Vexl::S_GOURAUD);
}

// Looks at the pixels themselves, where the other drawing tests look at the hooked vertices.
TEST_F(RenderObjectTest, BodyBoxesShowGreenInTheFrame) {
    Newton* body = BoxBody(60, 60, 60, 200, 200);
    // Counts the pure green pixels of the back buffer. GetBackBuffer adds a reference to the
    // surface, which the Release at the end gives back.
    auto greens = [] {
        IDirect3DSurface8* s = nullptr;
        Vexl::gD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &s);
        D3DSURFACE_DESC desc;
        s->GetDesc(&desc);
        int count = 0;
        for (uint32_t y = 0; y < desc.Height; ++y)
            for (uint32_t x = 0; x < desc.Width; ++x) {
                uint32_t v;
                // Rows are Pitch() bytes apart, which may be more than Width * 4; each pixel is
                // read as four bytes.
                std::memcpy(&v, s->Bits() + y * s->Pitch() + x * 4, 4);
                // The mask drops the top byte, so alpha has no influence on the count.
                count += (v & 0xFFFFFF) == 0x00FF00;
            }
        s->Release();
        return count;
    };
    // With no green in the frame beforehand, whatever is counted later comes from the box.
    ASSERT_EQ(greens(), 0);
    ArgManager::SetFlag(ARG_BOXES, 1);
    Newton_DrawBox(body);
    ArgManager::Clear();
    // A lower bound and not an exact count, since the number of pixels depends on how the lines
    // are rasterised. The box is 120 units wide.
    EXPECT_GT(greens(), 100);
}

// The near and far distances and the tangent of half the angle must match what SetPerspective was
// given: 60 degrees give tan 30, about 0.577.
TEST_F(RenderObjectTest, BeginViewRecordsTheViewForTheVisibilityTest) {
    gVexlOrthoView->EndView();
    gVexlView->SetPerspective(60.0f, 1.0f, 2.0f, 500.0f);
    RenderObject_BeginView(gVexlView);
    float nearZ, farZ, tanHalf;
    RenderObject_GetViewInfo(&nearZ, &farZ, &tanHalf);
    EXPECT_EQ(gVexlCurViewPort, gVexlView);
    EXPECT_EQ(nearZ, 2.0f);
    EXPECT_EQ(farZ, 500.0f);
    EXPECT_NEAR(tanHalf, std::tan(3.14159265 / 6), 1e-6);
    gVexlView->EndView();
    // Reopened to see the clear colour that BeginViewClear sets, then closed again so that Stop
    // runs with no view open.
    RenderObject_BeginViewClear(gVexlOrthoView);
    EXPECT_EQ(gVexlOrthoView->GetClearColour(), 0x003A4D3Au);
    gVexlOrthoView->EndView();
    Stop();
    EXPECT_EQ(gVexlCurViewPort, nullptr) << "the deleted view is no longer current";
}

// The box test in a 90-degree view (tan 1) from the origin along -z, near 1 and far 100, in a
// square window, so each side plane lies where |x| = -z.
TEST_F(RenderObjectTest, BoxesAreSeenUnlessEveryCornerIsOutsideOnePlane) {
    gVexlOrthoView->EndView();
    // The window size is part of the test, because the vertical tangent is the horizontal one
    // times height / width. At 400 by 400 both are 1; the old size is put back at the end.
    float width = 0, height = 0;
    gVexlDisp->GetSize(&width, &height);
    gVexlDisp->SetSize(400, 400);
    gVexlView->SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gVexlView->SetViewMatrix(identity);
    RenderObject_BeginView(gVexlView);
    // An axis-aligned box by its two corners, with the exact result expected: 0 for unseen, 2 for
    // seen.
    struct Case {
        const char* what;
        float lo[3], hi[3];
        uint32_t seen;
    } cases[] = {
        {"in front", {-1, -1, -11}, {1, 1, -9}, 2},
        {"wholly behind the camera", {-1, -1, 5}, {1, 1, 7}, 0},
        {"beyond the far plane by more than its radius", {-1, -1, -110}, {1, 1, -108}, 0},
        {"straddling the far plane", {-1, -1, -101}, {1, 1, -99}, 2},
        {"far off to the left", {-80, -1, -11}, {-60, 1, -9}, 0},
        {"large, across a side plane", {-30, -30, -40}, {5, 30, -5}, 2},
        {"a point inside", {0, 0, -10}, {0, 0, -10}, 2},
        {"a point on the left plane", {-10, 0, -10}, {-10, 0, -10}, 0},
        {"a point on the top plane", {0, 10, -10}, {0, 10, -10}, 0},
    };
    // The box behind the camera has its centre at z = 6, 7 past the near plane, and 49 exceeds its
    // squared radius of 3. The point on the left plane passes the sphere test, as its distance is
    // 0, but the corner codes count a point on a side plane as outside.
    for (const Case& c : cases) EXPECT_EQ(Visibility_TestBox(c.lo, c.hi), c.seen) << c.what;
    gVexlView->EndView();
    gVexlDisp->SetSize(width, height);
    RenderObject_BeginViewClear(gVexlOrthoView);
}

// Render-object lists over a file of two demo models, seen by a 90-degree view along -z.
class RenderObjectListTest : public RenderObjectTest {
protected:
    // The base fixture comes first, since the loader and views used here need the started
    // platform.
    void SetUp() override {
        RenderObjectTest::SetUp();
        std::string error;
        ASSERT_TRUE(datakit::ModelFileBuild({datakit::ModelDemo("Arch"), datakit::ModelDemo("gate")},
                                            datakit::ElfOptions(), &image, &error))
            << error;
        // The image is a member of the fixture, so its bytes stay in place for as long as the
        // loader built from them.
        loader = VexlInit_CreateDynamicLoaderFromMemory(image.data(), uint32_t(image.size()), uint32_t(CLASS_LEVEL),
                                                        nullptr);
        ASSERT_NE(loader, nullptr);
        gVexlOrthoView->EndView();
        gVexlView->SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        gVexlView->SetViewMatrix(identity);
        RenderObject_BeginView(gVexlView);
        gDepthSorter.SetViewPort(gVexlView);
        // The lambda captures nothing, so the count lives in the static behind Draws(). That
        // static outlasts a single test and is therefore set to zero here.
        Vexl::RenderMethod::SetDrawObserver([](Vexl::RenderMethod*, void*) { ++Draws(); });
        Draws() = 0;
    }
    // The list and the sorter's buckets are emptied before the loader is deleted, because the
    // objects point to models that came from it. The ortho view is begun again last, for the base
    // teardown to end.
    void TearDown() override {
        Vexl::RenderMethod::SetDrawObserver(nullptr);
        list.Free();
        // GetBucket hands out a const reference, hence the cast. The sorter is global, and entries
        // left in it would be counted by the next test.
        for (int b = 0; b < DepthSorter::kNumBuckets; ++b) const_cast<DepthSortBucket&>(gDepthSorter.GetBucket(b)).Clear();
        gVexlView->EndView();
        delete loader;
        RenderObject_BeginViewClear(gVexlOrthoView);
        RenderObjectTest::TearDown();
    }
    static int& Draws() {
        static int n;
        return n;
    }
    // Adds up the entries of all buckets, so the result does not depend on the depth at which an
    // object was filed.
    static int Sorted() {
        int n = 0;
        for (int b = 0; b < DepthSorter::kNumBuckets; ++b) n += gDepthSorter.GetBucket(b).GetNumEntries();
        return n;
    }
    // A table of records (name, centre z); each box is 2 wide around its centre.
    static datakit::Bytes Table(const std::vector<std::pair<std::string, float>>& records) {
        std::vector<datakit::RenderObjectRecord> out;
        for (const auto& [name, z] : records) {
            datakit::RenderObjectRecord r;
            r.name = name;
            // Element 14 is the z translation, kept equal to the centre of the box.
            r.transform[14] = z;
            r.centre = {0, 0, z};
            r.worldMinimum = {-1, -1, z - 1};
            r.worldMaximum = {1, 1, z + 1};
            out.push_back(r);
        }
        return datakit::RenderObjectTable(out);
    }
    datakit::Bytes image;
    Vexl::DynamicLoader* loader = nullptr;
    RenderObjectList list;
};

// The first two objects lie 10 in front of the camera. The third is at z = 50, behind a camera
// that looks along -z, so Render must pass it over.
TEST_F(RenderObjectListTest, SeeThroughObjectsAreSortedOthersDrawnAndUnseenOnesNeither) {
    const datakit::Bytes table = Table({{"Arch", -10}, {"gate", -10}, {"Arch", 50}});
    list.Load(loader, table.data(), table.size());
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetObject(0)->model, VexlInit_FindModel(loader, "Arch", true).mpAddress);
    EXPECT_EQ(list.GetObject(1)->model, VexlInit_FindModel(loader, "gate", true).mpAddress);
    EXPECT_FLOAT_EQ(list.GetObject(0)->GetDepth(gVexlView), 10.0f);
    list.Render();
    EXPECT_EQ(Sorted(), 1) << "the 'A' object in view; the one behind the camera is not";
    EXPECT_GT(Draws(), 0) << "the 'g' object is drawn at once";
    // Counts render method draws and hides the fixture's vector of the same name. SubmitAll must
    // leave this number unchanged.
    const int drawn = Draws();
    list.SubmitAll();
    EXPECT_EQ(Sorted(), 3);
    EXPECT_EQ(Draws(), drawn);
}

// A lone record gets the file's first model even though its name matches none. With two records
// the table's size is checked against their number.
TEST_F(RenderObjectListTest, OneRecordTakesTheFirstModelAndShortTablesAreRefused) {
    datakit::Bytes table = Table({{"whatever", -10}});
    list.Load(loader, table.data(), table.size());
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetObject(0)->model, VexlInit_FindFirstModel(loader).mpAddress);

    table = Table({{"Arch", -10}, {"gate", -10}});
    testing::internal::CaptureStdout();
    // One byte short is enough for a refusal. The list held one object before, so a count of 0
    // also shows that a refused load leaves nothing of the old contents.
    list.Load(loader, table.data(), table.size() - 1);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_NE(said.find("cannot hold 2 records"), std::string::npos) << said;
    table = Table({});
    list.Load(loader, table.data(), table.size());
    EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace renderobject_test
