/*
 * Checks the render context's frame cycle, its recovery from a lost device and its clean-up
 * against a Direct3D device whose losses and failures the tests control. The fixture sets up one
 * context; tests then run frames and compare the presents, the buffer index, the frame counter and
 * the collected reports. For the recovery, a recorder counts device calls while a call trace shows
 * the order in which other parts of the library are told to save, restore or forget. Tests that
 * need no device skip the set-up.
 */
#include "vexl/rendercontext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vexl/device.h"
#include "vexl/skinnedvertexbuffer.h"
#include "vexl/testenv_test.h"
#include "vexl/viewport.h"

namespace rendercontext_test {

using namespace vexltest;

// A device with one render context set up windowed at 64 x 48 on the software device.
class RenderContextTest : public DeviceEnv {
protected:
    // The buffer count must be stored before the frame buffers are set up, as the swap chain is
    // made from it. A fatal assertion here leaves Setup alone, not the test that called it.
    void Setup(uint32_t backBuffers = 1) {
        mRc->SetNumBackBuffers(backBuffers);
        SetUpFrameBuffers();
        ASSERT_NE(Vexl::gD3DDevice, nullptr);
    }
    // A running total for the device, so tests compare it with a value taken beforehand.
    uint32_t Presents() const { return Vexl::gD3DDevice->PresentCount(); }
};

TEST_F(RenderContextTest, ThreeFramesShowTheirClearColours) {
    Setup();
    // Three different colours, so an image left over from the frame before would fail the
    // comparison.
    const D3DCOLOR colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (uint32_t i = 0; i < 3; ++i) {
        mRc->BeginFrame();
        EXPECT_EQ(mDevice->GetCurrentRenderContext(), mRc);
        ASSERT_EQ(Vexl::gD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, colours[i], 1.0f, 0), D3D_OK);
        mRc->EndFrame();
        // Read after EndFrame, when the cleared back buffer has become the front image. The first
        // and the last pixel stand for the whole 64 x 48 picture.
        const std::vector<uint32_t>& image = Vexl::gD3DDevice->FrontImage();
        ASSERT_EQ(image.size(), 64u * 48u);
        EXPECT_EQ(image[0], colours[i]);
        EXPECT_EQ(image[64 * 48 - 1], colours[i]);
        EXPECT_EQ(mRc->GetFramesSinceReset(), i + 1);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(RenderContextTest, FrameStatisticsRollOverAtBeginFrame) {
    Setup();
    // Slot 3 is an arbitrary counter; the roll-over treats all slots alike.
    Vexl::FrameStats::gCurrent[3] = 7;
    mRc->BeginFrame();
    EXPECT_EQ(Vexl::FrameStats::gPrevious[3], 7u);
    EXPECT_EQ(Vexl::FrameStats::gCurrent[3], 0u);
    mRc->EndFrame();
}

// Every call in every state: which report it raises, the state it ends in, whether it presents.
TEST_F(RenderContextTest, FrameStateTable) {
    Setup();
    enum Call { BEGIN, END, BEGIN_GDI, END_GDI };
    const char* kNestFrame =
        "Can't nest a BeginFrame call within a BeginFrame or BeginGDIRendering call.  (Be sure to call EndFrame)\n";
    const char* kEndFrame = "EndFrame must follow a BeginFrame call.";
    const char* kNestGDI =
        "Can't nest a BeginGDIRendering call within a BeginFrame or BeginGDIRendering call.  (Be sure to call "
        "EndGDIRendering)\n";
    const char* kEndGDI = "EndGDIRendering must follow a BeginGDIRendering call.\n";
    // States are written as numbers: 0 is in a frame, 1 in GDI rendering, 2 idle. A null report
    // means that the call must be silent. A misplaced call still changes the state: END_GDI from
    // state 0 reports and ends in 2.
    struct Case {
        uint32_t from;
        Call call;
        const char* report;
        uint32_t to;
        bool presents;
    } cases[] = {
        {2, BEGIN, nullptr, 0, false},      {2, END, kEndFrame, 2, true},
        {2, BEGIN_GDI, nullptr, 1, false},  {2, END_GDI, kEndGDI, 2, false},
        {0, BEGIN, kNestFrame, 0, false},   {0, END, nullptr, 2, true},
        {0, BEGIN_GDI, kNestGDI, 1, false}, {0, END_GDI, kEndGDI, 2, false},
        {1, BEGIN, kNestFrame, 0, false},   {1, END, kEndFrame, 2, true},
        {1, BEGIN_GDI, kNestGDI, 1, false}, {1, END_GDI, nullptr, 2, false},
    };
    auto run = [&](Call c) {
        switch (c) {
            case BEGIN: mRc->BeginFrame(); break;
            case END: mRc->EndFrame(); break;
            case BEGIN_GDI: mRc->BeginGDIRendering(); break;
            case END_GDI: mRc->EndGDIRendering(); break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " call " + std::to_string(c.call));
        // Reach the starting state cleanly; GDI starts with the index at 0 so it does not flip.
        if (mRc->GetFrameState() == 0) mRc->EndFrame();
        if (mRc->GetFrameState() == 1) mRc->EndGDIRendering();
        // With one back buffer the index alternates between 1 and 0, so at most one frame is
        // needed here.
        while (mRc->GetCurrentBufferIndex() != 0) {
            mRc->BeginFrame();
            mRc->EndFrame();
        }
        if (c.from == 0) mRc->BeginFrame();
        if (c.from == 1) mRc->BeginGDIRendering();
        // Cleared after the approach to the starting state, so that just the call under test can
        // add a report.
        Reports().clear();
        uint32_t presents = Presents();
        run(c.call);
        if (c.report) {
            ASSERT_EQ(Reports().size(), 1u);
            EXPECT_EQ(Reports()[0], c.report);
        } else {
            EXPECT_TRUE(Reports().empty());
        }
        EXPECT_EQ(mRc->GetFrameState(), c.to);
        // Unsigned subtraction of the earlier total gives the presents of this one call. GDI rows
        // expect none because the index is already 0.
        EXPECT_EQ(Presents() - presents, c.presents ? 1u : 0u);
    }
}

TEST_F(RenderContextTest, EndFrameWithoutBeginStillCountsTheFrame) {
    Setup();
    uint32_t presents = Presents();
    // The context is idle here, so the call is reported, yet it presents, moves the index from 1
    // to 0 and counts a frame.
    mRc->EndFrame();
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Presents(), presents + 1);
    EXPECT_EQ(mRc->GetCurrentBufferIndex(), 0u);
    EXPECT_EQ(mRc->GetFramesSinceReset(), 1u);
}

TEST_F(RenderContextTest, BufferIndexFollowsTheSwapChain) {
    // The index starts at 1 and wraps at the back-buffer count plus one. For two back buffers, (1
    // + 1) % 3 gives 2, then 0, 1 and 2 again; for none, the modulus 1 gives 0 each time.
    struct Case {
        uint32_t backBuffers;
        uint32_t indices[4];  // after each of four frames
    } cases[] = {{0, {0, 0, 0, 0}}, {1, {0, 1, 0, 1}}, {2, {2, 0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backBuffers);
        Setup(c.backBuffers);
        // Each set-up puts the index back to 1, whatever the case before left behind.
        EXPECT_EQ(mRc->GetCurrentBufferIndex(), 1u);
        for (uint32_t expected : c.indices) {
            mRc->BeginFrame();
            mRc->EndFrame();
            EXPECT_EQ(mRc->GetCurrentBufferIndex(), expected);
        }
    }
}

TEST_F(RenderContextTest, GDIRenderingFlipsBackToTheFirstBuffer) {
    Setup(1);
    // Returns how many presents BeginGDIRendering needed to bring the index to 0, and closes the
    // bracket so that the next frame may begin.
    auto gdiPresents = [&] {
        uint32_t before = Presents();
        mRc->BeginGDIRendering();
        uint32_t n = Presents() - before;
        EXPECT_EQ(mRc->GetCurrentBufferIndex(), 0u);
        mRc->EndGDIRendering();
        return n;
    };
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            mRc->BeginFrame();
            mRc->EndFrame();
        }
    };
    // The index is 1 after the set-up, so one flip brings it to 0. From there one frame leaves it
    // at 1, two frames take it back to 0 and three leave it at 1, which gives the counts 1, 0 and
    // 1 below.
    EXPECT_EQ(gdiPresents(), 1u);  // right after the set-up
    frames(1);
    EXPECT_EQ(gdiPresents(), 1u);
    frames(2);
    EXPECT_EQ(gdiPresents(), 0u);
    frames(3);
    EXPECT_EQ(gdiPresents(), 1u);
    EXPECT_TRUE(Reports().empty());
}

