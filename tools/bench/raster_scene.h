// The rasteriser benchmark's scene, shared by the emulated and the native benchmark: 640 x 480,
// 20,178 lit, fogged triangles with two mip-mapped 64 x 64 textures, three layers deep.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/d3d8/d3d8.h"
#include "port/d3d8/profile.h"
#include "port/d3d8/raster.h"
#include "port/d3d8/shader.h"

namespace rasterbench {

// One vertex of 44 bytes, whose layout is relied on in three places: kFvf, the declaration in
// UseShaders, and the byte offsets 12, 28 and 36 that raster_native.cpp hands to GL. A member
// added or moved must be changed in all of them.
struct Vertex {
    float x, y, z, nx, ny, nz;
    DWORD diffuse;
    float u0, v0, u1, v1;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;
constexpr int kLayers = 3, kCols = 60, kRows = 58;  // 3 x 59 x 57 x 2 = 20,178 triangles

// Render states take a DWORD, so float states such as the fog range are passed as their bit
// pattern, not converted to an integer.
inline DWORD asDword(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// Texel (x, y) of level width `w` of texture `t`, as R5G6B5.
inline uint16_t Texel565(int t, UINT x, UINT y, UINT w) {
    // Checks of 8 x 8 texels: 0xF81F for texture 0 and 0x7C0F for texture 1, alternating with full
    // green plus a blue ramp, which reaches 63 * 31 / 64 = 30 at level 0. In levels 8 texels wide
    // or less, x ^ y stays below 8, so only the ramp is left.
    return (uint16_t)(((x ^ y) & 8) ? 0xF81F >> t : 0x07E0 | (x * 31 / w));
}

// Owns the device and its resources. The constructor sets all the state once and Frame only draws
// with it. The native benchmark's GL renderer points straight into v and idx, so they must not
// change or go away while it draws.
struct Scene {
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* dev = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DTexture8* tex[2] = {};
    UINT vertices = 0, triangles = 0;
    std::vector<Vertex> v;  // kept for the reference renderer
    std::vector<uint16_t> idx;
    DWORD vs = 0, ps = 0;

    explicit Scene(bool shaders) {
        D3D8Test::SetShowFrames(false);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 640;
        pp.BackBufferHeight = 480;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;  // the native benchmark reads the image
        // With an automatic depth surface the device starts with depth testing and writing on,
        // less-or-equal, so no state below sets them.
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev);

        // Layers of gently waving grids, each filling the screen, farthest first.
        for (int l = 0; l < kLayers; ++l) {
            // Depths 30, 22 and 14. The view's half height is tan(0.45) = 0.483 of the depth and
            // its half width 0.644, so grids of 0.5 and 0.7 overlap every screen edge. The wave of
            // at most 0.3 never lets two layers cross.
            float z = 30.0f - 8.0f * (float)l, half = z * 0.5f;
            // Indices count from the layer's first vertex: 0, 3480, 6960. The last index is
            // 10,439; larger grids must stay within 16 bits.
            uint16_t base = (uint16_t)v.size();
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kCols; ++c) {
                    float fx = (float)c / (kCols - 1), fy = (float)r / (kRows - 1);
                    float wave = 0.3f * std::sin(fx * 9.0f + (float)l) * std::cos(fy * 7.0f);
                    // The normal is slightly longer than 1 and is used as it is by the fixed
                    // pipeline, the vertex program and the GL reference. Normalising it in one of
                    // them alone would make the images differ.
                    v.push_back({(fx * 2 - 1) * half * 1.4f, (1 - fy * 2) * half, z + wave, 0.3f * std::cos(fx * 9.0f),
                                 0.2f, -1.0f, 0xFFFFFFFF, fx * 4, fy * 4, fx * 2, fy * 2});
                }
            for (int r = 0; r + 1 < kRows; ++r)
                for (int c = 0; c + 1 < kCols; ++c) {
                    // The corners of a cell: a and b above, d and e below, such as 0, 1, 60, 61
                    // for the first. Both triangles run clockwise on screen, which the default
                    // culling keeps.
                    uint16_t a = (uint16_t)(base + r * kCols + c), b = (uint16_t)(a + 1), d = (uint16_t)(a + kCols),
                             e = (uint16_t)(d + 1);
                    for (uint16_t k : {a, b, d, d, b, e}) idx.push_back(k);
                }
        }
        vertices = (UINT)v.size();
        triangles = (UINT)idx.size() / 3;
        dev->CreateVertexBuffer(vertices * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &vb);
        dev->CreateIndexBuffer((UINT)idx.size() * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
        BYTE* p;
        vb->Lock(0, 0, &p, 0);
        std::memcpy(p, v.data(), v.size() * sizeof(Vertex));
        vb->Unlock();
        ib->Lock(0, 0, &p, 0);
        std::memcpy(p, idx.data(), idx.size() * 2);
        ib->Unlock();

        for (int t = 0; t < 2; ++t) {
            // Zero levels asks for the whole chain, 64 down to 1, the same seven levels the GL
            // reference uploads.
            dev->CreateTexture(64, 64, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &tex[t]);
            for (UINT lvl = 0; lvl < tex[t]->GetLevelCount(); ++lvl) {
                D3DSURFACE_DESC desc;
                D3DLOCKED_RECT lr;
                tex[t]->GetLevelDesc(lvl, &desc);
                tex[t]->LockRect(lvl, &lr, nullptr, 0);
                for (UINT y = 0; y < desc.Height; ++y)
                    for (UINT x = 0; x < desc.Width; ++x)
                        ((uint16_t*)((uint8_t*)lr.pBits + y * lr.Pitch))[x] = Texel565(t, x, y, desc.Width);
                tex[t]->UnlockRect(lvl);
            }
        }

        D3DMATRIX proj{}, id{};
        for (int i = 0; i < 4; ++i) id.m[i][i] = 1.0f;
        float ys = 1.0f / std::tan(0.45f), zn = 1.0f, zf = 100.0f;
        proj.m[0][0] = ys * 0.75f;
        proj.m[1][1] = ys;
        // Maps depth 1 to 0 and depth 100 to 1 after the division by w, which the 1 in m[2][3]
        // makes equal to view depth.
        proj.m[2][2] = zf / (zf - zn);
        proj.m[2][3] = 1.0f;
        proj.m[3][2] = -zn * zf / (zf - zn);
        dev->SetTransform(D3DTS_PROJECTION, &proj);
        dev->SetTransform(D3DTS_VIEW, &id);
        dev->SetTransform(D3DTS_WORLD, &id);
        D3DMATERIAL8 mat{};
        mat.Diffuse = mat.Ambient = {1, 1, 1, 1};
        dev->SetMaterial(&mat);
        D3DLIGHT8 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {0.9f, 0.9f, 0.8f, 1};
        // The way the light travels. UseShaders and the GL reference hold the opposite vector,
        // towards the light, so all three change together.
        light.Direction = {0.3f, -0.4f, 0.8f};
        dev->SetLight(0, &light);
        dev->LightEnable(0, TRUE);
        dev->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
        dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
        dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        // The fog factor is (40 - z) / 30, about 0.33, 0.6 and 0.87 for the three layers.
        dev->SetRenderState(D3DRS_FOGSTART, asDword(10.0f));
        dev->SetRenderState(D3DRS_FOGEND, asDword(40.0f));
        dev->SetRenderState(D3DRS_FOGCOLOR, 0x00808890);
        dev->SetTexture(0, tex[0]);
        dev->SetTexture(1, tex[1]);
        for (DWORD s = 0; s < 2; ++s) {
            dev->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_MODULATE);
            dev->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            // Stage 0 multiplies its texture by the lit colour and stage 1 multiplies that result
            // by the second texture.
            dev->SetTextureStageState(s, D3DTSS_COLORARG2, s ? D3DTA_CURRENT : D3DTA_DIFFUSE);
            dev->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, s);
            dev->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            dev->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            dev->SetTextureStageState(s, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        }
        dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        dev->SetVertexShader(kFvf);
        // Must follow the SetVertexShader call above, which would otherwise put the fixed pipeline
        // back.
        if (shaders) UseShaders(proj);
        dev->SetStreamSource(0, vb, sizeof(Vertex));
        dev->SetIndices(ib, 0);
    }
    // The same lighting, fog and two modulated textures as programs.
    void UseShaders(const D3DMATRIX& proj) {
        // The elements are read one after another from the stream. The program never reads
        // register 5, but its entry steps over the diffuse colour so that the texture coordinates
        // start at byte 28.
        const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(3, D3DVSDT_FLOAT3),
                              D3DVSD_REG(5, D3DVSDT_D3DCOLOR), D3DVSD_REG(7, D3DVSDT_FLOAT2),
                              D3DVSD_REG(8, D3DVSDT_FLOAT2), D3DVSD_END()};
        auto dst = [](DWORD file, DWORD reg, DWORD mask = 0xF) { return D3D8Sh_Dst(file, reg, mask); };
        // A swizzle holds two bits per component: 0xE4 is xyzw unchanged, while 0x00, 0x55 and
        // 0xAA repeat x, y and z.
        auto src = [](DWORD file, DWORD reg, DWORD swz = 0xE4) { return D3D8Sh_Src(file, reg, swz); };
        // Transforms by c0 to c3, lights as max(N.L, 0) * c5 + c6, and computes fog as (c7.x - z)
        // * c7.y. It takes the input z as view depth, which holds only while world and view are
        // the identity.
        const DWORD vsTokens[] = {
            D3DVS_VERSION(1, 1),
            D3DSIO_M4x4, dst(D3DSPR_RASTOUT, D3DSRO_POSITION), src(D3DSPR_INPUT, 0), src(D3DSPR_CONST, 0),
            D3DSIO_DP3, dst(D3DSPR_TEMP, 0), src(D3DSPR_INPUT, 3), src(D3DSPR_CONST, 4),
            D3DSIO_MAX, dst(D3DSPR_TEMP, 0), src(D3DSPR_TEMP, 0), src(D3DSPR_CONST, 8, 0x00),
            D3DSIO_MAD, dst(D3DSPR_ATTROUT, 0), src(D3DSPR_TEMP, 0), src(D3DSPR_CONST, 5), src(D3DSPR_CONST, 6),
            D3DSIO_SUB, dst(D3DSPR_TEMP, 1), src(D3DSPR_CONST, 7, 0x00), src(D3DSPR_INPUT, 0, 0xAA),
            D3DSIO_MUL, dst(D3DSPR_RASTOUT, D3DSRO_FOG, 1), src(D3DSPR_TEMP, 1), src(D3DSPR_CONST, 7, 0x55),
            D3DSIO_MOV, dst(D3DSPR_TEXCRDOUT, 0, 3), src(D3DSPR_INPUT, 7),
            D3DSIO_MOV, dst(D3DSPR_TEXCRDOUT, 1, 3), src(D3DSPR_INPUT, 8),
            D3DSHADER_END_TOKEN};
        // Fog is absent here because the device blends it in after the pixel program, from the
        // vertex program's fog output.
        const DWORD psTokens[] = {
            D3DPS_VERSION(1, 1),
            D3DSIO_TEX, dst(D3DSPR_TEXTURE, 0),
            D3DSIO_TEX, dst(D3DSPR_TEXTURE, 1),
            D3DSIO_MUL, dst(D3DSPR_TEMP, 0), src(D3DSPR_TEXTURE, 0), src(D3DSPR_INPUT, 0),
            D3DSIO_MUL, dst(D3DSPR_TEMP, 0), src(D3DSPR_TEMP, 0), src(D3DSPR_TEXTURE, 1),
            D3DSHADER_END_TOKEN};
        dev->CreateVertexShader(decl, vsTokens, &vs, 0);
        dev->CreatePixelShader(psTokens, &ps);
        // View and world are the identity: the rows of the projection's transpose.
        float c[9][4] = {};
        // M4x4 takes the dot product of the position with each constant, so each constant needs a
        // column of the row-vector matrix; c3 becomes (0, 0, 1, 0), giving w = z.
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) c[r][k] = proj.m[k][r];
        float lx = -0.3f, ly = 0.4f, lz = -0.8f, len = std::sqrt(lx * lx + ly * ly + lz * lz);
        // Registers c4 to c8 in order: direction to the light, diffuse, ambient, fog end with 1 /
        // (end - start), and the zero that clamps the lighting.
        const float rest[5][4] = {{lx / len, ly / len, lz / len, 0},
                                  {0.9f, 0.9f, 0.8f, 1},
                                  {0.25f, 0.25f, 0.25f, 0},
                                  {40.0f, 1.0f / 30.0f, 0, 0},
                                  {0, 1, 0, 0}};
        std::memcpy(c[4], rest, sizeof(rest));
        dev->SetVertexShaderConstant(0, c, 9);
        dev->SetVertexShader(vs);
        dev->SetPixelShader(ps);
    }
    // Everything is unbound before it is deleted or released, and the device goes after its
    // resources. The shader handles stay 0 when the scene was built without programs.
    ~Scene() {
        dev->SetPixelShader(0);
        dev->SetVertexShader(kFvf);
        if (ps) dev->DeletePixelShader(ps);
        if (vs) dev->DeleteVertexShader(vs);
        dev->SetTexture(0, nullptr);
        dev->SetTexture(1, nullptr);
        dev->SetStreamSource(0, nullptr, 0);
        dev->SetIndices(nullptr, 0);
        tex[0]->Release();
        tex[1]->Release();
        vb->Release();
        ib->Release();
        dev->Release();
        d3d->Release();
    }
    void Frame() {
        // The depth clear is needed every frame: depths left from the nearest layer would reject
        // the two behind it. The colour equals the fog colour. The draw lambda in
        // raster_native.cpp repeats these calls without Present, so keep the two alike.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808890, 1.0f, 0);
        dev->BeginScene();
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertices, 0, triangles);
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
    }
};

}  // namespace rasterbench
