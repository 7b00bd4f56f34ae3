// One view onto a render target: its rectangle, projection, view matrix, clear colour and
// depth, and the begin/end bracket inside which all drawing happens. Views are right-handed:
// the camera looks down negative z. A rectangle that hangs over the target's edge is clipped
// for the device while the projection is scaled and shifted, so the visible part shows what
// the whole requested rectangle would have shown there.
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
    void SetCullEnable(uint32_t value) { mpSettings->mCullEnable = value; }
    uint32_t GetCullEnable() const { return mpSettings->mCullEnable; }
    void SetClearColour(Colour colour) { mpSettings->mClearColour = colour; }
    Colour GetClearColour() const { return mpSettings->mClearColour; }
    Transform* GetViewMatrix() { return &mView; }
    Transform* GetProjectionMatrix() { return &mProjection; }
    Transform* GetViewProjectionMatrix() { return &mViewProjection; }
    void GetPerspective(float* fov, float* aspect, float* nearZ, float* farZ) const;

    // The rectangle in pixels of the owner and the depth range; outside a bracket only.
    void SetShape(float x, float y, float width, float height, float minZ, float maxZ);
    // The stored (clipped, integer) rectangle.
    void GetShape(float* x, float* y, float* width, float* height, float* minZ, float* maxZ) const;
    const D3DVIEWPORT8& GetRect() const { return mRect; }
    // Field of view in degrees (it applies to x); give the shape first.
    void SetPerspective(float fov, float aspect, float nearZ, float farZ);
    void SetOrthographic(float size, float nearZ, float farZ);
    // Pixels of the view, y growing downwards; outside a bracket only.
    void SetOrthographicScreenSpace(float nearZ, float farZ);
    void SetViewMatrix(const float* matrix);
    void BeginView();
    void EndView();
    bool IsInView() const { return mInView != 0; }
    // Bit 0 target, bit 1 depth, bit 2 stencil; inside a bracket only.
    void ClearViewPort(uint32_t flags);
    // Centre in world space; inside a bracket only.
    bool IsSphereInView(const float* centre, float radius) const;
    void GetNear(float* nearZ) const { *nearZ = mpSettings->mProjectionParams[2]; }
    void GetFar(float* farZ) const { *farZ = mpSettings->mProjectionParams[3]; }
    void GetFieldOfView(float* fov) const { *fov = mpSettings->mProjectionParams[0]; }
    void GetAspect(float* aspect) const { *aspect = mpSettings->mProjectionParams[1]; }
    void SetClearDepth(float depth) { mpSettings->mClearDepth = depth; }
    float GetClearDepth() const { return mpSettings->mClearDepth; }
    void SetUnusedFactor(float) {}

    // 0 perspective, 1 orthographic.
    enum { kPerspective = 0, kOrthographic = 1 };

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

    // Set only while a BeginView runs.
    static bool gBeginning;

private:
    friend class RenderContext;
    friend class TextureRenderContext;
    void GetOwnerSize(float* width, float* height) const;
    ViewPort* GetOwnerCurrentView() const;
    void SetOwnerCurrentView(ViewPort* view);

    ViewPort* mpSettings;
    uintptr_t mSuspendedView;
    uint32_t mCullEnable;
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
    ViewPort* mpView;  // back from the settings record to the view
};

}  // namespace Vexl
