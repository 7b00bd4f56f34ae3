// The pixel pipeline: blending, the alpha test and write mask, 16-bit targets, stencil, fog, every
// texture operation, the specular sum, the four-pixel depth values and blending by zero alpha.
#include "port/d3d8/rastertest.h"

#include <functional>

#include "port/d3d8/raster.h"

namespace rastertest {

// Draws small rectangles and triangles through a Direct3D 8 device and compares the pixels read
// back with values worked out beside each draw. Within a test, Create makes the device and its
// target, render and stage states are set, Rect or DrawPrimitiveUP draws, and At or StencilAt
// reads the result. States stay set between draws, so the order of the calls matters and a later
// step may rely on an earlier one. The fog formulas and the 24-bit depth rounding are also checked
// by direct calls, without a device. The last test draws each scene twice, with the general spans
// forced and without, and wants equal images.
TEST_F(Raster, BlendFactorsAndOperationsFollowTheFormula) {
    Create(2, 2);
    // These are multiples of 1/5, which are whole bytes out of 255: 0.8 is 204, 0.4 is 102, 0.2 is
    // 51 and 0.6 is 153. The cleared and drawn colours therefore lose nothing when stored in 8
    // bits.
    const float src[4] = {0.8f, 0.4f, 0.2f, 0.6f}, dst[4] = {0.2f, 0.6f, 1.0f, 0.4f};
    auto colour = [](const float* c) {
        return D3DCOLOR(((uint32_t)byteOf(c[3]) << 24) | ((uint32_t)byteOf(c[0]) << 16) |
                        ((uint32_t)byteOf(c[1]) << 8) | (uint32_t)byteOf(c[2]));
    };
    // Exact 8-bit inputs for the formula.
    float s[4], d[4];
    for (int k = 0; k < 4; ++k) {
        s[k] = (float)byteOf(src[k]) / 255.0f;
        d[k] = (float)byteOf(dst[k]) / 255.0f;
    }
    // The factor for channel k, a second statement of what blendFactorV computes. SRCALPHASAT
    // gives min(0.6, 1 - 0.4) = 0.6 for colour and 1 for alpha. The two BOTH factors have no case
    // here and would give -1, so the loop below replaces them before calling.
    auto factor = [&](DWORD f, int k) -> float {
        switch (f) {
            case D3DBLEND_ZERO: return 0;
            case D3DBLEND_ONE: return 1;
            case D3DBLEND_SRCCOLOR: return s[k];
            case D3DBLEND_INVSRCCOLOR: return 1 - s[k];
            case D3DBLEND_SRCALPHA: return s[3];
            case D3DBLEND_INVSRCALPHA: return 1 - s[3];
            case D3DBLEND_DESTALPHA: return d[3];
            case D3DBLEND_INVDESTALPHA: return 1 - d[3];
            case D3DBLEND_DESTCOLOR: return d[k];
            case D3DBLEND_INVDESTCOLOR: return 1 - d[k];
            case D3DBLEND_SRCALPHASAT: return k == 3 ? 1 : std::min(s[3], 1 - d[3]);
        }
        return -1;
    };
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The loops rely on the enumerators being consecutive: 5 operations by 13 source factors by 11
    // destination factors. The destination stops at SRCALPHASAT because the two BOTH factors after
    // it are meaningful as a source factor.
    for (DWORD op = D3DBLENDOP_ADD; op <= D3DBLENDOP_MAX; ++op)
        for (DWORD sf = D3DBLEND_ZERO; sf <= D3DBLEND_BOTHINVSRCALPHA; ++sf)
            for (DWORD df = D3DBLEND_ZERO; df <= D3DBLEND_SRCALPHASAT; ++df) {
                dev->Clear(0, nullptr, D3DCLEAR_TARGET, colour(dst), 1.0f, 0);
                dev->SetRenderState(D3DRS_BLENDOP, op);
                dev->SetRenderState(D3DRS_SRCBLEND, sf);
                dev->SetRenderState(D3DRS_DESTBLEND, df);
                Rect(0, 0, 1, 1, colour(src));
                uint32_t want = 0;
                for (int k = 0; k < 4; ++k) {
                    DWORD a = sf, b = df;
                    // A BOTH factor sets both sides, so df has no influence on these rows: the
                    // expected colour is the same for all 11 destination factors. This mirrors
                    // blendFactors.
                    if (sf == D3DBLEND_BOTHSRCALPHA) a = D3DBLEND_SRCALPHA, b = D3DBLEND_INVSRCALPHA;
                    if (sf == D3DBLEND_BOTHINVSRCALPHA) a = D3DBLEND_INVSRCALPHA, b = D3DBLEND_SRCALPHA;
                    // With SRCALPHA, INVSRCALPHA and ADD, red is 0.8 x 0.6 + 0.2 x 0.4 = 0.56.
                    // Other pairs leave 0..1: ONE with ONE gives blue 0.2 + 1.0 = 1.2, and the
                    // subtractions can go below 0, so the value has to be clamped before it is
                    // packed.
                    float x = s[k] * factor(a, k), y = d[k] * factor(b, k), r;
                    switch (op) {
                        case D3DBLENDOP_SUBTRACT: r = x - y; break;
                        case D3DBLENDOP_REVSUBTRACT: r = y - x; break;
                        // MIN and MAX compare the unweighted colours, s and d rather than x and y,
                        // so the blend factors must not affect them.
                        case D3DBLENDOP_MIN: r = std::min(s[k], d[k]); break;
                        case D3DBLENDOP_MAX: r = std::max(s[k], d[k]); break;
                        default: r = x + y;
                    }
                    // Channels are numbered r, g, b, a but packed as A8R8G8B8: k = 0, 1, 2 go to
                    // bits 16, 8 and 0, and alpha to bit 24.
                    int shift = k == 3 ? 24 : 16 - 8 * k;
                    want |= (uint32_t)byteOf(r) << shift;
                }
                // An ASSERT ends the test at the first wrong combination instead of reporting
                // hundreds. The check after it reads a pixel outside the one-pixel rectangle,
                // which must still hold the clear colour.
                ASSERT_EQ(At(0, 0), want) << "op " << op << " src " << sf << " dest " << df;
                EXPECT_EQ(At(1, 1), colour(dst));
            }
}

TEST_F(Raster, AlphaTestAndColourWriteMaskKeepPixels) {
    Create(4, 4);
    struct Case {
        DWORD func, ref;
        bool drawn;
    };
    // The drawn alpha is 0x80, so the references 0x7F, 0x80 and 0x81 lie just below, at and just
    // above it. The comparison reads alpha first, then reference: GREATER 0x7F passes and GREATER
    // 0x80 does not.
    const Case cases[] = {{D3DCMP_GREATER, 0x7F, true},  {D3DCMP_GREATER, 0x80, false}, {D3DCMP_LESS, 0x81, true},
                          {D3DCMP_EQUAL, 0x80, true},    {D3DCMP_NOTEQUAL, 0x80, false}, {D3DCMP_NEVER, 0, false}};
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    for (const Case& c : cases) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        dev->SetRenderState(D3DRS_ALPHAREF, c.ref);
        Rect(0, 0, 4, 4, 0x80FFFFFF, 0.5f);
        EXPECT_EQ(At(1, 1), c.drawn ? 0x80FFFFFFu : 0xFF000000u) << c.func << " " << c.ref;
        // A discarded pixel leaves the depth alone: a farther draw still lands.
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        // The alpha test is off for this draw because its alpha of 0xFF would fail cases such as
        // LESS 0x81. If the first rectangle was drawn, depth holds 0.5 and this one at 0.7 is
        // hidden; if it was dropped, depth is still 1.0 and blue lands.
        Rect(0, 0, 4, 4, 0xFF0000FF, 0.7f);
        EXPECT_EQ(At(1, 1), c.drawn ? 0x80FFFFFFu : 0xFF0000FFu);
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    }
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x11223344, 1.0f, 0);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
    Rect(0, 0, 4, 4, 0xAABBCCDD);
    // Alpha AA and red BB come from the draw; green 33 and blue 44 are kept from the clear, as the
    // mask leaves those two channels out.
    EXPECT_EQ(At(2, 2), 0xAABB3344u);
}