// What the lost-device callback sees, per call.
struct LostLog {
    // Counts from 1 by the time it is compared, so makeUsableAt = 3 means the third call; -1
    // matches no call and leaves the device lost.
    int calls = 0;
    int makeUsableAt = -1;  // the call that switches the device back on, without a reset
    std::vector<uint32_t> framesSeen;
    std::vector<size_t> resetsSeen;
};
LostLog gLost;
// Notes the frame counter and the resets seen so far at each call, which tells calls made during
// the wait from the one after a restart.
void LostCallback() {
    ++gLost.calls;
    gLost.framesSeen.push_back(Vexl::gFramesSinceReset);
    gLost.resetsSeen.push_back(D3D8Rec::Count("Reset"));
    if (gLost.calls == gLost.makeUsableAt) D3D8Test::SetLost(IDirect3DDevice8::LOST_NONE);
}
int gFailures = 0;
void FailureCallback() { ++gFailures; }

TEST_F(RenderContextTest, LostDeviceThatReturnsNeedsNoRestart) {
    Setup();
    gLost = LostLog{};
    // The third callback ends the loss, so the next poll returns D3D_OK and HandleLostDevice
    // leaves before any reset.
    gLost.makeUsableAt = 3;
    mRc->SetDeviceLostCallback(LostCallback);
    for (int i = 0; i < 4; ++i) {
        mRc->BeginFrame();
        mRc->EndFrame();
    }
    D3D8Rec::Enable(true);
    D3D8Test::SetLost(IDirect3DDevice8::LOST_LOST);
    mRc->BeginFrame();
    mRc->EndFrame();
    EXPECT_EQ(gLost.calls, 3);
    EXPECT_EQ(D3D8Rec::Count("Reset"), 0u);
    // Four frames before the loss plus the one that found it: without a restart the counter is not
    // zeroed.
    EXPECT_EQ(mRc->GetFramesSinceReset(), 5u);
    EXPECT_TRUE(Vexl::CallTrace::Calls().empty());
    EXPECT_NE(Printed().find("RenderContextExtension::HandleLostDevice -- Handling lost device\n"), std::string::npos);
}

