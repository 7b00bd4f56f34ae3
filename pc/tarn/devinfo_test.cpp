/*
 * Checks DEVINFO_query against a simulated Direct3D whose adapter is described by a profile. A
 * test builds a profile, Make installs it and creates a device, and the query's record is compared
 * with what the profile should lead to. The cases cover failing calls, the merging of modes, the
 * table limit and the corrections for particular cards. Since the record is shared by all queries,
 * its contents are checked before the next query is made.
 */
#include "pc/tarn/devinfo.h"

#include <gtest/gtest.h>

#include <string>

#include "port/d3d8/profile.h"
#include "port/d3d8/recorder.h"

namespace devinfo_test {

// A windowed device on the profile in use; the test sets the profile first.
class DevInfoTest : public ::testing::Test {
protected:
    // The pointers stay null in a test that never calls Make. Resetting the recorder and the
    // profile keeps injected failures and adapter settings from reaching the next test.
    void TearDown() override {
        if (mDevice) mDevice->Release();
        if (mD3D) mD3D->Release();
        D3D8Rec::Reset();
        D3D8Test::ResetProfile();
    }
    // Stores both objects in the fixture, replacing the old pointers without releasing them; a
    // test that calls it repeatedly has to release them in between.
    IDirect3DDevice8* Make(const D3D8Profile& profile) {
        D3D8Test::SetProfile(profile);
        mD3D = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 16;
        pp.BackBufferHeight = 16;
        // A windowed Direct3D 8 device shows its back buffer on the desktop, so the format is
        // taken from there.
        pp.BackBufferFormat = profile.desktop.Format;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return one.
        EXPECT_EQ(mD3D->CreateDevice(0, D3DDEVTYPE_HAL, (HWND)0x10, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                     &mDevice),
                  D3D_OK);
        return mDevice;
    }
    IDirect3D8* mD3D = nullptr;
    IDirect3DDevice8* mDevice = nullptr;
};

TEST_F(DevInfoTest, NullDeviceIsRefused) {
    char text[128] = "";
    EXPECT_EQ(DEVINFO_query(nullptr, text), nullptr);
    EXPECT_STREQ(text, "pDevice is NULL\n");
    // The message is optional: without a buffer the refusal must still work and write nothing.
    EXPECT_EQ(DEVINFO_query(nullptr, nullptr), nullptr);
}

TEST_F(DevInfoTest, FailingCallsNameThemselvesAndLeaveTheRecordInvalid) {
    // One row for each call whose failure ends the query, with the exact message. E_FAIL prints as
    // 0x80004005.
    const struct {
        const char* call;
        const char* text;
    } cases[] = {
        {"GetDirect3D", "IDirect3DDevice8_GetDirect3D failed: err = 0x80004005\n"},
        {"GetCreationParameters", "IDirect3DDevice8_GetCreationParameters failed: err = 0x80004005\n"},
        {"GetAdapterIdentifier", "IDirect3D8_GetAdapterIdentifier failed: err = 0x80004005\n"},
        {"GetDeviceCaps", "IDirect3DDevice8_GetDeviceCaps failed: err = 0x80004005\n"},
    };
    IDirect3DDevice8* device = Make(D3D8Test::MakeProfile("default"));
    // A successful query comes first, so that valid is known to have been 1 and its later 0 shows
    // that the record was cleared.
    DEVINFO* good = DEVINFO_query(device, nullptr);
    ASSERT_NE(good, nullptr);
    for (auto& c : cases) {
        SCOPED_TRACE(c.call);
        D3D8Rec::Fail(c.call, E_FAIL);
        char text[128] = "";
        EXPECT_EQ(DEVINFO_query(device, text), nullptr);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(good->valid, 0u);  // the one record was cleared
        // Without this the failure would still be active in the next round, and a call earlier in
        // the query would hide the one under test.
        D3D8Rec::ClearFailures();
    }
    // The Direct3D object lent for the query is given back.
    ULONG refs = mD3D->AddRef();
    EXPECT_EQ(mD3D->Release(), refs - 1);
    // The same address comes back, and the record recovers once the calls succeed again.
    EXPECT_EQ(DEVINFO_query(device, nullptr), good);
    EXPECT_EQ(good->valid, 1u);
}

TEST_F(DevInfoTest, IdentityModesAndTextureFormats) {
    D3D8Profile p = D3D8Test::MakeProfile("default");
    p.identifier.VendorId = 0x1234;
    p.identifier.DeviceId = 0xABCD;
    // Three of the five modes are 640x480 in R5G6B5, at 60, 75 and 56 Hz, and must merge. The 85
    // Hz one differs in format and 800x600 in size, so three entries remain. The 56 Hz mode comes
    // last to show that the search looks beyond the newest entry.
    p.modes = {{640, 480, 60, D3DFMT_R5G6B5},   {640, 480, 75, D3DFMT_R5G6B5}, {640, 480, 85, D3DFMT_X8R8G8B8},
               {800, 600, 72, D3DFMT_R5G6B5},   {640, 480, 56, D3DFMT_R5G6B5}};
    // Picked from far apart in the candidate table, at positions 5, 24 and 35, the last of which
    // is its end.
    p.textureFormats = {D3DFMT_A1R5G5B5, D3DFMT_DXT1, D3DFMT_D24X8};
    DEVINFO* info = DEVINFO_query(Make(p), nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->vendordevice, 0x1234ABCDu);
    EXPECT_EQ(info->vendorid, 0x1234u);
    EXPECT_EQ(info->deviceid, 0xABCDu);
    EXPECT_STREQ(info->description, p.identifier.Description);
    EXPECT_EQ(info->displaymode.Format, p.desktop.Format);
    ASSERT_EQ(info->modecount, 3u);
    // The highest rate stands before the lowest, as in DEVINFO_MODE; entries keep the order in
    // which their modes were first seen.
    const DEVINFO_MODE want[] = {{1, 640, 480, 75, 56, D3DFMT_R5G6B5},
                                 {1, 640, 480, 85, 85, D3DFMT_X8R8G8B8},
                                 {1, 800, 600, 72, 72, D3DFMT_R5G6B5}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(info->modes[i].used, want[i].used);
        EXPECT_EQ(info->modes[i].width, want[i].width);
        EXPECT_EQ(info->modes[i].height, want[i].height);
        EXPECT_EQ(info->modes[i].highrefresh, want[i].highrefresh);
        EXPECT_EQ(info->modes[i].lowrefresh, want[i].lowrefresh);
        EXPECT_EQ(info->modes[i].format, want[i].format);
    }
    // The entry after the last used one must still be zero from the clearing.
    EXPECT_EQ(info->modes[3].used, 0u);
    for (int i = 0; i < DEVINFO_TEXFORMATS; ++i) {
        D3DFORMAT f = DEVINFO_texformat[i];
        bool accepted = f == D3DFMT_A1R5G5B5 || f == D3DFMT_DXT1 || f == D3DFMT_D24X8;
        EXPECT_EQ(info->texformats[i], accepted ? (uint32_t)f : 0u) << i;
    }
}

TEST_F(DevInfoTest, ModeTableStopsAt256AndThenIgnoresEveryMode) {
    D3D8Profile p = D3D8Test::MakeProfile("default");
    p.modes.clear();
    // 300 different widths, 320 to 619, so nothing merges and the table fills up at width 575.
    for (UINT i = 0; i < 300; ++i) p.modes.push_back({320 + i, 240, 60, D3DFMT_R5G6B5});
    p.modes.push_back({320, 240, 100, D3DFMT_R5G6B5});  // would widen the first entry
    DEVINFO* info = DEVINFO_query(Make(p), nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->modecount, 256u);
    EXPECT_EQ(info->modes[255].width, 320u + 255u);
    // Still 60: the 100 Hz mode matches entry 0 but comes after the table was full.
    EXPECT_EQ(info->modes[0].highrefresh, 60u);
}

TEST_F(DevInfoTest, CardCorrections) {
    // The left guard band expected from the default profile when no correction touches it.
    const float kBand = -8192.0f;
    const struct {
        // Vendor in the upper half, device in the lower; the loop splits it again for the profile.
        uint32_t key;
        // 0x1FFF reports all the blend modes looked at. 0x1FEF lacks 0x10, the source alpha bit,
        // and 0x1FFD lacks 0x2, the destination one bit; either gap alone must set flag 0x10.
        DWORD srcBlend, destBlend;
        DWORD textures;  // expected MaxSimultaneousTextures (8 unchanged)
        bool rasterCleared;
        // The complete expected value, so an extra flag fails too. 0x12D20019 gives 0x10 | 0x20 =
        // 0x30, and 0x53339102 gives 0x1 | 0x2 | 0x40 = 0x43.
        uint32_t flags;
        bool guardBandCleared;
    } cases[] = {
        {0x7A320008, 0x1FFF, 0x1FFF, 8, false, 0, false},      // not listed
        {0x7A320008, 0x1FEF, 0x1FFF, 8, false, 0x10, false},   // no source alpha
        {0x7A320008, 0x1FFF, 0x1FFD, 8, false, 0x10, false},   // no destination one
        {0x80867800, 0x1FFF, 0x1FFF, 1, false, 0, false},
        {0x10024C4B, 0x1FFF, 0x1FFF, 1, true, 0, false},       // inside a range
        {0x10024C48, 0x1FFF, 0x1FFF, 8, false, 0, false},      // in the gap before it
        {0x100250FE, 0x1FFF, 0x1FFF, 8, true, 0, false},
        {0x10330046, 0x1FFF, 0x1FFF, 1, false, 0x10, false},
        {0x12D20019, 0x1FFF, 0x1FFF, 1, true, 0x30, false},
        {0x10DE002C, 0x1FFF, 0x1FFF, 8, false, 0x1, false},
        {0x121A0001, 0x1FFF, 0x1FFF, 1, false, 0x1, false},
        {0x53338A21, 0x1FFF, 0x1FFF, 8, false, 0x3, false},
        {0x53339102, 0x1FFF, 0x1FFF, 8, false, 0x43, true},
    };
    for (auto& c : cases) {
        // The key and blend bits are printed in hex with a failure, since all the rows share the
        // same checks.
        SCOPED_TRACE(testing::Message() << std::hex << c.key << " " << c.srcBlend << " " << c.destBlend);
        D3D8Profile p = D3D8Test::MakeProfile("default");
        p.identifier.VendorId = c.key >> 16;
        p.identifier.DeviceId = c.key & 0xFFFF;
        p.caps.SrcBlendCaps = c.srcBlend;
        p.caps.DestBlendCaps = c.destBlend;
        DEVINFO* info = DEVINFO_query(Make(p), nullptr);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->caps.MaxSimultaneousTextures, c.textures);
        // An uncorrected card must keep exactly the value its profile reported.
        EXPECT_EQ(info->caps.RasterCaps, c.rasterCleared ? 0u : p.caps.RasterCaps);
        EXPECT_EQ(info->cardflags, c.flags);
        EXPECT_EQ(info->caps.GuardBandLeft, c.guardBandCleared ? 0.0f : kBand);
        EXPECT_EQ(info->caps.GuardBandBottom, c.guardBandCleared ? 0.0f : 8191.0f);
        // Released here because the next Make overwrites the pointers. Setting them to null then
        // stops TearDown from releasing the last pair twice.
        mDevice->Release();
        mD3D->Release();
        mDevice = nullptr;
        mD3D = nullptr;
    }
}

}  // namespace devinfo_test
