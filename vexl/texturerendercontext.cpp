/*
 * Lets a frame be drawn into a TAR's surface, with an optional second TAR for depth.
 * SetupFrameBuffers takes the surfaces and enters the context in two lists shared by all contexts,
 * one for colour and one for depth. When the device is reset, ReleaseFrontBuffers lets go of the
 * colour surfaces, and the Restore functions fetch surfaces again from the TARs in the lists.
 * BeginFrame and EndFrame make a context current inside a RenderContext's frame.
 */
#include "vexl/texturerendercontext.h"

#include <new>

#include "cmn/tarn/print.h"
#include "vexl/calltrace.h"
#include "vexl/device.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/viewport.h"

namespace Vexl {

namespace {

// One record kind per list; the owner is the context, the TAR its colour or depth TAR.
struct BufferToRestore {
    // Owner and TAR are plain pointers that hold no reference, so both must stay alive as long as
    // the record.
    TextureRenderContext* mpOwner;
    TAR* mpTAR;
    BufferToRestore* mpPrev;
    BufferToRestore* mpNext;
};
BufferToRestore* gFrontBuffers = nullptr;
BufferToRestore* gZBuffers = nullptr;

const char kFrontTag[] = "TextureRenderContextPrivate::FrontBufferToRestore new";
const char kZTag[] = "TextureRenderContextPrivate::ZBufferToRestore new";

// Adds at the head without looking for an earlier record of the same owner. If no memory is given,
// the list stays as it was.
void Push(BufferToRestore** head, TextureRenderContext* owner, TAR* tar, const char* tag) {
    void* block = Alloc(sizeof(BufferToRestore), tag);
    if (!block) return;
    BufferToRestore* r = new (block) BufferToRestore{owner, tar, nullptr, *head};
    if (*head) (*head)->mpPrev = r;
    *head = r;
}

// Frees the record, so a caller walking the list must have read mpNext beforehand.
void Unlink(BufferToRestore** head, BufferToRestore* r) {
    if (r->mpPrev)
        r->mpPrev->mpNext = r->mpNext;
    else
        *head = r->mpNext;
    if (r->mpNext) r->mpNext->mpPrev = r->mpPrev;
    Free(r, sizeof(BufferToRestore));
}

void RemoveFirstOf(BufferToRestore** head, const TextureRenderContext* owner) {
    for (BufferToRestore* r = *head; r; r = r->mpNext)
        if (r->mpOwner == owner) {
            // Returning at once matters: the record is freed, and the loop step would read it. The
            // newest record goes first, since Push adds at the head.
            Unlink(head, r);
            return;
        }
}

int CountOf(const BufferToRestore* head, const TextureRenderContext* owner) {
    int n = 0;
    for (const BufferToRestore* r = head; r; r = r->mpNext) n += r->mpOwner == owner;
    return n;
}

}  // namespace

TextureRenderContext::TextureRenderContext(Device* device)
    : mpDevice(device),
      mWidth(0),
      mHeight(0),
      mColourBits(0),
      mDepthBits(0),
      mpColour(nullptr),
      mpDepth(nullptr),
      mpColourSurface(nullptr),
      mpDepthSurface(nullptr),
      mInFrame(0),
      mpViews(nullptr),
      mpCurrentView(nullptr) {}

TextureRenderContext::~TextureRenderContext() {
    while (mpViews) DeleteViewPort(mpViews);
    // The lists hold plain pointers to contexts, so the context is taken off them before it goes.
    TextureRenderContextPrivate::RemoveBuffersToRestore(this);
    if (mpColourSurface) mpColourSurface->Release();
    mpColourSurface = nullptr;
}

// A null colour TAR is reported and leaves the earlier buffers in place. Every path returns true,
// so the result does not tell a caller whether a surface was obtained.
bool TextureRenderContext::SetupFrameBuffers(TAR* colour, TAR* depth) {
    if (!colour) {
        SYS_printf(" TextureRenderContext::SetupFrameBuffer:  Front buffer is NULL!\n");
        return true;
    }
    // GetSurfaceLevel below overwrites the pointer, so the reference held from an earlier setup is
    // released first.
    if (mpColourSurface) {
        TextureRenderContextPrivate::RemoveBuffersToRestore(this);
        mpColourSurface->Release();
        mpColourSurface = nullptr;
    }
    const VexlInternal::SharedData* shared = colour->GetShared();
    mpColour = colour;
    mWidth = shared ? shared->mWidth : 0;
    mHeight = shared ? shared->mHeight : 0;
    mColourBits = shared ? shared->mBitsPerPixel : 0;
    colour->GetExtension()->GetSurfaceLevel(0, &mpColourSurface);
    mpDepth = depth;
    mpDepthSurface = nullptr;
    if (depth && depth->GetShared()) {
        const VexlInternal::SharedData* z = depth->GetShared();
        // A mismatch, such as 256 x 256 colour with 128 x 128 depth, is only reported; the depth
        // surface is still taken.
        if (z->mWidth != mWidth || z->mHeight != mHeight)
            SYS_printf("TextureRenderContext::SetupFrameBuffers: Front and Z buffers must be same width and height");
        // Borrowed from the TAR without adding a reference, which is why the destructor releases
        // the colour surface only.
        mpDepthSurface = z->mpDepthSurface;
        mDepthBits = z->mBitsPerPixel;
    }
    // Comes last because the records copy mpColour and mpDepth.
    TextureRenderContextPrivate::AddBuffersToRestore(this);
    return true;
}

// Either refusal leaves the state unchanged, so the context does not become current. The nesting
// check looks at this context's own flag.
void TextureRenderContext::BeginFrame() {
    if (mInFrame) {
        SYS_printf("TextureRenderContext::BeginFrame: Cannot nest Texture Render Contexts");
        return;
    }
    RenderContext* rc = mpDevice ? mpDevice->GetCurrentRenderContext() : nullptr;
    if (!rc || rc->GetFrameState() != RenderContext::kInFrame) {
        SYS_printf("TextureRenderContext::BeginFrame: Cannot draw outside a RenderContext Begin/End frame");
        return;
    }
    mInFrame = 1;
    mpDevice->SetCurrentTextureRenderContext(this);
}

void TextureRenderContext::EndFrame() {
    mInFrame = 0;
    // Clears the device's pointer only if it still names this context, so ending one that never
    // began does not disturb another that is current.
    if (mpDevice && mpDevice->GetCurrentTextureRenderContext() == this) mpDevice->SetCurrentTextureRenderContext(nullptr);
}

void TextureRenderContext::GetSize(float* width, float* height) const {
    if (width) *width = (float)mWidth;
    if (height) *height = (float)mHeight;
}

// Both lists get a record even without a depth TAR; the depth record then holds null, and
// RestoreZBuffers passes over it.
void TextureRenderContextPrivate::AddBuffersToRestore(TextureRenderContext* context) {
    Push(&gFrontBuffers, context, context->mpColour, kFrontTag);
    Push(&gZBuffers, context, context->mpDepth, kZTag);
}

void TextureRenderContextPrivate::RemoveBuffersToRestore(TextureRenderContext* context) {
    RemoveFirstOf(&gFrontBuffers, context);
    RemoveFirstOf(&gZBuffers, context);
}

// Direct3D 8 refuses to reset a device while references to default-pool surfaces are held. The
// records stay in the list, because RestoreFrontBuffers finds the contexts through them.
void TextureRenderContextPrivate::ReleaseFrontBuffers() {
    CallTrace::Note("TextureRenderContextPrivate::ReleaseFrontBuffers");
    for (BufferToRestore* r = gFrontBuffers; r; r = r->mpNext) {
        TextureRenderContext* owner = r->mpOwner;
        // Already released or never obtained; clearing the pointer below makes a second call
        // harmless to the reference count.
        if (!owner->mpColourSurface) continue;
        owner->mpColourSurface->Release();
        owner->mpColourSurface = nullptr;
    }
}

// The TARs must have their textures back before this runs: a record whose TAR has none is removed,
// and later restores will not reach that context through it.
void TextureRenderContextPrivate::RestoreFrontBuffers() {
    CallTrace::Note("TextureRenderContextPrivate::RestoreFrontBuffers");
    for (BufferToRestore* r = gFrontBuffers, *next = nullptr; r; r = next) {
        // Read before the body, since Unlink may free r.
        next = r->mpNext;
        if (!r->mpTAR) continue;
        // The new surface overwrites the owner's pointer without a release, so ReleaseFrontBuffers
        // has to come first.
        if (r->mpTAR->GetTexture())
            r->mpTAR->GetExtension()->GetSurfaceLevel(0, &r->mpOwner->mpColourSurface);
        else
            Unlink(&gFrontBuffers, r);
    }
}

// Needs no releasing counterpart, as the contexts only borrow depth surfaces; the old pointer is
// simply replaced. A TAR that no longer has a depth surface loses its record.
void TextureRenderContextPrivate::RestoreZBuffers() {
    CallTrace::Note("TextureRenderContextPrivate::RestoreZBuffers");
    for (BufferToRestore* r = gZBuffers, *next = nullptr; r; r = next) {
        next = r->mpNext;
        if (!r->mpTAR) continue;
        IDirect3DSurface8* surface = r->mpTAR->GetShared() ? r->mpTAR->GetShared()->mpDepthSurface : nullptr;
        if (surface)
            r->mpOwner->mpDepthSurface = surface;
        else
            Unlink(&gZBuffers, r);
    }
}

int TextureRenderContextPrivate::CountFrontBuffers(const TextureRenderContext* context) {
    return CountOf(gFrontBuffers, context);
}
// Counts records, not surfaces: a context set up once without a depth TAR still gives 1.
int TextureRenderContextPrivate::CountZBuffers(const TextureRenderContext* context) {
    return CountOf(gZBuffers, context);
}

}  // namespace Vexl
