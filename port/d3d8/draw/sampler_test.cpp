// Texture sampling: block and palette formats, address modes and filters, mip levels by screen
// size and bias, the quads' stepped levels and magnification limit, and render targets sampled.
#include "port/d3d8/rastertest.h"

#include "port/d3d8/raster.h"

namespace rastertest {

// A decoder written from the block layout bit by bit, to check the device's.
uint32_t referenceDxt(D3DFORMAT f, const uint8_t* b, int x, int y) {
    auto bitsAt = [](const uint8_t* p, int first, int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) v |= (uint32_t)((p[(first + i) / 8] >> ((first + i) % 8)) & 1) << i;
        return v;
    };
    const uint8_t* cb = f == D3DFMT_DXT1 ? b : b + 8;
    uint32_t c[2] = {bitsAt(cb, 0, 16), bitsAt(cb, 16, 16)};
    int rgb[4][3];
    for (int i = 0; i < 2; ++i) {
        int r = (int)(c[i] >> 11), g = (int)((c[i] >> 5) & 63), bl = (int)(c[i] & 31);
        // Widened as the card widens 16-bit colour: the top bits repeat below.
        rgb[i][0] = r * 8 + r / 4;
        rgb[i][1] = g * 4 + g / 16;
        rgb[i][2] = bl * 8 + bl / 4;
    }
    bool four = f != D3DFMT_DXT1 || c[0] > c[1];
    int alpha = 255;
    for (int k = 0; k < 3; ++k) {
        rgb[2][k] = four ? (2 * rgb[0][k] + rgb[1][k]) / 3 : (rgb[0][k] + rgb[1][k]) / 2;
        rgb[3][k] = four ? (rgb[0][k] + 2 * rgb[1][k]) / 3 : 0;
    }
    int idx = (int)bitsAt(cb, 32 + 2 * (y * 4 + x), 2);
    if (!four && idx == 3) alpha = 0;
    if (f == D3DFMT_DXT3) alpha = (int)bitsAt(b, 4 * (y * 4 + x), 4) * 17;
    if (f == D3DFMT_DXT5) {
        int a0 = b[0], a1 = b[1];
        int ai = (int)bitsAt(b, 16 + 3 * (y * 4 + x), 3);
        if (ai == 0) alpha = a0;
        else if (ai == 1) alpha = a1;
        else if (a0 > a1) alpha = ((8 - ai) * a0 + (ai - 1) * a1) / 7;
        else if (ai == 6) alpha = 0;
        else if (ai == 7) alpha = 255;
        else alpha = ((6 - ai) * a0 + (ai - 1) * a1) / 5;
    }
    return ((uint32_t)alpha << 24) | ((uint32_t)rgb[idx][0] << 16) | ((uint32_t)rgb[idx][1] << 8) | (uint32_t)rgb[idx][2];
}

TEST(D3D8Dxt, BlocksDecodeAsTheBlockFormatSays) {
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (uint8_t)(seed >> 16);
    };
    for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5})
        for (int n = 0; n < 300; ++n) {
            uint8_t block[16];
            for (uint8_t& b : block) b = next();
            // Both orders of the end points, equal ones included.
            if (n % 3 == 1) std::swap(block[f == D3DFMT_DXT1 ? 0 : 8], block[f == D3DFMT_DXT1 ? 2 : 10]);
            if (n % 7 == 0) {
                block[f == D3DFMT_DXT1 ? 2 : 10] = block[f == D3DFMT_DXT1 ? 0 : 8];
                block[f == D3DFMT_DXT1 ? 3 : 11] = block[f == D3DFMT_DXT1 ? 1 : 9];
                block[1] = block[0];
            }
            uint32_t out[16];
            D3D8_DecodeDxtBlock(f, block, out);
            for (int i = 0; i < 16; ++i) ASSERT_EQ(out[i], referenceDxt(f, block, i % 4, i / 4)) << f << " " << n << " " << i;
        }
}

