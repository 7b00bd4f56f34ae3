// A drawing target made of textures. So far: the object the device keeps in its list, its
// size and surfaces, and its views.
#pragma once

#include "port/d3d8/d3d8.h"

namespace Vexl {

class Device;
class ViewPort;

class TextureRenderContext {
public:
    explicit TextureRenderContext(Device* device) : mpDevice(device) {}

    TextureRenderContext* GetNext() const { return mpNext; }
    Device* GetDevice() const { return mpDevice; }

    void GetSize(float* width, float* height) const {
        if (width) *width = (float)mWidth;
        if (height) *height = (float)mHeight;
    }
    IDirect3DSurface8* GetColourSurface() const { return mpColourSurface; }
    IDirect3DSurface8* GetDepthSurface() const { return mpDepthSurface; }

    ViewPort* NewViewPort();
    void DeleteViewPort(ViewPort* view);
    ViewPort* GetCurrentView() const { return mpCurrentView; }
    void SetCurrentView(ViewPort* view) { mpCurrentView = view; }
    ViewPort* GetViewList() const { return mpViews; }

    // Around a device reset: the surfaces every texture render context holds of its textures.
    static void ReleaseColourSurfaces();
    static void ReleaseDepthSurfaces();
    static void RestoreColourSurfaces();
    static void RestoreDepthSurfaces();

private:
    friend class Device;
    TextureRenderContext* mpNext = nullptr;
    Device* mpDevice;
    uint32_t mWidth = 0, mHeight = 0;
    IDirect3DSurface8* mpColourSurface = nullptr;
    IDirect3DSurface8* mpDepthSurface = nullptr;
    ViewPort* mpCurrentView = nullptr;
    ViewPort* mpViews = nullptr;
};

}  // namespace Vexl
