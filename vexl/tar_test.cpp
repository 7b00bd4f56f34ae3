#include "vexl/tar.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vexl/device.h"
#include "vexl/immediate.h"
#include "vexl/rendercontext.h"
#include "vexl/testenv_test.h"
#include "vexl/texturerendercontext.h"
#include "vexl/viewport.h"

using namespace vexltest;
using Vexl::TAR;
using Vexl::TARExtension;
using Vexl::TextureRenderContext;

namespace {

// A windowed device with frame buffers, recording.
class TextureTest : public DeviceEnv {
protected:
    void SetUp() override {
        DeviceEnv::SetUp();
        mRc->SetBackBufferDepth(32);
        mRc->SetZBufferDepth(16);
        SetUpFrameBuffers();
    }
    void TearDown() override {
        DeviceEnv::TearDown();
        EXPECT_EQ(LiveBlocksNamed("Vexl::TAR new"), 0);
        EXPECT_EQ(LiveBlocksNamed("TARExtension::TARToRestore new"), 0);
    }
};

TEST_F(TextureTest, RenderTargetsLeaveAndReturnAroundAResetUntilDeleted) {
    uint32_t created = Vexl::gNumTarsCreated, freed = Vexl::gNumTarsFreed;
    TAR* target = TARExtension::CreateRenderTAR(32, 16, 32);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->GetTexture(), nullptr);
    EXPECT_EQ(D3D8Rec::Last("CreateTexture")->args[3], (uint32_t)D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(target->GetShared()->mWidth, 32);
    EXPECT_EQ(target->GetShared()->mMipLevels, 1);

    TARExtension::ReleaseRenderTargets();
    EXPECT_EQ(target->GetTexture(), nullptr);
    TARExtension::RestoreRenderTargets();
    EXPECT_NE(target->GetTexture(), nullptr);
    D3DSURFACE_DESC desc;
    target->GetTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);

    TAR* plain = TARExtension::CreateTAR(8, 8, 16);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(D3D8Rec::Last("CreateTexture")->args[3], 0u);
    delete target;
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    TARExtension::ReleaseRenderTargets();
    TARExtension::RestoreRenderTargets();
    EXPECT_EQ(D3D8Rec::Count("CreateTexture"), 0u);  // neither the deleted one nor the plain one
    delete plain;
    EXPECT_EQ(Vexl::gNumTarsCreated - created, 2u);
    EXPECT_EQ(Vexl::gNumTarsFreed - freed, 2u);
}

TEST_F(TextureTest, AnOddDepthIsReportedAndStillMakesATexture) {
    TAR* target = TARExtension::CreateRenderTAR(8, 8, 12);
    ASSERT_NE(target, nullptr);
    EXPECT_NE(Printed().find("TARExtension::CreateRenderTAR -- bpp must be one of: 32,24,16,8\n"), std::string::npos);
    delete target;
}

TEST_F(TextureTest, UseSendsOnlyWhatTheStageDoesNotHold) {
    TAR* tar = TARExtension::CreateTAR(8, 8, 32);
    Vexl::StageModes::SetAll(tar, 3);
    tar->Use();
    EXPECT_EQ(D3D8Rec::Count("SetTexture"), 1u);
    size_t states = D3D8Rec::Count("SetTextureStageState");
    EXPECT_GE(states, 3u);
    tar->Use();
    EXPECT_EQ(D3D8Rec::Count("SetTexture"), 1u);
    EXPECT_EQ(D3D8Rec::Count("SetTextureStageState"), states);
    TAR::ResetStageCache();
    tar->Use();
    EXPECT_EQ(D3D8Rec::Count("SetTexture"), 2u);
    delete tar;  // unbinds its stage
    EXPECT_EQ(Vexl::gBoundTextures[0], nullptr);
    EXPECT_EQ(D3D8Rec::Last("SetTexture")->args[1], 0u);
}