TEST_F(RenderContextTest, LostDeviceIsRestartedAndCachesInvalidatedInOrder) {
    Setup();
    gLost = LostLog{};
    mRc->SetDeviceLostCallback(LostCallback);
    mRc->BeginFrame();
    mRc->EndFrame();
    // Set to a known value first, so that the -1 checked below must come from the recovery.
    Vexl::gSoftwareVertexProcessing = 1;
    D3D8Rec::Enable(true);
    D3D8Test::SetLost(IDirect3DDevice8::LOST_LOST, 4);  // lost for four polls, then resettable
    mRc->BeginFrame();
    mRc->EndFrame();

    EXPECT_EQ(D3D8Rec::Count("Reset"), 1u);
    ASSERT_EQ(gLost.calls, 5);  // four while lost, one after the restart
    // The four waiting calls precede the reset; the fifth follows it and already sees the frame
    // counter at 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gLost.resetsSeen[i], 0u);
    EXPECT_EQ(gLost.resetsSeen[4], 1u);
    EXPECT_EQ(gLost.framesSeen[4], 0u);
    // The restart zeroes the counter inside Present, and EndFrame then adds its own frame.
    EXPECT_EQ(mRc->GetFramesSinceReset(), 1u);  // the frame that found the loss
    EXPECT_EQ(Vexl::gSoftwareVertexProcessing, -1);
    // The device objects go before the reset and come back after it; then the caches.
    std::vector<std::string> order = {"BufferManager::BackupBuffers",
                                      "TARExtension::ReleaseRestorableSurfaces",
                                      "TextureRenderContextPrivate::ReleaseFrontBuffers",
                                      "VertexShader::BackupVertexShaders",
                                      "PixelShader::BackupPixelShaders",
                                      "BufferManager::RestoreBuffers",
                                      "VertexShader::RestoreVertexShaders",
                                      "PixelShader::RestorePixelShaders",
                                      "TARExtension::RestoreSurfaces",
                                      "TextureRenderContextPrivate::RestoreFrontBuffers",
                                      "TextureRenderContextPrivate::RestoreZBuffers",
                                      "TARExtension::ResetStageCache",
                                      "GeoPrimState::ResetCache",
                                      "RenderControl::Reset",
                                      "TextureBlendState::ResetDevice"};
    // The first eleven entries belong to RestartD3DDevice, the last four to the cache invalidation
    // after it. Comparing the whole list also catches an extra or a repeated call.
    EXPECT_EQ(Vexl::CallTrace::Calls(), order);
    EXPECT_TRUE(Reports().empty());
    // The restored device draws again.
    mRc->BeginFrame();
    Vexl::gD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456u, 1.0f, 0);
    mRc->EndFrame();
    EXPECT_EQ(Vexl::gD3DDevice->FrontImage()[0], 0xFF123456u);
}

