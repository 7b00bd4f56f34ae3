/*
 * Draws small scenes through the software Direct3D 8 device and compares the resulting pixels,
 * depth and stencil with values worked out independently or with a second rendering of the same
 * scene. The fixture makes a device with plain diffuse shading, and its helpers draw pixel-aligned
 * rectangles, build textures and read pixels back as A8R8G8B8. The earlier tests check one rule of
 * the pipeline at a time by value; the later ones draw a scene under one thread, immediate mode or
 * the general span code and demand the same image from other settings. Thread count, deferral,
 * span choice and the dump variables outlive a device, so tests that depend on them set them
 * first, and most put the last three back afterwards. Where a test needs several devices in turn,
 * it releases the old one and clears dev before the next Create.
 */
#include "port/d3d8/raster.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sched.h>
#include <png.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <set>
#include <vector>

#include "port/d3d8/d3d8.h"
#include "port/d3d8/devicetest.h"
#include "port/d3d8/format.h"
#include "port/d3d8/profile.h"

namespace raster_test {

// Direct3D 8 passes float-valued states such as fog start or mip bias as the raw bits in a DWORD,
// so a plain numeric conversion would give the wrong value: 1.0f must arrive as 0x3F800000, not as
// 1. Copying the bytes avoids reading a float through an integer pointer.
DWORD asDword(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// The members must stay in the order the FVF bits prescribe (position, rhw, diffuse, specular,
// texture coordinates) and without padding, as the device finds them by byte offset: diffuse at
// 16, specular at 20, u at 24, 32 bytes in all. An rhw of 1 at every corner makes the
// interpolation across a triangle linear in screen space.
struct TLVertex {  // XYZRHW | DIFFUSE | SPECULAR | TEX1
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};
constexpr DWORD kTLFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// The untransformed counterpart, which goes through the world, view and projection matrices and
// can be lit. Its layout follows kLFvf: normal at byte 12, diffuse at 24, u at 28, 36 bytes in
// all. Since it has no specular, it can't be drawn with kTLFvf or the other way round.
struct LVertex {  // XYZ | NORMAL | DIFFUSE | TEX1
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kLFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The empty braces zero all sixteen elements first, so just the diagonal needs setting. Tests
// change single elements of the result to make translations or rotations; vectors are rows, so a
// translation goes into the last row.
D3DMATRIX identity() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// Left-handed perspective projection mapping eye z in [zn, zf] to depth [0, 1].
D3DMATRIX perspective(float fovY, float aspect, float zn, float zf) {
    // Vectors are rows multiplied from the left, so m[2][3] = 1 copies eye z into w, and the later
    // division by w gives the perspective. With zn 1 and zf 100, z = 1 gives 100/99 - 100/99 = 0,
    // and z = 100 gives (10000/99 - 100/99) / 100 = 1.
    D3DMATRIX m{};
    float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
    m.m[0][0] = xs;
    m.m[1][1] = ys;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

// Clamps to [0, 1] and then rounds to the nearest byte; the cast truncates, so the added 0.5 does
// the rounding. 0.56 gives 142.8 + 0.5 and thus 143, and a difference below 0 or a sum above 1
// ends at 0 or 255, as a stored colour channel does.
int byteOf(float v) { return (int)(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f); }

// Shared ground of the device tests: the device comes from the base class as dev, and a test has
// to call Create before it uses the helpers. The helpers read surface memory directly and check no
// bounds, so coordinates have to lie inside the target.
class Raster : public DeviceTest {
protected:
    void Create(UINT w, UINT h, D3DFORMAT depth = D3DFMT_D24S8, D3DFORMAT colour = D3DFMT_A8R8G8B8) {
        CreateDevice(w, h, colour, depth);
        // A failed ASSERT inside CreateDevice returns from that function alone, so this check is
        // what stops the code below from working on a device that was not made.
        if (HasFatalFailure()) return;
        // The flags are built up from what the depth format really has, as Direct3D refuses a
        // Clear that names a depth or stencil buffer the device lacks. D3DFMT_UNKNOWN clears
        // colour alone, D16 colour and depth, D24S8 all three.
        DWORD clear = D3DCLEAR_TARGET;
        if (depth != D3DFMT_UNKNOWN) clear |= D3DCLEAR_ZBUFFER;
        if (D3D8Fmt_StencilBits(depth)) clear |= D3DCLEAR_STENCIL;
        ASSERT_EQ(dev->Clear(0, nullptr, clear, 0, 1.0f, 0), D3D_OK);
        // Plain colour from the diffuse, no culling.
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Lighting is on by default in Direct3D 8 and would replace the vertex colours of the
        // untransformed vertices by lit ones. Tests of the lighting turn it on again themselves.
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        // The default first stage modulates texture and diffuse. Selecting argument 1 makes the
        // pixel exactly the diffuse colour, and a test that wants the plain texture then has to
        // change just COLORARG1, and ALPHAARG1 when it looks at alpha.
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    // The pointer is borrowed from the device state and carries no reference of its own, so
    // callers do not release it. A test that keeps it while another target is set has to call
    // AddRef first, as the device lets go of the old target then.
    IDirect3DSurface8* Target() const { return dev->State().renderTarget; }
    // Reads the raw pixel with the format's own size, for example 2 bytes for R5G6B5, and widens
    // it to A8R8G8B8, so that expectations can be written in one notation for every target format.
    // For 16-bit targets the expected colour has to be cut to the format's bits first, since the
    // lost bits do not come back.
    uint32_t At(UINT x, UINT y) const {
        IDirect3DSurface8* rt = Target();
        D3DFORMAT f = rt->Format();
        return D3D8Fmt_ToArgb(f, D3D8Fmt_Read(f, rt->Bits() + y * rt->Pitch() + x * (D3D8Fmt_Bits(f) / 8)));
    }
    // The fixed step of 4 bytes a pixel holds for the 32-bit depth formats, such as D24S8, which
    // the stencil tests here use; a 16-bit format like D15S1 would need a step of 2.
    uint32_t StencilAt(UINT x, UINT y) const {
        IDirect3DSurface8* ds = dev->State().depthStencil;
        return D3D8Fmt_UnpackStencil(ds->Format(), D3D8Fmt_Read(ds->Format(), ds->Bits() + y * ds->Pitch() + x * 4));
    }
    // A screen rectangle [x0, x1) x [y0, y1) as two pre-transformed triangles.
    void Rect(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f, D3DCOLOR specular = 0xFF000000,
              float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        // Direct3D 8 puts pixel centres at whole coordinates, so the half-pixel shift places the
        // edges between centres: Rect(0, 0, 16, 16) spans -0.5 to 15.5 and covers pixels 0 to 15
        // without a tie on an edge. It also puts pixel x at u = (x + 0.5) / 16, which is a texel
        // centre for a 16-texel texture.
        TLVertex q[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, colour, specular, u0, v0},
                         {x1 - 0.5f, y0 - 0.5f, z, 1, colour, specular, u1, v0},
                         {x0 - 0.5f, y1 - 0.5f, z, 1, colour, specular, u0, v1},
                         {x1 - 0.5f, y1 - 0.5f, z, 1, colour, specular, u1, v1}};
        // Set before every rectangle, because tests leave other vertex formats or declarations
        // bound between calls. A failure here ends Rect but not the test that called it.
        ASSERT_EQ(dev->SetVertexShader(kTLFvf), D3D_OK);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TLVertex)), D3D_OK);
    }
    // Returns a texture with one reference that the caller has to release, after unbinding it if
    // the final count is checked. `argb` holds w * h texels row by row. Only level 0 is filled:
    // with `levels` 0 the whole mip chain is made, and the caller has to write the smaller levels.
    IDirect3DTexture8* Texture(UINT w, UINT h, D3DFORMAT f, const std::vector<uint32_t>& argb, UINT levels = 1) {
        IDirect3DTexture8* t = nullptr;
        // These checks are EXPECT and not ASSERT because googletest's ASSERT macros return without
        // a value and so do not compile in a function that returns a pointer.
        EXPECT_EQ(dev->CreateTexture(w, h, levels, 0, f, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        UINT bytes = D3D8Fmt_Bits(f) / 8;
        // Rows are found by the pitch the lock reports, not by w times the texel size, as a
        // surface may pad its rows. Each texel is converted to the texture's format, so one list
        // of A8R8G8B8 colours serves all the uncompressed colour formats.
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                D3D8Fmt_Write(f, (uint8_t*)lr.pBits + y * lr.Pitch + x * bytes, D3D8Fmt_FromArgb(f, argb[y * w + x]));
        EXPECT_EQ(t->UnlockRect(0), D3D_OK);
        return t;
    }

};

// ---- rasterisation rules ----------------------------------------------------------------------
TEST_F(Raster, FullScreenQuadLandsEachTexelOnItsPixels) {
    // The same check runs with one thread and with three, since the tiles are shared out
    // differently then. The count is set before the device is made and stays set after this test.
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        D3D8Test::SetRasterThreads(threads);
        Create(16, 16);
        std::vector<uint32_t> texels(16);
        // Gives sixteen different opaque colours. The step can't run into the alpha byte: the
        // largest, for i = 15, is 0xE1F1E0 + 0x0A = 0xE1F1EA.
        for (int i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (uint32_t)(i * 0x0F1020 + 0x0A);
        IDirect3DTexture8* tex = Texture(4, 4, D3DFMT_A8R8G8B8, texels);
        dev->SetTexture(0, tex);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Rect(0, 0, 16, 16, 0xFFFFFFFF);
        // Each texel of the 4 x 4 texture must cover a block of 4 x 4 pixels exactly: pixel (5, 9)
        // reads texel (1, 2), which is entry 9. Coordinates off by half a pixel would shift the
        // block borders and fail at the first pixel of a block.
        for (UINT y = 0; y < 16; ++y)
            for (UINT x = 0; x < 16; ++x) ASSERT_EQ(At(x, y), texels[(y / 4) * 4 + x / 4]) << x << "," << y;
        // A bound texture is referenced by the device, so it has to be unbound before Release can
        // report 0. The zero counts here and for the device show that no queued draw or cache has
        // kept a reference.
        dev->SetTexture(0, nullptr);
        EXPECT_EQ(tex->Release(), 0u);
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
}

TEST_F(Raster, SharedEdgesAreDrawnOnceByTheTopLeftRule) {
    Create(8, 8);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // With both factors ONE the draws add up, so the colour counts how often a pixel was drawn:
    // 0x01010101 for once, 0x02020202 where both triangles took the pixel of the shared diagonal,
    // 0 for a gap.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // Two triangles of a quad whose edges pass exactly through pixel centres.
    TLVertex q[4] = {{1, 1, 0.5f, 1, 0x01010101, 0, 0, 0},
                     {6, 1, 0.5f, 1, 0x01010101, 0, 0, 0},
                     {1, 6, 0.5f, 1, 0x01010101, 0, 0, 0},
                     {6, 6, 0.5f, 1, 0x01010101, 0, 0, 0}};
    dev->SetVertexShader(kTLFvf);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TLVertex));
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x) {
            // Left and top edges in, right and bottom out; the diagonal once.
            uint32_t want = (x >= 1 && x < 6 && y >= 1 && y < 6) ? 0x01010101u : 0u;
            // The edges lie at 1 and 6, right on pixel centres, so the rule alone decides: columns
            // and rows 1 to 5 are drawn, while 6 belongs to the right or bottom edge and stays
            // out.
            EXPECT_EQ(At(x, y), want) << x << "," << y;
        }
}

TEST_F(Raster, CullModesDropOneWinding) {
    struct Case {
        DWORD cull;
        bool clockwise, drawn;
    };
    const Case cases[] = {{D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true}, {D3DCULL_CCW, true, true},
                          {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},   {D3DCULL_CW, false, true}};
    Create(8, 8);
    dev->SetVertexShader(kTLFvf);
    for (const Case& c : cases) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        dev->SetRenderState(D3DRS_CULLMODE, c.cull);
        // On screen (y down), 0 -> 1 -> 2 turns clockwise.
        TLVertex t[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                         {8, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                         {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
        // Exchanging the last two corners turns the triangle the other way round without changing
        // its area, so a missing pixel can come from culling alone. Pixel (1, 1) is inside in both
        // orders.
        if (!c.clockwise) std::swap(t[1], t[2]);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, t, sizeof(TLVertex));
        EXPECT_EQ(At(1, 1), c.drawn ? 0xFFFFFFFFu : 0u) << c.cull << " " << c.clockwise;
    }
    // Strips alternate their order so every triangle keeps the first one's winding; fans
    // share their first vertex. Both cover the whole target with clockwise triangles.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    const TLVertex strip[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                               {7.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                               {-0.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                               {7.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
    // The fan needs the corners in order round the square: top left, top right, bottom right,
    // bottom left. Its triangles 0 1 2 and 0 2 3 are then both clockwise and cover the same 64
    // pixels as the strip.
    const TLVertex fan[4] = {strip[0], strip[1], strip[3], strip[2]};
    for (D3DPRIMITIVETYPE type : {D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN}) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        dev->DrawPrimitiveUP(type, 2, type == D3DPT_TRIANGLESTRIP ? strip : fan, sizeof(TLVertex));
        // Counting the lit pixels finds both kinds of error at once: a culled triangle leaves
        // about half the target dark, and a gap along the diagonal gives a count a little below
        // 64.
        int lit = 0;
        for (UINT y = 0; y < 8; ++y)
            for (UINT x = 0; x < 8; ++x) lit += At(x, y) == 0xFFFFFFFFu;
        EXPECT_EQ(lit, 64) << type;
    }
}

TEST_F(Raster, DepthOrdersOverlappingTrianglesInEveryDepthFormat) {
    for (D3DFORMAT df : {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D32}) {
        SCOPED_TRACE(df);
        // A new device for each depth format, which also puts the depth-write state changed at the
        // end of the round back to its default.
        Create(8, 8, df);
        for (bool nearFirst : {true, false}) {
            dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            if (nearFirst) {
                // The two depths differ by 0.01, some 327 steps even in the 15 bits of D15S1, so
                // no format can confuse them. Both orders are drawn because the second draw must
                // be rejected in one and accepted in the other.
                Rect(0, 0, 6, 6, 0xFFFF0000, 0.30f);
                Rect(2, 2, 8, 8, 0xFF00FF00, 0.31f);
            } else {
                Rect(2, 2, 8, 8, 0xFF00FF00, 0.31f);
                Rect(0, 0, 6, 6, 0xFFFF0000, 0.30f);
            }
            EXPECT_EQ(At(3, 3), 0xFFFF0000u);  // the nearer one wins either way
            EXPECT_EQ(At(7, 7), 0xFF00FF00u);
            EXPECT_EQ(At(0, 0), 0xFFFF0000u);
        }
        // Without depth writes the later draw is not kept out.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        // With writes off the buffer keeps the cleared 1.0, so the green rectangle at 0.31 passes
        // where red lies at 0.30, and the order of drawing decides the overlap instead of the
        // depth.
        dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        Rect(0, 0, 6, 6, 0xFFFF0000, 0.30f);
        Rect(2, 2, 8, 8, 0xFF00FF00, 0.31f);
        EXPECT_EQ(At(3, 3), 0xFF00FF00u);
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
}

TEST_F(Raster, TriangleCrossingTheNearPlaneLeavesNothingBehindTheEye) {
    Create(32, 32);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // The field of view of 1.5 radians and the near plane at 1 leave the floor at y = -1 visible
    // in the lower part of the screen. With an identity view the eye is at the origin looking
    // along +z, so the horizon falls on the middle row, 16.
    D3DMATRIX proj = perspective(1.5f, 1.0f, 1.0f, 100.0f), id = identity();
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetTransform(D3DTS_VIEW, &id);
    dev->SetTransform(D3DTS_WORLD, &id);
    dev->SetVertexShader(kLFvf);
    // A floor under the eye reaching from behind it to far ahead: unclipped, the part behind
    // the eye would fold over into the upper half of the screen.
    LVertex t[3] = {{-40, -1, -20, 0, 1, 0, 0xFFFFFFFF, 0, 0},
                    {40, -1, -20, 0, 1, 0, 0xFFFFFFFF, 0, 0},
                    {0, -1, 50, 0, 1, 0, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, t, sizeof(LVertex)), D3D_OK);
    int below = 0;
    for (UINT y = 0; y < 32; ++y)
        for (UINT x = 0; x < 32; ++x) {
            // The floor lies below the eye, so its visible part projects below the horizon. Behind
            // the eye w is negative and the division flips the sign of y, which would light rows 0
            // to 15.
            if (y < 16) {
                EXPECT_EQ(At(x, y), 0u) << x << "," << y;
            }
            below += At(x, y) != 0;
        }
    // Without this the test would also pass if the device dropped the whole triangle instead of
    // cutting it at the near plane.
    EXPECT_GT(below, 100);
}

// ---- blending, alpha test, write mask -----------------------------------------------------------
TEST_F(Raster, BlendFactorsAndOperationsFollowTheFormula) {
    Create(2, 2);
    // The components are multiples of 0.2, that is of 51/255, so they survive the conversion to
    // bytes: 0.8 is 204 and 0.6 is 153. The source and destination differ in every channel, which
    // lets a swapped factor or a wrong channel show.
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
    // The value a blend factor has for channel k (0 to 2 red, green, blue; 3 alpha), taken from
    // the captured s and d. SRCALPHASAT is the one that treats alpha apart: the factor there is 1,
    // while the colours get the smaller of source alpha and 1 minus destination alpha.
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
        // Not reached from the loops below: their factors cover the cases above, and the two BOTH
        // values are replaced by a pair before this is called.
        return -1;
    };
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Tries every combination: 5 operations, 13 source factors and 11 destination factors, 715 in
    // all. The loops rely on the enumeration values being consecutive. The BOTH factors appear for
    // the source alone, as they are defined as source factors.
    for (DWORD op = D3DBLENDOP_ADD; op <= D3DBLENDOP_MAX; ++op)
        for (DWORD sf = D3DBLEND_ZERO; sf <= D3DBLEND_BOTHINVSRCALPHA; ++sf)
            for (DWORD df = D3DBLEND_ZERO; df <= D3DBLEND_SRCALPHASAT; ++df) {
                dev->Clear(0, nullptr, D3DCLEAR_TARGET, colour(dst), 1.0f, 0);
                dev->SetRenderState(D3DRS_BLENDOP, op);
                dev->SetRenderState(D3DRS_SRCBLEND, sf);
                dev->SetRenderState(D3DRS_DESTBLEND, df);
                // Draws just pixel (0, 0) of the 2 x 2 target, so that pixel (1, 1) can show that
                // the blending touches nothing outside the rectangle.
                Rect(0, 0, 1, 1, colour(src));
                uint32_t want = 0;
                for (int k = 0; k < 4; ++k) {
                    DWORD a = sf, b = df;
                    // A BOTH source factor sets both sides, so the destination factor of the loop
                    // must have no effect then. Its value still changes, and the result has to
                    // stay the same.
                    if (sf == D3DBLEND_BOTHSRCALPHA) a = D3DBLEND_SRCALPHA, b = D3DBLEND_INVSRCALPHA;
                    if (sf == D3DBLEND_BOTHINVSRCALPHA) a = D3DBLEND_INVSRCALPHA, b = D3DBLEND_SRCALPHA;
                    // Example for ADD with SRCALPHA and INVSRCALPHA, red channel: 0.8 * 0.6 + 0.2
                    // * 0.4 = 0.56, stored as 143. MIN and MAX compare the plain colours and
                    // ignore x and y, and a negative difference from the two subtractions is
                    // clamped to 0 by byteOf.
                    float x = s[k] * factor(a, k), y = d[k] * factor(b, k), r;
                    switch (op) {
                        case D3DBLENDOP_SUBTRACT: r = x - y; break;
                        case D3DBLENDOP_REVSUBTRACT: r = y - x; break;
                        case D3DBLENDOP_MIN: r = std::min(s[k], d[k]); break;
                        case D3DBLENDOP_MAX: r = std::max(s[k], d[k]); break;
                        default: r = x + y;
                    }
                    // The arrays run red, green, blue, alpha, while the pixel holds alpha on top:
                    // k = 0, 1, 2 go to bits 16, 8 and 0, and k = 3 to bit 24.
                    int shift = k == 3 ? 24 : 16 - 8 * k;
                    want |= (uint32_t)byteOf(r) << shift;
                }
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
    const Case cases[] = {{D3DCMP_GREATER, 0x7F, true},  {D3DCMP_GREATER, 0x80, false}, {D3DCMP_LESS, 0x81, true},
                          {D3DCMP_EQUAL, 0x80, true},    {D3DCMP_NOTEQUAL, 0x80, false}, {D3DCMP_NEVER, 0, false}};
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    for (const Case& c : cases) {
        // The source alpha is 0x80, so the references 0x7F, 0x80 and 0x81 lie just beside or on it
        // and tell a strict comparison from one that lets equality pass.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        dev->SetRenderState(D3DRS_ALPHAREF, c.ref);
        Rect(0, 0, 4, 4, 0x80FFFFFF, 0.5f);
        EXPECT_EQ(At(1, 1), c.drawn ? 0x80FFFFFFu : 0xFF000000u) << c.func << " " << c.ref;
        // A discarded pixel leaves the depth alone: a farther draw still lands.
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        // This draw at 0.7 lies behind the first at 0.5. If the first passed the alpha test it
        // wrote its depth and blocks this one; if it was discarded, the depth is still 1.0 and
        // blue lands. The alpha test is off meanwhile, so that its function cannot decide about
        // the blue pixels.
        Rect(0, 0, 4, 4, 0xFF0000FF, 0.7f);
        EXPECT_EQ(At(1, 1), c.drawn ? 0x80FFFFFFu : 0xFF0000FFu);
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    }
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x11223344, 1.0f, 0);
    // The mask lets red and alpha through, so 0xAABBCCDD drawn over 0x11223344 replaces AA and BB
    // and keeps 33 and 44.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
    Rect(0, 0, 4, 4, 0xAABBCCDD);
    EXPECT_EQ(At(2, 2), 0xAABB3344u);
}

TEST_F(Raster, SixteenBitTargetsBlendAndStoreTheirChannels) {
    Create(4, 4);
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5}) {
        SCOPED_TRACE(f);
        IDirect3DSurface8 *rt = nullptr, *back = nullptr, *depth = nullptr;
        ASSERT_EQ(dev->CreateRenderTarget(4, 4, f, D3DMULTISAMPLE_NONE, TRUE, &rt), D3D_OK);
        // Both getters add a reference, which the test gives back after it has set the original
        // target again.
        dev->GetRenderTarget(&back);
        dev->GetDepthStencilSurface(&depth);
        ASSERT_EQ(dev->SetRenderTarget(rt, depth), D3D_OK);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // An alpha of 0x80 is 128/255, a little over one half: red becomes 128 (0x80) and the blue
        // below 255 - 128 = 127 (0x7F). The blending has to happen at this precision before the
        // cut to 5 or 6 bits, which the expected value models by converting to the format and
        // back.
        Rect(0, 0, 2, 2, 0x80FF0000);
        // Half red over blue, then cut to the format's bits.
        uint32_t want = D3D8Fmt_ToArgb(f, D3D8Fmt_FromArgb(f, 0xFF80007F));
        EXPECT_EQ(At(1, 1), want);
        EXPECT_EQ(At(3, 3), D3D8Fmt_ToArgb(f, D3D8Fmt_FromArgb(f, 0xFF0000FF)));
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        // The device holds a reference on the current target, so the back buffer has to return
        // before rt is released, or the count could not come to 0.
        dev->SetRenderTarget(back, depth);
        back->Release();
        depth->Release();
        EXPECT_EQ(rt->Release(), 0u);
    }
}

