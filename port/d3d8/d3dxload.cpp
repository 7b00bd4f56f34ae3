/*
 * Copies a rectangle of caller memory into a surface without converting it. The arguments are
 * checked against the surface's description before it is locked, so a refused call writes nothing,
 * and the copy then walks storage rows, which are rows of 4x4 blocks for block formats.
 */
#include "port/d3d8/d3dxload.h"

#include <cstring>

#include "port/d3d8/format.h"

namespace {

bool Inside(const RECT& r, UINT width, UINT height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && UINT(r.right) <= width &&
           UINT(r.bottom) <= height;
}

}  // namespace

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface8* destination, const PALETTEENTRY*, const RECT* destinationRect,
                                  const void* source, D3DFORMAT sourceFormat, UINT sourcePitch,
                                  const PALETTEENTRY*, const RECT* sourceRect, DWORD filter, D3DCOLOR colourKey) {
    if (!destination || !source || !sourceRect || filter != D3DX_FILTER_NONE || colourKey) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    destination->GetDesc(&desc);
    if (desc.Format != sourceFormat) return D3DERR_INVALIDCALL;
    const RECT whole = {0, 0, LONG(desc.Width), LONG(desc.Height)};
    const RECT& to = destinationRect ? *destinationRect : whole;
    const LONG width = sourceRect->right - sourceRect->left, height = sourceRect->bottom - sourceRect->top;
    // The source size needs no test of its own, since it must equal the destination's, which
    // Inside has shown to be positive. How far the source memory reaches is the caller's
    // responsibility.
    if (!Inside(to, desc.Width, desc.Height) || width != to.right - to.left || height != to.bottom - to.top ||
        sourceRect->left < 0 || sourceRect->top < 0)
        return D3DERR_INVALIDCALL;
    const bool block = D3D8Fmt_IsBlock(desc.Format);
    // Or-ing the four corners tests them together: 8 | 6 leaves low bits 2, so one offset off the
    // 4-pixel grid refuses the call.
    if (block && ((sourceRect->left | sourceRect->top | to.left | to.top) & 3)) return D3DERR_INVALIDCALL;

    D3DLOCKED_RECT locked;
    HRESULT hr = destination->LockRect(&locked, &to, 0);
    if (FAILED(hr)) return hr;
    const UINT rowBytes = D3D8Fmt_Pitch(desc.Format, UINT(width));
    const UINT rows = D3D8Fmt_Rows(desc.Format, UINT(height));
    const UINT bits = D3D8Fmt_Bits(desc.Format);
    const UINT sourceRow = block ? UINT(sourceRect->top) / 4 : UINT(sourceRect->top);
    const UINT sourceColumnBytes = block ? D3D8Fmt_Pitch(desc.Format, UINT(sourceRect->left))
                                         : UINT(sourceRect->left) * bits / 8;
    const uint8_t* from = static_cast<const uint8_t*>(source) + sourceRow * sourcePitch + sourceColumnBytes;
    // The lock was taken on the destination rectangle, so pBits already points at its corner and
    // no offset is added.
    uint8_t* into = static_cast<uint8_t*>(locked.pBits);
    for (UINT y = 0; y < rows; ++y) std::memcpy(into + y * locked.Pitch, from + y * sourcePitch, rowBytes);
    destination->UnlockRect();
    return D3D_OK;
}
