// The utility library's surface saver: writes a surface (or a rectangle of it) as an image file.
// Only the BMP file format is offered, for 32-bit surfaces, which is what the game saves.
#pragma once

#include "port/d3d8/d3d8.h"

enum D3DXIMAGE_FILEFORMAT {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
};

// D3D_OK, or D3DERR_INVALIDCALL for an unsupported format or surface, a rectangle outside the
// surface, or a file that cannot be written.
HRESULT D3DXSaveSurfaceToFile(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface,
                              const PALETTEENTRY* palette, const RECT* rect);
