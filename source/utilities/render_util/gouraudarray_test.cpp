/*
 * Checks the variable table, the bounds handling and the binding behaviour of GouraudArray against
 * the real draw path. The fixture installs a draw observer that records into globals what reaches
 * the render method, while the call trace shows which variables were bound. Each test creates its
 * own array and deletes it before the fixture ends the view.
 */
#include "source/utilities/render_util/gouraudarray.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/render_util/renderobject.h"
#include "vexl/calltrace.h"
#include "vexl/dynamicmodel.h"
#include "vexl/geoprimstate.h"
#include "vexl/viewport.h"

namespace gouraudarray_test {

// What one draw delivered: the vertex count from "Parameters", the type from the bound state and
// the first vertex of the block.
struct Drawn {
    uint32_t count;
    uint32_t primitiveType;
    GouraudArray::Vertex first;
};
// Filled by the observer, whose lambda captures nothing and so can only reach globals. They
// outlive a test, which is why SetUp clears the list.
std::vector<Drawn> gDrawn;
Vexl::GeoPrimState gLastState;

class GouraudArrayTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        gDrawn.clear();
        Vexl::RenderMethod::SetDrawObserver([](Vexl::RenderMethod*, void* instance) {
            Vexl::RenderMethod* method = Vexl::MethodOf(instance);
            const Vexl::VariableSlot* slots = Vexl::SlotsOf(instance);
            Drawn d = {};
            d.count = *static_cast<const uint32_t*>(slots[method->FindVariable("Parameters")].mpData);
            // The state slot is dereferenced unchecked, and the array's constructor binds no
            // "State", so a test has to call SetPrimState before it draws.
            gLastState = *static_cast<const Vexl::GeoPrimState*>(slots[method->FindVariable("State")].mpData);
            d.primitiveType = uint32_t(gLastState.mPrimitiveType);
            std::memcpy(&d.first, slots[method->FindVariable("InterleavedVertices")].mpData, sizeof(d.first));
            gDrawn.push_back(d);
        });
        RenderObject_BeginViewClear(gVexlView);
    }
    void TearDown() override {
        gVexlView->EndView();
        gVexlCurViewPort = nullptr;
        // Removed so that draws made after this test no longer reach the recorder; the trace is
        // switched off and emptied for the same reason.
        Vexl::RenderMethod::SetDrawObserver(nullptr);
        Vexl::CallTrace::Enable(false);
        Vexl::CallTrace::Reset();
        PlatformEnv::TearDown();
    }
    // The caller owns the array and has to delete it.
    GouraudArray* Make(uint32_t count) {
        return new ("test GouraudArray", CLASS_RENDER) GouraudArray(count, CLASS_RENDER, Vexl::PT_TRIANGLELIST);
    }
};

TEST_F(GouraudArrayTest, TheVariableTableHoldsTenAndFindsTheFirstOfAName) {
    GouraudArray* a = Make(3);
    // The constructor adds the class alignment flag to the class it is given, seen here as 0x400.
    EXPECT_EQ(a->GetMemoryClass(), CLASS_RENDER | 0x400);
    EXPECT_EQ(a->FindVariable("Indices"), 1);
    EXPECT_EQ(a->FindVariable("InterleavedVertices"), 2);
    // Ids 1 and 2 were taken by the constructor, so the first added variable gets 3. A second one
    // of the same name gets its own id.
    EXPECT_EQ(a->AddVariable("Extra", 4, 2), 3);
    EXPECT_EQ(a->AddVariable("Extra", 4, 2), 4);
    EXPECT_EQ(a->FindVariable("Extra"), 3);
    EXPECT_EQ(a->FindVariable("extra"), 0) << "names match exactly";
    // Four variables exist by now, so six more fill the table up to id 10.
    for (int i = 5; i <= 10; ++i) EXPECT_EQ(a->AddVariable("More", 4, 1), i);
    EXPECT_EQ(a->AddVariable("Eleventh", 4, 1000), 0);
    EXPECT_EQ(a->GetVariableCount(), 10);
    EXPECT_EQ(a->GetVariable(11), nullptr) << "nothing allocated for the eleventh";

    // Preset to 7 so that a failed read can be seen to leave the buffer alone.
    uint32_t out[4] = {7, 7, 7, 7};
    EXPECT_FALSE(a->GetVariable(0, out, 0));
    EXPECT_EQ(out[0], 7u);
    const uint32_t value[4] = {1, 2, 3, 4};
    a->SetVariable(0, value, 0);  // does nothing
    ASSERT_TRUE(a->GetVariable(1, out, 2)) << "16 bytes from element 2 of Indices";
    uint16_t indices[3];
    std::memcpy(indices, a->GetVariable(1)->data, sizeof(indices));
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 1);
    EXPECT_EQ(indices[2], 2) << "the index list is the identity";
    delete a;
}

