// Test support for the rasteriser's tests: vertices of the two kinds the tests draw, the
// matrices they use, and a device (DeviceTest) with a target cleared, no culling and the diffuse
// colour drawn, with helpers that read its pixels and draw rectangles and textures. The helpers
// lie in namespace rastertest, where each test file puts its tests too.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/d3d8/d3d8.h"
#include "port/d3d8/devicetest.h"
#include "port/d3d8/format.h"

namespace rastertest {

inline DWORD asDword(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

struct TLVertex {  // XYZRHW | DIFFUSE | SPECULAR | TEX1
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};
constexpr DWORD kTLFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

struct LVertex {  // XYZ | NORMAL | DIFFUSE | TEX1
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kLFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

inline D3DMATRIX identity() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// Left-handed perspective projection mapping eye z in [zn, zf] to depth [0, 1].
inline D3DMATRIX perspective(float fovY, float aspect, float zn, float zf) {
    D3DMATRIX m{};
    float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
    m.m[0][0] = xs;
    m.m[1][1] = ys;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

inline int byteOf(float v) { return (int)(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f); }

class Raster : public DeviceTest {
protected:
    void Create(UINT w, UINT h, D3DFORMAT depth = D3DFMT_D24S8, D3DFORMAT colour = D3DFMT_A8R8G8B8) {
        CreateDevice(w, h, colour, depth);
        if (HasFatalFailure()) return;
        DWORD clear = D3DCLEAR_TARGET;
        if (depth != D3DFMT_UNKNOWN) clear |= D3DCLEAR_ZBUFFER;
        if (D3D8Fmt_StencilBits(depth)) clear |= D3DCLEAR_STENCIL;
        ASSERT_EQ(dev->Clear(0, nullptr, clear, 0, 1.0f, 0), D3D_OK);
        // Plain colour from the diffuse, no culling.
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    IDirect3DSurface8* Target() const { return dev->State().renderTarget; }
    uint32_t At(UINT x, UINT y) const {
        IDirect3DSurface8* rt = Target();
        D3DFORMAT f = rt->Format();
        return D3D8Fmt_ToArgb(f, D3D8Fmt_Read(f, rt->Bits() + y * rt->Pitch() + x * (D3D8Fmt_Bits(f) / 8)));
    }
    uint32_t StencilAt(UINT x, UINT y) const {
        IDirect3DSurface8* ds = dev->State().depthStencil;
        return D3D8Fmt_UnpackStencil(ds->Format(), D3D8Fmt_Read(ds->Format(), ds->Bits() + y * ds->Pitch() + x * 4));
    }
    // A screen rectangle [x0, x1) x [y0, y1) as two pre-transformed triangles.
    void Rect(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f, D3DCOLOR specular = 0xFF000000,
              float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        TLVertex q[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, colour, specular, u0, v0},
                         {x1 - 0.5f, y0 - 0.5f, z, 1, colour, specular, u1, v0},
                         {x0 - 0.5f, y1 - 0.5f, z, 1, colour, specular, u0, v1},
                         {x1 - 0.5f, y1 - 0.5f, z, 1, colour, specular, u1, v1}};
        ASSERT_EQ(dev->SetVertexShader(kTLFvf), D3D_OK);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TLVertex)), D3D_OK);
    }
    IDirect3DTexture8* Texture(UINT w, UINT h, D3DFORMAT f, const std::vector<uint32_t>& argb, UINT levels = 1) {
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(dev->CreateTexture(w, h, levels, 0, f, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        UINT bytes = D3D8Fmt_Bits(f) / 8;
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                D3D8Fmt_Write(f, (uint8_t*)lr.pBits + y * lr.Pitch + x * bytes, D3D8Fmt_FromArgb(f, argb[y * w + x]));
        EXPECT_EQ(t->UnlockRect(0), D3D_OK);
        return t;
    }

};

// Numbers in [lo, hi) from a linear congruential sequence, the same on every run.
struct Lcg {
    uint32_t seed;
    float operator()(float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / 16777216.0f;
    }
};

}  // namespace rastertest