TEST_F(Raster, SixteenBitTargetsBlendAndStoreTheirChannels) {
    Create(4, 4);
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5}) {
        SCOPED_TRACE(f);
        IDirect3DSurface8 *rt = nullptr, *back = nullptr, *depth = nullptr;
        ASSERT_EQ(dev->CreateRenderTarget(4, 4, f, D3DMULTISAMPLE_NONE, TRUE, &rt), D3D_OK);
        dev->GetRenderTarget(&back);
        dev->GetDepthStencilSurface(&depth);
        ASSERT_EQ(dev->SetRenderTarget(rt, depth), D3D_OK);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Alpha 0x80 is 128/255, so red becomes 0x80 and blue 255 - 128 = 0x7F. The blended alpha
        // is about 0.502 x 0.502 + 1 x 0.498 = 0.75, which the expected value counts as a set bit
        // in A1R5G5B5.
        Rect(0, 0, 2, 2, 0x80FF0000);
        // Half red over blue, then cut to the format's bits.
        uint32_t want = D3D8Fmt_ToArgb(f, D3D8Fmt_FromArgb(f, 0xFF80007F));
        EXPECT_EQ(At(1, 1), want);
        EXPECT_EQ(At(3, 3), D3D8Fmt_ToArgb(f, D3D8Fmt_FromArgb(f, 0xFF0000FF)));
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        // The old target goes back before rt is released, as the device holds a reference to its
        // current target. The releases of back and depth return the references taken by the two
        // getters, and a count of 0 for rt shows that nothing else still holds it.
        dev->SetRenderTarget(back, depth);
        back->Release();
        depth->Release();
        EXPECT_EQ(rt->Release(), 0u);
    }
}

