/*
 * Writes a locked surface rectangle as an uncompressed BMP: a 54-byte header, then the rows from
 * last to first. The arguments are checked before the lock, and once it is held the code runs
 * through to the unlock, whether or not the file could be written.
 */
#include "port/d3d8/d3dxsave.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "port/fs/path.h"

namespace {

// Stores the low byte first, as BMP requires: 0x1234 becomes 34 12.
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

HRESULT D3DXSaveSurfaceToFile(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface,
                              const PALETTEENTRY*, const RECT* rect) {
    if (!file || !surface || format != D3DXIFF_BMP) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
    RECT r = {0, 0, LONG(desc.Width), LONG(desc.Height)};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        r = *rect;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, &r, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    const uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top);
    const uint32_t row = w * 3;
    // BMP rows fill a multiple of four bytes: 5 pixels take 15 bytes and are padded to 16.
    const uint32_t padded = (row + 3) & ~3u;

    // A 24-bit bottom-up bitmap, as most viewers read it.
    uint8_t head[54] = {'B', 'M'};
    put32(head + 2, 54 + padded * h);
    put32(head + 10, 54);
    put32(head + 14, 40);
    put32(head + 18, w);
    put32(head + 22, h);
    put16(head + 26, 1);
    put16(head + 28, 24);
    put32(head + 34, padded * h);
    put32(head + 38, 2835);  // 72 dots per inch
    put32(head + 42, 2835);

    HRESULT result = D3DERR_INVALIDCALL;
    if (FILE* f = Fs_fopen(file, "wb")) {
        bool ok = fwrite(head, sizeof(head), 1, f) == 1;
        std::vector<uint8_t> line(padded, 0);
        for (uint32_t y = h; ok && y-- > 0;) {
            const uint8_t* src = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
            // The first three bytes of a pixel are blue, green and red in memory, the order BMP
            // uses; the fourth is dropped.
            for (uint32_t x = 0; x < w; ++x) memcpy(&line[x * 3], src + x * 4, 3);
            ok = fwrite(line.data(), padded, 1, f) == 1;
        }
        // Buffered data may reach the disk only at the close, so its failure counts as a failed
        // write.
        if (fclose(f) != 0) ok = false;
        if (ok) result = D3D_OK;
    }
    surface->UnlockRect();
    return result;
}