// ---- stencil ----------------------------------------------------------------------------------
TEST_F(Raster, StencilIncrementMarksShadowsAndTheMasksHold) {
    Create(8, 8, D3DFMT_D24S8);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFFFFFF, 1.0f, 0);
    // Two overlapping shadow volumes counted into the stencil, colour untouched.
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    // The stencil function passes everywhere and the depth test passes too, so each draw adds 1 to
    // the pixels it covers. With the colour mask at 0 it leaves no other trace, as a shadow volume
    // pass does.
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    Rect(0, 0, 6, 8, 0xFF000000);
    Rect(2, 0, 8, 8, 0xFF000000);
    EXPECT_EQ(At(3, 3), 0xFFFFFFFFu);
    // The rectangles cover columns 0 to 5 and 2 to 7: column 0 is counted once, column 3 twice and
    // column 7 once.
    EXPECT_EQ(StencilAt(0, 0), 1u);
    EXPECT_EQ(StencilAt(3, 0), 2u);
    EXPECT_EQ(StencilAt(7, 0), 1u);
    // Behind the depth buffer: the z-fail op runs instead.
    dev->Clear(1, std::vector<D3DRECT>{{0, 6, 8, 8}}.data(), D3DCLEAR_ZBUFFER, 0, 0.1f, 0);
    // Rows 6 and 7 now hold depth 0.1, so a draw at 0.5 passes the stencil test but fails the
    // depth test there. That takes the ZFAIL operation and not INCR: the count at (0, 6) falls
    // from 1 to 0.
    dev->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_DECR);
    Rect(0, 6, 1, 7, 0xFF000000);
    EXPECT_EQ(StencilAt(0, 6), 0u);
    // Shade where the count is not 0.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    // Depth testing is off for the shading pass, or the strip of depth 0.1 would keep it out by
    // itself and the white pixel at (0, 6) would say nothing about the stencil.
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
    // The clear value 0xF3 and the reference 0x11 agree in bit 0, the one bit the read mask
    // leaves, so the test passes. REPLACE then writes the low four bits only: (0xF3 & 0xF0) |
    // (0x11 & 0x0F) = 0xF1.
    dev->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0xF3);
    Rect(0, 0, 8, 8, 0xFF000000);
    EXPECT_EQ(StencilAt(4, 4), 0xF1u);
    // INCR wraps, INCRSAT holds at the top.
    for (DWORD op : {D3DSTENCILOP_INCR, D3DSTENCILOP_INCRSAT}) {
        dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        dev->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFF);
        dev->SetRenderState(D3DRS_STENCILPASS, op);
        // Starting at the top value 0xFF separates the two operations in a single step: INCR goes
        // round to 0, INCRSAT stays. The write mask set above has to be full again for the whole
        // byte to change.
        dev->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0xFF);
        Rect(0, 0, 8, 8, 0xFF000000);
        EXPECT_EQ(StencilAt(4, 4), op == D3DSTENCILOP_INCR ? 0u : 0xFFu);
    }
}

// Clears in a row, queued: one that repeats the rectangles of the clear before it on the same
// surfaces is drawn with it in one pass (colour and depth, then the stencil, as a frame starts);
// every pixel keeps the bits each clear left, as when each clear is done before it returns.
TEST_F(Raster, ClearsInARowLeaveWhatEachOneSets) {
    // One Clear call of a case. The colour, z and stencil values matter just where `flags` names
    // their buffer; the others are still passed, and must leave no mark on the surfaces.
    struct Clear {
        DWORD flags;
        D3DCOLOR colour;
        float z;
        DWORD stencil;
        bool part;  // the middle of the screen, not the whole
    };
    const DWORD target = D3DCLEAR_TARGET, depth = D3DCLEAR_ZBUFFER, stencil = D3DCLEAR_STENCIL;
    // The rows vary what decides whether two clears can go together: different buffers of the same
    // rectangle, stencil before depth, the colour set twice, a part followed by the whole, and the
    // same part repeated with an overlapping flag. Where a buffer is cleared twice, the later
    // value must win.
    const std::vector<std::vector<Clear>> cases = {
        {{target | depth, 0xFF102030, 0.25f, 0, false}, {stencil, 0, 1.0f, 0x5A, false}},
        {{stencil, 0, 1.0f, 0x5A, false}, {depth, 0, 0.75f, 0, false}},
        {{target | depth | stencil, 0xFF102030, 0.25f, 0x11, false}, {target, 0xFF405060, 1.0f, 0, false},
         {stencil, 0, 1.0f, 0x22, false}},
        {{depth, 0, 0.25f, 0, true}, {stencil, 0, 1.0f, 0x5A, false}},
        {{target, 0xFF102030, 1.0f, 0, true}, {target | stencil, 0xFF405060, 1.0f, 0x5A, true}},
        {{target | depth, 0xFF102030, 0.25f, 0, true}, {stencil, 0, 1.0f, 0x5A, true}, {depth, 0, 0.5f, 0, false}},
    };
    // Runs one case on a device of its own and returns the raw words of the colour surface
    // followed by those of the depth and stencil surface. The words are copied out before the
    // Release, which ends the life of both surfaces.
    auto run = [&](const std::vector<Clear>& clears) {
        Create(80, 72);
        // The size of 80 x 72 and this rectangle both reach past 64, so the clears cross tile
        // borders in both sizes of the case, the whole and the part in its width.
        const D3DRECT part = {8, 4, 70, 60};
        // Fills the surfaces with values the cases do not use (depth 0.5 excepted in one), so that
        // bits a clear ought to leave alone can be recognised afterwards.
        dev->Clear(0, nullptr, target | depth | stencil, 0xFF777777, 0.5f, 0xC3);
        for (const Clear& c : clears) dev->Clear(c.part ? 1 : 0, c.part ? &part : nullptr, c.flags, c.colour, c.z, c.stencil);
        IDirect3DSurface8 *rt = Target(), *ds = dev->State().depthStencil;
        std::vector<uint32_t> words((const uint32_t*)rt->Bits(), (const uint32_t*)(rt->Bits() + rt->ByteSize()));
        words.insert(words.end(), (const uint32_t*)ds->Bits(), (const uint32_t*)(ds->Bits() + ds->ByteSize()));
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
        return words;
    };
    // The mode is a setting of the whole process and may have been chosen by TZ2_RASTER_SYNC, so
    // it is remembered and put back instead of being set to a fixed value.
    const bool deferred = D3D8Test::RasterDeferred();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        D3D8Test::SetRasterDeferred(false);
        // The image of each clear done before it returns is the reference; the queued runs have to
        // match it in every word, stencil and depth included.
        const std::vector<uint32_t> atOnce = run(cases[i]);
        D3D8Test::SetRasterDeferred(true);
        for (int threads : {1, 3}) {
            D3D8Test::SetRasterThreads(threads);
            EXPECT_TRUE(run(cases[i]) == atOnce) << threads << " threads";
        }
    }
    D3D8Test::SetRasterDeferred(deferred);
    // The first case by value: the first clear's colour and depth, the second's stencil.
    D3D8Test::SetRasterDeferred(true);
    Create(8, 8);
    dev->Clear(0, nullptr, target | depth, 0xFF102030, 0.25f, 0);
    dev->Clear(0, nullptr, stencil, 0, 1.0f, 0x5A);
    EXPECT_EQ(At(3, 3), 0xFF102030u);
    EXPECT_EQ(StencilAt(3, 3), 0x5Au);
    IDirect3DSurface8* ds = dev->State().depthStencil;
    // In D24S8 the stencil fills the low byte, so the shift by 8 leaves the 24 depth bits to
    // compare. The address is row 3 and byte 12, that is pixel 3 at 4 bytes each.
    EXPECT_EQ(D3D8Fmt_Read(ds->Format(), ds->Bits() + 3 * ds->Pitch() + 12) >> 8, D3D8Fmt_PackDepth(ds->Format(), 0.25f, 0) >> 8);
    D3D8Test::SetRasterDeferred(deferred);
}