// An element past the count is refused rather than written outside the block.
TEST_F(GouraudArrayTest, AnElementPastTheCountIsRefused) {
    GouraudArray* a = Make(2);
    const uint32_t value[4] = {1, 2, 3, 4};
    // Emptied so that the single message expected below can only come from the write that follows.
    boxes.clear();
    // Id 2 is the vertex block; with two vertices the valid indices are 0 and 1.
    a->SetVariable(2, value, 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("element 2 of 2"), std::string::npos) << boxes[0];
    // A refused write must not mark the block, or the next flush would bind it for nothing.
    EXPECT_FALSE(a->GetVariable(2)->dirty);
    uint32_t out[4];
    EXPECT_FALSE(a->GetVariable(2, out, 5));
    delete a;
}

TEST_F(GouraudArrayTest, VerticesGoOutOnceWithTheirLastValueAndInTheArraysOwnType) {
    GouraudArray* a = Make(6);
    Vexl::GeoPrimState strip;
    // Deliberately differs from the triangle list type given by Make, to show that the array's own
    // type wins while the depth test is taken over.
    strip.SetPrimitiveType(Vexl::PT_TRIANGLESTRIP);
    strip.SetDepthTestMethod(Vexl::DTM_LEQUAL);
    a->SetPrimState(&strip);
    const float p[3] = {1, 2, 3}, q[3] = {4, 5, 6};
    for (uint32_t i = 0; i < 6; ++i) a->SetVertex(i, p, 0x11223344u);
    // The seventh write, and the second to vertex 0; the draw must show this value and still bind
    // the block once.
    a->SetVertex(0, q, 0x80FF0000u);
    // Tracing starts after the setup, so the calls counted are those of Draw.
    Vexl::CallTrace::Reset();
    Vexl::CallTrace::Enable(true);
    a->Draw();
    const std::vector<std::string>& calls = Vexl::CallTrace::Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawArray::SetVar InterleavedVertices"), 1);
    // The constructor's writes left the indices dirty, so the first draw binds them too.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawArray::SetVar Indices"), 1);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn[0].count, 6u) << "the stored vertex count";
    EXPECT_EQ(gDrawn[0].primitiveType, uint32_t(Vexl::PT_TRIANGLELIST));
    EXPECT_EQ(gLastState.mDepthTestMethod, uint32_t(Vexl::DTM_LEQUAL));
    EXPECT_EQ(gDrawn[0].first.x, 4.0f);
    EXPECT_EQ(gDrawn[0].first.colour, 0x80FF0000u);

    Vexl::CallTrace::Reset();
    a->Draw();
    EXPECT_EQ(std::count(Vexl::CallTrace::Calls().begin(), Vexl::CallTrace::Calls().end(),
                         "DrawArray::SetVar InterleavedVertices"),
              0)
        << "nothing written, nothing bound again";
    // The second draw still reaches the method, using the blocks bound by the first.
    EXPECT_EQ(gDrawn.size(), 2u);

    float back[3];
    uint8_t colour[4];
    a->GetVertex(0, back, colour);
    EXPECT_EQ(back[2], 6.0f);
    // Red comes first and alpha last, although alpha is the top byte of the packed colour.
    EXPECT_EQ(colour[0], 0xFF);
    EXPECT_EQ(colour[3], 0x80);
    delete a;
}

TEST_F(GouraudArrayTest, NoStateNoChange) {
    GouraudArray* a = Make(3);
    Vexl::CallTrace::Reset();
    Vexl::CallTrace::Enable(true);
    a->SetPrimState(nullptr);
    // A null state returns before BeginVars, so not even an empty bracket of calls is traced.
    EXPECT_TRUE(Vexl::CallTrace::Calls().empty());
    delete a;
}

}  // namespace gouraudarray_test
