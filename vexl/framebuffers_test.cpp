/*
 * Drives Vexl's render-context set-up against a fake Direct3D 8 device and checks what reaches it.
 * Each test picks a card profile, starts a device on it, sets the wanted window mode, sizes and
 * depths, and calls SetupFrameBuffers, which returns 1 on success and 0 on failure. The outcome is
 * then read from three places: the recorded Direct3D calls, the library's globals such as
 * gPresentParams and gWindow, and the context's getters, which may report other depths than were
 * asked for. The profile, the recorder and those globals are shared by the whole process, so tests
 * that need exact counts clear the recorder just before the call under test. Later tests cover the
 * message pump, the cached device information, the format searches and the adapters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pc/tarn/devinfo.h"
#include "pc/tarn/winmain.h"
#include "port/win/window.h"
#include "vexl/device.h"
#include "port/d3d8/recorder.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/testenv_test.h"

namespace framebuffers_test {

using namespace vexltest;

// Copies the bytes, since reading a float through a uint32_t pointer is undefined behaviour.
// Comparing bits makes a test demand the exact float and not merely a close one.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A device initialised on a chosen profile, with one render context; recording from the start.
class FrameBufferTest : public Env {
protected:
    // Builds the named profile and hands it to the overload below. An ASSERT inside Start only
    // leaves Start, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Start(const char* profile = "default") { Start(D3D8Test::MakeProfile(profile)); }
    void Start(const D3D8Profile& profile) {
        // The profile and the recorder must be in place before Init, because Init already creates
        // a temporary device to probe the card, and some tests count that creation.
        D3D8Test::SetProfile(profile);
        D3D8Rec::Enable(true);
        mDevice = new Vexl::Device;
        mRc = nullptr;
        ASSERT_TRUE(mDevice->Init());
        mRc = mDevice->NewRenderContext();
        ASSERT_NE(mRc, nullptr);
    }
    void TearDown() override {
        // Also covers a test that an ASSERT cut short. Tests that delete the device themselves set
        // mDevice to null afterwards, so that this delete does nothing instead of freeing it
        // twice.
        delete mDevice;
        Env::TearDown();
    }
    // Only stores the wishes; they take effect at the next SetupFrameBuffers. Mode 0 is full
    // screen and mode 1 a framed window, both with a window the library makes. Modes 2 and 3 use
    // the caller's window, and mode 2 shares the full-screen device information with mode 0.
    void Configure(uint32_t mode, uint32_t w, uint32_t h, uint32_t depth, uint32_t z, uint32_t stencil) {
        mRc->SetWindowMode(mode);
        mRc->SetSize((float)w, (float)h);
        mRc->SetBackBufferDepth(depth);
        mRc->SetZBufferDepth(z);
        mRc->SetStencilDepth(stencil);
    }
    // Render states sent by the set-up, in order.
    std::vector<uint32_t> StatesSent() const {
        // The first argument of SetRenderState is the state and the second its value. Only the
        // state is kept, so this checks order and repeats but not the values sent.
        std::vector<uint32_t> states;
        for (const D3D8CallRecord& c : D3D8Rec::Calls())
            if (c.name == "SetRenderState") states.push_back(c.args[0]);
        return states;
    }

    Vexl::Device* mDevice = nullptr;
    Vexl::RenderContext* mRc = nullptr;
};

TEST_F(FrameBufferTest, FullScreenSetupCreatesTheDeviceAndSendsTheStartingState) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Configure(0, 640, 480, 32, 16, 0);
    // Drops the calls made by the probe in Init. Without this the CreateDevice count below would
    // be 2 and not 1.
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);

    ASSERT_NE(Vexl::gWindow, nullptr);
    EXPECT_TRUE(Vexl::gWindowMadeByLibrary);
    EXPECT_EQ(windisplay.hWin, Vexl::gWindow);  // the platform library knows the main window
    const D3D8CallRecord* create = D3D8Rec::Last("CreateDevice");
    ASSERT_NE(create, nullptr);
    // The arguments are adapter, device type, focus window and behaviour flags, so index 3 holds
    // the vertex processing mode.
    EXPECT_EQ(create->args[3], (uint32_t)D3DCREATE_MIXED_VERTEXPROCESSING);
    EXPECT_EQ(D3D8Rec::Count("CreateDevice"), 1u);
    EXPECT_EQ(Vexl::gPresentParams.Windowed, FALSE);
    EXPECT_EQ(Vexl::gPresentParams.BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(Vexl::gPresentParams.hDeviceWindow, Vexl::gWindow);
    EXPECT_EQ(Vexl::gPresentParams.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(Vexl::gPresentParams.FullScreen_PresentationInterval, (UINT)D3DPRESENT_INTERVAL_ONE);
    EXPECT_EQ(mRc->GetBackBufferDepth(), 32u);

    // The whole list is compared, so an added, missing, repeated or moved state in the set-up
    // fails the test. A deliberate change to the starting state has to be made here too.
    const std::vector<uint32_t> order = {
        D3DRS_DITHERENABLE, D3DRS_ZWRITEENABLE,     D3DRS_CULLMODE,    D3DRS_STENCILZFAIL,   D3DRS_STENCILPASS,
        D3DRS_STENCILFAIL,  D3DRS_STENCILFUNC,      D3DRS_STENCILREF,  D3DRS_STENCILMASK,    D3DRS_STENCILWRITEMASK,
        D3DRS_STENCILENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_ZENABLE,    D3DRS_FOGENABLE,      D3DRS_FOGTABLEMODE,
        D3DRS_FOGVERTEXMODE, D3DRS_FOGSTART,        D3DRS_FOGEND,      D3DRS_FOGDENSITY,     D3DRS_FOGCOLOR,
        D3DRS_NORMALIZENORMALS, D3DRS_LIGHTING, D3DRS_TEXTUREFACTOR};
    EXPECT_EQ(StatesSent(), order);
    EXPECT_EQ(D3D8Rec::Count("LightEnable"), 8u);
    EXPECT_EQ(D3D8Rec::Count("Present"), 1u);
    const D3D8CallRecord* clear = D3D8Rec::Last("Clear");
    ASSERT_NE(clear, nullptr);
    // Flags 3 is D3DCLEAR_TARGET (1) plus D3DCLEAR_ZBUFFER (2). The stencil bit (4) is absent, in
    // keeping with the stencil depth of 0 asked for above.
    EXPECT_EQ(clear->args[2], 3u);
    // Opaque black: alpha FF and no colour.
    EXPECT_EQ(clear->args[3], 0xFF000000u);
    EXPECT_EQ(mRc->GetCurrentBufferIndex(), 1u);
    EXPECT_TRUE(Reports().empty());
}

// A depth the card lacks is lowered and reported in the print-out, not refused: set-up still
// returns 1, and both the back and front buffer depths then read 16.
TEST_F(FrameBufferTest, ThirtyTwoBitRequestOnA16BitCardFallsBack) {
    ASSERT_NO_FATAL_FAILURE(Start("16bit"));
    Configure(0, 640, 480, 32, 16, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    EXPECT_NE(Printed().find("32-Bit backbuffers are unavailable. Setting to 16-Bit\n"), std::string::npos);
    EXPECT_EQ(mRc->GetBackBufferDepth(), 16u);
    EXPECT_EQ(mRc->GetFrontBufferDepth(), 16u);
    EXPECT_EQ(Vexl::gPresentParams.BackBufferFormat, D3DFMT_R5G6B5);
}

TEST_F(FrameBufferTest, DepthStencilChoice) {
    // Makes a default card that lacks the given depth formats. Dropping a format says that the
    // card does not have it at all, which is a different case from a mismatch, where the format
    // exists but does not go with the back buffer.
    auto without = [](std::vector<D3DFORMAT> drop) {
        D3D8Profile p = D3D8Test::MakeProfile("default");
        for (D3DFORMAT f : drop) std::erase(p.depthFormats, f);
        return p;
    };
    // Each row gives a request and the choice expected for it. The two kinds of refusal lead to
    // different results: for 32/0, a card without D32 falls back to D24S8, while a card whose D32
    // does not match the back buffer gets no format at all. A request can also be raised, as 16/1
    // becomes D24S8 with 24 and 8 bits.
    const struct {
        const char* what;
        D3D8Profile profile;
        std::vector<D3DFORMAT> mismatched;
        uint32_t z, s;
        D3DFORMAT format;  // UNKNOWN: no choice
        // On a failed choice these equal the request, for example 40/0 stays 40/0, as the search
        // leaves its in-out values alone when it finds nothing.
        uint32_t outZ, outS;
    } cases[] = {
        {"16/0", D3D8Test::MakeProfile("default"), {}, 16, 0, D3DFMT_D16, 16, 0},
        {"15/1", D3D8Test::MakeProfile("default"), {}, 15, 1, D3DFMT_D15S1, 15, 1},
        {"16/1 skips rows 1-3", D3D8Test::MakeProfile("default"), {}, 16, 1, D3DFMT_D24S8, 24, 8},
        {"24/8 without D24X8", without({D3DFMT_D24X8}), {}, 24, 8, D3DFMT_D24S8, 24, 8},
        {"24/0", D3D8Test::MakeProfile("default"), {}, 24, 0, D3DFMT_D24X8, 24, 0},
        {"24/4 without D24S8", without({D3DFMT_D24S8}), {}, 24, 4, D3DFMT_D24X4S4, 24, 4},
        {"24/4 unmatched D24X4S4 gives D16", without({D3DFMT_D24S8}), {D3DFMT_D24X4S4}, 24, 4, D3DFMT_D16, 16, 0},
        {"32/0", D3D8Test::MakeProfile("default"), {}, 32, 0, D3DFMT_D32, 32, 0},
        {"32/0 unmatched D32 ends", D3D8Test::MakeProfile("default"), {D3DFMT_D32}, 32, 0, D3DFMT_UNKNOWN, 32, 0},
        {"32/0 without D32", without({D3DFMT_D32}), {}, 32, 0, D3DFMT_D24S8, 24, 8},
        {"32/0 only D24X8", without({D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X4S4}), {}, 32, 0, D3DFMT_D24X8, 24, 0},
        {"40/0", D3D8Test::MakeProfile("default"), {}, 40, 0, D3DFMT_UNKNOWN, 40, 0},
        {"no stencil formats, 24/8", D3D8Test::MakeProfile("nostencil"), {}, 24, 8, D3DFMT_D32, 32, 0},
    };
    // One windowed set-up serves all rows. It gives the context its X8R8G8B8 back buffer, and the
    // rows then only swap the profile that the search asks.
    ASSERT_NO_FATAL_FAILURE(Start());
    Configure(1, 64, 48, 32, 0, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        D3D8Profile p = c.profile;
        for (D3DFORMAT f : c.mismatched) {
            // The pair is back buffer format and depth format. It has to name the back buffer
            // format in use, or the mismatch would not touch the search.
            p.depthMismatches.push_back({D3DFMT_X8R8G8B8, f});
        }
        D3D8Test::SetProfile(p);
        // Clears the text of earlier rows. Otherwise a line such as "Created 24 bit z buffer" from
        // one row could satisfy the check in the next.
        Printed().clear();
        // Copies, because the call overwrites the wanted depths with those of the format it chose.
        uint32_t z = c.z, s = c.s;
        D3DFORMAT f = D3DFMT_UNKNOWN;
        bool ok = mRc->CheckAndSetZBufferFormats(0, D3DDEVTYPE_HAL, &z, &s, &f);
        EXPECT_EQ(ok, c.format != D3DFMT_UNKNOWN);
        EXPECT_EQ(f, c.format);
        EXPECT_EQ(z, c.outZ);
        EXPECT_EQ(s, c.outS);
        if (ok) {
            char lines[96];
            std::snprintf(lines, sizeof(lines), "Created %u bit z buffer\nCreated %u bit stencil buffer\n", c.outZ,
                          c.outS);
            EXPECT_NE(Printed().find(lines), std::string::npos);
        }
    }
}

TEST_F(FrameBufferTest, WindowedDepthFollowsTheDesktop) {
    // In a window the depth and stencil bits are kept only if their sum matches the desktop: 24 +
    // 8 = 32 stays, while 16 + 0 = 16 is replaced by 32 and 0. The back buffer follows the desktop
    // as well, so the 16 bits asked for below end as 32.
    const struct {
        uint32_t z, s;
        uint32_t zAfter, sAfter;
        D3DFORMAT format;
    } cases[] = {
        {24, 8, 24, 8, D3DFMT_D24S8},  // adds up to the desktop's 32 bits: kept
        {16, 0, 32, 0, D3DFMT_D32},    // otherwise the desktop's depth
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        ASSERT_NO_FATAL_FAILURE(Start());
        Configure(1, 64, 48, 16, c.z, c.s);
        ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
        EXPECT_EQ(mRc->GetZBufferDepth(), c.zAfter);
        EXPECT_EQ(mRc->GetStencilDepth(), c.sAfter);
        EXPECT_EQ(Vexl::gPresentParams.AutoDepthStencilFormat, c.format);
        EXPECT_EQ(Vexl::gPresentParams.Windowed, TRUE);
        EXPECT_EQ(mRc->GetBackBufferDepth(), 32u);
        // Each row needs a fresh device, because a second Start would overwrite the pointer and
        // lose the first one.
        delete mDevice;
        mDevice = nullptr;
    }
}

TEST_F(FrameBufferTest, RefreshRateChoice) {
    // With the modes below, choice 0 leaves the rate at 0, which is Direct3D's default rate,
    // choice 1 gives 60 and choice 2 gives 85. A mode counts only if its format equals the back
    // buffer format. If none does, the rate stays 0 and set-up still succeeds.
    const struct {
        uint32_t choice;
        uint32_t depth;
        UINT rate;
    } cases[] = {{0, 16, 0}, {1, 16, 60}, {2, 16, 85},
                 // 32 bits present from an A8R8G8B8 back buffer, and the list has X8R8G8B8 modes only.
                 {2, 32, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.choice << " " << c.depth);
        D3D8Profile p = D3D8Test::MakeProfile("default");
        p.modes = {{640, 480, 60, D3DFMT_R5G6B5}, {640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 85, D3DFMT_R5G6B5},
                   {640, 480, 85, D3DFMT_X8R8G8B8}};
        ASSERT_NO_FATAL_FAILURE(Start(p));
        Configure(0, 640, 480, c.depth, 16, 0);
        mRc->SetRefreshRateChoice(c.choice);
        EXPECT_EQ(mRc->SetupFrameBuffers(), 1u);
        EXPECT_EQ(Vexl::gPresentParams.FullScreen_RefreshRateInHz, c.rate);
        delete mDevice;
        mDevice = nullptr;
    }
}

TEST_F(FrameBufferTest, PresentationInterval) {
    const DWORD both = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    // Without vertical sync the immediate interval is taken if offered, and otherwise interval
    // one. With vertical sync only interval one will do, so a card offering just the immediate
    // interval makes set-up fail. A card offering only interval two fails even without sync.
    const struct {
        DWORD caps;
        uint8_t vsync;
        uint32_t result;
        UINT interval;
    } cases[] = {
        {both, 0, 1, D3DPRESENT_INTERVAL_IMMEDIATE},
        {both, 1, 1, D3DPRESENT_INTERVAL_ONE},
        {D3DPRESENT_INTERVAL_ONE, 0, 1, D3DPRESENT_INTERVAL_ONE},
        {D3DPRESENT_INTERVAL_IMMEDIATE, 1, 0, 0},
        {D3DPRESENT_INTERVAL_TWO, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.caps << " " << (int)c.vsync);
        ASSERT_NO_FATAL_FAILURE(Start());
        // What the card's information says decides; the device itself accepts both.
        Vexl::RenderContextExtension::GetDeviceInfo()->caps.PresentationIntervals = c.caps;
        // Comes after the change to the caps above, which works because GetDeviceInfo hands out
        // the stored record itself and set-up reads that same record.
        Configure(0, 640, 480, 16, 16, 0);
        mRc->SetWaitForVerticalBlank(c.vsync);
        EXPECT_EQ(mRc->SetupFrameBuffers(), c.result);
        // The interval is compared only after a successful set-up, as the failing rows have no
        // interval to expect.
        if (c.result) {
            EXPECT_EQ(Vexl::gPresentParams.FullScreen_PresentationInterval, c.interval);
        }
        delete mDevice;
        mDevice = nullptr;
    }
}

TEST_F(FrameBufferTest, AmbientShareAndLights) {
    // The ambient share is one divided by the number of lights, with the divisor held between 1
    // and 3: 0 lights give 1.0, 2 give 0.5, and both 3 and 20 give 0.33333299. The LightEnable
    // calls follow the card's number up to 16, so 20 lights cause 16 calls.
    const struct {
        DWORD lights;
        float share;
        uint32_t lightCalls;
    } cases[] = {{0, 1.0f, 0}, {1, 1.0f, 1}, {2, 0.5f, 2}, {3, 0.33333299f, 3}, {8, 0.33333299f, 8}, {20, 0.33333299f, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lights);
        D3D8Profile p = D3D8Test::MakeProfile("default");
        p.caps.MaxActiveLights = c.lights;
        ASSERT_NO_FATAL_FAILURE(Start(p));
        Configure(1, 64, 48, 32, 0, 0);
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
        ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
        // The number is reported as the card states it, without the limit of 16 that holds for the
        // calls.
        EXPECT_EQ(mRc->GetNumLights(), c.lights);
        EXPECT_EQ(D3D8Rec::Count("LightEnable"), c.lightCalls);
        for (const D3D8CallRecord& r : D3D8Rec::Calls())
            if (r.name == "LightEnable") {
                // Argument 0 is the light's index and argument 1 the switch. Lights 0 to 2 are
                // turned on and the rest turned off explicitly, so with 8 lights there are three
                // calls with 1 and five with 0.
                EXPECT_EQ(r.args[1], r.args[0] < 3 ? 1u : 0u);
            }
        D3DMATERIAL8 m;
        ASSERT_EQ(Vexl::gD3DDevice->GetMaterial(&m), D3D_OK);
        EXPECT_EQ(FloatBits(m.Ambient.r), FloatBits(c.share));
        EXPECT_EQ(FloatBits(m.Ambient.a), FloatBits(c.share));
        EXPECT_EQ(m.Diffuse.r, 0.0f);
        // A reset sets the same share again.
        mRc->SetSize(80, 60);
        ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
        ASSERT_EQ(Vexl::gD3DDevice->GetMaterial(&m), D3D_OK);
        EXPECT_EQ(FloatBits(m.Ambient.g), FloatBits(c.share));
        delete mDevice;
        mDevice = nullptr;
    }
    // Guards the constant itself. The nearest float to one third is 0x3EAAAAAB, and 0xAB - 0x9F =
    // 12, so replacing the constant with 1.0f / 3 would fail the bit comparisons above.
    EXPECT_EQ(FloatBits(0.33333299f), 0x3EAAAA9Fu);  // twelve steps below the float nearest one third
}

TEST_F(FrameBufferTest, ResetFailureIsRetriedOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Configure(1, 64, 48, 32, 0, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    // Kept to show that recovery works on the same device object and does not create another.
    IDirect3DDevice8* device = Vexl::gD3DDevice;
    mRc->SetSize(80, 60);
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    // One scripted failure: the first Reset fails and the second succeeds, which makes the count
    // of 2 below.
    D3D8Rec::Fail("Reset", E_FAIL);
    EXPECT_EQ(mRc->SetupFrameBuffers(), 1u);
    EXPECT_EQ(D3D8Rec::Count("Reset"), 2u);
    EXPECT_EQ(D3D8Rec::Count("CreateDevice"), 0u);
    EXPECT_EQ(Vexl::gD3DDevice, device);

    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    // Two failures in a row use up both attempts. The count stays at 2, so there is no third try,
    // and set-up returns 0.
    D3D8Rec::Fail("Reset", E_FAIL, 0, 2);
    EXPECT_EQ(mRc->SetupFrameBuffers(), 0u);
    EXPECT_EQ(D3D8Rec::Count("Reset"), 2u);
}

TEST_F(FrameBufferTest, SoftwareProcessingWhenMixedIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Start("swvp"));
    Configure(1, 64, 48, 32, 0, 0);
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    // The first attempt asks for mixed vertex processing and is refused; the second asks for
    // software processing. The probe's own creation was cleared from the record above, so these
    // two belong to this set-up.
    ASSERT_EQ(D3D8Rec::Count("CreateDevice"), 2u);
    EXPECT_EQ(D3D8Rec::Last("CreateDevice")->args[3], (uint32_t)D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    EXPECT_EQ(Vexl::RenderContextExtension::HasHardwareTransformAndLight(), 0);
}

TEST_F(FrameBufferTest, ModeChangesAndWindows) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Configure(0, 640, 480, 32, 16, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    // The handle is saved because gWindow is replaced by the next set-up, and the test must then
    // ask whether the old window still exists.
    HWND fullScreen = Vexl::gWindow;
    // 0 -> 1: the own full-screen window goes, a framed one replaces it.
    Configure(1, 64, 48, 32, 0, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    EXPECT_FALSE(IsWindow(fullScreen));
    ASSERT_TRUE(IsWindow(Vexl::gWindow));
    RECT r;
    // The client area is measured, not the outer window, so the frame and title bar come on top of
    // the 64 x 48 asked for.
    ASSERT_TRUE(GetClientRect(Vexl::gWindow, &r));
    EXPECT_EQ(r.right - r.left, 64);
    EXPECT_EQ(r.bottom - r.top, 48);
    HWND framed = Vexl::gWindow;

    // 1 -> 3: the own window goes, the caller's window is used.
    HWND caller = CreateWindowExA(0, "Vexl PC", "caller", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(caller, nullptr);
    mRc->SetCallerWindow(&caller);
    mRc->SetWindowMode(3);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    EXPECT_FALSE(IsWindow(framed));
    EXPECT_EQ(Vexl::gWindow, caller);
    EXPECT_FALSE(Vexl::gWindowMadeByLibrary);

    // 3 -> 1: the caller's window stays.
    mRc->SetWindowMode(1);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    EXPECT_TRUE(IsWindow(caller));
    EXPECT_NE(Vexl::gWindow, caller);
    EXPECT_TRUE(Vexl::gWindowMadeByLibrary);
    // The library leaves a window it did not make alone, so the test has to destroy it.
    DestroyWindow(caller);
}

// No SetCallerWindow comes before the set-up, so mode 2 has no window to use and the call returns
// 0 instead of making one.
TEST_F(FrameBufferTest, CallerModesNeedTheCallersWindow) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Configure(2, 640, 480, 16, 16, 0);
    EXPECT_EQ(mRc->SetupFrameBuffers(), 0u);
}

TEST_F(FrameBufferTest, SettersThatAssertOrWarn) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // An invalid number is reported but still stored, as the getter shows. That is why it is put
    // back to 1 before the set-up below.
    mRc->SetNumBackBuffers(5);
    EXPECT_EQ(CountReports("RenderContextExtension::SetNumBackBuffers -- invalid number"), 1);
    EXPECT_EQ(mRc->GetNumBackBuffers(), 5u);
    mRc->EnableLockableBackBuffer();
    EXPECT_NE(Printed().find("EnableLockableBackBuffer encurs a massive performance hit."), std::string::npos);
    mRc->SetNumBackBuffers(1);
    Configure(1, 64, 48, 32, 0, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    EXPECT_EQ(Vexl::gPresentParams.Flags, (DWORD)D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    // Changing the flag alone does not alter the running device; the present parameters show it
    // after the next set-up.
    mRc->DisableLockableBackBuffer();
    mRc->SetSize(80, 60);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    EXPECT_EQ(Vexl::gPresentParams.Flags, 0u);
}

// ---- the window procedure and the message pump --------------------------------------------------

int gCloses = 0;
// Counts the message and marks it as handled. The Win32 default for WM_CLOSE would destroy the
// window, which the test still needs for its later messages.
int OnClose(WINDISPLAY*, HWND, UINT, WPARAM, LPARAM, LRESULT* result) {
    ++gCloses;
    *result = 0;
    return 1;
}
// Returns a value that depends on the input, so that 21 sent must come back as 42. That proves
// both that the handler ran and that its result reached the sender.
int OnUser(WINDISPLAY*, HWND, UINT, WPARAM wparam, LPARAM, LRESULT* result) {
    *result = (LRESULT)wparam * 2;
    return 1;
}

TEST_F(FrameBufferTest, OwnWindowOffersMessagesToThePlatformHandlersAndTheFramePumps) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Configure(1, 64, 48, 32, 0, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    // The handler table is shared by the process, so the old WM_CLOSE handler is kept and put back
    // at the end.
    WINDOW_HANDLER oldClose = WINDOW_gethandler(WM_CLOSE);
    WINDOW_sethandler(WM_CLOSE, OnClose);
    WINDOW_sethandler(WM_USER + 7, OnUser);
    EXPECT_EQ(SendMessageA(Vexl::gWindow, WM_USER + 7, 21, 0), 42);

    gCloses = 0;
    Vexl::PostCloseMessage();
    // A second message in the queue, so that a BeginFrame which handled only one would leave
    // something for the PeekMessageA below to find.
    PostMessageA(Vexl::gWindow, WM_USER + 7, 1, 0);
    mRc->BeginFrame();  // empties the queue
    EXPECT_EQ(gCloses, 1);
    MSG msg;
    // PM_NOREMOVE only looks. A null window covers every window of this thread, so a false result
    // means its queue is empty.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    mRc->EndFrame();

    // The lost-device wait handles one message per pass.
    Vexl::PostCloseMessage();
    // Two messages are posted so that one pass can be told from emptying the queue: the count goes
    // from 1 to 2 after the first pump, the second pump takes the other message, and the third
    // finds none and returns false.
    Vexl::PostCloseMessage();
    EXPECT_TRUE(Vexl::PumpOneMessage());
    EXPECT_EQ(gCloses, 2);
    EXPECT_TRUE(Vexl::PumpOneMessage());
    EXPECT_FALSE(Vexl::PumpOneMessage());

    WINDOW_sethandler(WM_USER + 7, nullptr);
    WINDOW_sethandler(WM_CLOSE, oldClose);
}

TEST_F(FrameBufferTest, CallersWindowGetsTheDefaultProcedureOnly) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The probe's window class is gone again.
    EXPECT_EQ(CreateWindowExA(0, "Vexl PC Caps Retrieval", "c", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    WNDCLASSA cls = {};
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = "caller's class";
    RegisterClassA(&cls);
    HWND caller = CreateWindowExA(0, cls.lpszClassName, "c", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    mRc->SetCallerWindow(&caller);
    Configure(3, 64, 48, 32, 0, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    EXPECT_EQ(Vexl::gWindow, caller);
    WINDOW_sethandler(WM_USER + 7, OnUser);
    // The library's procedure is called directly, as the caller's class has its own. OnUser would
    // give 42; the 0 comes from DefWindowProc, which returns 0 for messages it does not know, so
    // the handler was passed over.
    EXPECT_EQ(Vexl::WindowProc(caller, WM_USER + 7, 21, 0), 0);
    WINDOW_sethandler(WM_USER + 7, nullptr);
    // The window goes first, because Windows refuses to unregister a class that still has windows.
    DestroyWindow(caller);
    UnregisterClassA(cls.lpszClassName, nullptr);
}

// ---- adapters and device information ------------------------------------------------------------

TEST_F(FrameBufferTest, FirstInformationRequestProbesOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Device::Init asked first: one temporary context, window and full-screen 640 x 480 x 16 device.
    EXPECT_EQ(D3D8Rec::Count("CreateDevice"), 1u);
    const D3D8CallRecord* create = D3D8Rec::Last("CreateDevice");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(Vexl::gD3DDevice, nullptr);  // released with the temporary context
    // The new context is at the head of the list, so the probe's temporary one has not been left
    // there in front of it.
    EXPECT_EQ(mDevice->GetRenderContextList(), mRc);
    DEVINFO* full = Vexl::RenderContextExtension::GetDeviceInfo();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->valid, 1u);
    EXPECT_EQ(full->displaymode.Width, 640u);
    EXPECT_EQ(full->displaymode.Format, D3DFMT_R5G6B5);
    // Unchanged after the request above: the record was cached by Init, and asking again creates
    // no device.
    EXPECT_EQ(D3D8Rec::Count("CreateDevice"), 1u);
    EXPECT_EQ(Vexl::RenderContextExtension::HasHardwareTransformAndLight(), 0);  // a probe detects nothing

    // A windowed set-up keeps its own record; the full-screen one keeps what the probe found.
    Configure(1, 64, 48, 32, 0, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    DEVINFO* windowed = Vexl::RenderContextExtension::GetDeviceInfo();
    ASSERT_NE(windowed, nullptr);
    EXPECT_NE(windowed, full);
    EXPECT_EQ(windowed->displaymode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(full->displaymode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(Vexl::RenderContextExtension::HasHardwareTransformAndLight(), 1);
    mRc->SetWindowMode(2);
    // Which record is returned depends on the current window mode. Mode 2 gives the full-screen
    // record that mode 0 uses, and a mode outside the known ones, such as 7, gives null.
    EXPECT_EQ(Vexl::RenderContextExtension::GetDeviceInfo(), full);
    mRc->SetWindowMode(7);
    EXPECT_EQ(Vexl::RenderContextExtension::GetDeviceInfo(), nullptr);
}

// With a device already up, the probe resets that device, and the reset asks for the very
// information being probed: it must get what is known so far, not start another probe. (The
// reset itself is refused here, as the first context still holds its surfaces.)
TEST_F(FrameBufferTest, ProbeWhileADeviceIsUpEnds) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Configure(0, 640, 480, 16, 16, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    ASSERT_NE(Vexl::gD3DDevice, nullptr);
    // Emptying the record makes the next request probe again, this time while a device exists.
    Vexl::RenderContextExtension::ForgetDeviceInfo();
    D3D8Rec::Reset();
    EXPECT_EQ(Vexl::RenderContextExtension::GetDeviceInfo(), nullptr);
    // At most one refused reset and its single retry. A probe that started another probe would go
    // past this or not return at all.
    EXPECT_LE(D3D8Rec::Count("Reset"), 2u);
}

TEST_F(FrameBufferTest, WindowedCapabilitiesProbeAWindowedDevice) {
    D3D8Test::SetProfile(D3D8Test::MakeProfile("default"));
    D3D8Rec::Enable(true);
    mDevice = new Vexl::Device;
    // Has to come before Init, since Init is what probes. This is why the test does not use Start,
    // which calls Init straight after making the device.
    mDevice->SetWindowedCaps();
    ASSERT_TRUE(mDevice->Init());
    EXPECT_EQ(D3D8Rec::Count("CreateDevice"), 1u);
    DEVINFO* info = Vexl::RenderContextExtension::GetDeviceInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->displaymode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(D3D8Rec::Count("CreateDevice"), 1u);
}

TEST_F(FrameBufferTest, HardwareVertexShaderFlag) {
    // Only devcaps is read from this entry. It is the full set of capabilities from which the rows
    // below take bits away.
    const struct {
        uint32_t key;
        DWORD devcaps;
        uint8_t tnl, shaders;
    } kHw = {0, D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, 1, 1};
    // Hardware transform and light needs both the rasterization and the transform bit, so the last
    // row gets neither flag. Vertex shaders need the pure device bit on top, which the fourth row
    // lacks. The second and third rows have every bit and still get 0 for shaders, because of
    // their card identifier alone.
    const struct {
        uint32_t key;
        DWORD devcaps;
        uint8_t tnl, shaders;
    } cases[] = {
        {0x7A320008, kHw.devcaps, 1, 1},
        {0x10DE0171, kHw.devcaps, 1, 0},
        {0x53339102, kHw.devcaps, 1, 0},
        {0x7A320008, D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT, 1, 0},
        {0x7A320008, D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key << " " << c.devcaps);
        D3D8Profile p = D3D8Test::MakeProfile("shaders");
        p.caps.DevCaps = c.devcaps;
        // The key packs both numbers: 0x7A320008 splits into vendor 0x7A32 and device 0x0008.
        p.identifier.VendorId = c.key >> 16;
        p.identifier.DeviceId = c.key & 0xFFFF;
        ASSERT_NO_FATAL_FAILURE(Start(p));
        Configure(1, 64, 48, 32, 0, 0);
        ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
        EXPECT_EQ(Vexl::RenderContextExtension::HasHardwareTransformAndLight(), c.tnl);
        EXPECT_EQ(Vexl::RenderContextExtension::HasHardwareVertexShaders(), c.shaders);
        delete mDevice;
        mDevice = nullptr;
    }
}

TEST_F(FrameBufferTest, FormatFinders) {
    D3D8Profile p = D3D8Test::MakeProfile("default");
    // The order is part of the test. X4R4G4B4 and X8R8G8B8 come before A1R5G5B5 and A8R8G8B8, yet
    // the latter are expected, so the finder goes by its own preference and not by the card's
    // list.
    p.textureFormats = {D3DFMT_X4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};
    p.renderTargetFormats = {D3DFMT_X8R8G8B8};
    ASSERT_NO_FATAL_FAILURE(Start(p));
    Configure(1, 64, 48, 32, 0, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    EXPECT_EQ(mRc->FindTextureFormat(16), D3DFMT_A1R5G5B5);
    EXPECT_EQ(mRc->FindTextureFormat(32), D3DFMT_A8R8G8B8);
    EXPECT_EQ(mRc->FindTextureFormat(12), D3DFMT_UNKNOWN);
    EXPECT_EQ(mRc->FindTextureFormat(8), D3DFMT_UNKNOWN);
    EXPECT_EQ(mRc->FindRenderTargetFormat(32), D3DFMT_X8R8G8B8);
    EXPECT_EQ(mRc->FindRenderTargetFormat(16), D3DFMT_UNKNOWN);
    EXPECT_EQ(mRc->GetBackBufferFormat(), D3DFMT_X8R8G8B8);

    EXPECT_EQ(mRc->FindDepthStencilFormat(0, D3DFMT_X8R8G8B8, 24, 8), D3DFMT_D24S8);
    EXPECT_EQ(mRc->FindDepthStencilFormat(0, D3DFMT_X8R8G8B8, 24, 2), D3DFMT_UNKNOWN);
    // With 32 depth bits D32 is returned although it has no stencil, so the 5 has no effect here.
    // At 24 bits the stencil number matters: 8 finds D24S8, while 2 finds nothing.
    EXPECT_EQ(mRc->FindDepthStencilFormat(0, D3DFMT_X8R8G8B8, 32, 5), D3DFMT_D32);
    EXPECT_TRUE(mRc->CheckForValidZBufferFormats(0, 32, 24, 8, false));
    EXPECT_FALSE(mRc->CheckForValidZBufferFormats(0, 32, 20, 0, true));
    EXPECT_EQ(mRc->FindBackBufferFormat(0, 16, false), D3DFMT_R5G6B5);
    EXPECT_EQ(mRc->FindBackBufferFormat(0, 32, false), D3DFMT_X8R8G8B8);

    const struct {
        D3DFORMAT f;
        uint32_t bits;
    } bits[] = {{D3DFMT_R8G8B8, 24}, {D3DFMT_X8R8G8B8, 32}, {D3DFMT_A8R3G3B2, 16}, {D3DFMT_X4R4G4B4, 16},
                {D3DFMT_R3G3B2, 8},  {D3DFMT_A8, 8},        {D3DFMT_DXT1, 0},     {D3DFMT_D16, 0}};
    // Unused bits count towards the size, so X4R4G4B4 is 16. Compressed and depth formats give 0,
    // which callers have to expect before dividing by the result.
    for (auto& b : bits) EXPECT_EQ(Vexl::GetFormatBitsPerPixel(b.f), b.bits) << b.f;
}

TEST_F(FrameBufferTest, ThirtyTwoBitBackBufferSearchFallsBackSilentlyOnlyFor16) {
    ASSERT_NO_FATAL_FAILURE(Start("16bit"));
    EXPECT_EQ(mRc->FindBackBufferFormat(0, 32, false), D3DFMT_R5G6B5);
    D3D8Profile none = D3D8Test::MakeProfile("default");
    // With no display pairs no back buffer format can be found. The search for 16 bits then fails
    // without a word, while the one for 32 bits prints an error, and both return D3DFMT_UNKNOWN.
    none.displayPairs.clear();
    D3D8Test::SetProfile(none);
    Printed().clear();
    EXPECT_EQ(mRc->FindBackBufferFormat(0, 16, false), D3DFMT_UNKNOWN);
    EXPECT_TRUE(Printed().empty());
    EXPECT_EQ(mRc->FindBackBufferFormat(0, 32, false), D3DFMT_UNKNOWN);
    EXPECT_NE(Printed().find("ERROR -- CheckForValidZBufferFormats -- invalid backbufferdepth\n"), std::string::npos);
}

TEST_F(FrameBufferTest, TwoStageBlendNeedsOneValidPass) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(mRc->ValidateTwoStageBlend());  // no device
    Configure(1, 64, 48, 32, 0, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    // Success alone is not enough: a blend that the device accepts but needs two passes for is
    // turned down as well.
    const struct {
        HRESULT result;
        DWORD passes;
        bool ok;
    } cases[] = {{D3D_OK, 1, true}, {D3D_OK, 2, false}, {D3DERR_TOOMANYOPERATIONS, 1, false}};
    for (auto& c : cases) {
        D3D8Rec::ScriptValidate(c.result, c.passes);
        EXPECT_EQ(mRc->ValidateTwoStageBlend(), c.ok) << c.result << " " << c.passes;
    }
    // Two library textures, bound with linear filtering and mip filtering, then deleted.
    const uint32_t created = Vexl::TARPrivate::GetTARsConstructed(), freed = Vexl::TARPrivate::GetTARsDestroyed();
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    mRc->ValidateTwoStageBlend();
    D3D8Rec::Enable(false);
    EXPECT_EQ(Vexl::TARPrivate::GetTARsConstructed() - created, 2u);
    EXPECT_EQ(Vexl::TARPrivate::GetTARsDestroyed() - freed, 2u);
    // Sets ignore order and repeats, so the test fixes which filters are sent but not how often or
    // in what sequence. Two stages with three filter types make six entries of stage, type and
    // value.
    std::set<std::vector<uint32_t>> filters;
    for (const D3D8CallRecord& call : D3D8Rec::Calls())
        if (call.name == "SetTextureStageState" && call.args.size() == 3 &&
            (call.args[1] == D3DTSS_MAGFILTER || call.args[1] == D3DTSS_MINFILTER || call.args[1] == D3DTSS_MIPFILTER))
            filters.insert(call.args);
    std::set<std::vector<uint32_t>> linear;
    for (uint32_t stage : {0u, 1u})
        for (uint32_t type : {D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER})
            linear.insert({stage, type, D3DTEXF_LINEAR});
    EXPECT_EQ(filters, linear);
    // The stage cache must let go of the two deleted textures, or it would hold pointers to freed
    // memory.
    EXPECT_EQ(Vexl::VexlInternal::gStageCache[0].mpTexture, nullptr);
    EXPECT_EQ(Vexl::VexlInternal::gStageCache[1].mpTexture, nullptr);
    // The textures are gone again: the device can still be reset.
    mRc->SetSize(80, 60);
    EXPECT_EQ(mRc->SetupFrameBuffers(), 1u);
}

TEST_F(FrameBufferTest, Adapters) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(mRc->GetAdapterCount(), 1u);
    // There is one adapter, so 0 is the only valid index. A refused index leaves the current
    // adapter as it was.
    EXPECT_FALSE(mRc->SetAdapter(1));
    EXPECT_EQ(mRc->GetAdapter(), 0u);
    EXPECT_TRUE(mRc->SetAdapter(0));
    char* name = mRc->GetAdapterName(0);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, D3D8Test::Profile().identifier.Description);
    EXPECT_EQ(LiveBlocksNamed("Vexl Adapter Name"), 1);
    // The name is a fresh block that belongs to the caller, who has to free it. An adapter that
    // does not exist gives null and so nothing to free.
    Vexl::Free(name, 512);
    EXPECT_EQ(mRc->GetAdapterName(3), nullptr);
    EXPECT_EQ(mRc->GetAvailableTextureMemory(), 0u);  // no device yet
    Configure(1, 64, 48, 32, 0, 0);
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    EXPECT_EQ(mRc->GetAvailableTextureMemory(), D3D8Test::Profile().textureMemory);
}

}  // namespace framebuffers_test
