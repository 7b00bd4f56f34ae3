// The draw calls: lighting, indexed draws from buffers, texture transforms and coordinate sets,
// and declarations feeding the fixed pipeline from one stream or several.
#include "port/d3d8/rastertest.h"

#include "port/d3d8/raster.h"

namespace rastertest {

// Each stage of this test changes one input of the lighting sum and reads the same pixel, (4, 4).
// The expected bytes are worked out from the formula in floats and may differ by 1 from what is
// drawn, which leaves room for rounding.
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
    // With the material as diffuse source the green vertex colour must have no effect. Red comes
    // out lit although the vertices carry none, so a vertex colour leaking in would show at once.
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
    // The global ambient 0x20 is 32 of 255, and the material's ambient of 1 passes it on
    // unchanged, so it adds 32 to each channel in every check below.
    const float amb = 32.0f / 255.0f;
    D3DLIGHT8 light{};
    light.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    // The direction has unit length and points away from the light. Against the normal (0, 0, -1)
    // its negated dot product is cos 60 degrees, the 0.5 in the sums below.
    light.Direction = {0.0f, -std::sin(1.0471976f), std::cos(1.0471976f)};  // 60 degrees off the normal
    light.Type = D3DLIGHT_DIRECTIONAL;
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(LVertex));
    uint32_t got = At(4, 4);
    // Red is 32 + 255 * 0.4 = 134 and green 32 + 255 * 0.2 = 83. Blue also comes to 83, but by
    // another way: 25.5 emissive, 32 ambient and 25.5 diffuse.
    EXPECT_NEAR((int)((got >> 16) & 0xFF), 255 * (amb + 1.0f * 0.8f * 0.5f), 1.0f);
    EXPECT_NEAR((int)((got >> 8) & 0xFF), 255 * (amb + 0.5f * 0.8f * 0.5f), 1.0f);
    EXPECT_NEAR((int)(got & 0xFF), 255 * (0.1f + amb + 0.25f * 0.8f * 0.5f), 1.0f);
    // The vertex colour as diffuse source; a point light at the eye with 1/d attenuation,
    // lighting a small wall whose corners all lie at the same distance.
    dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    // Lighting is worked out per vertex and interpolated. With the corners at (+-1, +-1, 10) all
    // four get the same light, so pixel (4, 4) can be compared with the value at a corner; the
    // wide wall's corners would be much further away than its middle.
    for (LVertex& v : q) {
        v.x = v.x > 0 ? 1.0f : -1.0f;
        v.y = v.y > 0 ? 1.0f : -1.0f;
    }
    light.Type = D3DLIGHT_POINT;
    light.Position = {0, 0, 0};
    light.Range = 100.0f;
    // The constant and quadratic attenuation factors stay 0 from the initialiser, so only the 1/d
    // term counts.
    light.Attenuation1 = 0.1f;
    dev->SetLight(0, &light);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(LVertex));
    got = At(4, 4);
    // The factors are the attenuation 1 / (0.1 * d), the cosine 10 / d between the normal and the
    // way to the light, and the diffuse 0.8. With d * d = 102 they give 100 / 102 * 0.8 = 0.784,
    // or 200 of 255, so green is expected at 232. Red stays at 32 because the vertex colour has
    // none.
    float dist = std::sqrt(102.0f), lit = (1.0f / (0.1f * dist)) * (10.0f / dist) * 0.8f;
    EXPECT_NEAR((int)((got >> 16) & 0xFF), 255 * amb, 1.0f);
    EXPECT_NEAR((int)((got >> 8) & 0xFF), 255 * (amb + lit), 1.0f);
    // Out of range: ambient and emissive only.
    light.Range = 5.0f;
    // The corners are about 10.1 away, beyond the range of 5. The target is not cleared here, so
    // green can only fall from 232 to 32 if this draw passes the depth test at the same depth as
    // the last one.
    dev->SetLight(0, &light);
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
    // Vertices 0 and 1 are there to show whether the base index is added. Without it the indices
    // would pick vertices 0 to 3, whose triangles do not reach pixel (7, 7).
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
    // The range [0, 4) counts from the base, so it stands for buffer vertices 2 to 5. Pixel (7, 7)
    // blends red with the blue of vertex 5, hence the check for anything but the clear value.
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(At(1, 1), 0xFFFF0000u);
    EXPECT_NE(At(7, 7), 0u);
    // The second triangle's index 3 lies outside the promised range [0, 3): only it is skipped.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // The draw still succeeds: an index outside the range gives a null vertex, and only the
    // triangle that uses it is left out.
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 2), D3D_OK);
    EXPECT_EQ(At(1, 1), 0xFFFF0000u);
    EXPECT_EQ(At(7, 7), 0u);
    // The index count given as the vertex count, as the model library does: the range ends with
    // the buffer and both triangles draw.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // Six vertices from base 2 would run to vertex 7 of a buffer that holds six. Cut at the
    // buffer's end, the range keeps four, which still takes in index 3.
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2), D3D_OK);
    EXPECT_EQ(At(1, 1), 0xFFFF0000u);
    EXPECT_NE(At(7, 7), 0u);
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