// The render context's overrides replace the texture's own filter, mip filter and bias at the
// next bind, and reset overrides give the texture's own back.
TEST_F(TextureTest, OverridesWinOverTheTexturesOwnFilteringAtTheNextBind) {
    using Ext = Vexl::RenderContextExtension;
    TAR* tar = TARExtension::CreateTAR(8, 8, 32);
    Vexl::StageModes::SetAll(tar, 3);
    auto sent = [](uint32_t state) -> int64_t {
        int64_t value = -1;
        for (const D3D8CallRecord& c : D3D8Rec::Calls())
            if (c.name == "SetTextureStageState" && c.args.size() >= 3 && c.args[1] == state) value = c.args[2];
        return value;
    };
    tar->Use();
    const int64_t ownFilter = sent(D3DTSS_MAGFILTER);
    const int64_t ownMip = sent(D3DTSS_MIPFILTER);
    ASSERT_NE(ownFilter, int64_t(D3DTEXF_ANISOTROPIC));

    Ext::SetTextureFilterOverride(D3DTEXF_ANISOTROPIC);
    Ext::SetMipFilterOverride(D3DTEXF_NONE);
    Ext::SetMipMapLODBias(-0.9f);
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    tar->Use();
    EXPECT_EQ(sent(D3DTSS_MAGFILTER), int64_t(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(sent(D3DTSS_MINFILTER), int64_t(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(sent(D3DTSS_MIPFILTER), int64_t(D3DTEXF_NONE));
    float bias = -0.9f;
    uint32_t biasBits;
    std::memcpy(&biasBits, &bias, 4);
    EXPECT_EQ(sent(D3DTSS_MIPMAPLODBIAS), int64_t(biasBits));

    Ext::ResetTextureFilterOverride();
    Ext::ResetMipFilterOverride();
    Ext::ResetMipMapLODBias();
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    tar->Use();
    EXPECT_EQ(sent(D3DTSS_MAGFILTER), ownFilter);
    EXPECT_EQ(sent(D3DTSS_MIPFILTER), ownMip);
    delete tar;
}

// Level 0 reads back whole, a render target through a copy; a lost device gives its code and
// leaves the block alone.
TEST_F(TextureTest, ReadPixelsCopiesLevelZeroOrReportsTheLostDevice) {
    TAR* plain = TARExtension::CreateTAR(4, 4, 32);
    TAR* target = TARExtension::CreateRenderTAR(4, 4, 32);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(target, nullptr);
    for (TAR* tar : {plain, target}) {
        IDirect3DSurface8* s = nullptr;
        ASSERT_TRUE(tar->GetExtension()->GetSurfaceLevel(0, &s));
        for (uint32_t i = 0; i < 16; ++i) std::memcpy(s->Bits() + (i / 4) * s->Pitch() + (i % 4) * 4, &i, 4);
        s->Touch();
        s->Release();
        uint32_t pixels[16] = {};
        void* block = pixels;
        EXPECT_EQ(tar->ReadPixels(&block, sizeof(pixels)), D3D_OK);
        for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(pixels[i], i);
        // A block one byte short takes nothing.
        uint32_t small[16] = {};
        block = small;
        EXPECT_EQ(tar->ReadPixels(&block, sizeof(small) - 1), D3DERR_INVALIDCALL);
        EXPECT_EQ(small[15], 0u);
    }
    D3D8Rec::Fail("TestCooperativeLevel", D3DERR_DEVICELOST);
    uint32_t untouched[16] = {};
    void* block = untouched;
    EXPECT_EQ(plain->ReadPixels(&block, sizeof(untouched)), D3DERR_DEVICELOST);
    EXPECT_EQ(untouched[5], 0u);
    D3D8Rec::ClearFailures();
    TAR::Delete(plain, true);
    TAR::Delete(target, true);
}

TEST_F(TextureTest, ATextureRenderContextFramesOnlyInsideTheWindowFrame) {
    TAR* target = TARExtension::CreateRenderTAR(32, 32, 32);
    TextureRenderContext* trc = mDevice->NewTextureRenderContext();
    ASSERT_TRUE(trc->SetupFrameBuffers(target, nullptr));
    float w = 0, h = 0;
    trc->GetSize(&w, &h);
    EXPECT_EQ(w, 32.0f);
    EXPECT_NE(trc->GetColourSurface(), nullptr);

    trc->BeginFrame();
    EXPECT_FALSE(trc->IsInFrame());
    EXPECT_NE(Printed().find("Cannot draw outside a RenderContext Begin/End frame"), std::string::npos);

    mRc->BeginFrame();
    trc->BeginFrame();
    EXPECT_TRUE(trc->IsInFrame());
    EXPECT_EQ(mDevice->GetCurrentTextureRenderContext(), trc);
    trc->BeginFrame();
    EXPECT_NE(Printed().find("Cannot nest Texture Render Contexts"), std::string::npos);

    // A triangle drawn into the texture's own view lands in the texture.
    Vexl::ViewPort* view = trc->NewViewPort();
    view->SetShape(0, 0, 32, 32, 0, 1);
    view->SetOrthographicScreenSpace(0.0f, 1.0f);
    view->SetClearColour(0xFF000000);
    view->BeginView();
    view->ClearViewPort(1);
    Vexl::DrawGouraud d;
    d.Init();
    d.Begin(D3DPT_TRIANGLELIST);
    float p[3][4] = {{0, 0, -0.5f, 1}, {32, 0, -0.5f, 1}, {0, 32, -0.5f, 1}};  // in front: z < 0
    for (auto& v : p) d.AddVertex(v, 0xFF00FF00);
    d.End();
    d.Flush();
    view->EndView();
    trc->EndFrame();
    EXPECT_EQ(mDevice->GetCurrentTextureRenderContext(), nullptr);
    mRc->EndFrame();

    // Render targets cannot be locked: copy level 0 into a plain surface first.
    IDirect3DSurface8* level = nullptr;
    IDirect3DSurface8* copy = nullptr;
    ASSERT_TRUE(target->GetExtension()->GetSurfaceLevel(0, &level));
    D3DSURFACE_DESC desc;
    level->GetDesc(&desc);
    ASSERT_EQ(Vexl::gD3DDevice->CreateImageSurface(32, 32, desc.Format, &copy), D3D_OK);
    ASSERT_EQ(Vexl::gD3DDevice->CopyRects(level, nullptr, 0, copy, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(copy->LockRect(&lr, nullptr, 0), D3D_OK);
    const uint32_t* rows = static_cast<const uint32_t*>(lr.pBits);
    uint32_t pitch = (uint32_t)lr.Pitch / 4;
    EXPECT_EQ(rows[2 * pitch + 2] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(rows[30 * pitch + 30] & 0xFFFFFF, 0u);
    copy->UnlockRect();
    copy->Release();
    level->Release();

    TextureRenderContext::ReleaseColourSurfaces();
    EXPECT_EQ(trc->GetColourSurface(), nullptr);
    TextureRenderContext::RestoreColourSurfaces();
    EXPECT_NE(trc->GetColourSurface(), nullptr);
    mDevice->DeleteTextureRenderContext(trc);
    delete target;
}

}  // namespace
