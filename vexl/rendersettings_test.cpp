/*
 * Checks the render settings by comparing what the getters return with the calls that a recording
 * Direct3D 8 test device receives. Each test that needs a device first adjusts a capability
 * profile if it has to, then calls Start, and then creates the device by setting up the frame
 * buffers. Settings made between those two steps show what is stored without a device. Injected
 * SetRenderState failures show which setters report an error and that the stored value survives
 * it. The filter overrides and the mip bias are globals, so the fixture resets them after each
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vexl/device.h"
#include "vexl/geoprimstate.h"
#include "vexl/rendercontext.h"
#include "vexl/testenv_test.h"

namespace rendersettings_test {

using namespace vexltest;

// The library's own helper sits in an unnamed namespace and cannot be reached from here, so the
// expected bit patterns are worked out with this copy.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A render context at 64 x 48, set up on demand, on a profile the test may trim first.
class SettingsTest : public DeviceEnv {
protected:
    // The device starts in the test, on the profile it chose.
    void SetUp() override {
        // Calls Env::SetUp directly and passes over DeviceEnv, since the device must not start
        // before the test has had its chance to edit mProfile.
        Env::SetUp();
        mProfile = D3D8Test::MakeProfile("default");
    }
    void Start() {
        // The profile has to be in place before StartDevice; edits to mProfile after this call are
        // not handed over again.
        D3D8Test::SetProfile(mProfile);
        StartDevice();
        mRc->SetWindowMode(1);
        mRc->SetSize(64, 48);
        // Drops anything printed during the start, so that a test can compare the whole text with
        // the one warning it expects.
        Printed().clear();
    }
    void SetupDevice() { SetUpFrameBuffers(); }
    void TearDown() override {
        // These three outlive the render context, so a value left behind would break the test that
        // expects -1, -1 and 0 at its start.
        Vexl::RenderContextExtension::ResetTextureFilterOverride();
        Vexl::RenderContextExtension::ResetMipFilterOverride();
        Vexl::RenderContextExtension::ResetMipMapLODBias();
        DeviceEnv::TearDown();
    }
    // Values sent for one render state since recording began.
    static std::vector<uint32_t> SentFor(uint32_t state) {
        // Keeps order and repeats, so comparing with a one-element list also proves that the state
        // was sent just once. The name is checked before the arguments, because other calls have
        // arguments with other meanings.
        std::vector<uint32_t> v;
        for (const D3D8CallRecord& c : D3D8Rec::Calls())
            if (c.name == "SetRenderState" && c.args[0] == state) v.push_back(c.args[1]);
        return v;
    }

    D3D8Profile mProfile;
};

TEST_F(SettingsTest, SettersSendAtOnceAndKeepTheValueWhenTheDeviceFails) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    Vexl::RenderContext* rc = mRc;
    // One row per setter that sends at once. The lambdas bring flags, floats and colours to a
    // common uint32_t, so that one loop can compare the sent and the stored value for all of them.
    struct Case {
        uint32_t state, value;
        std::function<bool(uint32_t)> set;
        std::function<uint32_t()> get;
        const char* failure;  // null: the result is ignored
    } cases[] = {
        {D3DRS_STENCILZFAIL, 3, [=](uint32_t v) { return rc->SetStencilZFailOperation(v); },
         [=] { uint32_t v; rc->GetStencilZFailOperation(&v); return v; }, "Set stencil Z fail operation call failed"},
        {D3DRS_STENCILPASS, 4, [=](uint32_t v) { return rc->SetStencilPassOperation(v); },
         [=] { uint32_t v; rc->GetStencilPassOperation(&v); return v; }, "Set stencil pass operation call failed"},
        {D3DRS_STENCILFAIL, 5, [=](uint32_t v) { return rc->SetStencilFailOperation(v); },
         [=] { uint32_t v; rc->GetStencilFailOperation(&v); return v; }, "Set stencil fail operation call failed"},
        {D3DRS_STENCILFUNC, 6, [=](uint32_t v) { return rc->SetStencilCompareMode(v); },
         [=] { uint32_t v; rc->GetStencilCompareMode(&v); return v; }, "Set stencil compare mode call failed"},
        {D3DRS_STENCILREF, 7, [=](uint32_t v) { return rc->SetStencilTestValue(v); },
         [=] { uint32_t v; rc->GetStencilTestValue(&v); return v; }, "Set stencil test value call failed"},
        {D3DRS_STENCILMASK, 0xF0, [=](uint32_t v) { return rc->SetStencilMask(v); },
         [=] { uint32_t v; rc->GetStencilMask(&v); return v; }, "Set stencil mask call failed"},
        {D3DRS_STENCILWRITEMASK, 0x0F, [=](uint32_t v) { return rc->SetStencilWriteMask(v); },
         [=] { uint32_t v; rc->GetStencilWriteMask(&v); return v; }, "Set stencil write mask call failed"},
        {D3DRS_STENCILENABLE, 1, [=](uint32_t v) { return rc->SetStencilEnable((uint8_t)v); },
         [=] { uint8_t v; rc->GetStencilEnable(&v); return (uint32_t)v; }, "Set stencil enable call failed"},
        {D3DRS_DITHERENABLE, 1, [=](uint32_t v) { return rc->SetDitherEnable((uint8_t)v); },
         [=] { uint8_t v; rc->GetDitherEnable(&v); return (uint32_t)v; }, "Set dither enable call failed"},
        {D3DRS_FOGDENSITY, FloatBits(0.25f), [=](uint32_t v) { float f; std::memcpy(&f, &v, 4); return rc->SetFogDensity(f); },
         [=] { float f; rc->GetFogDensity(&f); return FloatBits(f); }, nullptr},
        {D3DRS_FOGCOLOR, 0xFF336699u, [=](uint32_t v) { return rc->SetFogColour(v); },
         [=] { Vexl::Colour c; rc->GetFogColour(&c); return c; }, nullptr},
    };
    for (const Case& c : cases) {
        // Each row starts with an empty record and no reports, because both lists are compared
        // whole below.
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
        Reports().clear();
        EXPECT_TRUE(c.set(c.value));
        EXPECT_EQ(SentFor(c.state), std::vector<uint32_t>{c.value}) << c.state;
        EXPECT_EQ(c.get(), c.value) << c.state;

        D3D8Rec::Fail("SetRenderState", D3DERR_INVALIDCALL);
        // The value differs from the one stored above, so the getter cannot pass by returning the
        // old one. Adding 1 works for every row: the enable flags become 2, which fits in a
        // uint8_t, and the density becomes the next float above 0.25.
        EXPECT_TRUE(c.set(c.value + 1));
        EXPECT_EQ(c.get(), c.value + 1) << c.state;
        // The two fog rows have no message, since their setters ignore a device failure.
        if (c.failure)
            EXPECT_EQ(Reports(), std::vector<std::string>{c.failure}) << c.state;
        else
            EXPECT_TRUE(Reports().empty()) << c.state;
    }
}

TEST_F(SettingsTest, WithoutADeviceSettingsWaitForTheSetup) {
    ASSERT_NO_FATAL_FAILURE(Start());
    D3D8Rec::Enable(true);
    EXPECT_TRUE(mRc->SetStencilEnable(1));
    EXPECT_TRUE(mRc->SetCullMode(D3DCULL_CW));
    EXPECT_TRUE(mRc->SetZEnable(D3DZB_FALSE));
    EXPECT_TRUE(mRc->SetFogStart(2.0f));
    EXPECT_TRUE(mRc->SetFogEnd(9.0f));
    EXPECT_TRUE(mRc->SetFogEnable(1));
    // Accepted without a look at the capabilities, as there is no device to ask yet.
    EXPECT_TRUE(mRc->SetFogTableMode(D3DFOG_LINEAR));
    // No device exists until SetupFrameBuffers, so even the stencil flag, which is normally sent
    // at once, is only stored.
    EXPECT_EQ(D3D8Rec::Count("SetRenderState"), 0u);
    uint8_t fog = 0;
    mRc->GetFogEnable(&fog);
    EXPECT_EQ(fog, 1u);

    // The set-up creates the device and sends the stored values. The exact lists below show that
    // each of these states goes out once, with floats as bit patterns.
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    EXPECT_EQ(SentFor(D3DRS_STENCILENABLE), std::vector<uint32_t>{1});
    EXPECT_EQ(SentFor(D3DRS_CULLMODE), std::vector<uint32_t>{D3DCULL_CW});
    EXPECT_EQ(SentFor(D3DRS_ZENABLE), std::vector<uint32_t>{D3DZB_FALSE});
    EXPECT_EQ(SentFor(D3DRS_FOGSTART), std::vector<uint32_t>{FloatBits(2.0f)});
    EXPECT_EQ(SentFor(D3DRS_FOGEND), std::vector<uint32_t>{FloatBits(9.0f)});
    EXPECT_EQ(SentFor(D3DRS_FOGTABLEMODE), std::vector<uint32_t>{D3DFOG_LINEAR});

    // Stored-only setters stay off the running device.
    D3D8Rec::Reset();
    // Recording is switched on again after the reset; otherwise the count of zero below could come
    // from a recorder that is off.
    D3D8Rec::Enable(true);
    mRc->SetCullMode(D3DCULL_NONE);
    mRc->SetFogStart(3.0f);
    EXPECT_EQ(D3D8Rec::Count("SetRenderState"), 0u);
}

TEST_F(SettingsTest, DepthWritesAreSentOnlyWhenTheyChange) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    mRc->SetZWritesEnable(0);
    // The repeat matches the cached value and must not reach the device, so the list below holds a
    // single 0.
    mRc->SetZWritesEnable(0);
    EXPECT_EQ(SentFor(D3DRS_ZWRITEENABLE), std::vector<uint32_t>{0});
    // A primitive state that turned them on makes the next request go through.
    Vexl::GeoPrimState on;
    on.SetZWritesEnable(1);
    // Apply sends the 1 and brings the shared cache along. If it left the cache at 0, the next
    // request for 0 would be taken as a repeat and the last entry of {0, 1, 0} would be missing.
    on.Apply();
    mRc->SetZWritesEnable(0);
    EXPECT_EQ(SentFor(D3DRS_ZWRITEENABLE), (std::vector<uint32_t>{0, 1, 0}));
    D3D8Rec::Fail("SetRenderState", D3DERR_INVALIDCALL);
    mRc->SetZWritesEnable(1);
    EXPECT_EQ(Reports(), std::vector<std::string>{"Set z-writes enable call failed"});
    uint8_t flag = 0;
    mRc->GetZWritesEnable(&flag);
    // The context keeps the requested flag although the device refused it.
    EXPECT_EQ(flag, 1u);
}

TEST_F(SettingsTest, ColourWritesNeedADeviceThatCanMaskThem) {
    // The cast makes the inverted mask a DWORD, so only this one bit is cleared from the
    // capabilities.
    mProfile.caps.PrimitiveMiscCaps &= ~(DWORD)D3DPMISCCAPS_COLORWRITEENABLE;
    ASSERT_NO_FATAL_FAILURE(Start());
    // Fails for want of a device, yet the mask of 7 is kept, as the getter shows below.
    EXPECT_FALSE(mRc->SetColorWriteEnable(7));
    EXPECT_EQ(Printed(), "******* WARNING *******\nBe sure to call SetupFrameBuffers before making a call to "
                         "SetColorWriteEnable.\n");
    uint32_t mask = 0;
    mRc->GetColorWriteEnable(&mask);
    EXPECT_EQ(mask, 7u);

    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    EXPECT_TRUE(SentFor(D3DRS_COLORWRITEENABLE).empty());  // the set-up leaves it alone
    // Now a device exists but lacks the capability, so the second warning is printed and nothing
    // is sent.
    EXPECT_FALSE(mRc->SetColorWriteEnable(3));
    EXPECT_EQ(Printed(), "******* WARNING *******\nThis device does not support the SetColorWriteEnable operation.\n");
    EXPECT_TRUE(SentFor(D3DRS_COLORWRITEENABLE).empty());
}

TEST_F(SettingsTest, ColourWritesReachACapableDevice) {
    // Set explicitly, so that the test does not depend on what the default profile offers.
    mProfile.caps.PrimitiveMiscCaps |= D3DPMISCCAPS_COLORWRITEENABLE;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    EXPECT_TRUE(mRc->SetColorWriteEnable(5));
    EXPECT_EQ(SentFor(D3DRS_COLORWRITEENABLE), std::vector<uint32_t>{5});
    EXPECT_TRUE(Printed().empty());
}

TEST_F(SettingsTest, FogModesAreRefusedWithoutTheCaps) {
    mProfile.caps.RasterCaps &= ~(DWORD)(D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGVERTEX);
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(mRc->SetFogTableMode(D3DFOG_EXP));  // no device yet: nothing to ask
    EXPECT_TRUE(mRc->SetFogVertexMode(D3DFOG_EXP));
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    EXPECT_FALSE(mRc->SetFogTableMode(D3DFOG_LINEAR));
    EXPECT_FALSE(mRc->SetFogVertexMode(D3DFOG_LINEAR));
    uint32_t table = 0, vertex = 0;
    mRc->GetFogTableMode(&table);
    mRc->GetFogVertexMode(&vertex);
    // Both refused calls asked for D3DFOG_LINEAR. Still finding D3DFOG_EXP shows that the check
    // comes before the store, unlike the colour mask, which is kept on refusal.
    EXPECT_EQ(table, (uint32_t)D3DFOG_EXP);
    EXPECT_EQ(vertex, (uint32_t)D3DFOG_EXP);
}

TEST_F(SettingsTest, SoftwareVertexProcessingIsSentOncePerSetup) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    EXPECT_TRUE(Vexl::RenderContextExtension::SetSoftwareVertexProcessing(1));
    EXPECT_TRUE(Vexl::RenderContextExtension::SetSoftwareVertexProcessing(1));
    EXPECT_EQ(SentFor(D3DRS_SOFTWAREVERTEXPROCESSING), std::vector<uint32_t>{1});
    // One reset for two calls: the second finds the mode already set and returns before touching
    // the render control.
    EXPECT_EQ(Vexl::CallTrace::Calls(), std::vector<std::string>{"RenderControl::Reset"});

    // A new set-up puts the switch back, so the same value 1 counts as a change again below.
    ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    // The reset inside the setter sends a render state of its own first. The last argument lets
    // that one call through, so that the failure hits the vertex processing state.
    D3D8Rec::Fail("SetRenderState", D3DERR_INVALIDCALL, 1);  // after the render control's texture factor
    Vexl::RenderContextExtension::SetSoftwareVertexProcessing(1);
    // The record spans both set-ups and includes the call that failed, hence two entries.
    EXPECT_EQ(SentFor(D3DRS_SOFTWAREVERTEXPROCESSING), (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(Reports(), std::vector<std::string>{"Unable to set software vertex processing"});
}

TEST_F(SettingsTest, TextureOverridesSetAndReset) {
    using RCE = Vexl::RenderContextExtension;
    // Both variables start with values other than the expected ones, so a getter that writes
    // nothing would be caught. The test never calls Start, because these switches work without a
    // device.
    int32_t filter = 0;
    float bias = 1.0f;
    RCE::GetTextureFilterOverride(&filter);
    EXPECT_EQ(filter, -1);
    RCE::GetMipFilterOverride(&filter);
    EXPECT_EQ(filter, -1);
    RCE::GetMipMapLODBias(&bias);
    EXPECT_EQ(bias, 0.0f);

    EXPECT_TRUE(RCE::SetTextureFilterOverride(D3DTEXF_POINT));
    // D3DTEXF_NONE is 0 and must be stored as a real override, distinct from -1.
    EXPECT_TRUE(RCE::SetMipFilterOverride(D3DTEXF_NONE));
    EXPECT_TRUE(RCE::SetMipMapLODBias(-0.9f));
    EXPECT_EQ(Vexl::gTextureFilterOverride, (int32_t)D3DTEXF_POINT);
    EXPECT_EQ(Vexl::gMipFilterOverride, (int32_t)D3DTEXF_NONE);
    RCE::GetMipMapLODBias(&bias);
    EXPECT_EQ(bias, -0.9f);

    EXPECT_TRUE(RCE::ResetTextureFilterOverride());
    EXPECT_TRUE(RCE::ResetMipFilterOverride());
    EXPECT_TRUE(RCE::ResetMipMapLODBias());
    EXPECT_EQ(Vexl::gTextureFilterOverride, -1);
    EXPECT_EQ(Vexl::gMipFilterOverride, -1);
    EXPECT_EQ(Vexl::gMipMapLODBias, 0.0f);
}

TEST_F(SettingsTest, GammaRampAndScale) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    uint16_t ramp[768];
    for (int i = 0; i < 256; ++i) {
        // Each channel gets its own pattern, so swapped channels would show up. Red reaches
        // exactly 65535 at entry 255, green stops at 25500 and blue is flat.
        ramp[i] = (uint16_t)(i * 257);
        ramp[256 + i] = (uint16_t)(i * 100);
        ramp[512 + i] = 40000;
    }
    Vexl::RenderContextExtension::SetGammaRamp(ramp);
    // A reference to the device's own ramp, so the checks after SetGammaScale see the new entries
    // through it.
    const D3DGAMMARAMP& device = Vexl::gD3DDevice->GammaRamp();
    // One comparison covers all three channels, because D3DGAMMARAMP lays out red, green and blue
    // as consecutive arrays of 256 WORDs, in the same order as the test ramp.
    EXPECT_EQ(std::memcmp(&device, ramp, sizeof(ramp)), 0);
    EXPECT_EQ(std::memcmp(&Vexl::gSavedGammaRamp, ramp, sizeof(ramp)), 0);

    // 16-bit entries scaled and rounded, held within the device's range.
    Vexl::RenderContextExtension::SetGammaScale(2.0f, 0.5f, -1.0f);
    EXPECT_EQ(device.red[1], 514u);
    // Entries 127 and 128 lie on either side of the upper limit: 32639 * 2 = 65278 still fits,
    // while 32896 * 2 = 65792 is held at 65535.
    EXPECT_EQ(device.red[127], 65278u);
    EXPECT_EQ(device.red[128], 65535u);
    EXPECT_EQ(device.red[255], 65535u);
    // Entry 3 was 300, and half of it is 150.
    EXPECT_EQ(device.green[3], 150u);
    EXPECT_EQ(device.green[255], 12750u);
    // A negative factor turns 40000 into -40000, which is held at 0 and does not wrap round.
    EXPECT_EQ(device.blue[10], 0u);
    EXPECT_EQ(std::memcmp(&Vexl::gSavedGammaRamp, ramp, sizeof(ramp)), 0);  // kept for the next scale
    const D3D8CallRecord* set = D3D8Rec::Last("SetGammaRamp");
    ASSERT_NE(set, nullptr);
    // The first argument is the flag word; D3DSGR_NO_CALIBRATION is 0.
    EXPECT_EQ(set->args[0], 0u);
}

}  // namespace rendersettings_test