TEST_F(RenderContextTest, RestartRefusedWhileADefaultPoolObjectLives) {
    Setup();
    gLost = LostLog{};
    gFailures = 0;
    mRc->SetDeviceLostCallback(LostCallback);
    mRc->SetDeviceFailureCallback(FailureCallback);
    IDirect3DVertexBuffer8* forgotten = nullptr;
    // Direct3D 8 refuses a reset while a default-pool resource is alive. This buffer is made
    // directly on the device, so the library does not know of it and cannot release it first.
    ASSERT_EQ(Vexl::gD3DDevice->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &forgotten), D3D_OK);
    // Already resettable, so the wait loop is skipped and the restart is tried at once.
    D3D8Test::SetLost(IDirect3DDevice8::LOST_NOTRESET);
    mRc->BeginFrame();
    mRc->EndFrame();
    EXPECT_EQ(gFailures, 1);
    EXPECT_EQ(Vexl::gD3DDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // Once the buffer is released the next frame restores the device.
    forgotten->Release();
    // The device is still not reset, so this frame's present enters HandleLostDevice again; the
    // failure count staying at 1 shows that the second restart worked.
    mRc->BeginFrame();
    mRc->EndFrame();
    EXPECT_EQ(gFailures, 1);
    EXPECT_EQ(Vexl::gD3DDevice->TestCooperativeLevel(), D3D_OK);
    EXPECT_NE(mRc->GetBackBufferSurface(), nullptr);
}

TEST_F(RenderContextTest, UnexpectedCooperativeLevelIsReportedAndRestarted) {
    Setup();
    // A null callback is allowed: both places that call it test the pointer first.
    mRc->SetDeviceLostCallback(nullptr);
    D3D8Test::SetLost(IDirect3DDevice8::LOST_NOTRESET);
    // E_FAIL is neither D3DERR_DEVICELOST nor D3D_OK, so the code passes the wait loop and the
    // early return, reports the value and restarts.
    D3D8Rec::Fail("TestCooperativeLevel", E_FAIL);
    mRc->BeginFrame();
    mRc->EndFrame();
    EXPECT_EQ(CountReports("RenderContextExtension::HandleLostDevice -- Invalid D3D return value -- must be "
                           "D3DERR_DEVICENOTRESET\n"),
              1);
    EXPECT_EQ(Vexl::gD3DDevice->TestCooperativeLevel(), D3D_OK);
}

TEST_F(RenderContextTest, SkinnedDescriptorsStampTheFrameCount) {
    Setup();
    for (int i = 0; i < 3; ++i) {
        mRc->BeginFrame();
        mRc->EndFrame();
    }
    // The descriptor is built in a raw block so that the bytes its destructor leaves can be read
    // afterwards; alignas gives the block the alignment that placement new requires.
    alignas(Vexl::SkinnedVertexBufferDescriptor) unsigned char block[sizeof(Vexl::SkinnedVertexBufferDescriptor)];
    auto* d = new (block) Vexl::SkinnedVertexBufferDescriptor;
    // Three frames have been counted and the stamp is one less.
    EXPECT_EQ(d->mFrameStamp, 2u);
    EXPECT_EQ(d->mState, 0u);
    EXPECT_EQ(d->mSlotCount, 64u);
    EXPECT_EQ(d->mSlots[63], -1);
    mRc->BeginFrame();
    mRc->EndFrame();
    d->~SkinnedVertexBufferDescriptor();
    uint32_t words[2];
    std::memcpy(words, block, sizeof(words));
    // A fourth frame has passed, so the destructor leaves 4 - 1 = 3 in the first word and sets all
    // bits of the second.
    EXPECT_EQ(words[0], 3u);
    EXPECT_EQ(words[1], 0xFFFFFFFFu);
}