// ---- fog ----------------------------------------------------------------------------------------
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
    // The expected values by hand: linear at 35 is (110 - 35) / (110 - 10) = 0.75; EXP at 50 is
    // e^-(0.02 * 50) = e^-1; EXP2 squares the product, which gives e^-1 at 50 as well but e^-4 at
    // 100. Before the start and beyond the end the linear factor stays at 1 and 0.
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
    // Blue fog over a red surface makes the factor readable from both sides: red holds 255 * f and
    // blue 255 * (1 - f). The top byte of the fog colour takes no part in the check.
    dev->SetRenderState(D3DRS_FOGCOLOR, 0x000000FF);
    dev->SetRenderState(D3DRS_FOGSTART, asDword(10.0f));
    dev->SetRenderState(D3DRS_FOGEND, asDword(110.0f));
    dev->SetRenderState(D3DRS_FOGDENSITY, asDword(0.02f));
    dev->SetVertexShader(kLFvf);
    // The quad stands square to the view at this depth, so its pixels share one fog factor: 0.6
    // for linear and about 0.37 for both exponential modes. The ±100 corners are wide enough to
    // cover the screen at that distance.
    const float depth = 50.0f;
    for (bool table : {false, true})
        for (DWORD mode : {D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2}) {
            // One of the two fog modes is set and the other switched off, so that each path, per
            // vertex and per pixel, has to produce the result by itself. Both are held to the same
            // formula and the same eye-space distance.
            dev->SetRenderState(table ? D3DRS_FOGTABLEMODE : D3DRS_FOGVERTEXMODE, mode);
            dev->SetRenderState(table ? D3DRS_FOGVERTEXMODE : D3DRS_FOGTABLEMODE, D3DFOG_NONE);
            dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            LVertex q[4] = {{-100, -100, depth, 0, 0, -1, 0xFFFF0000, 0, 0},
                            {100, -100, depth, 0, 0, -1, 0xFFFF0000, 0, 0},
                            {-100, 100, depth, 0, 0, -1, 0xFFFF0000, 0, 0},
                            {100, 100, depth, 0, 0, -1, 0xFFFF0000, 0, 0}};
            ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(LVertex)), D3D_OK);
            float f = D3D8_FogFactor(mode, 10.0f, 110.0f, 0.02f, depth);
            uint32_t got = At(4, 4);
            EXPECT_NEAR((int)((got >> 16) & 0xFF), 255.0f * f, 1.0f) << table << " " << mode;
            EXPECT_NEAR((int)(got & 0xFF), 255.0f * (1 - f), 1.0f) << table << " " << mode;
        }
}

// ---- texture stages -----------------------------------------------------------------------------
TEST_F(Raster, EveryTextureOperationOnConstantInputs) {
    Create(2, 2);
    // diffuse, texture (1 x 1), texture factor, specular; results by the formulas, 0..255.
    const uint32_t D = 0x80C08040, T = 0x40408020, F = 0xC0204080, S = 0x00102030;
    // Takes channel k of a packed colour as a float from 0 to 1, with k = 0 to 2 for red, green
    // and blue and 3 for alpha.
    auto ch = [](uint32_t c, int k) { return (float)((c >> (k == 3 ? 24 : 16 - 8 * k)) & 0xFF) / 255.0f; };
    // A texture of a single texel returns T for whatever coordinates the rectangle has, so
    // filtering and addressing have no influence on the results.
    IDirect3DTexture8* tex = Texture(1, 1, D3DFMT_A8R8G8B8, {T});
    dev->SetTexture(0, tex);
    struct Case {
        DWORD op;
        // A result of -1 for channel 3 marks an operation that is defined for colour only. The
        // other formulas yield values of 0 or more, so the sign is enough to tell them apart
        // below.
        std::function<float(int)> f;  // channel k of the result
    };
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
             // The dot product treats the channels as signed around one half. Four times the sum
             // brings the range of products of halves back to 0 to 1, and the one result goes to
             // every channel.
             float s = 0;
             for (int j = 0; j < 3; ++j) s += (t(j) - 0.5f) * (d(j) - 0.5f);
             return c01(4 * s);
         }},
        {D3DTOP_MULTIPLYADD, [&](int k) { return c01(ch(F, k) + t(k) * d(k)); }},
        {D3DTOP_LERP, [&](int k) { return ch(F, k) * t(k) + (1 - ch(F, k)) * d(k); }},
    };
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, F);
    for (const Case& c : cases) {
        for (DWORD st : {D3DTSS_COLOROP, D3DTSS_ALPHAOP}) {
            bool colourOnly = c.f(3) < 0;
            if (st == D3DTSS_ALPHAOP && colourOnly) continue;
            // While one half of the stage is tested, the other selects argument 1, the texture. An
            // operation that spills from colour into alpha or back then shows up as a channel that
            // is no longer T.
            dev->SetTextureStageState(0, D3DTSS_COLOROP, st == D3DTSS_COLOROP ? c.op : D3DTOP_SELECTARG1);
            dev->SetTextureStageState(0, D3DTSS_ALPHAOP, st == D3DTSS_ALPHAOP ? c.op : D3DTOP_SELECTARG1);
            for (auto [a0, a1, a2] : {std::array<DWORD, 3>{D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2},
                                      std::array<DWORD, 3>{D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2}}) {
                // Colour and alpha get the same three arguments, so one formula per operation
                // serves both halves: argument 0 the factor, 1 the texture, 2 the diffuse.
                dev->SetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)a0, D3DTA_TFACTOR);
                dev->SetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)a1, D3DTA_TEXTURE);
                dev->SetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)a2, D3DTA_DIFFUSE);
            }
            DWORD passes = 0;
            // Each operation in the table also has to be accepted by ValidateDevice, which ties
            // what the device claims to support to what it draws.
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
                // The tolerance of 0.51 allows for rounding to the nearest byte and a trace of
                // float error, nothing more. MODULATE on red, for instance, wants 64 * 192 / 255 =
                // 48.19, which 48 satisfies and 49 does not.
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
    // Stage 0 now writes to the temporary register, and stage 1 has to read it back through
    // D3DTA_TEMP. The colour there is 1 - T = BF7FDF and the alpha 1 - 0 = FF, as the specular
    // alpha is 0.
    dev->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEMP);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEMP);
    Rect(0, 0, 1, 1, D, 0.5f, S);
    // (1 - T) + F.a per channel; alpha 1 - S.a.
    EXPECT_EQ(At(0, 0), 0xFFFFFFFFu & ((0xFFu << 24) | (0xFFu << 16) | (0xFFu << 8) | 0xFFu));
    // The addition of the factor's alpha, C0, clamped every channel to FF and so proved little
    // about the single values. With the small specular channels as second argument two of the
    // three stay below the limit and can be told apart.
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_SPECULAR);
    Rect(0, 0, 1, 1, D, 0.5f, S);
    EXPECT_EQ(At(0, 0), 0xFFCF9FFFu);  // (1 - T) + S: BF+10, 7F+20, DF+30 clamped
    dev->SetTexture(0, nullptr);
    EXPECT_EQ(tex->Release(), 0u);
}

TEST_F(Raster, SpecularAddsAfterTheStagesWhenEnabled) {
    Create(2, 2);
    // The specular colour is supplied while specular is disabled and must not appear. Enabled, it
    // is added per channel with a clamp: 20 + F0 gives FF, 40 + 10 gives 50, 60 + 10 gives 70, and
    // alpha keeps the diffuse FF.
    Rect(0, 0, 1, 1, 0xFF204060, 0.5f, 0x00F01010);
    EXPECT_EQ(At(0, 0), 0xFF204060u);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    Rect(0, 0, 1, 1, 0xFF204060, 0.5f, 0x00F01010);
    EXPECT_EQ(At(0, 0), 0xFFFF5070u);
}

TEST_F(Raster, ValidateDeviceRefusesWhatIsNotDrawn) {
    Create(2, 2);
    DWORD passes;
    // Each refusal has its own error code, so the test sets up one fault at a time: the colour
    // operation is put right before the alpha operation is made invalid, and at the end a valid
    // pair has to be accepted as one pass.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATEALPHA_ADDCOLOR);  // a colour-only op
    EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_UNSUPPORTEDALPHAOPERATION);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_PREMODULATE);
    EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_UNSUPPORTEDALPHAOPERATION);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
}