TEST_F(Raster, StencilIncrementMarksShadowsAndTheMasksHold) {
    Create(8, 8, D3DFMT_D24S8);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFFFFFF, 1.0f, 0);
    // Two overlapping shadow volumes counted into the stencil, colour untouched.
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    // With depth writes off, the first volume leaves no depth that could affect the second, so
    // both are counted where they overlap.
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    Rect(0, 0, 6, 8, 0xFF000000);
    // The rectangles span columns 0 to 5 and 2 to 7, with the right edge excluded. Columns 2 to 5
    // are therefore counted twice and the others once.
    Rect(2, 0, 8, 8, 0xFF000000);
    EXPECT_EQ(At(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(StencilAt(0, 0), 1u);
    EXPECT_EQ(StencilAt(3, 0), 2u);
    EXPECT_EQ(StencilAt(7, 0), 1u);
    // Behind the depth buffer: the z-fail op runs instead.
    dev->Clear(1, std::vector<D3DRECT>{{0, 6, 8, 8}}.data(), D3DCLEAR_ZBUFFER, 0, 0.1f, 0);
    // The clear above lowered depth to 0.1 in rows 6 and 7 and kept the stencil counts. This pixel
    // fails the depth test, so its count goes from 1 to 0; the pass operation is still INCR and
    // would have made it 2.
    dev->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_DECR);
    Rect(0, 6, 1, 7, 0xFF000000);
    EXPECT_EQ(StencilAt(0, 6), 0u);
    // Shade where the count is not 0.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    // Depth is switched off so that the rows cleared to 0.1 cannot reject the shading draw: the
    // stencil alone decides. Pixel (3, 3) has count 2 and is shaded, while (0, 6) was brought down
    // to 0 and stays white.
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    dev->SetRenderState(D3DRS_STENCILREF, 0);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    Rect(0, 0, 8, 8, 0xFF404040);
    EXPECT_EQ(At(3, 3), 0xFF404040u);
    EXPECT_EQ(At(0, 6), 0xFFFFFFFFu);
    // The read mask compares the low bit only; the write mask keeps the high bits.
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    dev->SetRenderState(D3DRS_STENCILREF, 0x11);
    dev->SetRenderState(D3DRS_STENCILMASK, 0x01);
    dev->SetRenderState(D3DRS_STENCILWRITEMASK, 0x0F);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    dev->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0xF3);
    Rect(0, 0, 8, 8, 0xFF000000);
    // Under read mask 1, both 0x11 and 0xF3 give 1, so EQUAL passes though the full values differ.
    // REPLACE yields 0x11, and write mask 0x0F merges it as (0xF3 & 0xF0) | (0x11 & 0x0F) = 0xF1.
    EXPECT_EQ(StencilAt(4, 4), 0xF1u);
    // INCR wraps, INCRSAT holds at the top.
    for (DWORD op : {D3DSTENCILOP_INCR, D3DSTENCILOP_INCRSAT}) {
        dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        // The mask of 0x0F set earlier has to go: with it, a wrap from 0xFF to 0 would be stored
        // as 0xF0, since the high bits would be kept.
        dev->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFF);
        dev->SetRenderState(D3DRS_STENCILPASS, op);
        dev->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0xFF);
        Rect(0, 0, 8, 8, 0xFF000000);
        EXPECT_EQ(StencilAt(4, 4), op == D3DSTENCILOP_INCR ? 0u : 0xFFu);
    }
}

