// Copies of what the render context drew: TGA files, memory images and BMP files of the display.
#include <cstdio>
#include <cstring>

#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "port/d3d8/d3dxsave.h"
#include "port/fs/path.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"

namespace Vexl {

namespace {

// Bytes per pixel of a memory image, from the front-buffer depth.
uint32_t ImageBytesPerPixel(uint32_t depth) { return depth <= 16 ? 2 : depth <= 24 ? 3 : 4; }

// GetBackBuffer adds a reference, so a caller that gets a surface must release it. On failure the
// given text is reported and null returned.
IDirect3DSurface8* GetBackBuffer0(const char* failure) {
    IDirect3DSurface8* surface = nullptr;
    if (!gD3DDevice || FAILED(gD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface)) || !surface) {
        SYS_printf("%s", failure);
        return nullptr;
    }
    return surface;
}

}  // namespace

// Writes the back buffer as an uncompressed TGA. With opaque set, the alpha bytes are changed in
// the locked back buffer itself, not in a copy, so they stay 0xFF after the call.
bool RenderContextExtension::TakeSnapShot(const char* name, bool opaque) {
    IDirect3DSurface8* surface = GetBackBuffer0("Get back buffer call failed while taking snapshot");
    if (!surface) return false;
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    // Only 32-bit back buffers are written.
    if (mpOwner->mFrontBufferDepth <= 24) {
        surface->Release();
        return false;
    }
    D3DLOCKED_RECT locked;
    // Fails when the back buffer was not created lockable. The file is opened only after this, so
    // a refused lock leaves no file behind.
    if (FAILED(surface->LockRect(&locked, nullptr, 0))) {
        surface->Release();
        return false;
    }
    uint8_t header[18] = {};
    // Type 2 is uncompressed true colour. Width and height follow as 16-bit values, low byte
    // first: 640 is 0x0280, stored as 0x80, 0x02.
    header[2] = 2;
    header[12] = uint8_t(desc.Width);
    header[13] = uint8_t(desc.Width >> 8);
    header[14] = uint8_t(desc.Height);
    header[15] = uint8_t(desc.Height >> 8);
    header[16] = uint8_t(mpOwner->mFrontBufferDepth);
    header[17] = 0x28;  // 8 alpha bits, first row at the top
    FILE* file = name ? Fs_fopen(name, "wb") : nullptr;
    if (!file) {
        surface->UnlockRect();
        surface->Release();
        return false;
    }
    fwrite(header, sizeof(header), 1, file);
    uint8_t* bits = static_cast<uint8_t*>(locked.pBits);
    if (opaque)
        for (uint32_t y = 0; y < desc.Height; ++y) {
            uint8_t* row = bits + size_t(y) * size_t(locked.Pitch);
            for (uint32_t x = 0; x < desc.Width; ++x) row[x * 4 + 3] = 0xFF;
        }
    // Written row by row because Pitch may be larger than the pixels of a row. At 640 x 480 the
    // file has 18 + 640 * 480 * 4 = 1228818 bytes.
    for (uint32_t y = 0; y < desc.Height; ++y) fwrite(bits + size_t(y) * size_t(locked.Pitch), desc.Width * 4, 1, file);
    fclose(file);
    surface->UnlockRect();
    surface->Release();
    return true;
}

// The block returned is the caller's to free, with its full size: 800 x 600 at 4 bytes per pixel
// is 1920000. Null means that no surface was had or that its size differs from the context's.
void* RenderContextExtension::TakeSnapShotToMemory() {
    const uint32_t b = ImageBytesPerPixel(mpOwner->mFrontBufferDepth);
    IDirect3DSurface8* surface = GetBackBuffer0("Get back buffer call failed while taking snapshot to memory");
    if (!surface) return nullptr;
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    // The surface was needed only for its size; CopyBackBufferToMemory fetches it again for the
    // pixels.
    surface->Release();
    // The block is sized by the context; a back buffer of another size would overrun it.
    bool fits = true;
    if (desc.Width != mpOwner->mWidth) {
        SYS_printf("Vexl Error -- RenderContextExtension::TakeSnapShotToMemory -- Contact Vexl Support\n");
        fits = false;
    }
    if (desc.Height != mpOwner->mHeight) {
        SYS_printf("Vexl Error -- RenderContextExtension::TakeSnapShotToMemory -- Contact Vexl Support\n");
        fits = false;
    }
    if (!fits) return nullptr;
    void* image = Alloc(b * mpOwner->mWidth * mpOwner->mHeight, "Image Buffer");
    void* destination = image;
    CopyBackBufferToMemory(&destination);
    return image;
}