// ---- textures ------------------------------------------------------------------------------------
// A decoder written from the block layout bit by bit, to check the device's.
uint32_t referenceDxt(D3DFORMAT f, const uint8_t* b, int x, int y) {
    // Collects `count` bits starting at bit `first`, lowest bit of the lowest byte first, which is
    // how the block format packs its fields. Working bit by bit keeps this decoder independent of
    // any word loads the device uses.
    auto bitsAt = [](const uint8_t* p, int first, int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) v |= (uint32_t)((p[(first + i) / 8] >> ((first + i) % 8)) & 1) << i;
        return v;
    };
    // DXT3 and DXT5 blocks are 16 bytes with 8 bytes of alpha in front of the colour part; a DXT1
    // block is the 8-byte colour part alone.
    const uint8_t* cb = f == D3DFMT_DXT1 ? b : b + 8;
    uint32_t c[2] = {bitsAt(cb, 0, 16), bitsAt(cb, 16, 16)};
    int rgb[4][3];
    for (int i = 0; i < 2; ++i) {
        // End points are 5-6-5 colours. The widening reaches both ends of the range: 31 gives 248
        // + 7 = 255, and 63 gives 252 + 3 = 255.
        int r = (int)(c[i] >> 11), g = (int)((c[i] >> 5) & 63), bl = (int)(c[i] & 31);
        // Widened as the card widens 16-bit colour: the top bits repeat below.
        rgb[i][0] = r * 8 + r / 4;
        rgb[i][1] = g * 4 + g / 16;
        rgb[i][2] = bl * 8 + bl / 4;
    }
    // A DXT1 block with its first end point not above the second has three colours and a
    // transparent black at index 3. For DXT3 and DXT5 the order has no such meaning, and the block
    // is read with four colours.
    bool four = f != D3DFMT_DXT1 || c[0] > c[1];
    int alpha = 255;
    for (int k = 0; k < 3; ++k) {
        // The integer divisions drop the remainder, so the comparison also pins down the rounding
        // of the blends: between 255 and 0 the thirds are 170 and 85, and the middle of the
        // three-colour mode is 127.
        rgb[2][k] = four ? (2 * rgb[0][k] + rgb[1][k]) / 3 : (rgb[0][k] + rgb[1][k]) / 2;
        rgb[3][k] = four ? (rgb[0][k] + 2 * rgb[1][k]) / 3 : 0;
    }
    // The two-bit indices follow the end points at bit 32, texel (0, 0) first and then row by row:
    // texel (1, 2) is number 9 and sits at bit 50.
    int idx = (int)bitsAt(cb, 32 + 2 * (y * 4 + x), 2);
    if (!four && idx == 3) alpha = 0;
    // DXT3 stores four alpha bits a texel; the factor of 17 repeats them in both halves of the
    // byte, so 15 becomes 255 and 8 becomes 0x88.
    if (f == D3DFMT_DXT3) alpha = (int)bitsAt(b, 4 * (y * 4 + x), 4) * 17;
    // DXT5 has two alpha end points and 3-bit indices from bit 16 on. With a0 above a1 the indices
    // 2 to 7 blend in sevenths, starting with (6 * a0 + a1) / 7; otherwise 2 to 5 blend in fifths,
    // 6 means 0 and 7 means 255. The divisions drop the remainder here too.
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
        // A fixed seed gives the same blocks on every run, so a failure can be repeated from the
        // format and block number in the message. Bits 16 to 23 are taken because the low bits of
        // such a generator repeat after a short cycle.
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
            // The device's decoder writes its sixteen texels row by row, so entry i is column i %
            // 4 of row i / 4.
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
        // A colour with four different channels shows channels that are swapped as well as ones
        // cut to the wrong width. Formats without alpha or without colour are covered by comparing
        // with the conversion there and back, not with the colour itself.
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
    // A palette entry lists red, green, blue and then the flags byte, which serves as alpha here,
    // so {12, 34, 56, 78} in hexadecimal is sampled as 0x78123456.
    pal[7] = {0x12, 0x34, 0x56, 0x78};
    dev->SetPaletteEntries(3, pal.data());
    dev->SetCurrentTexturePalette(3);
    dev->SetTexture(0, p8);
    Rect(0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(At(0, 0), 0x78123456u);
    pal[7] = {0xAB, 0xCD, 0xEF, 0xFF};
    // The texture itself does not change, just the entry its index 7 refers to. A decoded copy
    // kept from the first draw has to be recognised as out of date by the palette, or the old
    // colour would be drawn again.
    dev->SetPaletteEntries(3, pal.data());
    Rect(0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(At(0, 0), 0xFFABCDEFu);
    dev->SetTexture(0, nullptr);
    p8->Release();
    // A DXT1 texture: one block, pure end points (red, blue), texel (x, y) index x.
    IDirect3DTexture8* dxt = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt), D3D_OK);
    dxt->LockRect(0, &lr, nullptr, 0);
    // The end points are stored low byte first: F800 (red) and 001F (blue), with the first above
    // the second, so four colours are in use. Each row byte E4 is 11 10 01 00 in binary and read
    // from the low end gives the indices 0, 1, 2, 3 from left to right.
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
    // Each row holds the expected colours of twelve pixels. One unit of u spans four of them, so
    // the columns fall into three groups: before, on and past the texture.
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
        // Pixel x samples u = -1 + (x + 0.5) / 4, a texel centre throughout, so the default point
        // filter has no ties to break. Pixel 0, at u = -0.875, wraps to 0.125 and texel A, while
        // mirroring turns it into 0.875 and the last texel.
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
    // The next pixel samples at 3.5 / 8 * 4 - 0.5 = 1.25 texels: a quarter of the way from B to C,
    // 0x20 + 0x04.
    EXPECT_EQ(At(3, 0), 0xFF000024u);
    dev->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(Raster, MipLevelsFollowTheScreenSizeAndBias) {
    Create(8, 8);
    IDirect3DTexture8* t = nullptr;
    // Zero levels asks for the full chain, 32 down to 1, which makes six levels, one for each
    // entry in `colours`.
    ASSERT_EQ(dev->CreateTexture(32, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    const uint32_t colours[6] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000, 0xFF500000, 0xFF600000};
    // Each level is filled with a colour of its own, so the drawn pixel tells directly which level
    // was read. The size comes from the level's description, as it halves with every step.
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
    // MAXMIPLEVEL names the largest level that may be used. The size on screen asks for level 2,
    // so the limit has to push the choice on to 3.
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
    // The target's depth buffer is made to fit the small texture, apart from the device's own,
    // which belongs to the back buffer and is set again with it.
    ASSERT_EQ(dev->CreateDepthStencilSurface(2, 2, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    rtt->GetSurfaceLevel(0, &level);
    dev->GetRenderTarget(&back);
    dev->GetDepthStencilSurface(&oldDepth);
    ASSERT_EQ(dev->SetRenderTarget(level, depth), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Fills just the right half of the 2 x 2 texture. Drawn over 4 x 4 pixels, columns 0 and 1
    // then read black and 2 and 3 green, so a picture that is mirrored or stretched wrongly shows.
    Rect(1, 0, 2, 2, 0xFF00FF00);
    ASSERT_EQ(dev->SetRenderTarget(back, oldDepth), D3D_OK);
    dev->SetTexture(0, rtt);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Rect(0, 0, 4, 4, 0xFFFFFFFF);
    // The format has no alpha, so the top byte carries no meaning and is masked off before
    // comparing.
    EXPECT_EQ(At(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(3, 3) & 0xFFFFFF, 0x00FF00u);
    dev->SetTexture(0, nullptr);
    level->Release();
    back->Release();
    oldDepth->Release();
    depth->Release();
    EXPECT_EQ(rtt->Release(), 0u);
}

// ---- vertex processing ---------------------------------------------------------------------------
TEST_F(Raster, LightsColourVerticesByTheFixedFunctionFormulas) {
    Create(8, 8);
    D3DMATRIX id = identity();
    D3DMATRIX proj = perspective(1.0f, 1.0f, 1.0f, 100.0f);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetTransform(D3DTS_VIEW, &id);
    dev->SetTransform(D3DTS_WORLD, &id);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    D3DMATERIAL8 mat{};
    mat.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    mat.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    mat.Emissive = {0.0f, 0.0f, 0.1f, 0.0f};
    dev->SetMaterial(&mat);
    // The default source of the diffuse material is the vertex colour, which is pure green here,
    // so the material has to be chosen for its 1, 0.5, 0.25 to have an effect.
    dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    dev->SetVertexShader(kLFvf);
    // A wall facing the eye; N.L = cos 60 degrees for the directional light.
    LVertex q[4] = {{-50, -50, 10, 0, 0, -1, 0xFF00FF00, 0, 0},
                    {50, -50, 10, 0, 0, -1, 0xFF00FF00, 0, 0},
                    {-50, 50, 10, 0, 0, -1, 0xFF00FF00, 0, 0},
                    {50, 50, 10, 0, 0, -1, 0xFF00FF00, 0, 0}};
    struct Case {
        D3DLIGHTTYPE type;
        float want[3];  // r g b before clamping to bytes
    };
    // The render state holds 0x20 per channel, 32 of 255. The material's ambient is 1, so this
    // term is added to each channel unchanged.
    const float amb = 32.0f / 255.0f;
    D3DLIGHT8 light{};
    light.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    light.Direction = {0.0f, -std::sin(1.0471976f), std::cos(1.0471976f)};  // 60 degrees off the normal
    light.Type = D3DLIGHT_DIRECTIONAL;
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(LVertex));
    uint32_t got = At(4, 4);
    // In bytes: red 32 + 102 = 134, green 32 + 51 = 83, and blue 25.5 from the emissive + 32 +
    // 25.5 = 83. The factor 0.5 in the formulas is the cosine of the 60 degrees.
    EXPECT_NEAR((int)((got >> 16) & 0xFF), 255 * (amb + 1.0f * 0.8f * 0.5f), 1.0f);
    EXPECT_NEAR((int)((got >> 8) & 0xFF), 255 * (amb + 0.5f * 0.8f * 0.5f), 1.0f);
    EXPECT_NEAR((int)(got & 0xFF), 255 * (0.1f + amb + 0.25f * 0.8f * 0.5f), 1.0f);
    // The vertex colour as diffuse source; a point light at the eye with 1/d attenuation,
    // lighting a small wall whose corners all lie at the same distance.
    dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    // Pulls the corners in to ±1 at the same depth. Light is worked out per corner and
    // interpolated, so with equal distances the whole wall has one colour and the pixel in the
    // middle can be compared with the value at a corner.
    for (LVertex& v : q) {
        v.x = v.x > 0 ? 1.0f : -1.0f;
        v.y = v.y > 0 ? 1.0f : -1.0f;
    }
    light.Type = D3DLIGHT_POINT;
    light.Position = {0, 0, 0};
    light.Range = 100.0f;
    light.Attenuation1 = 0.1f;
    dev->SetLight(0, &light);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(LVertex));
    got = At(4, 4);
    // The distance is sqrt(1 + 1 + 100). Attenuation 1 / (0.1 d) times the cosine 10 / d is 100 /
    // 102, times 0.8 about 0.784, which adds 200 to the ambient 32 in green. Red stays at 32, as
    // the vertex colour has none.
    float dist = std::sqrt(102.0f), lit = (1.0f / (0.1f * dist)) * (10.0f / dist) * 0.8f;
    EXPECT_NEAR((int)((got >> 16) & 0xFF), 255 * amb, 1.0f);
    EXPECT_NEAR((int)((got >> 8) & 0xFF), 255 * (amb + lit), 1.0f);
    // Out of range: ambient and emissive only.
    light.Range = 5.0f;
    dev->SetLight(0, &light);
    // Drawn over the last picture without a clear: the depth is the same, and the default
    // comparison, less or equal, lets equal depths through. The corners are 10.1 away, beyond the
    // range of 5, so the light has to drop out entirely.
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(LVertex));
    got = At(4, 4);
    EXPECT_NEAR((int)((got >> 8) & 0xFF), 255 * amb, 1.0f);
}

TEST_F(Raster, IndexedDrawsFromBuffersSkipIndicesOutsideTheRange) {
    Create(8, 8);
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(6 * sizeof(TLVertex), 0, kTLFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    BYTE* p;
    vb->Lock(0, 0, &p, 0);
    // The first two vertices are fillers that a draw with the base index applied does not touch.
    // If the base of 2 were ignored, the triangles would collapse onto them and most of the target
    // would stay empty.
    TLVertex v[6] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, {0, 0, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                     {-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, {7.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                     {-0.5f, 7.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, {7.5f, 7.5f, 0.5f, 1, 0xFF0000FF, 0, 0, 0}};
    std::memcpy(p, v, sizeof(v));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};  // with base 2: vertices 2 3 4, 3 5 4
    std::memcpy(p, idx, sizeof(idx));
    ib->Unlock();
    dev->SetVertexShader(kTLFvf);
    dev->SetStreamSource(0, vb, sizeof(TLVertex));
    dev->SetIndices(ib, 2);
    // The arguments after the type are the lowest index, the number of vertices, the first index
    // and the number of triangles. The vertex range [0, 4) is counted before the base is added.
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(At(1, 1), 0xFFFF0000u);
    // Compared with 0 and not with a colour, because this triangle runs from red to blue and the
    // exact mixture in the corner is not the point here.
    EXPECT_NE(At(7, 7), 0u);
    // The second triangle's index 3 lies outside the promised range [0, 3): only it is skipped.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 2), D3D_OK);
    EXPECT_EQ(At(1, 1), 0xFFFF0000u);
    EXPECT_EQ(At(7, 7), 0u);
    // The index count given as the vertex count, as the model library does: the range ends with
    // the buffer and both triangles draw.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // With base 2 the promised six vertices would end at 8, but the buffer holds 6. The range is
    // cut there and leaves the indices 0 to 3, which is just what the triangles use.
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2), D3D_OK);
    EXPECT_EQ(At(1, 1), 0xFFFF0000u);
    EXPECT_NE(At(7, 7), 0u);
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

TEST_F(Raster, LinesAndPointsLightTheirPixels) {
    Create(8, 8);
    dev->SetVertexShader(kTLFvf);
    TLVertex l[2] = {{1, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, {6, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
    dev->DrawPrimitiveUP(D3DPT_LINELIST, 1, l, sizeof(TLVertex));
    // The line runs from column 1 to column 6 and both ends are lit, the last pixel too, which is
    // Direct3D's default for lines.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(x, 2), x >= 1 && x <= 6 ? 0xFFFFFFFFu : 0u) << x;
    TLVertex pt = {4, 6, 0.5f, 1, 0xFF00FF00, 0, 0, 0};
    dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &pt, sizeof(TLVertex));
    EXPECT_EQ(At(4, 6), 0xFF00FF00u);
    EXPECT_EQ(At(5, 6), 0u);
}

TEST_F(Raster, FlatShadingAndWireframe) {
    Create(8, 8);
    dev->SetVertexShader(kTLFvf);
    TLVertex t[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                     {7.5f, -0.5f, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                     {-0.5f, 7.5f, 0.5f, 1, 0xFF0000FF, 0, 0, 0}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, t, sizeof(TLVertex));
    EXPECT_NE(At(3, 1), At(1, 3));  // Gouraud: colours vary
    dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    // Drawn on top of the shaded triangle at the same depth, which the default less-or-equal test
    // accepts. Flat shading takes the colour of the first vertex, red, so the three places near
    // the corners all have to show it.
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, t, sizeof(TLVertex));
    for (auto [x, y] : {std::pair{0, 0}, {5, 1}, {1, 5}}) EXPECT_EQ(At(x, y), 0xFFFF0000u) << x << "," << y;
    // Wireframe: the edges only.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    TLVertex q[3] = {{1, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                     {6, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                     {1, 6, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, q, sizeof(TLVertex));
    EXPECT_EQ(At(3, 1), 0xFFFFFFFFu);
    EXPECT_EQ(At(1, 3), 0xFFFFFFFFu);
    // Pixel (2, 2) lies inside the triangle but on none of its edges, so it stays clear when just
    // the outline is drawn. The corners lie on pixel centres here so that the horizontal and
    // vertical edges hit whole rows and columns.
    EXPECT_EQ(At(2, 2), 0u);
}

TEST_F(Raster, TextureTransformMovesTheCoordinates) {
    Create(4, 1);
    const uint32_t A = 0xFF000011, B = 0xFF000022, C = 0xFF000033, D = 0xFF000044;
    IDirect3DTexture8* t = Texture(4, 1, D3DFMT_A8R8G8B8, {A, B, C, D});
    dev->SetTexture(0, t);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Two-component coordinates take their translation from the third row.
    D3DMATRIX m = identity();
    // A two-component coordinate is taken as (u, v, 1), so the element in the third row and first
    // column is added to u. 0.25 is one texel of four: pixel 0 moves from A to B, and pixel 3 goes
    // from 0.875 to 1.125 and wraps round to A.
    m.m[2][0] = 0.25f;
    dev->SetTransform(D3DTS_TEXTURE0, &m);
    // With flags 0 the matrix stays set but has to be ignored; the value 2 is D3DTTFF_COUNT2. The
    // pair shows that the flag and not the matrix switches the transform on.
    for (DWORD flags : {0u, 2u}) {
        dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
        Rect(0, 0, 4, 1, 0xFFFFFFFF);
        EXPECT_EQ(At(0, 0), flags ? B : A);
        EXPECT_EQ(At(3, 0), flags ? A : D);
    }
    dev->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(Raster, AStageReadsTheCoordinateSetItNames) {
    Create(4, 1);
    const uint32_t A = 0xFF000011, D = 0xFF000044;
    IDirect3DTexture8* t = Texture(4, 1, D3DFMT_A8R8G8B8, {A, 0xFF000022, 0xFF000033, D});
    dev->SetTexture(0, t);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Set 0 runs across the texture, set 1 back.
    struct V {
        // Follows the format given to SetVertexShader below: position with rhw, diffuse and two
        // sets of two coordinates, 36 bytes. The specular of TLVertex is left out, so that struct
        // cannot stand in for this one.
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        float u0, v0, u1, v1;
    };
    const V q[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1, 0}, {3.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0, 0, 0},
                    {-0.5f, 0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1, 1}, {3.5f, 0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1, 0, 1}};
    const D3DMATRIX m = identity();
    dev->SetTransform(D3DTS_TEXTURE0, &m);
    struct Case {
        DWORD index, flags;
        uint32_t first, last;
    };
    // The last through a transform that keeps the coordinates.
    for (const Case& c : {Case{0, 0, A, D}, Case{1, 0, D, A}, Case{1, D3DTTFF_COUNT2, D, A}}) {
        // The stage picks set 1 through this state while it stays stage 0 itself, so the picture
        // has to turn round: D on the left and A on the right. The transform matrix, in contrast,
        // goes with the stage, hence D3DTS_TEXTURE0 above.
        dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.index);
        dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        ASSERT_EQ(dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2), D3D_OK);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
        EXPECT_EQ(At(0, 0), c.first) << c.index << " " << c.flags;
        EXPECT_EQ(At(3, 0), c.last) << c.index << " " << c.flags;
    }
    dev->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(Raster, DeclarationsWithoutProgramsFeedTheFixedPipeline) {
    Create(4, 4);
    struct V {
        float x, y, z;
        D3DCOLOR c;
    };
    // The device's transforms are still identities, so these positions are clip coordinates
    // already: x and y from -1 to 1 cover the whole target and 0.5 is the depth.
    const V q[4] = {{-1, 1, 0.5f, 0xFF123456}, {1, 1, 0.5f, 0xFF123456}, {-1, -1, 0.5f, 0xFF123456},
                    {1, -1, 0.5f, 0xFF123456}};
    struct Case {
        std::vector<DWORD> decl;
        bool drawn;
    };
    const Case cases[] = {
        {{D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_REG(D3DVSDE_DIFFUSE, D3DVSDT_D3DCOLOR),
          D3DVSD_END()},
         true},
        // Colour skipped: the default white.
        {{D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_SKIP(1), D3DVSD_END()}, true},
        // Another stream in a draw from user memory, or a type the pipeline cannot read:
        // nothing is drawn.
        {{D3DVSD_STREAM(1), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_END()}, false},
        {{D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_SHORT4), D3DVSD_END()}, false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        DWORD handle = 0;
        // A null function means there is no program, and the declaration just tells the fixed
        // pipeline where the elements are. Creation succeeds for all four cases, and the unusable
        // ones are sorted out when drawing, where the call still returns D3D_OK.
        ASSERT_EQ(dev->CreateVertexShader(cases[i].decl.data(), nullptr, &handle, 0), D3D_OK);
        dev->SetVertexShader(handle);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
        uint32_t want = !cases[i].drawn ? 0u : (i == 0 ? 0xFF123456u : 0xFFFFFFFFu);
        EXPECT_EQ(At(2, 2), want) << i;
        // The shader is unbound before it is deleted, so that the device does not hold a handle
        // that no longer exists.
        dev->SetVertexShader(0);
        dev->DeleteVertexShader(handle);
    }
}

TEST_F(Raster, DeclarationsReadSeveralStreamsFromBuffers) {
    Create(4, 4);
    const float pos[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    const D3DCOLOR col[4] = {0xFF00AA00, 0xFF00AA00, 0xFF00AA00, 0xFF00AA00};
    IDirect3DVertexBuffer8 *vp = nullptr, *vc = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(sizeof(pos), 0, 0, D3DPOOL_MANAGED, &vp), D3D_OK);
    ASSERT_EQ(dev->CreateVertexBuffer(sizeof(col), 0, 0, D3DPOOL_MANAGED, &vc), D3D_OK);
    BYTE* p;
    vp->Lock(0, 0, &p, 0);
    std::memcpy(p, pos, sizeof(pos));
    vp->Unlock();
    vc->Lock(0, 0, &p, 0);
    std::memcpy(p, col, sizeof(col));
    vc->Unlock();
    const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_STREAM(1),
                          D3DVSD_REG(D3DVSDE_DIFFUSE, D3DVSDT_D3DCOLOR), D3DVSD_END()};
    DWORD handle = 0;
    ASSERT_EQ(dev->CreateVertexShader(decl, nullptr, &handle, 0), D3D_OK);
    dev->SetVertexShader(handle);
    // The strides belong to the streams and not to a common vertex: 12 bytes for three floats, 4
    // for one colour. Both buffers are indexed by the same vertex number.
    dev->SetStreamSource(0, vp, 12);
    dev->SetStreamSource(1, vc, 4);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(At(2, 2), 0xFF00AA00u);
    // A colour stream of three vertices is one short for a draw of vertices 1 to 3.
    IDirect3DVertexBuffer8* shortColours = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(12, 0, 0, D3DPOOL_MANAGED, &shortColours), D3D_OK);
    dev->SetStreamSource(1, shortColours, 4);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    // Starting at vertex 1, the triangle needs colours 1 to 3, 16 bytes of a 12-byte buffer. The
    // draw succeeds but must paint nothing, which leaves the white of the clear.
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3D_OK);
    EXPECT_EQ(At(3, 3), 0xFFFFFFFFu);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);  // vertices 0 to 2 fit
    EXPECT_EQ(At(0, 0), 0u);                                            // the new buffer's zero colours
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetStreamSource(1, nullptr, 0);
    dev->SetVertexShader(0);
    dev->DeleteVertexShader(handle);
    vp->Release();
    vc->Release();
    shortColours->Release();
}

// ---- threads, present -----------------------------------------------------------------------------
std::vector<uint32_t> scene(IDirect3DDevice8* dev) {
    // Clearing first makes the function repeatable on one device: each call starts from the same
    // colour and depth and must return the same image.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    uint32_t seed = 99;
    auto rnd = [&](float lo, float hi) {
        // Drops the low 8 bits and divides the remaining 24 by 2^24, so the value fits a float
        // exactly and runs from 0 up to just below 1. The capture is by reference, and the colours
        // below take bits from the same seed.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / 16777216.0f;
    };
    // Enough small triangles that vertices and set-up are shared out too.
    std::vector<TLVertex> v;
    // The centres reach 10 pixels past the 128 x 96 target on each side, so some triangles are cut
    // by its edges. In the braces below the values are computed from left to right, which fixes
    // the order of the random numbers and with it the scene.
    for (int t = 0; t < 1500; ++t) {
        float cx = rnd(-10, 138), cy = rnd(-10, 106);
        for (int k = 0; k < 3; ++k)
            v.push_back({cx + rnd(-12, 12), cy + rnd(-12, 12), rnd(0, 1), rnd(0.2f, 1), 0x80000000u | (seed & 0xFFFFFF),
                         0, rnd(0, 2), rnd(0, 2)});
    }
    // Half-transparent blending makes the result depend on the order in which overlapping
    // triangles are drawn, so threads that finish out of order would change the image.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetVertexShader(kTLFvf);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1500, v.data(), sizeof(TLVertex));
    // The pixels are copied out as one run of width times height words, which relies on a 32-bit
    // target whose rows follow each other without padding.
    IDirect3DSurface8* rt = dev->State().renderTarget;
    const uint32_t* p = (const uint32_t*)rt->Bits();
    return std::vector<uint32_t>(p, p + rt->Width() * rt->Height());
}

TEST_F(Raster, TheImageIsTheSameForAnyThreadCount) {
    Create(128, 96);
    D3D8Test::SetRasterThreads(1);
    std::vector<uint32_t> one = scene(dev);
    for (int n : {2, 4, 7}) {
        D3D8Test::SetRasterThreads(n);
        EXPECT_TRUE(scene(dev) == one) << n << " threads";
    }
}

TEST_F(Raster, WorkersRunOnEveryProcessorWhateverTheThreadThatStartsThemIsKeptTo) {
    // The game's virtual time keeps the threads taking turns to one processor, and a thread
    // inherits the processors of the one that starts it: new workers take all back.
    if (D3D8Test::Processors() < 2) GTEST_SKIP() << "one processor";
    cpu_set_t before, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    // Narrows this thread to the processor it is running on, one that it is certainly allowed to
    // use, before the new workers are started from it.
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    Create(1024, 256);
    D3D8Test::SetRasterThreads(16);  // more workers than any other test starts
    scene(dev);
    // Put back before the check, so that a failing expectation cannot leave the rest of the tests
    // on a single processor.
    sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(D3D8Test::FewestWorkerProcessors(), D3D8Test::Processors());
}

// Numbers in [lo, hi) from a linear congruential sequence, the same on every run.
struct Lcg {
    // The state is open to callers on purpose: scenes take the low 24 bits of it as a colour after
    // drawing a number, instead of advancing the sequence once more.
    uint32_t seed;
    float operator()(float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / 16777216.0f;
    }
};

// Every pixel centre against the three edges of the triangle through the positions snapped to
// 1/256 pixel: inside when no edge has it on its outer side, on a left or top edge counting as
// inside and on a right or bottom one as outside. Triangles large and small, across the tiles,
// reaching far off the target, slivers, with a flat top or bottom, and with corners on centres.
TEST_F(Raster, TrianglesCoverThePixelCentresTheirSnappedEdgesEnclose) {
    const UINT w = 150, h = 100;
    Create(w, h, D3DFMT_UNKNOWN);
    dev->SetVertexShader(kTLFvf);
    Lcg rnd{11};
    // Coordinates become whole numbers of 1/256 pixel, so the edge tests below are exact. They
    // need 64 bits: corners up to 6150 pixels apart differ by about 1.6 million units, and the
    // products of two such differences reach 2.5 * 10^12.
    auto snap = [](float v) { return (int64_t)std::llround((double)v * 256.0); };
    for (int t = 0; t < 120; ++t) {
        SCOPED_TRACE(t);
        const float reach = t % 5 == 0 ? 3000.0f : 40.0f;
        TLVertex v[3];
        for (TLVertex& p : v)
            p = {rnd(-reach, (float)w + reach), rnd(-reach, (float)h + reach), 0.5f, 1, 0xFFFFFFFF, 0, 0, 0};
        if (t % 4 == 1) v[1].y = v[0].y;                       // a flat edge
        if (t % 4 == 2) v[2].x = v[1].x + rnd(-0.02f, 0.02f);  // nearly upright
        if (t % 8 == 3) {                                      // a sliver between two rows of centres
            v[1].y = v[0].y + rnd(-0.4f, 0.4f);
            v[2].y = v[0].y + rnd(-0.4f, 0.4f);
        }
        if (t % 10 == 7) v[2].y = std::floor(v[2].y) + 0.5f;  // a vertex halfway between centres
        if (t % 3 == 0)  // on centres: the edges pass through others, which the rule then decides
            for (TLVertex& p : v) {
                p.x = std::floor(p.x);
                p.y = std::floor(p.y);
            }
        ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TLVertex)), D3D_OK);
        int64_t X[3], Y[3];
        for (int i = 0; i < 3; ++i) {
            X[i] = snap(v[i].x);
            Y[i] = snap(v[i].y);
        }
        // Twice the signed area in snapped units. With y pointing down a positive value means
        // clockwise, and 0 means that snapping left no surface, in which case no pixel may be
        // drawn.
        const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
        // Walks the corners clockwise whichever way they were given, so that the inner side of
        // every edge has a positive sign and the tie rule needs one form.
        const int order[3] = {0, area < 0 ? 2 : 1, area < 0 ? 1 : 2};
        int covered = 0;
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                bool in = area != 0;
                for (int e = 0; e < 3 && in; ++e) {
                    const int i = order[e], j = order[(e + 1) % 3];
                    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
                    // The cross product of the edge with the vector to the pixel centre, which
                    // lies at whole coordinates, so 256 * x. At 0 the centre is on the edge. Going
                    // clockwise, an upward edge (dy below 0) is a left one and a level edge to the
                    // right is a top one; those two keep the pixel.
                    const int64_t side = dx * ((int64_t)y * 256 - Y[i]) - dy * ((int64_t)x * 256 - X[i]);
                    in = side > 0 || (side == 0 && (dy < 0 || (dy == 0 && dx > 0)));
                }
                covered += in;
                ASSERT_EQ(At(x, y), in ? 0xFFFFFFFFu : 0u) << x << "," << y;
            }
        // One triangle known to reach the target shows that the loop compares something, and not
        // just empty pictures with empty expectations.
        if (t == 0) {
            EXPECT_GT(covered, 0);
        }
    }
}