// Calls the factor function directly; 1 means no fog and 0 means full fog. Linear at 35 is (110 -
// 35) / (110 - 10) = 0.75, and distances outside start and end clamp to 1 and 0. EXP at 50 is
// exp(-0.02 x 50) = exp(-1); EXP2 squares the product, so 100 gives exp(-4).
TEST(D3D8Fog, FactorsFollowTheThreeFormulas) {
    struct Case {
        DWORD mode;
        float d, want;
    };
    // start 10, end 110, density 0.02
    const Case cases[] = {
        {D3DFOG_LINEAR, 0.0f, 1.0f},     {D3DFOG_LINEAR, 10.0f, 1.0f},   {D3DFOG_LINEAR, 35.0f, 0.75f},
        {D3DFOG_LINEAR, 110.0f, 0.0f},   {D3DFOG_LINEAR, 500.0f, 0.0f},  {D3DFOG_EXP, 0.0f, 1.0f},
        {D3DFOG_EXP, 50.0f, std::exp(-1.0f)}, {D3DFOG_EXP2, 50.0f, std::exp(-1.0f)},
        {D3DFOG_EXP2, 100.0f, std::exp(-4.0f)}, {D3DFOG_NONE, 100.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(D3D8_FogFactor(c.mode, 10.0f, 110.0f, 0.02f, c.d), c.want, 1e-6f) << c.mode << " at " << c.d;
    EXPECT_EQ(D3D8_FogFactor(D3DFOG_LINEAR, 5.0f, 5.0f, 0, 4.0f), 1.0f);  // no division by 0
}

TEST_F(Raster, VertexAndTableFogBlendTowardsTheFogColour) {
    Create(8, 8);
    D3DMATRIX proj = perspective(1.0f, 1.0f, 1.0f, 1000.0f), id = identity();
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetTransform(D3DTS_VIEW, &id);
    dev->SetTransform(D3DTS_WORLD, &id);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    // Fog is pure blue and the geometry pure red, so the red channel reads f and the blue channel
    // 1 - f, independently of each other.
    dev->SetRenderState(D3DRS_FOGCOLOR, 0x000000FF);
    // Render states are DWORDs, so float parameters are passed as their bit patterns; a plain
    // numeric conversion would hand over a different value.
    dev->SetRenderState(D3DRS_FOGSTART, asDword(10.0f));
    dev->SetRenderState(D3DRS_FOGEND, asDword(110.0f));
    dev->SetRenderState(D3DRS_FOGDENSITY, asDword(0.02f));
    dev->SetVertexShader(kLFvf);
    const float depth = 50.0f;
    for (bool table : {false, true})
        for (DWORD mode : {D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2}) {
            // One kind of fog is switched on and the other explicitly off, because the mode from
            // the previous turn of the loop is still set on the device.
            dev->SetRenderState(table ? D3DRS_FOGTABLEMODE : D3DRS_FOGVERTEXMODE, mode);
            dev->SetRenderState(table ? D3DRS_FOGVERTEXMODE : D3DRS_FOGTABLEMODE, D3DFOG_NONE);
            dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            LVertex q[4] = {{-100, -100, depth, 0, 0, -1, 0xFFFF0000, 0, 0},
                            {100, -100, depth, 0, 0, -1, 0xFFFF0000, 0, 0},
                            {-100, 100, depth, 0, 0, -1, 0xFFFF0000, 0, 0},
                            {100, 100, depth, 0, 0, -1, 0xFFFF0000, 0, 0}};
            ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(LVertex)), D3D_OK);
            // Linear fog at depth 50 is (110 - 50) / 100 = 0.6, so about 153 red and 102 blue are
            // expected. The tolerance of one step allows for interpolation and 8-bit rounding.
            float f = D3D8_FogFactor(mode, 10.0f, 110.0f, 0.02f, depth);
            uint32_t got = At(4, 4);
            EXPECT_NEAR((int)((got >> 16) & 0xFF), 255.0f * f, 1.0f) << table << " " << mode;
            EXPECT_NEAR((int)(got & 0xFF), 255.0f * (1 - f), 1.0f) << table << " " << mode;
        }
}

