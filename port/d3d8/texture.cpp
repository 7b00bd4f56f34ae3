// Texture contents for the sampler: every texture format decoded to A8R8G8B8, DXT blocks as
// the block format defines them.
#include <cstring>

#include "port/d3d8/format.h"
#include "port/d3d8/raster.h"

namespace {

uint32_t expand565(uint16_t c, int* r, int* g, int* b) {
    int r5 = (c >> 11) & 31, g6 = (c >> 5) & 63, b5 = c & 31;
    *r = (r5 << 3) | (r5 >> 2);
    *g = (g6 << 2) | (g6 >> 4);
    *b = (b5 << 3) | (b5 >> 2);
    return 0;
}

uint32_t argb(int a, int r, int g, int b) {
    return ((uint32_t)a << 24) | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

// The colour half shared by all three formats. DXT1 blocks with colour0 <= colour1 have three
// colours and transparent black; DXT3 and DXT5 always use four colours.
void colourBlock(const uint8_t* p, bool dxt1, uint32_t out[16]) {
    uint16_t c0 = (uint16_t)(p[0] | (p[1] << 8)), c1 = (uint16_t)(p[2] | (p[3] << 8));
    int r[4], g[4], b[4], a[4] = {255, 255, 255, 255};
    expand565(c0, &r[0], &g[0], &b[0]);
    expand565(c1, &r[1], &g[1], &b[1]);
    if (!dxt1 || c0 > c1) {
        r[2] = (2 * r[0] + r[1]) / 3;
        g[2] = (2 * g[0] + g[1]) / 3;
        b[2] = (2 * b[0] + b[1]) / 3;
        r[3] = (r[0] + 2 * r[1]) / 3;
        g[3] = (g[0] + 2 * g[1]) / 3;
        b[3] = (b[0] + 2 * b[1]) / 3;
    } else {
        r[2] = (r[0] + r[1]) / 2;
        g[2] = (g[0] + g[1]) / 2;
        b[2] = (b[0] + b[1]) / 2;
        r[3] = g[3] = b[3] = a[3] = 0;
    }
    uint32_t bits = (uint32_t)p[4] | ((uint32_t)p[5] << 8) | ((uint32_t)p[6] << 16) | ((uint32_t)p[7] << 24);
    for (int i = 0; i < 16; ++i) {
        int k = (bits >> (2 * i)) & 3;
        out[i] = argb(a[k], r[k], g[k], b[k]);
    }
}

void setAlpha(uint32_t& px, int a) { px = (px & 0x00FFFFFFu) | ((uint32_t)a << 24); }

}  // namespace

void D3D8_DecodeDxtBlock(D3DFORMAT f, const uint8_t* p, uint32_t out[16]) {
    if (f == D3DFMT_DXT1) {
        colourBlock(p, true, out);
        return;
    }
    colourBlock(p + 8, false, out);
    if (f == D3DFMT_DXT2 || f == D3DFMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            int a4 = (p[i / 2] >> (4 * (i & 1))) & 15;
            setAlpha(out[i], a4 * 17);
        }
        return;
    }
    // DXT4/5: two end points and eight (or six plus 0 and 255) steps, 3-bit indices.
    int a[8];
    a[0] = p[0];
    a[1] = p[1];
    if (a[0] > a[1]) {
        for (int i = 1; i <= 6; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
    } else {
        for (int i = 1; i <= 4; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= (uint64_t)p[2 + i] << (8 * i);
    for (int i = 0; i < 16; ++i) setAlpha(out[i], a[(bits >> (3 * i)) & 7]);
}

namespace {

// Decodes `bits`, laid out as the surface's pixels, into its copy.
void decodeInto(IDirect3DSurface8* s, const uint8_t* bits, const PALETTEENTRY* palette) {
    IDirect3DSurface8::Decoded& d = s->DecodedCopy();
    D3DFORMAT f = s->Format();
    bool paletted = f == D3DFMT_P8;
    UINT w = s->Width(), h = s->Height();
    d.argb.assign((size_t)w * h, 0xFF000000u);
    UINT pitch = s->Pitch();
    if (D3D8Fmt_IsBlock(f)) {
        UINT blockBytes = f == D3DFMT_DXT1 ? 8 : 16;
        uint32_t texels[16];
        for (UINT by = 0; by < (h + 3) / 4; ++by)
            for (UINT bx = 0; bx < (w + 3) / 4; ++bx) {
                D3D8_DecodeDxtBlock(f, bits + (size_t)by * pitch + (size_t)bx * blockBytes, texels);
                for (UINT y = 0; y < 4 && by * 4 + y < h; ++y)
                    for (UINT x = 0; x < 4 && bx * 4 + x < w; ++x)
                        d.argb[(size_t)(by * 4 + y) * w + bx * 4 + x] = texels[y * 4 + x];
            }
    } else if (paletted) {
        if (palette)
            for (UINT y = 0; y < h; ++y)
                for (UINT x = 0; x < w; ++x) {
                    const PALETTEENTRY& e = palette[bits[(size_t)y * pitch + x]];
                    d.argb[(size_t)y * w + x] = argb(e.peFlags, e.peRed, e.peGreen, e.peBlue);
                }
    } else if (D3D8Fmt_IsColour(f)) {
        UINT bytes = D3D8Fmt_Bits(f) / 8;
        for (UINT y = 0; y < h; ++y) {
            const uint8_t* row = bits + (size_t)y * pitch;
            uint32_t* o = &d.argb[(size_t)y * w];
            if (f == D3DFMT_A8R8G8B8) {
                std::memcpy(o, row, (size_t)w * 4);
            } else {
                for (UINT x = 0; x < w; ++x) o[x] = D3D8Fmt_ToArgb(f, D3D8Fmt_Read(f, row + x * bytes));
            }
        }
    }
    // Rows of width + 1 texels and one row more, the extra column and row repeating the first:
    // the samplers read a texel with its right and lower neighbours, wrapping or not, as they lie.
    std::vector<uint32_t>& a = d.argb;
    a.resize((size_t)(w + 1) * (h + 1));
    for (UINT y = h; y-- > 0;) {  // the last row first, each moving no further than its place
        uint32_t* row = &a[(size_t)y * (w + 1)];
        std::memmove(row, &a[(size_t)y * w], (size_t)w * 4);
        row[w] = row[0];
    }
    std::memcpy(&a[(size_t)h * (w + 1)], &a[0], (size_t)(w + 1) * 4);
}

}  // namespace

const uint32_t* D3D8_SurfaceArgb(IDirect3DSurface8* s, const PALETTEENTRY* palette, uint32_t paletteGeneration) {
    IDirect3DSurface8::Decoded& d = s->DecodedCopy();
    if (d.pending) D3D8_FinishDraws();  // the queue decodes it when it sends the scene that reads it
    bool paletted = s->Format() == D3DFMT_P8;
    if (d.generation == s->Generation() && !d.argb.empty() &&
        (!paletted || (d.palette == palette && d.paletteGeneration == paletteGeneration)))
        return d.argb.data();
    s->AwaitReaders();  // the copy is about to change
    decodeInto(s, s->Bits(), palette);
    d.generation = s->Generation();
    d.palette = palette;
    d.paletteGeneration = paletteGeneration;
    return d.argb.data();
}

void D3D8_DecodePending(IDirect3DSurface8* s) {
    IDirect3DSurface8::Decoded& d = s->DecodedCopy();
    d.pending = false;
    decodeInto(s, s->DrawBits(), d.palette);
}