// Draws that change state between them, over tiles: big triangles reaching past the screen,
// slivers and degenerate ones across tile edges, alpha-tested and blended overlaps.
std::vector<uint32_t> tiledScene(IDirect3DDevice8* dev) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Lcg rnd{7};
    // A reference, not a copy, so that the colour lambda sees the state as the number generator
    // advances it.
    uint32_t& seed = rnd.seed;
    auto colour = [&] { return (uint32_t)(rnd(0, 1) * 255) << 24 | (seed & 0xFFFFFF); };
    std::vector<TLVertex> v;
    for (int t = 0; t < 60; ++t)
        for (int k = 0; k < 3; ++k) v.push_back({rnd(-60, 260), rnd(-60, 210), rnd(0, 1), 1, colour(), 0, 0, 0});
    for (int t = 0; t < 40; ++t) {  // slivers along and across the tile edges at 64 and 128
        float x = 64.0f * (float)(1 + t % 2) - 0.5f + rnd(-1, 1), y = rnd(0, 150);
        v.push_back({x, y, rnd(0, 1), 1, colour(), 0, 0, 0});
        v.push_back({x + rnd(-0.3f, 0.3f), y + rnd(20, 80), rnd(0, 1), 1, colour(), 0, 0, 0});
        // Three of four slivers stretch 120 pixels to the right and cross at least one more tile
        // border. The fourth repeats the first corner, two places back once two are pushed, and so
        // has no area and must draw nothing.
        v.push_back(t % 4 ? TLVertex{x + 120, y + rnd(-1, 1), 0.5f, 1, colour(), 0, 0, 0} : v[v.size() - 2]);
    }
    dev->SetVertexShader(kTLFvf);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)v.size() / 3, v.data(), sizeof(TLVertex));
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAREF, 0x60);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Starts at vertex 30, the eleventh triangle, and takes 60 from there, all within the 100 in
    // the list. The repeated triangles have the depth they had before, so their visible parts pass
    // again and are now blended where alpha exceeds 0x60.
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 60, v.data() + 30, sizeof(TLVertex));
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 50, v.data() + 60, sizeof(TLVertex));
    // The function is called several times on one device, and its first draw expects depth writes
    // on and blending off. States that the next call sets before it needs them are left as they
    // are.
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    IDirect3DSurface8* rt = dev->State().renderTarget;
    const uint32_t* p = (const uint32_t*)rt->Bits();
    return std::vector<uint32_t>(p, p + rt->Width() * rt->Height());
}