TEST_F(Raster, EveryTextureOperationOnConstantInputs) {
    Create(2, 2);
    // diffuse, texture (1 x 1), texture factor, specular; results by the formulas, 0..255.
    const uint32_t D = 0x80C08040, T = 0x40408020, F = 0xC0204080, S = 0x00102030;
    auto ch = [](uint32_t c, int k) { return (float)((c >> (k == 3 ? 24 : 16 - 8 * k)) & 0xFF) / 255.0f; };
    IDirect3DTexture8* tex = Texture(1, 1, D3DFMT_A8R8G8B8, {T});
    dev->SetTexture(0, tex);
    struct Case {
        DWORD op;
        std::function<float(int)> f;  // channel k of the result
    };
    // This also stands for the current value: combineStages starts current as diffuse, so in stage
    // 0 BLENDCURRENTALPHA is expected to weigh by d(3).
    auto d = [&](int k) { return ch(D, k); };
    auto t = [&](int k) { return ch(T, k); };
    auto fa = ch(F, 3);
    auto c01 = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
    // arg1 texture, arg2 diffuse, arg0 factor
    const Case cases[] = {
        {D3DTOP_SELECTARG1, [&](int k) { return t(k); }},
        {D3DTOP_SELECTARG2, [&](int k) { return d(k); }},
        {D3DTOP_MODULATE, [&](int k) { return t(k) * d(k); }},
        {D3DTOP_MODULATE2X, [&](int k) { return c01(2 * t(k) * d(k)); }},
        {D3DTOP_MODULATE4X, [&](int k) { return c01(4 * t(k) * d(k)); }},
        {D3DTOP_ADD, [&](int k) { return c01(t(k) + d(k)); }},
        {D3DTOP_ADDSIGNED, [&](int k) { return c01(t(k) + d(k) - 0.5f); }},
        {D3DTOP_ADDSIGNED2X, [&](int k) { return c01(2 * (t(k) + d(k) - 0.5f)); }},
        {D3DTOP_SUBTRACT, [&](int k) { return c01(t(k) - d(k)); }},
        {D3DTOP_ADDSMOOTH, [&](int k) { return c01(t(k) + d(k) - t(k) * d(k)); }},
        {D3DTOP_BLENDDIFFUSEALPHA, [&](int k) { return t(k) * d(3) + d(k) * (1 - d(3)); }},
        {D3DTOP_BLENDTEXTUREALPHA, [&](int k) { return t(k) * t(3) + d(k) * (1 - t(3)); }},
        {D3DTOP_BLENDFACTORALPHA, [&](int k) { return t(k) * fa + d(k) * (1 - fa); }},
        {D3DTOP_BLENDTEXTUREALPHAPM, [&](int k) { return c01(t(k) + d(k) * (1 - t(3))); }},
        {D3DTOP_BLENDCURRENTALPHA, [&](int k) { return t(k) * d(3) + d(k) * (1 - d(3)); }},
        {D3DTOP_MODULATEALPHA_ADDCOLOR, [&](int k) { return k == 3 ? -1 : c01(t(k) + t(3) * d(k)); }},
        {D3DTOP_MODULATECOLOR_ADDALPHA, [&](int k) { return k == 3 ? -1 : c01(t(k) * d(k) + t(3)); }},
        {D3DTOP_MODULATEINVALPHA_ADDCOLOR, [&](int k) { return k == 3 ? -1 : c01((1 - t(3)) * d(k) + t(k)); }},
        {D3DTOP_MODULATEINVCOLOR_ADDALPHA, [&](int k) { return k == 3 ? -1 : c01((1 - t(k)) * d(k) + t(3)); }},
        {D3DTOP_DOTPRODUCT3,
         [&](int) {
             // The one-half offset makes each channel signed before multiplying. Here the sum is
             // about -0.063 + 0.000 + 0.093 = 0.030, and four times that is 0.12, the same in all
             // channels.
             float s = 0;
             for (int j = 0; j < 3; ++j) s += (t(j) - 0.5f) * (d(j) - 0.5f);
             return c01(4 * s);
         }},
        {D3DTOP_MULTIPLYADD, [&](int k) { return c01(ch(F, k) + t(k) * d(k)); }},
        {D3DTOP_LERP, [&](int k) { return ch(F, k) * t(k) + (1 - ch(F, k)) * d(k); }},
    };
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, F);
    // The table mixes operations that stageOpV computes with others, such as LERP and DOTPRODUCT3,
    // for which it has no case, so both the vector and the per-channel code are exercised.
    for (const Case& c : cases) {
        for (DWORD st : {D3DTSS_COLOROP, D3DTSS_ALPHAOP}) {
            // A result of -1 for channel 3 marks an operation defined for colour alone. The other
            // formulas never go below 0, so the sign is enough to tell them apart, and the alpha
            // pass is skipped.
            bool colourOnly = c.f(3) < 0;
            if (st == D3DTSS_ALPHAOP && colourOnly) continue;
            // The operation under test goes to colour or to alpha, and the other side gets
            // SELECTARG1. The channels not under test must then show the plain texture value,
            // ch(T, k).
            dev->SetTextureStageState(0, D3DTSS_COLOROP, st == D3DTSS_COLOROP ? c.op : D3DTOP_SELECTARG1);
            dev->SetTextureStageState(0, D3DTSS_ALPHAOP, st == D3DTSS_ALPHAOP ? c.op : D3DTOP_SELECTARG1);
            for (auto [a0, a1, a2] : {std::array<DWORD, 3>{D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2},
                                      std::array<DWORD, 3>{D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2}}) {
                dev->SetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)a0, D3DTA_TFACTOR);
                dev->SetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)a1, D3DTA_TEXTURE);
                dev->SetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)a2, D3DTA_DIFFUSE);
            }
            DWORD passes = 0;
            EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK) << c.op;
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
            Rect(0, 0, 1, 1, D, 0.5f, S);
            uint32_t got = At(0, 0);
            for (int k = 0; k < 4; ++k) {
                bool tested = st == D3DTSS_COLOROP ? k < 3 : k == 3;
                // A dot product as colour op fills alpha as well.
                if (st == D3DTSS_COLOROP && c.op == D3DTOP_DOTPRODUCT3) tested = true;
                float want = tested ? c.f(k) : ch(T, k);
                int g = (int)((got >> (k == 3 ? 24 : 16 - 8 * k)) & 0xFF);
                // Rounding to the nearest byte is off by at most 0.5; the extra 0.01 covers float
                // error in the expected value.
                EXPECT_NEAR(g, want * 255.0f, 0.51f) << "op " << c.op << (st == D3DTSS_ALPHAOP ? " alpha" : " colour")
                                                     << " channel " << k;
            }
        }
    }
    // Modifiers, the specular and temp arguments, and a second stage on the current value.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_SPECULAR | D3DTA_COMPLEMENT);
    // Stage 0 puts its result in the temp register and leaves current at diffuse, so stage 1 sees
    // the complemented values only if it reads TEMP.
    dev->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEMP);
    // Alpha replicate turns the factor into C0 in each channel. The complement of T is BF, 7F, DF,
    // so each sum passes FF and clamps to white.
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEMP);
    Rect(0, 0, 1, 1, D, 0.5f, S);
    // (1 - T) + F.a per channel; alpha 1 - S.a.
    EXPECT_EQ(At(0, 0), 0xFFFFFFFFu & ((0xFFu << 24) | (0xFFu << 16) | (0xFFu << 8) | 0xFFu));
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_SPECULAR);
    Rect(0, 0, 1, 1, D, 0.5f, S);
    EXPECT_EQ(At(0, 0), 0xFFCF9FFFu);  // (1 - T) + S: BF+10, 7F+20, DF+30 clamped
    // The texture is unbound first because the device holds a reference while it is set; otherwise
    // the release below would not reach 0.
    dev->SetTexture(0, nullptr);
    EXPECT_EQ(tex->Release(), 0u);
}

