// The utility library's surface load from memory, for the one case the game uses: source and
// destination of the same format, no filtering, no colour key. Rows are copied as they stand
// (block rows for DXT formats, indices for P8).
#pragma once

#include "port/d3d8/d3d8.h"

enum : DWORD {
    D3DX_FILTER_NONE = 1,
};

// D3D_OK; D3DERR_INVALIDCALL for a null surface or source, a format other than the surface's,
// a filter other than D3DX_FILTER_NONE, a colour key, or rectangles that differ in size or lie
// outside the surface; the lock's failure when the surface cannot be locked.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                                  const RECT* destinationRect, const void* source, D3DFORMAT sourceFormat,
                                  UINT sourcePitch, const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                  DWORD filter, D3DCOLOR colourKey);