TEST_F(Raster, TiledDrawsAreTheSameForOneTwoAndEightThreads) {
    for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8}) {
        Create(200, 150, depth);
        D3D8Test::SetRasterThreads(1);
        std::vector<uint32_t> one = tiledScene(dev);
        // Identical images prove little if they are nearly empty, so the reference has to contain
        // more than 100 different colours.
        EXPECT_GT(std::set<uint32_t>(one.begin(), one.end()).size(), 100u) << "the scene draws little";
        for (int n : {2, 8}) {
            D3D8Test::SetRasterThreads(n);
            EXPECT_TRUE(tiledScene(dev) == one) << n << " threads, depth format " << depth;
        }
        const bool deferred = D3D8Test::RasterDeferred();
        // Turns round whichever mode is in force, so both the queued and the immediate path are
        // compared with the one image, whatever TZ2_RASTER_SYNC says. The thread count is still 8
        // at this point.
        D3D8Test::SetRasterDeferred(!deferred);  // queued, or each draw drawn before it returns
        EXPECT_TRUE(tiledScene(dev) == one) << "deferred " << !deferred << ", depth format " << depth;
        D3D8Test::SetRasterDeferred(deferred);
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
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

// The four-pixel depth test turns depths into 24-bit values without doubles; it must round as the
// one-pixel code does: at and beside the points where z (2^24 - 1) lies half way between two
// values, at 0, 1/2 and 1, among the denormals, and over a sweep of the bit patterns up to 1.
TEST(D3D8Depth, TwentyFourBitValuesRoundAsThePixelCodeDoes) {
    std::vector<float> z = {0.0f, -0.0f, 1.0f, 0.5f, 0x1p-149f, 0x1p-127f, 0x1p-126f, 0x1p-25f, 0x1p-24f, 0x1p-23f};
    // Adds v and the three floats on either side of it. The steps go towards 0 and towards 1, so
    // they stop at the ends and the list stays within the range the conversion is made for.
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
    // Rounding can differ just where the product falls between two whole numbers, at (k + 0.5) /
    // 16777215. The values of k take in both ends of the range and the middle, where the spacing
    // of floats changes against that of the depth steps.
    for (double k : {0.0, 1.0, 2.0, 3.0, 1000.0, 4194303.0, 8388606.0, 8388607.0, 8388608.0, 16777213.0, 16777214.0})
        around((float)((k + 0.5) / 16777215.0));
    // 0x3F800000 is the pattern of 1.0f, and positive floats are ordered like their patterns, so
    // this walks from 0 to 1 through all exponents in about 16,000 values. The step is odd, so the
    // low mantissa bits change from one value to the next.
    for (uint32_t bits = 0; bits <= 0x3F800000u; bits += 65521) {
        float v;
        std::memcpy(&v, &bits, 4);
        z.push_back(v);
    }
    EXPECT_EQ(D3D8Test::Depth24Mismatches(z.data(), (int)z.size()), 0);
}

// A triangle whose slopes stay below the first mip step everywhere reads the top level without
// working out a slope per pixel; the bound it is judged by must hold at every pixel.
TEST_F(Raster, SlopeBoundsHoldAtEveryPixel) {
    int bounded = 0;
    EXPECT_EQ(D3D8Test::SlopeBoundMisses(400, &bounded), 0);
    // A bound that is hardly ever given could not be wrong, so more than half of the 400 triangles
    // have to get one for the zero above to mean something.
    EXPECT_GT(bounded, 200);
}

// The copies of the pixel pipeline specialised for common states against the general one, state
// by state: each row sets its states on top of a textured, fogged, depth-tested scene.
TEST_F(Raster, SpecialisedSpansDrawWhatTheGeneralSpanDraws) {
    // A row is applied after the common states of the loop and has to set the operations of stage
    // 0 itself, because the loop does not reset them. A row that changes a state not put back
    // after the draw would leak into the rows that follow.
    struct Row {
        const char* name;
        std::function<void(IDirect3DDevice8*)> set;
    };
    // Sets the colour operation with its two arguments and then the alpha operation with its two.
    // Passing 0 where an operation ignores its second argument is harmless, as that value is then
    // not read.
    auto stage = [](IDirect3DDevice8* d, DWORD s, DWORD op, DWORD a1, DWORD a2, DWORD aop, DWORD b1, DWORD b2) {
        d->SetTextureStageState(s, D3DTSS_COLOROP, op);
        d->SetTextureStageState(s, D3DTSS_COLORARG1, a1);
        d->SetTextureStageState(s, D3DTSS_COLORARG2, a2);
        d->SetTextureStageState(s, D3DTSS_ALPHAOP, aop);
        d->SetTextureStageState(s, D3DTSS_ALPHAARG1, b1);
        d->SetTextureStageState(s, D3DTSS_ALPHAARG2, b2);
    };
    const Row rows[] = {
        {"diffuse only", [&](IDirect3DDevice8* d) { stage(d, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0); }},
        // Without stages the depth functions drawn most have copies of their own.
        {"no stages, depth by less or equal", [&](IDirect3DDevice8* d) {
             // With stage 0 disabled no stage runs at all, and the interpolated diffuse colour
             // goes straight on to the tests and the target.
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
         }},
        {"no stages, depth by less", [&](IDirect3DDevice8* d) {
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
             d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
         }},
        {"no stages, depth by less and kept", [&](IDirect3DDevice8* d) {
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
             d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
             d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
         }},
        {"diffuse only, alpha tested and blended, depth written",
         [&](IDirect3DDevice8* d) {
             stage(d, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0);
             d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
             d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             d->SetRenderState(D3DRS_ALPHAREF, 0x70);
             d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
         }},
        {"texture by diffuse, fog",
         [&](IDirect3DDevice8* d) {
             stage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
             d->SetRenderState(D3DRS_FOGENABLE, TRUE);
         }},
        {"two stages, alpha blend",
         [&](IDirect3DDevice8* d) {
             stage(d, 0, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE);
             stage(d, 1, D3DTOP_ADDSIGNED, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_CURRENT, D3DTOP_MODULATE,
                   D3DTA_TFACTOR, D3DTA_CURRENT);
             d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
         }},
        {"additive, alpha test, no depth writes",
         [&](IDirect3DDevice8* d) {
             stage(d, 0, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
                   D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, 0);
             d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
             d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
             d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             d->SetRenderState(D3DRS_ALPHAREF, 0x50);
             d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
             d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
             d->SetRenderState(D3DRS_FOGENABLE, TRUE);
         }},
        {"clamped point texture, temp and specular",
         [&](IDirect3DDevice8* d) {
             d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
             d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
             d->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
             stage(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
             stage(d, 1, D3DTOP_MODULATE, D3DTA_TEMP, D3DTA_DIFFUSE, D3DTOP_SUBTRACT, D3DTA_DIFFUSE, D3DTA_TEMP);
             d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
         }},
        {"two stages selecting and modulating texture, diffuse and current",
         [&](IDirect3DDevice8* d) {
             stage(d, 0, D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TEXTURE);
             stage(d, 1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, 0);
             d->SetRenderState(D3DRS_FOGENABLE, TRUE);
         }},
        // Two stages modulating their textures with the diffuse and the colour so far, by the
        // depth functions that have copies of their own and one that has not.
        {"two textures modulated, fog, depth by less or equal",
         [&](IDirect3DDevice8* d) {
             stage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
             stage(d, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, 0);
             d->SetRenderState(D3DRS_FOGENABLE, TRUE);
         }},
        {"two textures modulated, fog, depth always passing",
         [&](IDirect3DDevice8* d) {
             stage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
             stage(d, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, 0);
             d->SetRenderState(D3DRS_FOGENABLE, TRUE);
             d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
         }},
        {"nearest mip level with a bias",
         [&](IDirect3DDevice8* d) {
             d->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, asDword(-0.6f));
             stage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
         }},
        {"texture coordinates far beyond the texture",
         [&](IDirect3DDevice8* d) {
             // The 1 after u and v moves them on: beyond 2^22 texels on the top levels (and
             // beyond what a coordinate keeps for v there), within it on the smaller ones.
             D3DMATRIX m{};
             // On the 16-texel top level 3.0e5 becomes 4.8 million texels, beyond 2^22 (about 4.19
             // million), and on the 8-texel level 2.4 million, within it. For v, -7.0e5 is still
             // beyond on the 8-texel level and within on the 4-texel one, so the levels change
             // sides at different points.
             m.m[0][0] = m.m[1][1] = m.m[3][3] = 1.0f;
             m.m[2][0] = 3.0e5f;
             m.m[2][1] = -7.0e5f;
             d->SetTransform(D3DTS_TEXTURE0, &m);
             d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
             stage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
         }},
        {"linear mip levels, bias, dot product falls back",
         [&](IDirect3DDevice8* d) {
             d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
             d->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, asDword(0.7f));
             stage(d, 0, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
         }},
        {"linear mip levels modulated, bias, added on",
         [&](IDirect3DDevice8* d) {
             d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
             d->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, asDword(0.4f));
             stage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
             d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
         }},
        {"linear mip levels in a second stage, fog",
         [&](IDirect3DDevice8* d) {
             d->SetTextureStageState(1, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
             stage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
             stage(d, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, 0);
             d->SetRenderState(D3DRS_FOGENABLE, TRUE);
         }},
        {"clamped linear top level, alpha blend",
         [&](IDirect3DDevice8* d) {
             d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
             d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
             // Without a mip filter the smaller levels are not used, so this row and the next,
             // which adds a bias, exercise the path that reads the top level alone.
             d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
             stage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
             d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
         }},
        {"clamped linear top level, opaque, bias",
         [&](IDirect3DDevice8* d) {
             d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
             d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
             d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
             d->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, asDword(1.5f));
             stage(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
         }},
    };
    // A texture without alpha as well, whose alpha the quads do not filter.
    const std::pair<D3DFORMAT, D3DFORMAT> formats[] = {
        {D3DFMT_D16, D3DFMT_A8R8G8B8}, {D3DFMT_D24S8, D3DFMT_A8R8G8B8}, {D3DFMT_D24S8, D3DFMT_X8R8G8B8}};
    for (const auto& [depth, format] : formats) {
        Create(96, 80, depth);
        std::vector<uint32_t> texels(16 * 16);
        // Multiplying by a large odd number scatters the texels over all channels and gives each a
        // different product. The bits set in alpha afterwards keep it from being 0 and make two of
        // three texels fairly opaque, so alpha tests and blends get both outcomes.
        for (UINT k = 0; k < texels.size(); ++k) texels[k] = (k * 2654435761u) | (k % 3 ? 0xC0000000u : 0x30000000u);
        // Zero asks for the full chain, five levels from 16 to 1. The helper fills the first, and
        // the loop below writes the others, as they would otherwise be sampled with whatever a new
        // level holds.
        IDirect3DTexture8* tex = Texture(16, 16, format, texels, 0);
        for (UINT l = 1; l < tex->GetLevelCount(); ++l) {  // darker levels, so the level shows
            D3DLOCKED_RECT lr;
            tex->LockRect(l, &lr, nullptr, 0);
            UINT side = 16 >> l;
            for (UINT y = 0; y < side; ++y)
                for (UINT x = 0; x < side; ++x) ((uint32_t*)((uint8_t*)lr.pBits + y * lr.Pitch))[x] = 0x80402010u * (l + x + y);
            tex->UnlockRect(l);
        }
        Lcg rnd{3};
        uint32_t& seed = rnd.seed;
        std::vector<TLVertex> v;
        for (int t = 0; t < 90; ++t) {
            // Sizes from 4 to 40 pixels and an rhw that varies between the corners give steep and
            // flat texture slopes, so several mip levels are read within one triangle. For
            // pre-transformed vertices the alpha of the specular colour is the fog factor, hence
            // its random top byte.
            float cx = rnd(-10, 106), cy = rnd(-10, 90), size = rnd(4, 40);
            for (int k = 0; k < 3; ++k)
                v.push_back({cx + rnd(-size, size), cy + rnd(-size, size), rnd(0, 1), rnd(0.3f, 1.5f),
                             (uint32_t)(rnd(0, 255)) << 24 | (seed & 0xFFFFFF), (uint32_t)(rnd(0, 255)) << 24 | (seed >> 8),
                             rnd(-1.5f, 2.5f), rnd(-1.5f, 2.5f)});
        }
        for (const Row& row : rows) {
            std::vector<uint32_t> images[2];
            // Round 0 lets the device choose its specialised copies, round 1 forces the general
            // pipeline. The states are set afresh in both, so the choice of span code is the one
            // difference between the images.
            for (int general = 0; general < 2; ++general) {
                D3D8Test::SetGeneralSpansOnly(general != 0);
                dev->SetTexture(0, tex);
                dev->SetTexture(1, tex);
                for (DWORD st = 0; st < 2; ++st) {
                    dev->SetTextureStageState(st, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
                    dev->SetTextureStageState(st, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
                    dev->SetTextureStageState(st, D3DTSS_MIPFILTER, D3DTEXF_POINT);
                    dev->SetTextureStageState(st, D3DTSS_TEXCOORDINDEX, 0);
                }
                dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
                dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80C04020);
                dev->SetRenderState(D3DRS_FOGCOLOR, 0x00406080);
                row.set(dev);
                dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
                dev->SetVertexShader(kTLFvf);
                dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 90, v.data(), sizeof(TLVertex));
                const uint32_t* px = (const uint32_t*)Target()->Bits();
                images[general].assign(px, px + 96 * 80);
                // Takes back what the rows may have changed, so that the second rendering and the
                // next row start from the same states. Anything a new row touches beyond this list
                // and the settings at the top of the loop has to be added.
                dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
                dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
                dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
                dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
                dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
                dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
                dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
                dev->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
                dev->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, 0);
                dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
            }
            // The switch belongs to the process and not to the device; left on, it would make
            // later tests bypass the specialised copies.
            D3D8Test::SetGeneralSpansOnly(false);
            EXPECT_TRUE(images[0] == images[1]) << row.name << ", depth format " << depth << ", texture format " << format;
            // Shows that the row has really drawn something: states that rejected every pixel
            // would make both images equal as well.
            EXPECT_GT(std::set<uint32_t>(images[0].begin(), images[0].end()).size(), 50u) << row.name;
        }
        dev->SetTexture(0, nullptr);
        dev->SetTexture(1, nullptr);
        tex->Release();
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
}

// Blending by a zero alpha leaves the pixels below as they were, the alpha of a target without one
// at 255: the quads skip shading such pixels, and must leave what the general span leaves.
TEST_F(Raster, BlendingByZeroAlphaLeavesThePixelsBelow) {
    // depthKept selects the depth function that passes everything and turns depth writes off;
    // otherwise depth is compared and written as usual. The third case names ZERO as destination
    // factor to show that it is ignored, as BOTHSRCALPHA brings its own.
    struct Case {
        const char* name;
        DWORD src, dest;
        bool textured, fog, depthKept;
    };
    const Case cases[] = {{"added, depth always passing and kept", D3DBLEND_SRCALPHA, D3DBLEND_ONE, true, false, true},
                          {"mixed, fog", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, true, false},
                          {"both source alpha, fog", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, true, true, false}};
    for (D3DFORMAT colour : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
        Create(64, 48, D3DFMT_D24S8, colour);
        std::vector<uint32_t> texels(16 * 16);
        for (UINT k = 0; k < texels.size(); ++k) texels[k] = k * 2654435761u;
        IDirect3DTexture8* tex = Texture(16, 16, D3DFMT_A8R8G8B8, texels, 0);
        Lcg rnd{5};
        uint32_t& seed = rnd.seed;
        std::vector<uint32_t> below(64 * 48);  // any alpha, also where the target has none
        for (uint32_t& c : below) {
            // Called to advance the generator; the number itself is dropped and the new state used
            // as a pixel with all 32 bits at random, alpha included.
            rnd(0, 1);
            c = seed;
        }
        // Every triangle of alpha 0; then a third of them with one corner that is not.
        std::vector<TLVertex> v[2];
        // Both lists hold the same triangles, made from the same random numbers. In the second,
        // every third triangle has one corner with an alpha from 1 to 254, so its alpha fades from
        // nothing across the surface and some pixels next to skipped ones have to be shaded.
        for (int t = 0; t < 60; ++t) {
            const float cx = rnd(-8, 72), cy = rnd(-8, 56), size = rnd(4, 30);
            for (int k = 0; k < 3; ++k) {
                const uint32_t alpha = t % 3 == 0 && k == 0 ? (uint32_t)rnd(1, 255) << 24 : 0;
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
                    // Clears depth alone, because the colour comes from `below`: the rows are
                    // copied straight into the target by its pitch, so both renderings start from
                    // the same random picture.
                    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
                    IDirect3DSurface8* rt = Target();
                    for (UINT y = 0; y < 48; ++y) std::memcpy(rt->Bits() + y * rt->Pitch(), &below[y * 64], 64 * 4);
                    dev->SetTexture(0, c.textured ? tex : nullptr);
                    const DWORD arg = c.textured ? D3DTA_TEXTURE : D3DTA_DIFFUSE;
                    // Textured cases multiply by the diffuse, whose alpha of 0 makes the product 0
                    // whatever the texel holds. Without a texture the second argument, the
                    // diffuse, is passed on unchanged.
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
                    dev->SetRenderState(D3DRS_ZWRITEENABLE, !c.depthKept);
                    dev->SetVertexShader(kTLFvf);
                    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 60, v[fading].data(), sizeof(TLVertex));
                    images[general].resize(64 * 48);
                    for (UINT y = 0; y < 48; ++y) std::memcpy(&images[general][y * 64], rt->Bits() + y * rt->Pitch(), 64 * 4);
                }
                D3D8Test::SetGeneralSpansOnly(false);
                const std::string name = std::string(c.name) + (fading ? ", some fading in" : "") + ", target format " +
                                         std::to_string(colour);
                EXPECT_TRUE(images[0] == images[1]) << name;
                // In a target without alpha the random top byte may turn into 255 as pixels are
                // drawn, which is no visible change, so it is left out here. The comparison of the
                // two images above it still covers the whole word.
                const uint32_t channels = colour == D3DFMT_X8R8G8B8 ? 0xFFFFFFu : 0xFFFFFFFFu;
                size_t changed = 0;
                for (size_t k = 0; k < below.size(); ++k) changed += ((images[1][k] ^ below[k]) & channels) != 0;
                // Where all alphas are 0 not one pixel may differ from the picture below. With the
                // fading triangles more than 50 have to differ, which shows that the quads do not
                // skip too much.
                if (fading)
                    EXPECT_GT(changed, 50u) << name;
                else
                    EXPECT_EQ(changed, 0u) << name;
            }
        dev->SetTexture(0, nullptr);
        tex->Release();
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
}

// Puts the folder under TZ2_ROOT when that is set and under /tmp otherwise. The result of mkdir is
// not looked at, since a folder left by an earlier run is fine; a parent that does not exist is
// not created.
std::string tempDir(const char* name) {
    std::string d = std::string(std::getenv("TZ2_ROOT") ? std::getenv("TZ2_ROOT") : "/tmp") + "/" + name;
    mkdir(d.c_str(), 0755);
    return d;
}

// Reads a PNG into words that compare directly with A8R8G8B8 pixels: the byte order blue, green,
// red, alpha is that of such a word on a little-endian machine, and an image without alpha comes
// out opaque. If the header cannot be read, the outputs stay as they were.
bool readPng(const std::string& path, std::vector<uint32_t>* pixels, UINT* w, UINT* h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_BGRA;
    pixels->assign((size_t)img.width * img.height, 0);
    *w = img.width;
    *h = img.height;
    bool ok = png_image_finish_read(&img, nullptr, pixels->data(), 0, nullptr) != 0;
    return ok;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Headless checks that read no image draw only the frames a dump keeps; the rest still count.
TEST_F(Raster, WithoutPixelsOnlyTheDumpedFramesAreDrawn) {
    std::string dir = std::string(std::getenv("TZ2_ROOT") ? std::getenv("TZ2_ROOT") : "/tmp") + "/dump-without-pixels";
    // The variables are set before the device is made. In the loop below a new device follows each
    // change of the dump settings, and its frame count starts again at 1, so the table can speak
    // of frames 1 to 3 for both cases.
    setenv("TZ2_NO_PIXELS", "1", 1);
    Create(8, 8);
    TLVertex line[2] = {{1, 6, 0.5f, 1, 0xFF00FF00, 0, 0, 0}, {6, 6, 0.5f, 1, 0xFF00FF00, 0, 0, 0}};
    struct Case {
        const char* folder;
        bool drawn[3];
    } cases[] = {{nullptr, {false, false, false}}, {"dump", {true, false, true}}};
    for (const Case& c : cases) {
        if (c.folder) {
            setenv("TZ2_FRAME_DUMP", dir.c_str(), 1);
            setenv("TZ2_FRAME_DUMP_EVERY", "2", 1);
        }
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
        Create(8, 8);
        for (int f = 0; f < 3; ++f) {
            ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
            Rect(0, 0, 8, 4, 0xFFFF0000);
            dev->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(TLVertex));
            // A frame that is not drawn still has its clear carried out, so the pixels read black
            // and not the colours of an earlier frame. Rectangle and line are checked apart, as
            // triangles and lines take different ways to the target.
            EXPECT_EQ(At(2, 2), c.drawn[f] ? 0xFFFF0000u : 0xFF000000u) << (c.folder ? c.folder : "none") << " frame " << f + 1;
            EXPECT_EQ(At(2, 6), c.drawn[f] ? 0xFF00FF00u : 0xFF000000u) << (c.folder ? c.folder : "none") << " frame " << f + 1;
            ASSERT_EQ(dev->EndScene(), D3D_OK);
            ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            ASSERT_EQ(dev->BeginScene(), D3D_OK);
        }
    }
    // The environment belongs to the whole test process; left set, the first variable would leave
    // later tests without pixels.
    unsetenv("TZ2_NO_PIXELS");
    unsetenv("TZ2_FRAME_DUMP");
    unsetenv("TZ2_FRAME_DUMP_EVERY");
    EXPECT_TRUE(exists(dir + "/frame_000003.png"));
}

// A picture rendered into a texture on every second frame only (a mirror's view) must be there
// when a kept frame samples it: the texture target is drawn in the frame before a kept one too,
// the back buffer is not.
TEST_F(Raster, WithoutPixelsATextureTargetIsDrawnTheFrameBeforeADumpedOne) {
    std::string dir = std::string(std::getenv("TZ2_ROOT") ? std::getenv("TZ2_ROOT") : "/tmp") + "/dump-texture-before";
    setenv("TZ2_NO_PIXELS", "1", 1);
    setenv("TZ2_FRAME_DUMP", dir.c_str(), 1);
    setenv("TZ2_FRAME_DUMP_EVERY", "3", 1);
    Create(4, 4);
    IDirect3DTexture8* rtt = nullptr;
    IDirect3DSurface8 *level = nullptr, *back = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rtt), D3D_OK);
    rtt->GetSurfaceLevel(0, &level);
    dev->GetRenderTarget(&back);
    // Frames 1 and 4 are kept; frame 3 comes before a kept one.
    const bool textureDrawn[4] = {true, false, true, true}, backDrawn[4] = {true, false, false, true};
    // With every third frame kept, the kept ones are 1 and 4. The back buffer is drawn in those
    // two, the texture in frame 3 as well, and frame 2 draws neither. Each target is cleared
    // first, so a skipped draw shows as black.
    for (int f = 0; f < 4; ++f) {
        ASSERT_EQ(dev->SetRenderTarget(level, nullptr), D3D_OK);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        Rect(0, 0, 2, 2, 0xFF00FF00);
        EXPECT_EQ(At(1, 1), textureDrawn[f] ? 0xFF00FF00u : 0xFF000000u) << "texture, frame " << f + 1;
        ASSERT_EQ(dev->SetRenderTarget(back, nullptr), D3D_OK);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        Rect(0, 0, 4, 4, 0xFFFF0000);
        EXPECT_EQ(At(2, 2), backDrawn[f] ? 0xFFFF0000u : 0xFF000000u) << "back buffer, frame " << f + 1;
        ASSERT_EQ(dev->EndScene(), D3D_OK);
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(dev->BeginScene(), D3D_OK);
    }
    unsetenv("TZ2_NO_PIXELS");
    unsetenv("TZ2_FRAME_DUMP");
    unsetenv("TZ2_FRAME_DUMP_EVERY");
    level->Release();
    back->Release();
    EXPECT_EQ(rtt->Release(), 0u);
}

