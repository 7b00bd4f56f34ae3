// Pixel formats of the software device: sizes, pitches and conversion to and from 32-bit
// A8R8G8B8 colour, and the layout of the depth-stencil formats.
#pragma once

#include "port/d3d8/d3d8.h"

// Bits per pixel; 4 or 8 for the block formats (per texel), 0 for formats the device
// does not store.
UINT D3D8Fmt_Bits(D3DFORMAT f);
bool D3D8Fmt_IsBlock(D3DFORMAT f);    // DXT1..DXT5: 4 x 4 texel blocks
bool D3D8Fmt_IsDepth(D3DFORMAT f);
UINT D3D8Fmt_DepthBits(D3DFORMAT f);
UINT D3D8Fmt_StencilBits(D3DFORMAT f);
// Bytes of one row (one row of blocks for DXT), tightly packed.
UINT D3D8Fmt_Pitch(D3DFORMAT f, UINT width);
// Rows of the pitch in a surface of the given height (rows of blocks for DXT).
UINT D3D8Fmt_Rows(D3DFORMAT f, UINT height);

// Colour formats the device can convert (not block, depth or palette formats).
bool D3D8Fmt_IsColour(D3DFORMAT f);
// A8R8G8B8 to the format's pixel value (channels truncated) and back (channels widened by
// repeating their bits; formats without alpha read as opaque, A8 reads as black).
uint32_t D3D8Fmt_FromArgb(D3DFORMAT f, uint32_t argb);
uint32_t D3D8Fmt_ToArgb(D3DFORMAT f, uint32_t pixel);
// Pixel value at p for formats of 1 to 4 bytes.
uint32_t D3D8Fmt_Read(D3DFORMAT f, const uint8_t* p);
void D3D8Fmt_Write(D3DFORMAT f, uint8_t* p, uint32_t value);

// Depth formats keep depth in the high bits and stencil in the low bits.
uint32_t D3D8Fmt_PackDepth(D3DFORMAT f, float z, DWORD stencil);
float D3D8Fmt_UnpackDepth(D3DFORMAT f, uint32_t value);
DWORD D3D8Fmt_UnpackStencil(D3DFORMAT f, uint32_t value);