TEST_F(Raster, TextureFormatsPalettesAndBlocksSample) {
    Create(4, 4);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Formats widen their channels by repeating bits, as the format conversion does.
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R8G8B8,
                        D3DFMT_X8R8G8B8, D3DFMT_A8, D3DFMT_R3G3B2, D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4}) {
        IDirect3DTexture8* t = Texture(1, 1, f, {0x9F6A35C4});
        dev->SetTexture(0, t);
        Rect(0, 0, 1, 1, 0xFFFFFFFF);
        EXPECT_EQ(At(0, 0), D3D8Fmt_ToArgb(f, D3D8Fmt_FromArgb(f, 0x9F6A35C4))) << f;
        dev->SetTexture(0, nullptr);
        t->Release();
    }
    // P8 through the current palette, re-read when the palette changes.
    IDirect3DTexture8* p8 = nullptr;
    ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &p8), D3D_OK);
    D3DLOCKED_RECT lr;
    p8->LockRect(0, &lr, nullptr, 0);
    *(uint8_t*)lr.pBits = 7;
    p8->UnlockRect(0);
    std::vector<PALETTEENTRY> pal(256, PALETTEENTRY{0, 0, 0, 255});
    pal[7] = {0x12, 0x34, 0x56, 0x78};
    dev->SetPaletteEntries(3, pal.data());
    dev->SetCurrentTexturePalette(3);
    dev->SetTexture(0, p8);
    Rect(0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(At(0, 0), 0x78123456u);
    pal[7] = {0xAB, 0xCD, 0xEF, 0xFF};
    dev->SetPaletteEntries(3, pal.data());
    Rect(0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(At(0, 0), 0xFFABCDEFu);
    dev->SetTexture(0, nullptr);
    p8->Release();
    // A DXT1 texture: one block, pure end points (red, blue), texel (x, y) index x.
    IDirect3DTexture8* dxt = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt), D3D_OK);
    dxt->LockRect(0, &lr, nullptr, 0);
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    std::memcpy(lr.pBits, block, 8);
    dxt->UnlockRect(0);
    dev->SetTexture(0, dxt);
    Rect(0, 0, 4, 4, 0xFFFFFFFF);
    uint32_t want[16];
    D3D8_DecodeDxtBlock(D3DFMT_DXT1, block, want);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(x, 2), want[x]) << x;
    EXPECT_EQ(At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(1, 0), 0xFF0000FFu);
    dev->SetTexture(0, nullptr);
    dxt->Release();
}

