// A drawing target made of textures: a colour TAR and an optional depth TAR of one size, with
// views of its own. Drawing into it happens between its BeginFrame and EndFrame, inside a frame
// of the render context. Around a device reset its surfaces are given up and taken again.
#pragma once

#include <cstdint>

#include "port/d3d8/d3d8.h"

namespace Vexl {

class Device;
class TAR;
class ViewPort;

class TextureRenderContext {
public:
    explicit TextureRenderContext(Device* device);
    ~TextureRenderContext();
    TextureRenderContext(const TextureRenderContext&) = delete;
    TextureRenderContext& operator=(const TextureRenderContext&) = delete;

    TextureRenderContext* GetNext() const { return mpNext; }
    Device* GetDevice() const { return mpDevice; }

    // The textures become the frame buffers (they must be of one size); true.
    bool SetupFrameBuffers(TAR* colour, TAR* depth);
    // Refused when nested or outside a frame of the render context.
    void BeginFrame();
    void EndFrame();
    bool IsInFrame() const { return mInFrame != 0; }
    void GetSize(float* width, float* height) const;
    TAR* GetColourTAR() const { return mpColour; }
    TAR* GetDepthTAR() const { return mpDepth; }
    // The surfaces a view of this context draws into.
    IDirect3DSurface8* GetColourSurface() const { return mpColourSurface; }
    IDirect3DSurface8* GetDepthSurface() const { return mpDepthSurface; }

    ViewPort* NewViewPort();
    void DeleteViewPort(ViewPort* view);
    ViewPort* GetCurrentView() const { return mpCurrentView; }
    void SetCurrentView(ViewPort* view) { mpCurrentView = view; }
    ViewPort* GetViewList() const { return mpViews; }

private:
    friend class Device;
    friend class TextureRenderContextPrivate;

    TextureRenderContext* mpNext = nullptr;
    Device* mpDevice;
    int32_t mWidth;
    int32_t mHeight;
    int32_t mColourBits;
    int32_t mDepthBits;
    TAR* mpColour;
    TAR* mpDepth;
    IDirect3DSurface8* mpColourSurface;  // level 0 of the colour TAR, with a reference of its own
    IDirect3DSurface8* mpDepthSurface;   // the depth TAR's, not referenced
    uint8_t mInFrame;
    ViewPort* mpViews;
    ViewPort* mpCurrentView;
};

// The restore lists: one front-buffer and one z-buffer record for every context with frame
// buffers, newest first, walked around a device reset.
class TextureRenderContextPrivate {
public:
    // Before the reset: every held colour surface is released.
    static void ReleaseFrontBuffers();
    // After it: colour surfaces are taken again; a context whose TAR lost its texture (or depth
    // surface) loses its record instead.
    static void RestoreFrontBuffers();
    static void RestoreZBuffers();
    // The context's first record of each list goes.
    static void RemoveBuffersToRestore(TextureRenderContext* context);
    static void AddBuffersToRestore(TextureRenderContext* context);
    // Records of the context in each list, for the tests.
    static int CountFrontBuffers(const TextureRenderContext* context);
    static int CountZBuffers(const TextureRenderContext* context);
};

}  // namespace Vexl