TEST_F(Raster, SpecularAddsAfterTheStagesWhenEnabled) {
    Create(2, 2);
    Rect(0, 0, 1, 1, 0xFF204060, 0.5f, 0x00F01010);
    EXPECT_EQ(At(0, 0), 0xFF204060u);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    Rect(0, 0, 1, 1, 0xFF204060, 0.5f, 0x00F01010);
    // Red 20 + F0 = 110 clamps to FF, green is 40 + 10 = 50 and blue 60 + 10 = 70. Alpha stays FF,
    // since the specular sum takes its alpha from the colour before the addition.
    EXPECT_EQ(At(0, 0), 0xFFFF5070u);
}

TEST_F(Raster, ValidateDeviceRefusesWhatIsNotDrawn) {
    Create(2, 2);
    DWORD passes;
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
    // The colour operation is made valid again so that the refusals that follow can come from the
    // alpha operation alone.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATEALPHA_ADDCOLOR);  // a colour-only op
    EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_UNSUPPORTEDALPHAOPERATION);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_PREMODULATE);
    EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_UNSUPPORTEDALPHAOPERATION);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
}

// The four-pixel depth test turns depths into 24-bit values without doubles; it must round as the
// one-pixel code does: at and beside the points where z (2^24 - 1) lies half way between two
// values, at 0, 1/2 and 1, among the denormals, and over a sweep of the bit patterns up to 1.
TEST(D3D8Depth, TwentyFourBitValuesRoundAsThePixelCodeDoes) {
    // Besides the ends, this holds the smallest denormal (2^-149) and the smallest normal float
    // (2^-126). At 2^-25 the product with 2^24 - 1 falls just short of 0.5 and must give 0; adding
    // 0.5 to it in float would round up to 1.
    std::vector<float> z = {0.0f, -0.0f, 1.0f, 0.5f, 0x1p-149f, 0x1p-127f, 0x1p-126f, 0x1p-25f, 0x1p-24f, 0x1p-23f};
    // Adds v and three neighbouring floats on each side. Stepping towards 0 and 1 stops at those
    // values, so nothing leaves the range even for v = 1.
    auto around = [&](float v) {
        float lo = v, hi = v;
        for (int i = 0; i < 3; ++i) {
            lo = std::nextafter(lo, 0.0f);
            hi = std::nextafter(hi, 1.0f);
            z.push_back(lo);
            z.push_back(hi);
        }
        z.push_back(v);
    };
    for (float v : {0.5f, 1.0f, 0x1p-25f, 0x1p-24f, 0x1p-126f}) around(v);
    // Each k names the midpoint between depth values k and k + 1. For k = 8388607 it is exactly
    // 0.5, a true tie that rounds up to 8388608. Other midpoints are rounded by the cast to float,
    // which is why the neighbours are tried too.
    for (double k : {0.0, 1.0, 2.0, 3.0, 1000.0, 4194303.0, 8388606.0, 8388607.0, 8388608.0, 16777213.0, 16777214.0})
        around((float)((k + 0.5) / 16777215.0));
    // The bit patterns of non-negative floats rise with their values, and 0x3F800000 is 1.0, so
    // equal steps visit all exponents, about 16,260 values in total. The step is odd, so the low
    // mantissa bits vary as well.
    for (uint32_t bits = 0; bits <= 0x3F800000u; bits += 65521) {
        float v;
        std::memcpy(&v, &bits, 4);
        z.push_back(v);
    }
    EXPECT_EQ(D3D8Test::Depth24Mismatches(z.data(), (int)z.size()), 0);
}

