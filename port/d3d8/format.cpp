/*
 * Describes pixel formats by size and channel layout, and converts single pixels between those
 * layouts and A8R8G8B8 or depth and stencil values. The colour conversions share one table,
 * channelsOf, and the depth conversions share the bit counts of D3D8Fmt_DepthBits and
 * D3D8Fmt_StencilBits. Read and Write move raw pixel values to and from memory, and the
 * conversions work on those values, so storing a colour takes FromArgb and then Write. Nothing
 * here keeps state, and the answer for an unsupported format is 0 or false.
 */
#include "port/d3d8/format.h"

#include <cmath>
#include <cstring>

namespace {

// Width and lowest bit of each channel within the pixel value. A width of 0 means the format lacks
// that channel, and its shift is then not significant.
struct Channels {
    uint8_t aBits, aShift, rBits, rShift, gBits, gShift, bBits, bShift;
};

// Leaves *c unset when it returns false, so callers must test the result first.
bool channelsOf(D3DFORMAT f, Channels* c) {
    switch (f) {
        case D3DFMT_A8R8G8B8: *c = {8, 24, 8, 16, 8, 8, 8, 0}; return true;
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R8G8B8: *c = {0, 0, 8, 16, 8, 8, 8, 0}; return true;
        case D3DFMT_R5G6B5: *c = {0, 0, 5, 11, 6, 5, 5, 0}; return true;
        case D3DFMT_X1R5G5B5: *c = {0, 0, 5, 10, 5, 5, 5, 0}; return true;
        case D3DFMT_A1R5G5B5: *c = {1, 15, 5, 10, 5, 5, 5, 0}; return true;
        case D3DFMT_A4R4G4B4: *c = {4, 12, 4, 8, 4, 4, 4, 0}; return true;
        case D3DFMT_X4R4G4B4: *c = {0, 0, 4, 8, 4, 4, 4, 0}; return true;
        case D3DFMT_R3G3B2: *c = {0, 0, 3, 5, 3, 2, 2, 0}; return true;
        case D3DFMT_A8R3G3B2: *c = {8, 8, 3, 5, 3, 2, 2, 0}; return true;
        case D3DFMT_A8: *c = {8, 0, 0, 0, 0, 0, 0, 0}; return true;
        default: return false;
    }
}

uint32_t narrow(uint32_t v8, int bits) { return bits ? v8 >> (8 - bits) : 0; }

// Repeats the channel's bits until at least 8 are filled, so 0 stays 0 and the largest value
// becomes 0xFF. The 5-bit value 10110 becomes 1011010110, and dropping the 2 surplus low bits
// gives 10110101. v must fit in `bits`. The test for 0 is needed because the loop would not
// advance and the division below would be by zero.
uint32_t widen(uint32_t v, int bits) {
    if (bits == 0) return 0;
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += bits) out = (out << bits) | v;
    // Shift the repeated pattern so its top bits are the channel's bits.
    int total = ((8 + bits - 1) / bits) * bits;
    return (out >> (total - 8)) & 0xFF;
}

}  // namespace

UINT D3D8Fmt_Bits(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A2B10G10R10:
        case D3DFMT_G16R16:
        case D3DFMT_X8L8V8U8:
        case D3DFMT_Q8W8V8U8:
        case D3DFMT_V16U16:
        case D3DFMT_W11V11U10:
        case D3DFMT_A2W10V10U10:
        case D3DFMT_D32:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
        case D3DFMT_INDEX32: return 32;
        case D3DFMT_R8G8B8: return 24;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_A8P8:
        case D3DFMT_A8L8:
        case D3DFMT_V8U8:
        case D3DFMT_L6V5U5:
        case D3DFMT_UYVY:
        case D3DFMT_YUY2:
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D15S1:
        case D3DFMT_D16:
        case D3DFMT_INDEX16: return 16;
        case D3DFMT_R3G3B2:
        case D3DFMT_A8:
        case D3DFMT_P8:
        case D3DFMT_L8:
        case D3DFMT_A4L4: return 8;
        // A DXT1 block takes 8 bytes for 16 texels, hence 4 bits; the other DXT blocks take 16
        // bytes, hence 8.
        case D3DFMT_DXT1: return 4;
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5: return 8;
        default: return 0;
    }
}

bool D3D8Fmt_IsBlock(D3DFORMAT f) {
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

bool D3D8Fmt_IsDepth(D3DFORMAT f) { return D3D8Fmt_DepthBits(f) != 0; }

UINT D3D8Fmt_DepthBits(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D16: return 16;
        case D3DFMT_D15S1: return 15;
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4: return 24;
        case D3DFMT_D32: return 32;
        default: return 0;
    }
}

UINT D3D8Fmt_StencilBits(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_D15S1: return 1;
        case D3DFMT_D24S8: return 8;
        case D3DFMT_D24X4S4: return 4;
        default: return 0;
    }
}

UINT D3D8Fmt_Pitch(D3DFORMAT f, UINT width) {
    // Partial blocks count as whole ones: a DXT1 row 5 texels wide has 2 blocks, 16 bytes. Block
    // formats must leave here, because DXT1's 4 bits would divide to 0 bytes below.
    if (D3D8Fmt_IsBlock(f)) return ((width + 3) / 4) * (f == D3DFMT_DXT1 ? 8 : 16);
    return width * (D3D8Fmt_Bits(f) / 8);
}

