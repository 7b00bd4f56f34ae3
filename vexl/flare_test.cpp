#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/d3d8/profile.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/testenv_test.h"
#include "vexl/viewport.h"

namespace flare_test {

using namespace vexltest;

// A 640 x 480 full-screen 32-bit context with a perspective view, the flare resources and a
// white 8 x 8 flare texture.
class FlareTest : public DeviceEnv {
protected:
    void SetUp() override {
        DeviceEnv::SetUp();
        mRc->SetWindowMode(0);
        mRc->SetSize(640, 480);
        mRc->SetBackBufferDepth(32);
        mRc->SetZBufferDepth(16);
        ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
        mView = mRc->NewViewPort();
        mView->SetShape(0, 0, 640, 480, 0, 1);
        mView->SetPerspective(60, 1, 1, 1000);
        mView->SetClearColour(0xFF000000);
        mRc->InitFlare();
        mFlare = Vexl::TARExtension::CreateTAR(8, 8, 32);
        IDirect3DSurface8* s = nullptr;
        ASSERT_TRUE(mFlare->GetExtension()->GetSurfaceLevel(0, &s));
        std::memset(s->Bits(), 0xFF, s->ByteSize());
        s->Touch();
        s->Release();
        Reports().clear();
    }
    void TearDown() override {
        Vexl::TAR::Delete(mFlare, true);
        mRc->ShutdownFlare();
        DeviceEnv::TearDown();
    }
    // One frame: clear the scene to depth clearDepth, draw the flare; the render-target sizes made.
    std::vector<uint32_t> Frame(int x, int y, float chunk, float clearDepth) {
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
        mRc->BeginFrame();
        mView->SetClearDepth(clearDepth);
        mView->BeginView();
        mView->ClearViewPort(3);
        mRc->DoFlare(mFlare, x, y, 16.0f, chunk);
        mView->EndView();
        std::vector<uint32_t> sizes;
        for (const D3D8CallRecord& c : D3D8Rec::Calls())
            if (c.name == "CreateTexture" && (c.args[3] & D3DUSAGE_RENDERTARGET)) sizes.push_back(c.args[0]);
        mBack = BackPixel(320, 240) & 0xFFFFFF;
        mRc->EndFrame();
        D3D8Rec::Enable(false);
        return sizes;
    }

    Vexl::ViewPort* mView = nullptr;
    Vexl::TAR* mFlare = nullptr;
    uint32_t mBack = 0;
};

TEST_F(FlareTest, ChunkReducesOnTheCardToFourByFour) {
    const struct {
        float chunk;
        std::vector<uint32_t> sizes;
    } cases[] = {{4.0f, {}}, {8.0f, {8, 4}}, {16.0f, {16, 8, 4}}, {6.0f, {6, 4}}, {12.0f, {12, 6, 4}}};
    // A card that takes textures of any side: other chunk sizes reach the reduction too.
    const D3D8Profile before = D3D8Test::Profile();
    D3D8Profile anySide = before;
    anySide.caps.TextureCaps |= D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    D3D8Test::SetProfile(anySide);
    for (const auto& c : cases) {
        EXPECT_EQ(Frame(320, 240, c.chunk, 1.0f), c.sizes) << c.chunk;
        EXPECT_EQ(LiveBlocksNamed("Vexl::TAR new"), 1) << c.chunk;  // only the flare texture
    }
    D3D8Test::SetProfile(before);
    // Sides that are no power of two are reported, and still end on 4 x 4.
    EXPECT_EQ(CountReports("RenderContextExtension::DoFlare -- chunkSize must be an integer power of 2\n"), 2);
    EXPECT_EQ(Reports().size(), 2u);
}

TEST_F(FlareTest, BrightnessFollowsTheVisibleShareOfTheLight) {
    Frame(320, 240, 16.0f, 1.0f);  // nothing in front of the far plane
    EXPECT_EQ(mBack, 0xFFFFFFu);
    Frame(320, 240, 16.0f, 0.5f);  // the whole square covered
    EXPECT_EQ(mBack, 0u);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FlareTest, SquareCrossingTheEdgeDrawsNothing) {
    EXPECT_TRUE(Frame(4, 240, 16.0f, 1.0f).empty());
    EXPECT_EQ(mBack, 0u);
    EXPECT_TRUE(Reports().empty());
}

// The measure alone: the scene's depth is cleared to sceneDepth, and to coveredDepth over the
// pixels from x = coverFrom to the right edge; the light lies at depth 0.75 at (320, 240).
TEST_F(FlareTest, MeasureGivesTheShareOfTheSquareNothingNearerCovers) {
    const struct {
        float sceneDepth;
        int coverFrom;  // 640: nothing covered
        int32_t share, within;  // the reduction's filtering blurs the edge of a part cover
    } cases[] = {{1.0f, 640, 255, 0},  // the sky behind the light
                 {0.75f, 640, 255, 0},  // level with it
                 {0.5f, 640, 0, 0},     // all of it covered
                 {1.0f, 320, 128, 16},  // the right half covered
                 {1.0f, 0, 0, 0}};
    Vexl::ViewPort* cover = mRc->NewViewPort();
    for (const auto& c : cases) {
        mRc->BeginFrame();
        mView->SetClearColour(0xFF336699);
        mView->SetClearDepth(c.sceneDepth);
        mView->BeginView();
        mView->ClearViewPort(3);
        if (c.coverFrom < 640) {
            cover->SetShape(float(c.coverFrom), 0, float(640 - c.coverFrom), 480, 0, 1);
            cover->SetClearDepth(0.5f);
            cover->BeginView();
            cover->ClearViewPort(2);
            cover->EndView();
        }
        EXPECT_NEAR(mRc->MeasureFlare(320, 240, 16.0f, 0.75f), c.share, c.within) << c.sceneDepth << " " << c.coverFrom;
        // The picture keeps its colours.
        EXPECT_EQ(BackPixel(320, 240) & 0xFFFFFF, 0x336699u);
        mView->EndView();
        mRc->EndFrame();
    }
    mRc->DeleteViewPort(cover);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FlareTest, MeasureRefusesASquareOutsideTheView) {
    mRc->BeginFrame();
    mView->BeginView();
    mView->ClearViewPort(3);
    EXPECT_EQ(mRc->MeasureFlare(4, 240, 16.0f, 0.5f), -1);
    EXPECT_EQ(mRc->MeasureFlare(320, 475, 16.0f, 0.5f), -1);
    EXPECT_EQ(mRc->MeasureFlare(320, 240, 12.0f, 0.5f), -1);  // no power of two
    mView->EndView();
    EXPECT_EQ(mRc->MeasureFlare(320, 240, 16.0f, 0.5f), -1);  // no view
    mRc->EndFrame();
}

}  // namespace flare_test
