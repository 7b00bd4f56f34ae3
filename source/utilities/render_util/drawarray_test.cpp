/*
 * Draws through the real interleaved render method inside an open view and watches each draw
 * through an observer that logs its vertex count. The buffer swapping is checked from outside, by
 * comparing the pointer handed out for writing with the one bound before and after each Draw.
 */
#include "source/utilities/render_util/drawarray.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cstring>
#include <vector>

#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/render_util/renderobject.h"
#include "vexl/geoprimstate.h"
#include "vexl/rendermethod.h"
#include "vexl/viewport.h"

namespace drawarray_test {

std::vector<uint32_t> gDrawn;  // the vertex count of each draw

class DrawArrayTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        Vexl::RenderMethod* method = DrawArray_GetInterleavedMethod();
        // Room for the method pointer and one zeroed slot per variable, the layout that SetGeoPrim
        // is given.
        const uint32_t bytes = 4 + method->GetVariableCount() * uint32_t(sizeof(Vexl::VariableSlot));
        prim.assign(bytes, 0);
        *reinterpret_cast<Vexl::RenderMethod**>(prim.data()) = method;
        gDrawn.clear();
        Vexl::RenderMethod::SetDrawObserver([](Vexl::RenderMethod*, void* instance) {
            // Slot 0 is taken to be "Parameters", whose first number is the vertex count of the
            // draw.
            gDrawn.push_back(*static_cast<const uint32_t*>(Vexl::SlotsOf(instance)[0].mpData));
        });
        RenderObject_BeginViewClear(gVexlView);
    }
    void TearDown() override {
        // Closes the view that SetUp opened, before the platform is shut down.
        gVexlView->EndView();
        gVexlCurViewPort = nullptr;
        Vexl::RenderMethod::SetDrawObserver(nullptr);
        PlatformEnv::TearDown();
    }
    std::vector<uint8_t> prim;
    Vexl::GeoPrimState state;
};

TEST_F(DrawArrayTest, TriangleFansAreRefused) {
    DrawArray a;
    // Drops any boxes from start-up, so the count below covers Init alone.
    boxes.clear();
    EXPECT_FALSE(a.Init(6, Vexl::PT_TRIANGLEFAN, prim.data(), &state, nullptr, daHaveCoordColourUVs, "t", CLASS_RENDER));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Vexl DrawArrays forbid triangle fans"), std::string::npos);
}

TEST_F(DrawArrayTest, DoubleBuffersFlipAfterTheFirstDraw) {
    DrawArray a;
    ASSERT_TRUE(a.Init(12, Vexl::PT_TRIANGLELIST, prim.data(), &state, nullptr,
                       daHaveCoordColourUVs | daDoubleInterleaved, "t", CLASS_RENDER));
    void* bufferA = a.GetInterleaved();
    EXPECT_EQ(a.GetInterleavedForWrite(), bufferA) << "before the first draw buffer A";
    EXPECT_EQ(a.GetFlags() & daWrittenInterleaved, 0u);
    // Init leaves the vertices uninitialised, so they are zeroed before the draw reads them.
    std::memset(bufferA, 0, 12 * 24);
    a.Draw(-1);
    EXPECT_EQ(gDrawn, std::vector<uint32_t>{12}) << "-1 draws the capacity";
    EXPECT_TRUE(a.GetFlags() & daDrawn);

    void* bufferB = a.GetInterleavedForWrite();
    EXPECT_NE(bufferB, bufferA);
    EXPECT_EQ(a.GetInterleaved(), bufferA) << "bound until the next draw";
    std::memset(bufferB, 0, 12 * 24);
    // No vertices are drawn, but the pending write to B is still swapped in.
    a.Draw(0);
    EXPECT_EQ(gDrawn.size(), 1u) << "0 only rebinds";
    EXPECT_EQ(a.GetInterleaved(), bufferB);
    a.Draw(6);
    EXPECT_EQ(a.GetInterleaved(), bufferB) << "nothing written: the binding stays";
    EXPECT_EQ(gDrawn.back(), 6u);
    // B is bound now, so the roles have changed and A is the one to write.
    EXPECT_EQ(a.GetInterleavedForWrite(), bufferA);
}

TEST_F(DrawArrayTest, NoDrawFlipsWithoutDrawing) {
    DrawArray a;
    ASSERT_TRUE(a.Init(6, Vexl::PT_TRIANGLELIST, prim.data(), &state, nullptr,
                       daHaveCoordColourUVs | daDoubleInterleaved | daNoDraw, "t", CLASS_RENDER));
    void* first = a.GetInterleaved();
    a.Draw(-1);
    EXPECT_TRUE(gDrawn.empty());
    EXPECT_EQ(a.GetFlags() & daDrawn, 0u);
    EXPECT_EQ(a.GetInterleavedForWrite(), first) << "double buffering waits for a real draw";
    boxes.clear();
    // The array is interleaved, so asking for separate coordinates raises one assertion box; the
    // returned pointer is not used.
    a.GetCoordinatesForWrite();
    EXPECT_EQ(boxes.size(), 1u) << "the separate kinds are not there";
}

}  // namespace drawarray_test