// Blending by a zero alpha leaves the pixels below as they were, the alpha of a target without one
// at 255: the quads skip shading such pixels, and must leave what the general span leaves.
TEST_F(Raster, BlendingByZeroAlphaLeavesThePixelsBelow) {
    struct Case {
        const char* name;
        DWORD src, dest;
        bool textured, fog, depthKept;
    };
    // With source alpha 0, each pair reduces to the destination times 1. In the third case the
    // ZERO is overridden: BOTHSRCALPHA makes the destination factor INVSRCALPHA, again 1. Fog
    // cannot disturb this, as applyFog keeps alpha.
    const Case cases[] = {{"added, depth always passing and kept", D3DBLEND_SRCALPHA, D3DBLEND_ONE, true, false, true},
                          {"mixed, fog", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, true, false},
                          {"both source alpha, fog", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, true, true, false}};
    for (D3DFORMAT colour : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
        Create(64, 48, D3DFMT_D24S8, colour);
        std::vector<uint32_t> texels(16 * 16);
        // The product wraps modulo 2^32 and gives texels with varied alphas. MODULATE with a
        // diffuse alpha of 0 still yields 0 whatever the texel holds.
        for (UINT k = 0; k < texels.size(); ++k) texels[k] = k * 2654435761u;
        IDirect3DTexture8* tex = Texture(16, 16, D3DFMT_A8R8G8B8, texels, 0);
        Lcg rnd{5};
        // The generator starts from a fixed seed, so each run draws the same scene. The reference
        // gives access to its raw state, used below as a source of random colour bits.
        uint32_t& seed = rnd.seed;
        std::vector<uint32_t> below(64 * 48);  // any alpha, also where the target has none
        for (uint32_t& c : below) {
            rnd(0, 1);
            c = seed;
        }
        // Every triangle of alpha 0; then a third of them with one corner that is not.
        std::vector<TLVertex> v[2];
        for (int t = 0; t < 60; ++t) {
            const float cx = rnd(-8, 72), cy = rnd(-8, 56), size = rnd(4, 30);
            for (int k = 0; k < 3; ++k) {
                // Triangles 0, 3, 6 and so on get a non-zero alpha at their first corner, so alpha
                // fades to 0 across them and visible and invisible pixels lie side by side. The
                // other 40 remain fully transparent.
                const uint32_t alpha = t % 3 == 0 && k == 0 ? (uint32_t)rnd(1, 255) << 24 : 0;
                // Braced initialisers are evaluated left to right, so the order of the random
                // calls, and with it the scene, is fixed. The mask clears the diffuse alpha, which
                // lets the OR below set it.
                const TLVertex at{cx + rnd(-size, size), cy + rnd(-size, size), rnd(0, 1), rnd(0.3f, 1.5f),
                                  seed & 0xFFFFFF, seed >> 8, rnd(-1.5f, 2.5f), rnd(-1.5f, 2.5f)};
                v[0].push_back(at);
                v[1].push_back(at);
                v[1].back().diffuse |= alpha;
            }
        }
        for (const Case& c : cases)
            for (int fading = 0; fading < 2; ++fading) {
                std::vector<uint32_t> images[2];
                for (int general = 0; general < 2; ++general) {
                    D3D8Test::SetGeneralSpansOnly(general != 0);
                    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
                    IDirect3DSurface8* rt = Target();
                    // The background is copied straight into the surface, as a clear could not
                    // give each pixel its own value. Rows are addressed by the pitch, which need
                    // not equal 64 x 4 bytes.
                    for (UINT y = 0; y < 48; ++y) std::memcpy(rt->Bits() + y * rt->Pitch(), &below[y * 64], 64 * 4);
                    dev->SetTexture(0, c.textured ? tex : nullptr);
                    const DWORD arg = c.textured ? D3DTA_TEXTURE : D3DTA_DIFFUSE;
                    const DWORD op = c.textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
                    dev->SetTextureStageState(0, D3DTSS_COLOROP, op);
                    dev->SetTextureStageState(0, D3DTSS_COLORARG1, arg);
                    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
                    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
                    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, arg);
                    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
                    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
                    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
                    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                    dev->SetRenderState(D3DRS_SRCBLEND, c.src);
                    dev->SetRenderState(D3DRS_DESTBLEND, c.dest);
                    dev->SetRenderState(D3DRS_FOGENABLE, c.fog);
                    dev->SetRenderState(D3DRS_FOGCOLOR, 0x00406080);
                    dev->SetRenderState(D3DRS_ZFUNC, c.depthKept ? D3DCMP_ALWAYS : D3DCMP_LESSEQUAL);
                    // When depth is written, transparent pixels write it too and can hide
                    // triangles drawn later. A path that skipped the depth along with the colour
                    // could then show up as a different image.
                    dev->SetRenderState(D3DRS_ZWRITEENABLE, !c.depthKept);
                    dev->SetVertexShader(kTLFvf);
                    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 60, v[fading].data(), sizeof(TLVertex));
                    images[general].resize(64 * 48);
                    for (UINT y = 0; y < 48; ++y) std::memcpy(&images[general][y * 64], rt->Bits() + y * rt->Pitch(), 64 * 4);
                }
                // The switch outlives the loop, so it is put back to keep the following draws on
                // the usual path.
                D3D8Test::SetGeneralSpansOnly(false);
                const std::string name = std::string(c.name) + (fading ? ", some fading in" : "") + ", target format " +
                                         std::to_string(colour);
                EXPECT_TRUE(images[0] == images[1]) << name;
                // Without an alpha channel, blendStage takes the destination alpha as 1 and the
                // top byte becomes 255, whereas the background holds arbitrary bits there. That
                // byte is left out of the comparison with the background, but not out of the one
                // between the two images.
                const uint32_t channels = colour == D3DFMT_X8R8G8B8 ? 0xFFFFFFu : 0xFFFFFFFFu;
                size_t changed = 0;
                for (size_t k = 0; k < below.size(); ++k) changed += ((images[1][k] ^ below[k]) & channels) != 0;
                // In the fading scenes some pixels must change; otherwise two untouched images
                // would agree without proving anything.
                if (fading)
                    EXPECT_GT(changed, 50u) << name;
                else
                    EXPECT_EQ(changed, 0u) << name;
            }
        dev->SetTexture(0, nullptr);
        tex->Release();
        // A count of 0 shows that no texture or surface still holds the device. The pointer is
        // then cleared, as the next format creates a device of its own.
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
}

}  // namespace rastertest