TEST_F(RenderContextTest, WindowNameFitsTheBuffer) {
    const char* name = nullptr;
    EXPECT_TRUE(mRc->GetWindowName(&name));
    EXPECT_STREQ(name, "Vexl PC");
    // The 255 characters and their terminator fill the 256-byte buffer exactly; one more must be
    // refused.
    std::string fits(255, 'a'), tooLong(256, 'b');
    EXPECT_TRUE(mRc->SetWindowName(fits.c_str()));
    EXPECT_FALSE(mRc->SetWindowName(tooLong.c_str()));
    EXPECT_FALSE(mRc->SetWindowName(nullptr));
    mRc->GetWindowName(&name);
    // Neither the overlong name nor the null one may disturb the text stored before them.
    EXPECT_EQ(std::string(name), fits);
}

TEST_F(RenderContextTest, SettersKeepTheirValues) {
    // Fractions on both sides of one half show that the size is truncated, not rounded.
    mRc->SetSize(640.9f, 480.2f);
    float w, h;
    mRc->GetSize(&w, &h);
    EXPECT_EQ(w, 640.0f);
    EXPECT_EQ(h, 480.0f);
    mRc->SetBackBufferDepth(16);
    mRc->SetFrontBufferDepth(32);
    // The front depth follows SetBackBufferDepth; the 32 passed to its own setter is dropped with
    // a printed message.
    EXPECT_EQ(mRc->GetFrontBufferDepth(), 16u);
    EXPECT_NE(Printed().find("RenderContext::SetFrontBufferDepth is not supported by PC\n"), std::string::npos);
}

TEST_F(RenderContextTest, DestroyingDeletesViewsAndReportsHeldReferences) {
    Setup();
    mRc->NewViewPort();
    Vexl::ViewPort* current = mRc->NewViewPort();
    // One view is current and the other is not, so the deletion is tested for both.
    mRc->SetCurrentView(current);
    EXPECT_EQ(LiveBlocksNamed("Vexl::Viewport new"), 2);
    IDirect3DSurface8* held = mRc->GetBackBufferSurface();
    // The extra reference keeps the surface's count above 0 when the destructor releases it, which
    // raises the back-buffer warning.
    held->AddRef();
    IDirect3DTexture8* texture = nullptr;
    // A live texture holds a reference to the device, so the device's own release cannot reach 0
    // either.
    ASSERT_EQ(Vexl::gD3DDevice->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);

    mDevice->DeleteRenderContext(mRc);
    EXPECT_EQ(LiveBlocksNamed("Vexl::Viewport new"), 0);
    EXPECT_EQ(LiveBlocksNamed("Window Name"), 0);
    EXPECT_NE(Printed().find("Vexl WARNING -- BackBuffer ref count not 0 on when RenderContext destroyed\n"),
              std::string::npos);
    EXPECT_NE(Printed().find("LEAKING MEMORY!!!"), std::string::npos);
    EXPECT_EQ(Vexl::gD3DDevice, nullptr);
    EXPECT_EQ(mDevice->GetCurrentRenderContext(), nullptr);
    // The test still owns these two references; they are given back after the checks, since
    // releasing them earlier would remove the leak being tested.
    texture->Release();
    held->Release();
}

TEST_F(RenderContextTest, DeletingAViewItDoesNotOwnIsReported) {
    Vexl::RenderContext* other = mDevice->NewRenderContext();
    Vexl::ViewPort* foreign = other->NewViewPort();
    mRc->DeleteViewPort(foreign);
    EXPECT_EQ(CountReports("Trying to delete a viewport this rendercontext does not own."), 1);
    // The view is still the head of its owner's list, so the refused call neither unlinked nor
    // deleted it.
    EXPECT_EQ(other->GetViewList(), foreign);
}

}  // namespace rendercontext_test
