#include "vexl/viewport.h"

#include <new>

#include "cmn/tarn/print.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"

namespace Vexl {

Transform ViewPort::gpProjectionMatrix;
Transform ViewPort::gpViewMatrix;
Transform ViewPort::gpModelMatrix;
Transform ViewPort::gpModelViewMatrix;
Transform ViewPort::gpViewProjectionMatrix;
Transform ViewPort::gpModelViewProjectionMatrix;

namespace {
struct MatrixSymbol {
    const char* name;
    Transform* matrix;
};
const MatrixSymbol kMatrixSymbols[] = {
    {"Vexl::ViewPort::gpProjectionMatrix", &ViewPort::gpProjectionMatrix},
    {"Vexl::ViewPort::gpViewMatrix", &ViewPort::gpViewMatrix},
    {"Vexl::ViewPort::gpModelMatrix", &ViewPort::gpModelMatrix},
    {"Vexl::ViewPort::gpModelViewMatrix", &ViewPort::gpModelViewMatrix},
    {"Vexl::ViewPort::gpViewProjectionMatrix", &ViewPort::gpViewProjectionMatrix},
    {"Vexl::ViewPort::gpModelViewProjectionMatrix", &ViewPort::gpModelViewProjectionMatrix},
};
}  // namespace

ViewPort::ViewPort(RenderContext* owner, TextureRenderContext* textureOwner, ViewPort* next)
    : mpSettings(this),
      mSuspendedView(0),
      mCullFlag(0),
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
      mpNext(next) {}

void ViewPort::RegisterMatrixSymbols() {
    for (const MatrixSymbol& s : kMatrixSymbols) DynamicLoader::RegisterGlobalSymbol(s.name, s.matrix);
}

void ViewPort::UnregisterMatrixSymbols() {
    for (const MatrixSymbol& s : kMatrixSymbols) DynamicLoader::UnregisterGlobalSymbol(s.name);
}

ViewPort* RenderContext::NewViewPort() {
    void* block = Alloc(sizeof(ViewPort), "Vexl::Viewport new");
    if (!block) return nullptr;
    ViewPort* view = new (block) ViewPort(this, nullptr, mpViews);
    mpViews = view;
    return view;
}

void RenderContext::DeleteViewPort(ViewPort* view) {
    ViewPort** link = &mpViews;
    while (*link && *link != view) link = &(*link)->mpNext;
    if (!view || !*link) {
        SYS_printf("Trying to delete a viewport this rendercontext does not own.");
        return;
    }
    *link = view->mpNext;
    if (mpCurrentView == view) mpCurrentView = nullptr;
    view->~ViewPort();
    Free(view, sizeof(ViewPort));
}

}  // namespace Vexl