// The block at *destination must hold width * height pixels of the back buffer. The pointer itself
// is not moved, and a null at either level copies nothing.
void RenderContextExtension::CopyBackBufferToMemory(void** destination) {
    const uint32_t b = ImageBytesPerPixel(mpOwner->mFrontBufferDepth);
    IDirect3DSurface8* surface = GetBackBuffer0("Get back buffer call failed while taking snapshot to memory");
    if (!surface) return;
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, nullptr, 0))) {
        surface->Release();
        return;
    }
    if (destination && *destination) {
        uint8_t* to = static_cast<uint8_t*>(*destination);
        const uint8_t* from = static_cast<const uint8_t*>(locked.pBits);
        for (uint32_t y = 0; y < desc.Height; ++y) {
            MEM_copy(to, from, b * desc.Width);
            // The two sides advance differently: the image is packed, while the surface's rows lie
            // Pitch bytes apart.
            to += b * desc.Width;
            from += locked.Pitch;
        }
    }
    surface->UnlockRect();
    surface->Release();
}

// Works without a lockable back buffer, since the pixels are copied to a surface of its own.
// GetFrontBuffer delivers the whole display as A8R8G8B8, hence the display mode's size and that
// format.
bool RenderContextExtension::TakeFrontBufferSnapShot(const char* name) {
    D3DDISPLAYMODE mode;
    if (!gD3DDevice || FAILED(gD3DDevice->GetDisplayMode(&mode))) return false;
    IDirect3DSurface8* image = nullptr;
    if (FAILED(gD3DDevice->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &image)) || !image)
        return false;
    if (FAILED(gD3DDevice->GetFrontBuffer(image))) {
        image->Release();
        return false;
    }
    // The result is kept until the surface is released, so both outcomes free it.
    HRESULT saved = D3DXSaveSurfaceToFile(name, D3DXIFF_BMP, image, nullptr, nullptr);
    image->Release();
    return !FAILED(saved);
}

// On success the TAR belongs to the caller; each failure after its creation deletes it. w and h
// choose the part of the screen, tw and th the size of the texture, and the two are independent.
TAR* RenderContextExtension::CopyBackBufferToTAR(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t tw,
                                                 uint32_t th, uint32_t bits) {
    TAR* tar = TARExtension::CreateTAR(tw, th, bits);
    if (!tar) return nullptr;
    IDirect3DSurface8* target = nullptr;
    if (!tar->GetExtension()->GetSurfaceLevel(0, &target)) {
        TAR::Delete(tar, true);
        return nullptr;
    }
    IDirect3DSurface8* back = nullptr;
    if (!gD3DDevice || FAILED(gD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) {
        target->Release();
        TAR::Delete(tar, true);
        return nullptr;
    }
    // Right and bottom are exclusive, so the last column and row are reachable.
    const int32_t width = int32_t(mpOwner->mWidth), height = int32_t(mpOwner->mHeight);
    // With a 640-wide screen, x = 632 and w = 16 give a right edge of 640, so 8 columns are copied
    // and the remaining texels are not written by the copy.
    RECT rect = {x, y, x + w < width ? x + w : width, y + h < height ? y + h : height};
    POINT at = {0, 0};
    // CopyRects neither scales nor converts: pixels land one to one from the texture's top left
    // corner, and surfaces of different formats make it fail.
    HRESULT result = gD3DDevice->CopyRects(back, &rect, 1, target, &at);
    // Both surface references are dropped before the result is looked at, so the failure path has
    // only the TAR left to delete.
    back->Release();
    target->Release();
    if (FAILED(result)) {
        TAR::Delete(tar, true);
        return nullptr;
    }
    return tar;
}

}  // namespace Vexl
