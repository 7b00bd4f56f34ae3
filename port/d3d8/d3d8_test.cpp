#include "port/d3d8/d3d8.h"

#include <gtest/gtest.h>

#include <cstring>

#include "port/d3d8/format.h"
#include "port/d3d8/profile.h"
#include "port/d3d8/recorder.h"

namespace {

D3DPRESENT_PARAMETERS windowedParams(D3DFORMAT depth = D3DFMT_D24S8) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 48;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
    pp.AutoDepthStencilFormat = depth;
    return pp;
}

class Device : public testing::Test {
protected:
    void SetUp() override {
        D3D8Test::ResetProfile();
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }
    void TearDown() override {
        if (dev) {
            EXPECT_EQ(dev->Release(), 0u);
        }
        EXPECT_EQ(d3d->Release(), 0u);
        D3D8Rec::Reset();
        D3D8Rec::Enable(false);
        D3D8Test::ResetProfile();
    }
    HRESULT Create(D3DPRESENT_PARAMETERS pp, DWORD behaviour = D3DCREATE_MIXED_VERTEXPROCESSING) {
        params = pp;
        return d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, behaviour, &params, &dev);
    }
    uint32_t Pixel(UINT x, UINT y) const { return dev->FrontImage()[y * dev->FrontWidth() + x]; }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* dev = nullptr;
    D3DPRESENT_PARAMETERS params{};
};

TEST_F(Device, PresentsClearedFramesIntoTheMemoryImage) {
    struct Case {
        D3DFORMAT format;
        BOOL windowed;
        D3DCOLOR colour;
        uint32_t expected;
    };
    // 16-bit targets widen their channels by repeating the top bits.
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, TRUE, 0x00123456, 0xFF123456},
        {D3DFMT_A8R8G8B8, FALSE, 0x80FF0000, 0xFFFF0000},
        {D3DFMT_R5G6B5, FALSE, 0xFF0000FF, 0xFF0000FF},
        {D3DFMT_R5G6B5, FALSE, 0xFF808080, 0xFF848284},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        D3DPRESENT_PARAMETERS pp = windowedParams();
        pp.Windowed = c.windowed;
        pp.BackBufferFormat = c.format;
        if (!c.windowed) {
            pp.BackBufferWidth = 640;
            pp.BackBufferHeight = 480;
            pp.AutoDepthStencilFormat = D3DFMT_D16;
        }
        ASSERT_EQ(Create(pp), D3D_OK);
        const D3DCOLOR frames[3] = {0xFF000000, c.colour, 0xFFFFFFFF};
        for (int f = 0; f < 3; ++f) {
            D3DCOLOR colour = f == 1 ? c.colour : frames[f];
            ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0), D3D_OK);
            ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            uint32_t want = f == 1 ? c.expected : frames[f] | 0xFF000000u;
            EXPECT_EQ(Pixel(0, 0), want) << "frame " << f;
            EXPECT_EQ(Pixel(dev->FrontWidth() - 1, dev->FrontHeight() - 1), want) << "frame " << f;
        }
        EXPECT_EQ(dev->PresentCount(), 3u);
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
}

TEST_F(Device, ClearKeepsToTheViewportRectanglesAndMasks) {
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 0.5f, 7),
              D3D_OK);
    D3DVIEWPORT8 vp = {10, 10, 20, 10, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    D3DRECT r = {0, 0, 15, 15};  // only its overlap with the view port is cleared
    ASSERT_EQ(dev->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 3), D3D_OK);  // depth untouched
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(Pixel(9, 9), 0xFF000000u);
    EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u);
    EXPECT_EQ(Pixel(14, 14), 0xFF00FF00u);
    EXPECT_EQ(Pixel(15, 14), 0xFF000000u);

    IDirect3DSurface8* ds = nullptr;
    ASSERT_EQ(dev->GetDepthStencilSurface(&ds), D3D_OK);
    auto at = [&](UINT x, UINT y) { return D3D8Fmt_Read(ds->Format(), ds->Bits() + y * ds->Pitch() + x * 4); };
    EXPECT_EQ(D3D8Fmt_UnpackStencil(D3DFMT_D24S8, at(12, 12)), 3u);
    EXPECT_NEAR(D3D8Fmt_UnpackDepth(D3DFMT_D24S8, at(12, 12)), 0.5f, 1e-6f);
    EXPECT_EQ(D3D8Fmt_UnpackStencil(D3DFMT_D24S8, at(0, 0)), 7u);
    EXPECT_EQ(ds->Release(), 0u);

    // Stencil needs a stencil format, depth a depth surface.
    EXPECT_EQ(dev->SetRenderTarget(nullptr, nullptr), D3D_OK);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST(D3D8Format, DepthLayoutsPutStencilInTheLowBits) {
    struct Case {
        D3DFORMAT f;
        float z;
        DWORD stencil;
        uint32_t packed;
    };
    const Case cases[] = {
        {D3DFMT_D16, 1.0f, 5, 0xFFFF},         {D3DFMT_D15S1, 1.0f, 3, 0xFFFF},
        {D3DFMT_D15S1, 0.0f, 1, 0x0001},       {D3DFMT_D24S8, 1.0f, 0x1AB, 0xFFFFFFAB},
        {D3DFMT_D24X8, 0.0f, 9, 0x00000000},   {D3DFMT_D24X4S4, 1.0f, 0x1F, 0xFFFFFF0F},
        {D3DFMT_D32, 1.0f, 0, 0xFFFFFFFF},     {D3DFMT_D16, 2.0f, 0, 0xFFFF},  // z is clamped
    };
    for (const Case& c : cases) EXPECT_EQ(D3D8Fmt_PackDepth(c.f, c.z, c.stencil), c.packed) << c.f;
}

TEST(D3D8Format, ColourRoundTripsThroughEveryColourFormat) {
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,   D3DFMT_R5G6B5,
                                 D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4,
                                 D3DFMT_R3G3B2,   D3DFMT_A8R3G3B2, D3DFMT_A8};
    for (D3DFORMAT f : formats) {
        // Full and empty channels survive exactly whatever the width.
        for (uint32_t argb : {0xFFFFFFFFu, 0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
            uint32_t back = D3D8Fmt_ToArgb(f, D3D8Fmt_FromArgb(f, argb));
            if (f == D3DFMT_A8) {
                EXPECT_EQ(back, argb & 0xFF000000u) << f;
                continue;
            }
            EXPECT_EQ(back, argb) << f << " " << std::hex << argb;
        }
    }
    EXPECT_EQ(D3D8Fmt_FromArgb(D3DFMT_A4R4G4B4, 0x80FF8040), 0x8F84u);
    EXPECT_EQ(D3D8Fmt_ToArgb(D3DFMT_X1R5G5B5, 0x8000), 0xFF000000u);  // X bit ignored, opaque
    EXPECT_EQ(D3D8Fmt_Pitch(D3DFMT_DXT1, 6), 16u);
    EXPECT_EQ(D3D8Fmt_Pitch(D3DFMT_DXT5, 4), 16u);
    EXPECT_EQ(D3D8Fmt_Rows(D3DFMT_DXT3, 5), 2u);
}

}  // namespace
