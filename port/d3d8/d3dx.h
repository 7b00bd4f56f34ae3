// The utility library's texture loading and matrix helpers, as the game calls them. Textures
// load from TGA files (uncompressed or run-length, 24 or 32 bits). Matrices are row-major with
// row vectors, left-handed where the name says so.
#pragma once

#include "port/d3d8/d3d8.h"

struct D3DXVECTOR3 {
    float x, y, z;
};

typedef D3DMATRIX D3DXMATRIX;

// One level, A8R8G8B8, managed. D3DERR_INVALIDCALL for bad arguments, D3DXERR_INVALIDDATA
// for a file that cannot be read or is no TGA this loader takes.
enum : HRESULT { D3DXERR_INVALIDDATA = HRESULT(0x88760B59u) };
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, const char* file, IDirect3DTexture8** texture);

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);
// out = m1 x m2; out may be either input.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