// Rounds up as well, so a mip level 1 or 2 texels high still has one row of blocks.
UINT D3D8Fmt_Rows(D3DFORMAT f, UINT height) { return D3D8Fmt_IsBlock(f) ? (height + 3) / 4 : height; }

bool D3D8Fmt_IsColour(D3DFORMAT f) {
    Channels c;
    return channelsOf(f, &c);
}

// For R5G6B5, 0xFF783C40 narrows to red 15, green 15 and blue 8, giving 0x79E8. Bits outside the
// format's channels stay 0.
uint32_t D3D8Fmt_FromArgb(D3DFORMAT f, uint32_t argb) {
    Channels c;
    if (!channelsOf(f, &c)) return 0;
    uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return (narrow(a, c.aBits) << c.aShift) | (narrow(r, c.rBits) << c.rShift) |
           (narrow(g, c.gBits) << c.gShift) | (narrow(b, c.bBits) << c.bShift);
}

// 0x79E8 in R5G6B5 comes back as 0xFF7B3C42: the bits lost to truncation are not restored, but
// narrowing again gives the same pixel. An unsupported format gives 0, which is also a valid
// colour; D3D8Fmt_IsColour tells the two apart.
uint32_t D3D8Fmt_ToArgb(D3DFORMAT f, uint32_t p) {
    Channels c;
    if (!channelsOf(f, &c)) return 0;
    auto field = [p](int bits, int shift) { return bits ? (p >> shift) & ((1u << bits) - 1) : 0u; };
    uint32_t a = c.aBits ? widen(field(c.aBits, c.aShift), c.aBits) : 0xFF;
    uint32_t r = widen(field(c.rBits, c.rShift), c.rBits);
    uint32_t g = widen(field(c.gBits, c.gShift), c.gBits);
    uint32_t b = widen(field(c.bBits, c.bShift), c.bBits);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Chosen by size alone, so it serves 16-bit and 32-bit depth values as well as colours. Going
// through bytes or memcpy means p needs no alignment.
uint32_t D3D8Fmt_Read(D3DFORMAT f, const uint8_t* p) {
    switch (D3D8Fmt_Bits(f)) {
        case 8: return p[0];
        case 16: return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
        case 24: return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
        case 32: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default: return 0;
    }
}

// Bits of v above the format's size are dropped.
void D3D8Fmt_Write(D3DFORMAT f, uint8_t* p, uint32_t v) {
    switch (D3D8Fmt_Bits(f)) {
        case 8: p[0] = (uint8_t)v; break;
        case 16: p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); break;
        case 24: p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); p[2] = (uint8_t)(v >> 16); break;
        case 32: std::memcpy(p, &v, 4); break;
        default: break;
    }
}

// In D24S8, z = 0.5 scales to 8388607.5 and rounds to 0x800000; with stencil 0x1FF, masked to
// 0xFF, the result is 0x800000FF. Out-of-range z is clamped to 0..1.
uint32_t D3D8Fmt_PackDepth(D3DFORMAT f, float z, DWORD stencil) {
    UINT db = D3D8Fmt_DepthBits(f), sb = D3D8Fmt_StencilBits(f);
    if (db == 0) return 0;
    if (!(z > 0.0f)) z = 0.0f;  // also NaN
    if (z > 1.0f) z = 1.0f;
    // 32 bits are handled apart because shifting a 32-bit 1 by 32 is undefined. The scale is a
    // double since a float cannot hold 4294967295 exactly.
    double maxDepth = db == 32 ? 4294967295.0 : (double)((1u << db) - 1);
    uint32_t d = (uint32_t)(uint64_t)std::llround(z * maxDepth);
    if (db == 32) return d;
    // Depth fills the top of the word: bits 8-31 for the 24-bit formats, 1-15 for D15S1.
    UINT lowBits = (D3D8Fmt_Bits(f) == 32 ? 32 : 16) - db;
    uint32_t s = sb ? (stencil & ((1u << sb) - 1)) : 0;
    return (d << lowBits) | s;
}

// Divides by the same maximum that packing multiplies by, so a full depth field reads back as
// exactly 1.0. The shift discards the stencil and unused bits first.
float D3D8Fmt_UnpackDepth(D3DFORMAT f, uint32_t v) {
    UINT db = D3D8Fmt_DepthBits(f);
    if (db == 0) return 0.0f;
    if (db == 32) return (float)(v / 4294967295.0);
    UINT lowBits = (D3D8Fmt_Bits(f) == 32 ? 32 : 16) - db;
    return (float)((double)(v >> lowBits) / (double)((1u << db) - 1));
}

DWORD D3D8Fmt_UnpackStencil(D3DFORMAT f, uint32_t v) {
    UINT sb = D3D8Fmt_StencilBits(f);
    // For D24X4S4 only bits 0-3 count, so a low byte of 0xAB gives 0xB; formats without stencil
    // give 0 whatever their low bits hold.
    return sb ? v & ((1u << sb) - 1) : 0;
}
