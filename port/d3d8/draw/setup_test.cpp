// Rasterisation and clipping: the top-left rule, culling, depth order, the near plane and the
// guard band, coverage of random triangles, the slope bounds, and lines, points and wireframe.
#include "port/d3d8/rastertest.h"

#include <set>

#include "port/d3d8/raster.h"

namespace rastertest {

TEST_F(Raster, FullScreenQuadLandsEachTexelOnItsPixels) {
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        D3D8Test::SetRasterThreads(threads);
        Create(16, 16);
        std::vector<uint32_t> texels(16);
        for (int i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (uint32_t)(i * 0x0F1020 + 0x0A);
        IDirect3DTexture8* tex = Texture(4, 4, D3DFMT_A8R8G8B8, texels);
        dev->SetTexture(0, tex);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Rect(0, 0, 16, 16, 0xFFFFFFFF);
        for (UINT y = 0; y < 16; ++y)
            for (UINT x = 0; x < 16; ++x) ASSERT_EQ(At(x, y), texels[(y / 4) * 4 + x / 4]) << x << "," << y;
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
    const TLVertex fan[4] = {strip[0], strip[1], strip[3], strip[2]};
    for (D3DPRIMITIVETYPE type : {D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN}) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        dev->DrawPrimitiveUP(type, 2, type == D3DPT_TRIANGLESTRIP ? strip : fan, sizeof(TLVertex));
        int lit = 0;
        for (UINT y = 0; y < 8; ++y)
            for (UINT x = 0; x < 8; ++x) lit += At(x, y) == 0xFFFFFFFFu;
        EXPECT_EQ(lit, 64) << type;
    }
}

TEST_F(Raster, DepthOrdersOverlappingTrianglesInEveryDepthFormat) {
    for (D3DFORMAT df : {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D32}) {
        SCOPED_TRACE(df);
        Create(8, 8, df);
        for (bool nearFirst : {true, false}) {
            dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            if (nearFirst) {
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
            if (y < 16) {
                EXPECT_EQ(At(x, y), 0u) << x << "," << y;
            }
            below += At(x, y) != 0;
        }
    EXPECT_GT(below, 100);
}

TEST_F(Raster, LinesAndPointsLightTheirPixels) {
    Create(8, 8);
    dev->SetVertexShader(kTLFvf);
    TLVertex l[2] = {{1, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, {6, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
    dev->DrawPrimitiveUP(D3DPT_LINELIST, 1, l, sizeof(TLVertex));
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
    EXPECT_EQ(At(2, 2), 0u);
}

// Every pixel centre against the three edges of the triangle through the positions snapped to
// 1/256 pixel: inside when no edge has it on its outer side, on a left or top edge counting as
// inside and on a right or bottom one as outside. Triangles large and small, across the tiles,
// reaching far off the target, slivers, with a flat top or bottom, and with corners on centres.
TEST_F(Raster, TrianglesCoverThePixelCentresTheirSnappedEdgesEnclose) {
    const UINT w = 150, h = 100;
    Create(w, h, D3DFMT_UNKNOWN);
    dev->SetVertexShader(kTLFvf);
    Lcg rnd{11};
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
        const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
        const int order[3] = {0, area < 0 ? 2 : 1, area < 0 ? 1 : 2};
        int covered = 0;
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                bool in = area != 0;
                for (int e = 0; e < 3 && in; ++e) {
                    const int i = order[e], j = order[(e + 1) % 3];
                    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
                    const int64_t side = dx * ((int64_t)y * 256 - Y[i]) - dy * ((int64_t)x * 256 - X[i]);
                    in = side > 0 || (side == 0 && (dy < 0 || (dy == 0 && dx > 0)));
                }
                covered += in;
                ASSERT_EQ(At(x, y), in ? 0xFFFFFFFFu : 0u) << x << "," << y;
            }
        if (t == 0) {
            EXPECT_GT(covered, 0);
        }
    }
}

// A triangle whose slopes stay below the first mip step everywhere reads the top level without
// working out a slope per pixel; the bound it is judged by must hold at every pixel.
TEST_F(Raster, SlopeBoundsHoldAtEveryPixel) {
    int bounded = 0;
    EXPECT_EQ(D3D8Test::SlopeBoundMisses(400, &bounded), 0);
    EXPECT_GT(bounded, 200);
}

// The same floor ever wider: once the near plane's cut reaches past the guard band, the band's
// planes cut it too, and what is left is drawn however wide the floor is.
TEST_F(Raster, AFloorWiderThanTheGuardBandIsClippedNotDropped) {
    Create(32, 32);
    for (float wide : {40.0f, 400.0f, 4000.0f, 40000.0f}) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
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

}  // namespace rastertest
