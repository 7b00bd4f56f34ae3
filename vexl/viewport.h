// One view onto a render target: its rectangle, projection, view matrix, clear colour and
// depth. So far: the record, its making and deleting by the owner, and the view matrices of the
// view being drawn, which render programs read by name.
#pragma once

#include <cstdint>

#include "port/d3d8/d3d8.h"
#include "vexl/rendercontext.h"
#include "vexl/transform.h"

namespace Vexl {

class TextureRenderContext;

class ViewPort {
public:
    ViewPort(RenderContext* owner, TextureRenderContext* textureOwner, ViewPort* next);

    RenderContext* GetOwner() const { return mpOwner; }
    TextureRenderContext* GetTextureOwner() const { return mpTextureOwner; }
    ViewPort* GetNext() const { return mpNext; }
    void SetNext(ViewPort* next) { mpNext = next; }
    void SetCullFlag(uint32_t value) { mpSettings->mCullFlag = value; }
    uint32_t GetCullFlag() const { return mpSettings->mCullFlag; }
    void SetClearColour(Colour colour) { mpSettings->mClearColour = colour; }
    Colour GetClearColour() const { return mpSettings->mClearColour; }
    Transform* GetViewMatrix() { return &mView; }
    Transform* GetProjectionMatrix() { return &mProjection; }
    Transform* GetViewProjectionMatrix() { return &mViewProjection; }

    // Registers the six matrices below in the loader's global symbol pool.
    static void RegisterMatrixSymbols();
    static void UnregisterMatrixSymbols();

    // The matrices of the view being drawn.
    static Transform gpProjectionMatrix;
    static Transform gpViewMatrix;
    static Transform gpModelMatrix;
    static Transform gpModelViewMatrix;
    static Transform gpViewProjectionMatrix;
    static Transform gpModelViewProjectionMatrix;

private:
    friend class RenderContext;
    ViewPort* mpSettings;
    uintptr_t mSuspendedView;
    uint32_t mCullFlag;
    D3DVIEWPORT8 mRect;
    RenderContext* mpOwner;
    TextureRenderContext* mpTextureOwner;
    uint32_t mProjectionKind;
    Colour mClearColour;
    Transform mProjection;
    Transform mView;
    Transform mViewProjection;
    float mProjectionParams[4];
    float mClipAdjust[6];
    float mSidePlanes[8];
    float mEdgeRatios[4];
    float mClearDepth;
    uint8_t mInView;
    ViewPort* mpNext;
};

}  // namespace Vexl