TEST_F(Raster, PresentAppliesTheGammaRampAndDumpsEveryNthFrame) {
    // The folder is not made by the test, unlike in tempDir, so finding the files afterwards also
    // shows that the dump creates it.
    std::string dir = std::string(std::getenv("TZ2_ROOT") ? std::getenv("TZ2_ROOT") : "/tmp") + "/dump-made-by-present";
    setenv("TZ2_FRAME_DUMP", dir.c_str(), 1);
    setenv("TZ2_FRAME_DUMP_EVERY", "2", 1);
    Create(4, 2);
    D3DGAMMARAMP ramp;
    // A ramp entry has 16 bits; i * 257 repeats the byte i in both halves, which spans 0 to 65535
    // exactly and leaves i in the high byte. Green and blue are thus unchanged, and red 0x10
    // becomes 0xEF.
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = (WORD)((255 - i) * 257);  // inverted red
        ramp.green[i] = ramp.blue[i] = (WORD)(i * 257);
    }
    dev->SetGammaRamp(0, &ramp);
    for (int f = 0; f < 3; ++f) {
        // The blue channel counts the frames, so the values read at the end can be told from those
        // of an earlier frame: the third has 0x50 + 2 = 0x52.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF103050 + f, 1.0f, 0);
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    unsetenv("TZ2_FRAME_DUMP");
    unsetenv("TZ2_FRAME_DUMP_EVERY");
    EXPECT_EQ(dev->FrontImage()[0], 0xFFEF3052u);
    EXPECT_TRUE(exists(dir + "/frame_000001.png"));
    EXPECT_FALSE(exists(dir + "/frame_000002.png"));
    std::vector<uint32_t> px;
    UINT w = 0, h = 0;
    ASSERT_TRUE(readPng(dir + "/frame_000003.png", &px, &w, &h));
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 2u);
    // The last of the 4 x 2 pixels, which shows that the file was written to its end and holds the
    // image after the gamma ramp, not the back buffer.
    EXPECT_EQ(px[7], 0xFFEF3052u);
}

// A frame nobody looks at is made opaque and gamma-corrected when first read, with the ramp it
// was presented under, and only once.
TEST_F(Raster, AnUnseenFrameReadsAsItWasPresented) {
    Create(4, 2);
    D3DGAMMARAMP inverted, identity;
    for (int i = 0; i < 256; ++i) {
        inverted.red[i] = (WORD)((255 - i) * 257);
        identity.red[i] = inverted.green[i] = inverted.blue[i] = identity.green[i] = identity.blue[i] = (WORD)(i * 257);
    }
    dev->SetGammaRamp(0, &inverted);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00103050, 1.0f, 0);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The ramp is replaced and the back buffer overwritten before anyone reads the front image.
    // Reading with the current ramp would give red 0x10, and reading the current back buffer
    // black.
    dev->SetGammaRamp(0, &identity);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    EXPECT_EQ(dev->FrontImage()[0], 0xFFEF3050u);
    // A second read has to find the finished image. The inverted ramp applied twice would turn red
    // 0xEF back into 0x10, so doing the work again would show here. The clear colour has alpha 0,
    // and the FF comes from making the image opaque.
    EXPECT_EQ(dev->FrontImage()[7], 0xFFEF3050u);
}

// The spinning cube: textured, lit and depth-tested through the device, left as PNG frames.
TEST_F(Raster, SpinningLitTexturedCubeLeavesFrames) {
    std::string dir = tempDir("cube");
    setenv("TZ2_FRAME_DUMP", dir.c_str(), 1);
    D3D8Test::SetRasterThreads(4);
    Create(160, 120);
    std::vector<uint32_t> checker(64);
    // Two by two squares of four texels each, in two colours. This makes the orientation and the
    // perspective of the faces easy to judge in the dumped pictures.
    for (int i = 0; i < 64; ++i) checker[i] = ((i % 8) / 4 + (i / 8) / 4) % 2 ? 0xFFFFC040 : 0xFF4060FF;
    IDirect3DTexture8* tex = Texture(8, 8, D3DFMT_X8R8G8B8, checker);
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Back faces are culled, so the winding of the faces built below has to be right, or the cube
    // would show its inside.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
    D3DMATERIAL8 mat{};
    mat.Diffuse = mat.Ambient = {1, 1, 1, 1};
    dev->SetMaterial(&mat);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0.4f, -0.5f, 0.77f};
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    D3DMATRIX proj = perspective(0.9f, 160.0f / 120.0f, 1.0f, 50.0f), view = identity();
    view.m[3][2] = 5.0f;  // the cube 5 units ahead
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetTransform(D3DTS_VIEW, &view);
    // Six faces, four vertices each, wound clockwise seen from outside.
    std::vector<LVertex> v;
    std::vector<uint16_t> idx;
    const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        float nx = n[f][0], ny = n[f][1], nz = n[f][2];
        // Two axes across the face with u x v pointing inwards, so the face is clockwise from outside.
        float ux = ny != 0 ? 1 : -nz, uy = 0, uz = ny != 0 ? 0 : nx;
        // This is the cross product of u and n. For the front face, n = (0, 0, -1) gives u = (1,
        // 0, 0) and v = (0, 1, 0): right and up as seen by the eye. The special case for ny keeps
        // u from being zero on the top and bottom faces.
        float vx = uy * nz - uz * ny, vy = uz * nx - ux * nz, vz = ux * ny - uy * nx;
        uint16_t base = (uint16_t)v.size();
        for (int c = 0; c < 4; ++c) {
            // Bit 0 of c chooses right, bit 1 chooses down, so the corners come as top left, top
            // right, bottom left, bottom right. The index lists 0 1 2 and 2 1 3 below are then
            // both clockwise, and the texture's origin falls on the top left.
            float su = c & 1 ? 1.0f : -1.0f, sv = c & 2 ? -1.0f : 1.0f;
            v.push_back({nx + su * ux + sv * vx, ny + su * uy + sv * vy, nz + su * uz + sv * vz, nx, ny, nz,
                         0xFFFFFFFF, (su + 1) / 2, (1 - sv) / 2});
        }
        // Faces do not share vertices, as each corner needs the normal and texture coordinates of
        // its own face: 24 vertices and 36 indices. The base is the number of vertices before this
        // face.
        for (uint16_t k : {0, 1, 2, 2, 1, 3}) idx.push_back((uint16_t)(base + k));
    }
    dev->SetVertexShader(kLFvf);
    uint32_t centre = 0;
    for (int frame = 0; frame < 4; ++frame) {
        float a = 0.5f + 0.3f * (float)frame, b = 0.4f;
        D3DMATRIX world = identity(), rx = identity();
        world.m[0][0] = std::cos(a);
        world.m[0][2] = -std::sin(a);
        world.m[2][0] = std::sin(a);
        world.m[2][2] = std::cos(a);
        rx.m[1][1] = std::cos(b);
        rx.m[1][2] = std::sin(b);
        rx.m[2][1] = -std::sin(b);
        rx.m[2][2] = std::cos(b);
        dev->SetTransform(D3DTS_WORLD, &world);
        dev->MultiplyTransform(D3DTS_WORLD, &rx);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202028, 1.0f, 0);
        // After the type come the lowest index, the number of vertices and the number of
        // triangles, 12 for six faces. Vertices and indices are read from the vectors passed here,
        // with no buffer bound.
        ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, (UINT)v.size(), 12, idx.data(), D3DFMT_INDEX16,
                                              v.data(), sizeof(LVertex)),
                  D3D_OK);
        dev->EndScene();
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        dev->BeginScene();
        // The middle pixel, row 60 and column 80 of 160 x 120. It is read from the front image, so
        // the whole way through Present is part of the check.
        centre = dev->FrontImage()[60 * 160 + 80];
        EXPECT_NE(centre, 0xFF202028u) << "frame " << frame;  // the cube covers the middle
        EXPECT_EQ(dev->FrontImage()[0], 0xFF202028u);          // and not the corner
    }
    unsetenv("TZ2_FRAME_DUMP");
    EXPECT_TRUE(exists(dir + "/frame_000004.png"));
    dev->SetTexture(0, nullptr);
    tex->Release();
}

