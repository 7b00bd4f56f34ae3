#include "vexl/texturerendercontext.h"

#include "cmn/tarn/print.h"
#include "vexl/calltrace.h"
#include "vexl/device.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/viewport.h"

namespace Vexl {

namespace {
template <typename F>
void ForEachContext(F f) {
    Device* device = Device::Get();
    for (TextureRenderContext* c = device ? device->GetTextureRenderContextList() : nullptr; c; c = c->GetNext())
        f(c);
}
}  // namespace

TextureRenderContext::TextureRenderContext(Device* device)
    : mpDevice(device),
      mWidth(0),
      mHeight(0),
      mpColour(nullptr),
      mpDepth(nullptr),
      mpColourSurface(nullptr),
      mpDepthSurface(nullptr),
      mInFrame(0),
      mpViews(nullptr),
      mpCurrentView(nullptr) {}

TextureRenderContext::~TextureRenderContext() {
    while (mpViews) DeleteViewPort(mpViews);
    if (mpColourSurface) mpColourSurface->Release();
    if (mpDepthSurface) mpDepthSurface->Release();
}

void TextureRenderContext::TakeColourSurface() {
    if (mpColourSurface) mpColourSurface->Release();
    mpColourSurface = nullptr;
    // A binding whose texture is gone is dropped.
    if (!mpColour || !mpColour->GetExtension()->GetSurfaceLevel(0, &mpColourSurface)) mpColour = nullptr;
}

void TextureRenderContext::TakeDepthSurface() {
    if (mpDepthSurface) mpDepthSurface->Release();
    mpDepthSurface = nullptr;
    if (!mpDepth) return;
    mpDepthSurface = mpDepth->GetShared() ? mpDepth->GetShared()->mpDepthSurface : nullptr;
    if (mpDepthSurface)
        mpDepthSurface->AddRef();
    else
        mpDepth = nullptr;
}

bool TextureRenderContext::SetupFrameBuffers(TAR* colour, TAR* depth) {
    if (!colour) {
        LevelPrintf(0, " TextureRenderContext::SetupFrameBuffer:  Front buffer is NULL!\n");
        return true;
    }
    mpColour = colour;
    mWidth = colour->GetShared() ? colour->GetShared()->mWidth : 0;
    mHeight = colour->GetShared() ? colour->GetShared()->mHeight : 0;
    TakeColourSurface();
    mpDepth = depth;
    if (depth && depth->GetShared() &&
        (depth->GetShared()->mWidth != mWidth || depth->GetShared()->mHeight != mHeight))
        LevelPrintf(0, "TextureRenderContext::SetupFrameBuffers: Front and Z buffers must be same width and height");
    TakeDepthSurface();
    return true;
}

void TextureRenderContext::BeginFrame() {
    if (mInFrame) {
        LevelPrintf(0, "TextureRenderContext::BeginFrame: Cannot nest Texture Render Contexts");
        return;
    }
    RenderContext* rc = mpDevice ? mpDevice->GetCurrentRenderContext() : nullptr;
    if (!rc || rc->GetFrameState() != RenderContext::kInFrame) {
        LevelPrintf(0, "TextureRenderContext::BeginFrame: Cannot draw outside a RenderContext Begin/End frame");
        return;
    }
    mInFrame = 1;
    mpDevice->SetCurrentTextureRenderContext(this);
}

void TextureRenderContext::EndFrame() {
    mInFrame = 0;
    if (mpDevice && mpDevice->GetCurrentTextureRenderContext() == this) mpDevice->SetCurrentTextureRenderContext(nullptr);
}

void TextureRenderContext::GetSize(float* width, float* height) const {
    if (width) *width = (float)mWidth;
    if (height) *height = (float)mHeight;
}

void TextureRenderContext::ReleaseColourSurfaces() {
    CallTrace::Note("TextureRenderContext::ReleaseColourSurfaces");
    ForEachContext([](TextureRenderContext* c) {
        if (c->mpColourSurface) c->mpColourSurface->Release();
        c->mpColourSurface = nullptr;
    });
}

void TextureRenderContext::ReleaseDepthSurfaces() {}

void TextureRenderContext::RestoreColourSurfaces() {
    CallTrace::Note("TextureRenderContext::RestoreColourSurfaces");
    ForEachContext([](TextureRenderContext* c) {
        if (c->mpColour) c->TakeColourSurface();
    });
}

void TextureRenderContext::RestoreDepthSurfaces() {
    CallTrace::Note("TextureRenderContext::RestoreDepthSurfaces");
    ForEachContext([](TextureRenderContext* c) {
        if (c->mpDepth) c->TakeDepthSurface();
    });
}

}  // namespace Vexl