TEST_F(Raster, TextureTransformMovesTheCoordinates) {
    Create(4, 1);
    const uint32_t A = 0xFF000011, B = 0xFF000022, C = 0xFF000033, D = 0xFF000044;
    IDirect3DTexture8* t = Texture(4, 1, D3DFMT_A8R8G8B8, {A, B, C, D});
    dev->SetTexture(0, t);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Two-component coordinates take their translation from the third row.
    D3DMATRIX m = identity();
    // A quarter of a four-texel texture is one texel, so every pixel should show its right-hand
    // neighbour's colour.
    m.m[2][0] = 0.25f;
    dev->SetTransform(D3DTS_TEXTURE0, &m);
    // The matrix stays set for both passes; only the flags decide whether it is applied. Pixel 0
    // moves from u = 0.125 to 0.375, which is B, and pixel 3 from 0.875 to 1.125, which wraps
    // round to A.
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
        // The members follow the order of the vertex format set below: position, diffuse, then two
        // sets of two coordinates.
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        float u0, v0, u1, v1;
    };
    // Pixel 0 lies an eighth of the way along the quad, so set 0 gives it u = 0.125, texel A, and
    // set 1 gives 0.875, texel D.
    const V q[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1, 0}, {3.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0, 0, 0},
                    {-0.5f, 0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1, 1}, {3.5f, 0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1, 0, 1}};
    const D3DMATRIX m = identity();
    // The matrix belongs to stage 0, whichever coordinate set the stage reads. The last case
    // therefore sends set 1 through this transform.
    dev->SetTransform(D3DTS_TEXTURE0, &m);
    struct Case {
        DWORD index, flags;
        uint32_t first, last;
    };
    // The last through a transform that keeps the coordinates.
    for (const Case& c : {Case{0, 0, A, D}, Case{1, 0, D, A}, Case{1, D3DTTFF_COUNT2, D, A}}) {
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
        // The null function makes this a declaration without a program, so vertexInput derives a
        // fixed-function layout from the declaration.
        ASSERT_EQ(dev->CreateVertexShader(cases[i].decl.data(), nullptr, &handle, 0), D3D_OK);
        dev->SetVertexShader(handle);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        // A dropped draw also returns D3D_OK, so the pixel alone tells whether anything was drawn.
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
        // Undrawn cases keep the clear value 0. Only the first case reads the vertex colour.
        uint32_t want = !cases[i].drawn ? 0u : (i == 0 ? 0xFF123456u : 0xFFFFFFFFu);
        EXPECT_EQ(At(2, 2), want) << i;
        // The shader is deselected before its deletion, so the device does not go on naming a
        // deleted handle.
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
    // The strides match the declaration: three floats and one colour. vertexInput reads a further
    // stream only when stream 0 has a buffer too.
    dev->SetStreamSource(0, vp, 12);
    dev->SetStreamSource(1, vc, 4);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(At(2, 2), 0xFF00AA00u);
    // A colour stream of three vertices is one short for a draw of vertices 1 to 3.
    IDirect3DVertexBuffer8* shortColours = nullptr;
    // Twelve bytes hold three colours. A draw from vertex 1 needs (1 + 3) * 4 = 16 bytes and is
    // dropped whole, while one from vertex 0 needs exactly 12 and passes.
    ASSERT_EQ(dev->CreateVertexBuffer(12, 0, 0, D3DPOOL_MANAGED, &shortColours), D3D_OK);
    dev->SetStreamSource(1, shortColours, 4);
    // Clearing to white tells a dropped draw from one that wrote the zero colours of the new
    // buffer.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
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

}  // namespace rastertest