TEST_F(Raster, AddressModesAndLinearFiltering) {
    Create(12, 1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    const uint32_t A = 0xFF000010, B = 0xFF000020, C = 0xFF000030, Z = 0xFF0000EE;
    IDirect3DTexture8* t = Texture(4, 1, D3DFMT_A8R8G8B8, {A, B, C, 0xFF000040});
    const uint32_t D = 0xFF000040;
    dev->SetTexture(0, t);
    dev->SetTextureStageState(0, D3DTSS_BORDERCOLOR, Z);
    struct Case {
        DWORD mode;
        uint32_t want[12];  // u from -1 to 2, one texel per pixel
    };
    const Case cases[] = {
        {D3DTADDRESS_WRAP, {A, B, C, D, A, B, C, D, A, B, C, D}},
        {D3DTADDRESS_MIRROR, {D, C, B, A, A, B, C, D, D, C, B, A}},
        {D3DTADDRESS_CLAMP, {A, A, A, A, A, B, C, D, D, D, D, D}},
        {D3DTADDRESS_BORDER, {Z, Z, Z, Z, A, B, C, D, Z, Z, Z, Z}},
        {D3DTADDRESS_MIRRORONCE, {D, C, B, A, A, B, C, D, D, D, D, D}},
    };
    for (const Case& c : cases) {
        dev->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
        Rect(0, 0, 12, 1, 0xFFFFFFFF, 0.5f, 0, -1.0f, 0.0f, 2.0f, 1.0f);
        for (int x = 0; x < 12; ++x) EXPECT_EQ(At(x, 0), c.want[x]) << c.mode << " " << x;
    }
    // Linear filtering at a texel edge: halfway between neighbours.
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    Rect(0, 0, 8, 1, 0xFFFFFFFF, 0.5f, 0, 0.0f, 0.0f, 1.0f, 1.0f);  // two pixels per texel
    EXPECT_EQ(At(0, 0), A);                                         // clamped at the edge
    EXPECT_EQ(At(2, 0), 0xFF00001Cu);  // u = 2.5 / 8: texel 1.25 - 0.5 -> A + 0.75 (B - A)
    EXPECT_EQ(At(3, 0), 0xFF000024u);
    dev->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(Raster, MipLevelsFollowTheScreenSizeAndBias) {
    Create(8, 8);
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(32, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    const uint32_t colours[6] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000, 0xFF500000, 0xFF600000};
    for (UINT l = 0; l < t->GetLevelCount(); ++l) {
        D3DLOCKED_RECT lr;
        D3DSURFACE_DESC desc;
        t->GetLevelDesc(l, &desc);
        t->LockRect(l, &lr, nullptr, 0);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) ((uint32_t*)((uint8_t*)lr.pBits + y * lr.Pitch))[x] = colours[l];
        t->UnlockRect(l);
    }
    dev->SetTexture(0, t);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    struct Case {
        float bias;
        uint32_t want;
    };
    // 32 texels over 8 pixels: level 2; a bias of +1 or -1 moves one level; a NaN bias keeps the top level.
    for (const Case& c : {Case{0.0f, colours[2]}, Case{1.0f, colours[3]}, Case{-1.0f, colours[1]},
                          Case{std::nanf(""), colours[0]}}) {
        dev->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, asDword(c.bias));
        Rect(0, 0, 8, 8, 0xFFFFFFFF);
        EXPECT_EQ(At(4, 4), c.want) << c.bias;
    }
    dev->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, 0);
    dev->SetTextureStageState(0, D3DTSS_MAXMIPLEVEL, 3);
    Rect(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(At(4, 4), colours[3]);
    dev->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(Raster, RenderToTextureThenSampleIt) {
    Create(4, 4);
    IDirect3DTexture8* rtt = nullptr;
    IDirect3DSurface8 *level = nullptr, *depth = nullptr, *back = nullptr, *oldDepth = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rtt), D3D_OK);
    ASSERT_EQ(dev->CreateDepthStencilSurface(2, 2, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    rtt->GetSurfaceLevel(0, &level);
    dev->GetRenderTarget(&back);
    dev->GetDepthStencilSurface(&oldDepth);
    ASSERT_EQ(dev->SetRenderTarget(level, depth), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Rect(1, 0, 2, 2, 0xFF00FF00);
    ASSERT_EQ(dev->SetRenderTarget(back, oldDepth), D3D_OK);
    dev->SetTexture(0, rtt);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Rect(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(At(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(3, 3) & 0xFFFFFF, 0x00FF00u);
    dev->SetTexture(0, nullptr);
    level->Release();
    back->Release();
    oldDepth->Release();
    depth->Release();
    EXPECT_EQ(rtt->Release(), 0u);
}

// The quads' nearest mip level from the slope's bits, against the level of detail it stands for.
TEST_F(Raster, SteppedMipLevelsMatchTheLevelOfDetail) {
    const struct {
        int levels;
        float bias;
    } cases[] = {{2, 0.0f}, {7, 0.0f}, {7, -0.6f}, {5, 1.3f}, {11, -3.0f}, {16, 7.5f}, {7, -99.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(D3D8Test::SteppedLevelMismatches(c.levels, c.bias), 0) << c.levels << " levels, bias " << c.bias;
    // A bias that lifts a slope of zero off the top level leaves the steps out.
    EXPECT_EQ(D3D8Test::SteppedLevelMismatches(7, 150.0f), -1);
}

// Between two mip levels, the slopes below which every pixel reads the top level alone, against
// the level of detail they stand for.
TEST_F(Raster, MagnificationLimitMatchesTheLevelOfDetail) {
    for (float bias : {0.0f, -0.6f, 0.4f, 1.3f, -3.0f, 7.5f, -99.0f, 99.5f})
        EXPECT_EQ(D3D8Test::MagnifyLimitMismatches(bias), 0) << "bias " << bias;
    // A bias that lifts a slope of zero off the top level leaves the limit out.
    EXPECT_EQ(D3D8Test::MagnifyLimitMismatches(150.0f), -1);
}

}  // namespace rastertest
