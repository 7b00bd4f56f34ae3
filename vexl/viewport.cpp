/*
 * Turns a requested rectangle and lens into a device viewport, a projection matrix and culling
 * planes, and runs the begin/end bracket that makes a view current. SetShape clips the rectangle
 * and stores the correction factors that SetPerspective reads, so the shape must be given first
 * and the perspective again after a new shape. BeginView ends the view its owner has in progress,
 * binds the target and publishes the matrices in the static members; EndView begins the suspended
 * view again. Misuse is printed and the work goes on. The creation and deletion of views for both
 * kinds of context stand at the end.
 */
#include "vexl/viewport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "cmn/tarn/print.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/texturerendercontext.h"

namespace Vexl {

// BeginView overwrites the view, projection and view-projection matrices with those of the view it
// begins. It leaves the three model matrices alone.
Transform ViewPort::gpProjectionMatrix;
Transform ViewPort::gpViewMatrix;
Transform ViewPort::gpModelMatrix;
Transform ViewPort::gpModelViewMatrix;
Transform ViewPort::gpViewProjectionMatrix;
Transform ViewPort::gpModelViewProjectionMatrix;
bool ViewPort::gBeginning = false;

namespace {
struct MatrixSymbol {
    const char* name;
    Transform* matrix;
};
// One table drives both registering and unregistering, so the two use the same names. The strings
// are the keys given to the loader and must follow any renaming of the members.
const MatrixSymbol kMatrixSymbols[] = {
    {"Vexl::ViewPort::gpProjectionMatrix", &ViewPort::gpProjectionMatrix},
    {"Vexl::ViewPort::gpViewMatrix", &ViewPort::gpViewMatrix},
    {"Vexl::ViewPort::gpModelMatrix", &ViewPort::gpModelMatrix},
    {"Vexl::ViewPort::gpModelViewMatrix", &ViewPort::gpModelViewMatrix},
    {"Vexl::ViewPort::gpViewProjectionMatrix", &ViewPort::gpViewProjectionMatrix},
    {"Vexl::ViewPort::gpModelViewProjectionMatrix", &ViewPort::gpModelViewProjectionMatrix},
};
}  // namespace

// mpSettings and mpView point at the object itself, so a bytewise copy would still refer to the
// original. The rectangle starts at zero size until SetShape is called.
ViewPort::ViewPort(RenderContext* owner, TextureRenderContext* textureOwner, ViewPort* next)
    : mpSettings(this),
      mSuspendedView(0),
      mCullEnable(0),
      mRect{},
      mpOwner(owner),
      mpTextureOwner(textureOwner),
      mProjectionKind(0),
      mClearColour(0),
      mProjectionParams{},
      mClipAdjust{},
      mSidePlanes{},
      mEdgeRatios{},
      mClearDepth(1.0f),
      mInView(0),
      mpNext(next),
      mpView(this) {}

void ViewPort::RegisterMatrixSymbols() {
    for (const MatrixSymbol& s : kMatrixSymbols) DynamicLoader::RegisterGlobalSymbol(s.name, s.matrix);
}

void ViewPort::UnregisterMatrixSymbols() {
    for (const MatrixSymbol& s : kMatrixSymbols) DynamicLoader::UnregisterGlobalSymbol(s.name);
}

// ---- owner ----------------------------------------------------------------------------------

void ViewPort::GetOwnerSize(float* width, float* height) const {
    *width = *height = 0.0f;
    // A render context is asked first, then a texture context. With neither, the size stays 0 by
    // 0, which SetShape turns into an empty rectangle.
    if (mpOwner)
        mpOwner->GetSize(width, height);
    else if (mpTextureOwner)
        mpTextureOwner->GetSize(width, height);
}

ViewPort* ViewPort::GetOwnerCurrentView() const {
    if (mpOwner) return mpOwner->GetCurrentView();
    if (mpTextureOwner) return mpTextureOwner->GetCurrentView();
    return nullptr;
}

void ViewPort::SetOwnerCurrentView(ViewPort* view) {
    if (mpOwner)
        mpOwner->SetCurrentView(view);
    else if (mpTextureOwner)
        mpTextureOwner->SetCurrentView(view);
}

void ViewPort::GetPerspective(float* fov, float* aspect, float* nearZ, float* farZ) const {
    // Each output pointer may be null when the caller does not want that value. After an
    // orthographic setup the first slot holds 0 and the second the size, or 1 for screen space.
    const float* p = mpSettings->mProjectionParams;
    if (fov) *fov = p[0];
    if (aspect) *aspect = p[1];
    if (nearZ) *nearZ = p[2];
    if (farZ) *farZ = p[3];
}

// ---- shape and projections -------------------------------------------------------------------

void ViewPort::SetShape(float x, float y, float width, float height, float minZ, float maxZ) {
    if (mInView) SYS_printf("ViewPort::SetShape - Cannot set viewport shape between a BeginView and EndView.");
    if (!mpOwner && !mpTextureOwner) {
        SYS_printf("ViewPort::SetShape - This ViewPort was not created with either RenderContext::NewViewPort() nor "
                   "TextureRenderContext::NewViewPort().");
    }
    float w, h;
    GetOwnerSize(&w, &h);
    // Right and bottom are the last pixels inside, hence the minus one. For x = -100 and width
    // 300, l = -100 and r = 199; clamping moves l to 0 and leaves 200 columns.
    float l = x, t = y, r = x + width - 1.0f, b = y + height - 1.0f;
    l = std::max(l, 0.0f);
    t = std::max(t, 0.0f);
    r = std::max(r, 0.0f);
    b = std::max(b, 0.0f);
    // The upper clamp comes last, so an owner of size 0 gives -1 here and the test below catches
    // it. A rectangle wholly to the right of a 640-pixel target collapses onto column 639.
    l = std::min(l, w - 1.0f);
    r = std::min(r, w - 1.0f);
    t = std::min(t, h - 1.0f);
    b = std::min(b, h - 1.0f);

    const int32_t il = (int32_t)l, it = (int32_t)t;
    const int32_t iw = (int32_t)r - il + 1, ih = (int32_t)b - it + 1;
    mRect.MinZ = minZ;
    mRect.MaxZ = maxZ;
    // An owner of no size, or a rectangle of no size, draws nothing.
    if (il < 0 || it < 0 || iw <= 0 || ih <= 0 || (!mpOwner && !mpTextureOwner)) {
        mRect.X = mRect.Y = mRect.Width = mRect.Height = 0;
        // Scale 1 and shift 0 keep a later SetPerspective finite even though nothing is visible.
        const float none[6] = {1, 1, 0, 0, 0, 0};
        std::memcpy(mClipAdjust, none, sizeof(none));
        for (float& e : mEdgeRatios) e = 1.0f;
        return;
    }
    mRect.X = (uint32_t)il;
    mRect.Y = (uint32_t)it;
    mRect.Width = (uint32_t)iw;
    mRect.Height = (uint32_t)ih;

    // The centre of the rectangle as requested, not as clipped; the shifts and edge ratios below
    // are measured from it.
    const float cx = x + width / 2.0f, cy = y + height / 2.0f;
    // A side of one pixel has no span to scale over: it shows the picture's centre.
    if (r > l) {
        // The scale enlarges the picture by requested width over visible span. For the rectangle
        // from -100 with width 300 that is 300 / 199, about 1.508.
        mClipAdjust[0] = width / (r - l);
        // The shift is the distance between the two centres in units of half the visible span: 2 *
        // (50 - 99.5) / 199, about -0.497.
        mClipAdjust[2] = 2.0f * (cx - (l + (r - l) / 2.0f)) / (r - l);
        // How far the visible left and right edges lie from the requested centre, as fractions of
        // half the width. In the same example they are 50 / 150 and 149 / 150, and SetPerspective
        // narrows the culling planes by them.
        mEdgeRatios[0] = (cx - l) / (width / 2.0f);
        mEdgeRatios[1] = (r - cx) / (width / 2.0f);
    } else {
        mClipAdjust[0] = 1.0f;
        mClipAdjust[2] = 0.0f;
        mEdgeRatios[0] = mEdgeRatios[1] = 1.0f;
    }
    if (b > t) {
        mClipAdjust[1] = height / (b - t);
        // The sign is turned because pixel y grows downwards while clip-space y grows upwards.
        mClipAdjust[3] = -2.0f * (cy - (t + (b - t) / 2.0f)) / (b - t);
        mEdgeRatios[2] = (cy - t) / (height / 2.0f);
        mEdgeRatios[3] = (b - cy) / (height / 2.0f);
    } else {
        mClipAdjust[1] = 1.0f;
        mClipAdjust[3] = 0.0f;
        mEdgeRatios[2] = mEdgeRatios[3] = 1.0f;
    }
    mClipAdjust[4] = mClipAdjust[2];
    mClipAdjust[5] = mClipAdjust[3];
}

void ViewPort::GetShape(float* x, float* y, float* width, float* height, float* minZ, float* maxZ) const {
    if (x) *x = (float)mRect.X;
    if (y) *y = (float)mRect.Y;
    if (width) *width = (float)mRect.Width;
    if (height) *height = (float)mRect.Height;
    if (minZ) *minZ = mRect.MinZ;
    if (maxZ) *maxZ = mRect.MaxZ;
}

void ViewPort::SetPerspective(float fov, float aspect, float nearZ, float farZ) {
    // Half the angle in radians. Its cotangent maps the edge of the field of view to clip x = 1
    // before the clip adjustment.
    const float half = fov * 3.14159265f / 180.0f / 2.0f;
    const float cot = 1.0f / std::tan(half);
    Transform& p = mProjection;
    std::memset(p.m, 0, sizeof(p.m));
    p[0] = cot * mClipAdjust[0];
    p[5] = cot * aspect * mClipAdjust[1];
    // These terms are multiplied by view z, and w is -z, so after the divide they add the stored
    // shifts unchanged at every depth.
    p[8] = -mClipAdjust[2];
    p[9] = -mClipAdjust[3];
    // Together with p[14] this maps z = -nearZ to depth 0 and z = -farZ to depth 1 after the
    // divide, the depth range Direct3D expects.
    p[10] = farZ / (nearZ - farZ);
    p[11] = -1.0f;
    p[14] = nearZ * farZ / (nearZ - farZ);
    mProjectionParams[0] = fov;
    mProjectionParams[1] = aspect;
    mProjectionParams[2] = nearZ;
    mProjectionParams[3] = farZ;
    mProjectionKind = kPerspective;

    const float h = std::tan(half);
    // The angles run left, right, top, bottom, with left and bottom negative. IsSphereInView
    // relies on this order.
    const float angles[4] = {std::atan(-h * mEdgeRatios[0]), std::atan(h * mEdgeRatios[1]),
                             std::atan(h * mEdgeRatios[2] / aspect), std::atan(-h * mEdgeRatios[3] / aspect)};
    for (int i = 0; i < 4; ++i) {
        // Each plane is stored as its slope and the cosine of its angle, since sin(90 degrees - a)
        // = cos(a). The cosine turns an offset along x or y into a distance at right angles to the
        // plane.
        mSidePlanes[2 * i] = std::tan(angles[i]);
        mSidePlanes[2 * i + 1] = std::sin(3.14159265f / 2.0f - angles[i]);
    }
}

void ViewPort::SetOrthographic(float size, float nearZ, float farZ) {
    Transform& p = mProjection;
    std::memset(p.m, 0, sizeof(p.m));
    p[0] = 1.0f;
    p[5] = 1.0f / size;
    // With w fixed at 1, this and p[14] map z = -nearZ to 0 and z = -farZ to 1 without a divide.
    p[10] = 1.0f / (nearZ - farZ);
    p[14] = nearZ / (nearZ - farZ);
    p[15] = 1.0f;
    mProjectionParams[0] = 0.0f;
    mProjectionParams[1] = size;
    mProjectionParams[2] = nearZ;
    mProjectionParams[3] = farZ;
    mProjectionKind = kOrthographic;
}

void ViewPort::SetOrthographicScreenSpace(float nearZ, float farZ) {
    if (mInView)
        SYS_printf("Vexl::ViewPort::SetOrthographicScreenSpace -- Cannot be called inside a BeginView/EndView pair.");
    Transform& p = mProjection;
    std::memset(p.m, 0, sizeof(p.m));
    // The scale comes from the stored, clipped rectangle, so SetShape must have left it a width
    // and height other than zero. For a width of 320, x = 0 gives -1 and x = 320 gives 1.
    p[0] = 2.0f / (float)mRect.Width;
    p[5] = -2.0f / (float)mRect.Height;
    p[10] = 1.0f / (nearZ - farZ);
    p[12] = -1.0f;
    p[13] = 1.0f;
    p[14] = nearZ / (nearZ - farZ);
    p[15] = 1.0f;
    mProjectionParams[0] = 0.0f;
    mProjectionParams[1] = 1.0f;
    mProjectionParams[2] = nearZ;
    mProjectionParams[3] = farZ;
    mProjectionKind = kOrthographic;
}

void ViewPort::SetViewMatrix(const float* matrix) {
    std::memcpy(mView.m, matrix, sizeof(mView.m));
    // The device state and the static matrices are set only by BeginView, so a change inside the
    // bracket ends and begins the view. A suspended view is begun by that EndView and suspended
    // again by the BeginView.
    if (mInView) {
        EndView();
        BeginView();
    }
}

// ---- the bracket -----------------------------------------------------------------------------

void ViewPort::BeginView() {
    // While this is set, the EndView called below does not begin the view that the current one had
    // itself suspended.
    gBeginning = true;
    ViewPort* current = GetOwnerCurrentView();
    if (current && current->mInView) {
        if (mSuspendedView != 0) SYS_printf("Vexl::Viewport::BeginView(): Can not begin a view twice!\n");
        // A view begun again must not suspend itself, or its end would begin it once more.
        if (current != this) {
            mSuspendedView = (uintptr_t)current;
            // EndView clears mSuspendedView. For a render context the value is put back, so a
            // chain of nested views can unwind one by one.
            const uintptr_t kept = current->mSuspendedView;
            current->EndView();
            if (mpOwner) current->mSuspendedView = kept;
        }
    }
    // 0 means not begun, 1 means begun with nothing suspended, and a larger value is the address
    // of the suspended view.
    if (mSuspendedView == 0) mSuspendedView = 1;

    // This must follow the EndView above, which sets the owner's current view to null.
    SetOwnerCurrentView(this);
    if (gD3DDevice) {
        IDirect3DSurface8* colour = nullptr;
        IDirect3DSurface8* depth = nullptr;
        if (mpOwner) {
            colour = mpOwner->GetBackBufferSurface();
            depth = mpOwner->GetDepthStencilSurface();
        } else if (mpTextureOwner) {
            colour = mpTextureOwner->GetColourSurface();
            depth = mpTextureOwner->GetDepthSurface();
        }
        // The target is bound before SetViewport because changing it resets the device's viewport
        // to the whole surface.
        if (FAILED(gD3DDevice->SetRenderTarget(colour, depth))) SYS_printf("Set rendertarget call failed\n");
        if (FAILED(gD3DDevice->BeginScene())) SYS_printf("Begin scene call failed");
        if (FAILED(gD3DDevice->SetViewport(&mRect))) SYS_printf("Set viewport call failed");
    }

    mInView = 1;
    Transform::Multiply(mView, mProjection, &mViewProjection);
    gpViewMatrix = mView;
    gpProjectionMatrix = mProjection;
    gpViewProjectionMatrix = mViewProjection;

    float* info = RenderMethodConstants::gScreenInfo;
    const float sx = -(float)mRect.Width / 2.0f, sy = -(float)mRect.Height / 2.0f;
    // Comparing the first two values is enough, as the other two come from the same width and
    // height. A 640 by 480 view stores -320, -240, 2/640 and -2/480.
    if (info[0] != sx || info[1] != sy) {
        info[0] = sx;
        info[1] = sy;
        info[2] = 2.0f / (float)mRect.Width;
        info[3] = -2.0f / (float)mRect.Height;
    }
    gBeginning = false;
}

void ViewPort::EndView() {
    if (!mInView) SYS_printf("Vexl::ViewPort::EndView - Can only end a view that's in use.\n");
    SetOwnerCurrentView(nullptr);
    if (gD3DDevice && FAILED(gD3DDevice->EndScene())) SYS_printf("EndScene call failed");
    mInView = 0;
    // The suspended view begins only after this one has left the owner and closed its scene, so
    // the scenes never nest. The value 1 is excluded because it is a marker and not an address.
    if (!gBeginning && mSuspendedView > 1) ((ViewPort*)mSuspendedView)->BeginView();
    mSuspendedView = 0;
}

void ViewPort::ClearViewPort(uint32_t flags) {
    if (!mInView) SYS_printf("Vexl::ViewPort::ClearViewPort - Can only do this between a BeginView/EndView pair.");
    if (flags & D3DCLEAR_STENCIL) {
        // The stencil depth is read from the device's current render context, not from this view's
        // owner. These checks only print; the flags still reach the device.
        Device* device = Device::Get();
        RenderContext* rc = device ? device->GetCurrentRenderContext() : nullptr;
        if (!gD3DDevice)
            SYS_printf("Vexl Error -- no device exists\n");
        else if (!rc)
            SYS_printf("Vexl Error -- no rendercontext exists\n");
        else if (rc->GetStencilDepth() == 0)
            SYS_printf("Vexl Error -- ViewPort::ClearViewPort -- cannot clear stencil buffer when no stencil buffer "
                       "has been created\n");
    }
    if (!gD3DDevice) return;
    // Other bits are dropped before the call. A rectangle count of 0 clears the whole viewport,
    // and the stencil value is 0.
    const DWORD clear = flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    if (FAILED(gD3DDevice->Clear(0, nullptr, clear, mClearColour, mClearDepth, 0)))
        SYS_printf("ClearViewPort call failed");
}

bool ViewPort::IsSphereInView(const float* centre, float radius) const {
    if (!mInView) SYS_printf("Vexl::ViewPort::IsSphereInView - Can only do this between a BeginView/EndView pair.");
    float c[3];
    // The centre is transformed by the shared matrix of the view last begun, whereas the planes
    // and depth range below are this view's own.
    gpViewMatrix.TransformPoint(centre, c);
    const float nearZ = mProjectionParams[2], farZ = mProjectionParams[3];
    // Visible points have negative z, so c[2] + nearZ is the distance by which the centre lies on
    // the camera's side of the near plane. The sphere is out only if that exceeds its radius.
    if (c[2] + nearZ > radius) return false;
    if (-(c[2] + farZ) > radius) return false;
    if (mProjectionKind == kOrthographic) {
        SYS_printf("Vexl::ViewPort::IsSphereInView - Orthographic projection is not supported.");
        return true;
    }
    // Planes in order: left, right, top, bottom; each a slope and a normaliser.
    const float* s = mSidePlanes;
    // With c[2] negative, this is the centre's x less the right plane's x at that depth. A
    // positive value means the centre is outside on the right, so the left plane need not be
    // tried.
    float t = c[0] + c[2] * s[2];
    if (t > 0.0f) {
        if (t * s[3] > radius) return false;
    } else {
        t = c[0] + c[2] * s[0];
        if (t < 0.0f && -t * s[1] > radius) return false;
    }
    t = c[1] + c[2] * s[4];
    if (t > 0.0f) {
        if (t * s[5] > radius) return false;
    } else {
        t = c[1] + c[2] * s[6];
        if (t < 0.0f && -t * s[7] > radius) return false;
    }
    return true;
}

namespace {

// Both kinds of context keep their views in a list of their own.
ViewPort* NewViewIn(ViewPort** list, RenderContext* owner, TextureRenderContext* textureOwner) {
    // The block comes from the library's allocator and the object is built in place, so
    // DeleteViewIn must call the destructor by hand and give Free the same size.
    void* block = Alloc(sizeof(ViewPort), "Vexl::Viewport new");
    if (!block) return nullptr;
    ViewPort* view = new (block) ViewPort(owner, textureOwner, *list);
    *list = view;
    return view;
}

void DeleteViewIn(ViewPort** list, ViewPort** current, ViewPort* view) {
    ViewPort* previous = nullptr;
    ViewPort* at = *list;
    while (at && at != view) previous = at, at = at->GetNext();
    // A null view or one from another context's list is reported and left untouched.
    if (!view || !at) {
        SYS_printf("Trying to delete a viewport this rendercontext does not own.");
        return;
    }
    if (previous)
        previous->SetNext(view->GetNext());
    else
        *list = view->GetNext();
    // Cleared before the memory is freed, so the owner is not left pointing at a deleted view.
    if (*current == view) *current = nullptr;
    view->~ViewPort();
    Free(view, sizeof(ViewPort));
}

}  // namespace

ViewPort* RenderContext::NewViewPort() { return NewViewIn(&mpViews, this, nullptr); }
void RenderContext::DeleteViewPort(ViewPort* view) { DeleteViewIn(&mpViews, &mpCurrentView, view); }
ViewPort* TextureRenderContext::NewViewPort() { return NewViewIn(&mpViews, nullptr, this); }
void TextureRenderContext::DeleteViewPort(ViewPort* view) { DeleteViewIn(&mpViews, &mpCurrentView, view); }

}  // namespace Vexl