// The same floor ever wider: once the near plane's cut reaches past the guard band, the band's
// planes cut it too, and what is left is drawn however wide the floor is.
TEST_F(Raster, AFloorWiderThanTheGuardBandIsClippedNotDropped) {
    Create(32, 32);
    for (float wide : {40.0f, 400.0f, 4000.0f, 40000.0f}) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        // The far plane is moved out to 100,000, beyond the widest floor's tip at 40,000, so that
        // it is the width and not the far plane that cuts the triangle.
        D3DMATRIX proj = perspective(1.5f, 1.0f, 1.0f, 100000.0f), id = identity();
        dev->SetTransform(D3DTS_PROJECTION, &proj);
        dev->SetTransform(D3DTS_VIEW, &id);
        dev->SetTransform(D3DTS_WORLD, &id);
        dev->SetVertexShader(kLFvf);
        LVertex t[3] = {{-wide, -1, -20, 0, 1, 0, 0xFFFFFFFF, 0, 0},
                        {wide, -1, -20, 0, 1, 0, 0xFFFFFFFF, 0, 0},
                        {0, -1, wide, 0, 1, 0, 0xFFFFFFFF, 0, 0}};
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, t, sizeof(LVertex)), D3D_OK);
        int below = 0;
        for (UINT y = 16; y < 32; ++y)
            for (UINT x = 0; x < 32; ++x) below += At(x, y) != 0;
        EXPECT_GT(below, 100) << wide;
    }
}

// Draws are queued and drawn later by the worker threads: a texture changed after a draw, or
// drawn into before one, gives each draw the texels of its own time, and reading the target
// sees every draw.
TEST_F(Raster, QueuedDrawsReadTheTexelsOfTheirTime) {
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        D3D8Test::SetRasterThreads(threads);
        Create(64, 64);
        IDirect3DTexture8* tex = Texture(2, 2, D3DFMT_A8R8G8B8, std::vector<uint32_t>(4, 0xFFFF0000u));
        dev->SetTexture(0, tex);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Rect(0, 0, 32, 64, 0xFFFFFFFF);
        D3DLOCKED_RECT lr;
        // The lock comes while the first draw may still be waiting in the queue. The left half has
        // to stay red although the texels turn green before any pixel is read.
        ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) reinterpret_cast<uint32_t*>((uint8_t*)lr.pBits + y * lr.Pitch)[x] = 0xFF00FF00u;
        ASSERT_EQ(tex->UnlockRect(0), D3D_OK);
        Rect(32, 0, 64, 64, 0xFFFFFFFF);

        // A picture drawn into a texture, then sampled over the whole screen.
        IDirect3DTexture8* rtt = nullptr;
        ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rtt), D3D_OK);
        IDirect3DSurface8 *level = nullptr, *back = Target();
        // The test goes back to this surface after another target was set, so it keeps a reference
        // of its own for the time between and gives it up before the device is released.
        back->AddRef();
        ASSERT_EQ(rtt->GetSurfaceLevel(0, &level), D3D_OK);
        ASSERT_EQ(dev->SetRenderTarget(level, nullptr), D3D_OK);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        Rect(0, 0, 32, 32, 0xFF0000FF);
        ASSERT_EQ(dev->SetRenderTarget(back, dev->State().depthStencil), D3D_OK);
        dev->SetTexture(0, rtt);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Rect(0, 48, 64, 64, 0xFFFFFFFF);

        // The pixels are read after the last draw and not in between, since reading the target has
        // to wait for the queue and would hide a draw that reads texels of the wrong time.
        EXPECT_EQ(At(5, 5), 0xFFFF0000u);
        EXPECT_EQ(At(40, 5), 0xFF00FF00u);
        EXPECT_EQ(At(5, 60), 0xFF0000FFu);
        EXPECT_EQ(At(60, 60), 0xFF0000FFu);
        dev->SetTexture(0, nullptr);
        level->Release();
        rtt->Release();
        tex->Release();
        back->Release();
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
}

// Present leaves its copy to the front image in the queue behind the frame's draws: the image
// read afterwards is the frame presented, not what the next one has drawn since.
TEST_F(Raster, TheFrontImageIsTheFramePresentedWhileTheNextIsDrawn) {
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        D3D8Test::SetRasterThreads(threads);
        Create(160, 120);
        // Two places in row 60, near the left and the right edge. The second frame differs between
        // them, red over the left half and green beside it, so a front image mixed from two frames
        // is noticed.
        const UINT left = 60 * 160 + 10, right = 60 * 160 + 150;
        Rect(0, 0, 160, 120, 0xFF0000FF);
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
        Rect(0, 0, 80, 120, 0xFFFF0000);
        // At this point the back buffer already holds the clear and the red half of the next
        // frame, or has them queued; both places still have to show the blue that was presented.
        EXPECT_EQ(dev->FrontImage()[left], 0xFF0000FFu);
        EXPECT_EQ(dev->FrontImage()[right], 0xFF0000FFu);
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        Rect(0, 0, 160, 120, 0xFFFFFFFF);
        EXPECT_EQ(dev->FrontImage()[left], 0xFFFF0000u);
        EXPECT_EQ(dev->FrontImage()[right], 0xFF00FF00u);
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
}

// A copy counted for the window thread is drawn without waiting for more draws: its count comes
// to 0 by the tile threads alone, the frame in it.
TEST_F(Raster, ACountedCopyIsDrawnWithoutWaitingForMoreDraws) {
    const bool deferred = D3D8Test::RasterDeferred();
    D3D8Test::SetRasterDeferred(true);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        D3D8Test::SetRasterThreads(threads);
        Create(200, 150);
        Rect(0, 0, 200, 150, 0xFF0000FF);
        Rect(0, 0, 100, 150, 0xFFFF0000);
        IDirect3DSurface8* back = nullptr;
        ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        std::vector<uint32_t> copy(200 * 150, 0);
        // Starts at -1, so the 0 waited for can only come from the queue and not from the initial
        // value.
        std::atomic<int> left{-1};
        uint64_t scene = 0;
        ASSERT_TRUE(D3D8_QueueCopy(back, copy.data(), 200, 150, &scene, &left));
        // The loop gives up after ten million turns, so a copy that is never drawn fails the
        // expectation below instead of hanging the test. The acquire load makes sure that the
        // pixels written before the count came to 0 are visible to this thread. Nothing here reads
        // the target, as that would finish the queue and defeat the test.
        for (long k = 0; left.load(std::memory_order_acquire) != 0 && k < 10000000; ++k) sched_yield();
        EXPECT_EQ(left.load(), 0);
        EXPECT_EQ(copy[75 * 200 + 10], 0xFFFF0000u);
        EXPECT_EQ(copy[75 * 200 + 190], 0xFF0000FFu);
        EXPECT_EQ(copy[149 * 200 + 199], 0xFF0000FFu);
        back->Release();
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
    D3D8Test::SetRasterDeferred(deferred);
}

// How draws are cut into scenes depends on the pace of the threads, and so do the sizes the
// queue's containers grow to: none of that may come from the C library's heap, whose addresses
// the game keeps, or two runs of the same inputs would leave two different heaps.
TEST_F(Raster, QueuedDrawsTakeNothingFromTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's build draws every draw at once";
#endif
    const bool deferred = D3D8Test::RasterDeferred();
    D3D8Test::SetRasterDeferred(true);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        D3D8Test::SetRasterThreads(threads);
        Create(256, 256);
        // One draw in advance, so that what is allocated once for a device of this size and for
        // the threads is already there when the measurement starts.
        Rect(0, 0, 256, 256, 0xFF0000FF);  // the draw's own scratch, and the threads
        D3D8_FinishDraws();
        // The bytes in use on the C library's heap, taken when the queue is empty. The loop sends
        // 3000 rectangles, which stay inside the 256 x 256 target, and after the queue is empty
        // again the figure has to be exactly the same.
        const size_t before = mallinfo2().uordblks;
        // Scenes of hundreds of draws, sent as they fill while the threads draw.
        for (int k = 0; k < 3000; ++k) Rect(k % 200, k % 150, k % 200 + 56, k % 150 + 100, 0xFF000000u | (uint32_t)k);
        D3D8_FinishDraws();
        EXPECT_EQ(mallinfo2().uordblks, before);
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
    D3D8Test::SetRasterDeferred(deferred);
}

// A texture drawn into, sampled, written again (a clear, then a draw over half of it) and
// sampled again, all before the image is read: each sampling draw sees the texture as it was
// when it was issued, queued on any number of threads as when every draw is drawn at once.
static std::vector<uint32_t> resampledTextureScene(IDirect3DDevice8* dev, IDirect3DSurface8* back, IDirect3DTexture8* rtt) {
    IDirect3DSurface8* level = nullptr;
    rtt->GetSurfaceLevel(0, &level);
    // Draws a strip of the full height of 16 from x0 to x1, either in a plain colour or with the
    // texture stretched over it. It sets the texture to null for the plain draws, which go into
    // that same texture.
    auto rect = [&](float x0, float x1, D3DCOLOR colour, bool textured) {
        dev->SetTexture(0, textured ? rtt : nullptr);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, textured ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
        TLVertex q[4] = {{x0 - 0.5f, -0.5f, 0.5f, 1, colour, 0, 0, 0},
                         {x1 - 0.5f, -0.5f, 0.5f, 1, colour, 0, 1, 0},
                         {x0 - 0.5f, 15.5f, 0.5f, 1, colour, 0, 0, 1},
                         {x1 - 0.5f, 15.5f, 0.5f, 1, colour, 0, 1, 1}};
        dev->SetVertexShader(kTLFvf);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TLVertex));
    };
    dev->SetRenderTarget(back, nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetRenderTarget(level, nullptr);
    rect(0, 16, 0xFF0000FF, false);
    dev->SetRenderTarget(back, nullptr);
    rect(0, 16, 0xFFFFFFFF, true);
    dev->SetRenderTarget(level, nullptr);
    // The texture was sampled just before and turns green now. The strip already issued has to
    // keep its blue, so the clear must wait for that draw or work on another copy.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    dev->SetRenderTarget(back, nullptr);
    rect(16, 32, 0xFFFFFFFF, true);
    dev->SetRenderTarget(level, nullptr);
    // Covers the left half of the texture, so it is red on the left and green on the right from
    // here on. The next two strips both show that picture; the second finds the texture unchanged
    // since the first.
    rect(0, 8, 0xFFFF0000, false);
    dev->SetRenderTarget(back, nullptr);
    rect(32, 48, 0xFFFFFFFF, true);
    rect(48, 64, 0xFFFFFFFF, true);  // the same picture again
    dev->SetTexture(0, nullptr);
    level->Release();
    // This is the first time pixels are read, so up to here the queue is free to hold all the
    // draws and clears. The copy needs rows without padding, as in scene.
    const uint32_t* p = (const uint32_t*)back->Bits();
    return std::vector<uint32_t>(p, p + back->Width() * back->Height());
}

TEST_F(Raster, ATextureDrawnAgainIsSampledAsItWasWhenEachDrawWasIssued) {
    Create(64, 16, D3DFMT_UNKNOWN);
    IDirect3DTexture8* rtt = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rtt), D3D_OK);
    IDirect3DSurface8* back = Target();
    back->AddRef();
    const bool deferred = D3D8Test::RasterDeferred();
    D3D8Test::SetRasterDeferred(false);
    // Drawn in immediate mode, the image serves as reference for the queued runs. It is checked
    // against known colours first, as an error common to both modes would otherwise pass
    // unnoticed.
    const std::vector<uint32_t> atOnce = resampledTextureScene(dev, back, rtt);
    const uint32_t blue = 0xFF0000FF, green = 0xFF00FF00, red = 0xFFFF0000;
    const struct {
        int x;
        uint32_t argb;
    } spots[] = {{2, blue}, {13, blue}, {18, green}, {29, green}, {34, red}, {39, red}, {41, green}, {50, red}, {60, green}};
    // Row 8 is read at places inside the four strips: blue, then green, then twice the picture
    // that is red for 8 pixels and green for 8, so x = 39 is still red and 41 already green.
    for (const auto& s : spots) EXPECT_EQ(atOnce[8 * 64 + s.x], s.argb) << "drawn at once, x " << s.x;
    D3D8Test::SetRasterDeferred(true);
    for (int threads : {1, 2, 8}) {
        D3D8Test::SetRasterThreads(threads);
        EXPECT_TRUE(resampledTextureScene(dev, back, rtt) == atOnce) << threads << " threads";
    }
    D3D8Test::SetRasterDeferred(deferred);
    back->Release();
    EXPECT_EQ(rtt->Release(), 0u);
}

}  // namespace raster_test
