// Light flares whose brightness follows how much of the light source is visible: the square
// around the light is marked in the back buffer's alpha where nothing was drawn in front of the
// far plane, reduced on the card to 4 x 4 and read back, and the average drives the flare.
#include "vexl/flare.h"

#include <cstring>

#include "cmn/tarn/print.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/dynamicmodel.h"
#include "vexl/geoprimstate.h"
#include "vexl/immediate.h"
#include "vexl/rendercontext.h"
#include "vexl/rendermethod.h"
#include "vexl/tar.h"
#include "vexl/texturerendercontext.h"
#include "vexl/viewport.h"

namespace Vexl {

namespace {

struct MarkVertex {
    float x, y, z;
    uint32_t colour;
};
struct ScreenVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(MarkVertex) == 16 && sizeof(ScreenVertex) == 24);

const char* const kMatrixNames[] = {"Vexl::ViewPort::gpModelViewProjectionMatrix", "Vexl::ViewPort::gpModelMatrix",
                                    "Vexl::ViewPort::gpViewMatrix", "Vexl::ViewPort::gpProjectionMatrix"};
const char* const kMatrixVars[] = {"WVP", "ModelMatrix", "ViewMatrix", "ProjectionMatrix"};

RenderMethod* gpFlareMethods[2];  // the built-in matrix and screen methods
FlareGeoPrim* gpFlareGeoPrims[2];
FlareScreenGeoPrim* gpFlareScreenGeoPrims[2];
DrawArray* gpFlareDrawArrays[4];  // two marking quads, then two textured quads
TextureRenderContext* gpFlareTextureContexts[2];
ViewPort* gpFlareTextureViews[2];
ViewPort* gpFlareView;
TAR* gpFlareCopy;
bool gScreenKnown = false;
float gScreenHalfWidth, gScreenHalfHeight, gScreenWidth, gScreenHeight;
uint16_t gQuadIndices[4] = {0, 1, 2, 3};

void* GlobalSymbol(const char* name) {
    bool found = false;
    void* value = DynamicLoader::FindGlobalSymbol(name, &found);
    return found ? value : nullptr;
}

// Binds the draw array's variables and draws the four vertices as a strip.
void DrawQuad(DrawArray* array, void* vertices, GeoPrimState* state, TAR* texture) {
    array->SetPrimitiveType(PT_TRIANGLESTRIP);
    array->SetCountVariable("Parameters");
    array->BeginVars();
    array->SetVar("InterleavedVertices", vertices, -1);
    array->SetVar("State", state, 0);
    array->SetVar("Indices", gQuadIndices, -1);
    if (texture) {
        array->SetVar("MyMatrix", &ViewPort::gpModelViewProjectionMatrix, 0);
        array->SetVar("Texture", texture, 0);
    } else {
        for (int i = 0; i < 4; ++i) array->SetVar(kMatrixVars[i], GlobalSymbol(kMatrixNames[i]), 0);
    }
    array->EndVars();
    array->Draw(4);
}

void Quad(MarkVertex* v, float left, float top, float right, float bottom, float z, uint32_t colour) {
    v[0] = {left, top, z, colour};
    v[1] = {right, top, z, colour};
    v[2] = {left, bottom, z, colour};
    v[3] = {right, bottom, z, colour};
}

void Quad(ScreenVertex* v, float left, float top, float right, float bottom, float z, uint32_t colour) {
    v[0] = {left, top, z, colour, 0.0f, 0.0f};
    v[1] = {right, top, z, colour, 1.0f, 0.0f};
    v[2] = {left, bottom, z, colour, 0.0f, 1.0f};
    v[3] = {right, bottom, z, colour, 1.0f, 1.0f};
}

// Draws source over the whole of target (n x n) through texture render context i; bilinear
// filtering averages each 2 x 2 block when target is half the source.
void RenderInto(int i, TAR* target, TAR* source, uint32_t n) {
    TextureRenderContext* context = gpFlareTextureContexts[i];
    ViewPort* view = gpFlareTextureViews[i];
    context->SetupFrameBuffers(target, nullptr);
    view->SetShape(0.0f, 0.0f, float(n), float(n), 0.0f, 1.0f);
    view->SetOrthographic(1.0f, 1.0f, 50000.0f);
    context->BeginFrame();
    view->BeginView();
    view->ClearViewPort(D3DCLEAR_TARGET);
    GeoPrimState* state = new GeoPrimState;
    state->SetPrimitiveType(PT_TRIANGLESTRIP);
    state->SetShading(S_GOURAUD);
    state->SetCullEnable(false);
    state->SetTextureEnable(true);
    state->SetDepthTestMethod(D3DCMP_ALWAYS);
    state->SetZWritesEnable(0);
    state->SetAlphaTestEnable(false);
    state->SetAlphaBlendMode(ABM_OFF);
    state->SetTransparencyMethod(TM_OPAQUE);
    ScreenVertex v[4];
    Quad(v, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 0xFFFFFFFF);
    DrawQuad(gpFlareDrawArrays[2], v, state, source);
    delete state;
    view->EndView();
    context->EndFrame();
}

// An instance of method: its slots cleared, then the names found in the global symbol pool
// bound to what they name, one element each.
void* NewInstance(RenderMethod* method, const char* const* names, const char* const* symbols, int count) {
    uint32_t vars = method ? method->GetVariableCount() : 0;
    uint32_t bytes = 4 + vars * uint32_t(sizeof(VariableSlot));
    void* prim = Alloc(bytes, "Vexl::GeoPrim new");
    if (!prim) return nullptr;
    std::memset(prim, 0, bytes);
    *static_cast<RenderMethod**>(prim) = method;
    for (int i = 0; i < count; ++i) {
        int32_t slot = method ? method->FindVariable(names[i]) : -1;
        if (slot < 0) continue;
        SlotsOf(prim)[slot].mCount = 1;
        SlotsOf(prim)[slot].mpData = GlobalSymbol(symbols[i]);
    }
    return prim;
}

void FreeInstance(void* prim) {
    if (!prim) return;
    RenderMethod* method = MethodOf(prim);
    Free(prim, 4 + (method ? method->GetVariableCount() : 0) * uint32_t(sizeof(VariableSlot)));
}

}  // namespace

FlareGeoPrim* FlareGeoPrim::Create(RenderMethod* method) {
    return static_cast<FlareGeoPrim*>(NewInstance(method, kMatrixVars, kMatrixNames, 4));
}
void FlareGeoPrim::Destroy(FlareGeoPrim* prim) { FreeInstance(prim); }

FlareScreenGeoPrim* FlareScreenGeoPrim::Create(RenderMethod* method) {
    const char* const name[] = {"MyMatrix"};
    return static_cast<FlareScreenGeoPrim*>(NewInstance(method, name, kMatrixNames, 1));
}
void FlareScreenGeoPrim::Destroy(FlareScreenGeoPrim* prim) { FreeInstance(prim); }

void RenderContextExtension::InitFlare() {
    Device* device = Device::Get();
    if (!device) {
        SYS_printf("pDevice");
        return;
    }
    // Copies of the library's own methods: each keeps the buffers of its own draws.
    RenderMethod* matrixMethod = gpFlareMethods[0] = new RenderMethod(gBuiltInColouredMethod);
    RenderMethod* screenMethod = gpFlareMethods[1] = new RenderMethod(gBuiltInTexturedMethod);
    for (int i = 0; i < 2; ++i) {
        gpFlareGeoPrims[i] = FlareGeoPrim::Create(matrixMethod);
        gpFlareScreenGeoPrims[i] = FlareScreenGeoPrim::Create(screenMethod);
    }
    for (int i = 0; i < 4; ++i) {
        gpFlareDrawArrays[i] = new DrawArray;
        gpFlareDrawArrays[i]->SetGeoPrim(i < 2 ? static_cast<void*>(gpFlareGeoPrims[i])
                                               : static_cast<void*>(gpFlareScreenGeoPrims[i - 2]));
    }
    for (int i = 0; i < 2; ++i) {
        gpFlareTextureContexts[i] = device->NewTextureRenderContext();
        gpFlareTextureViews[i] = gpFlareTextureContexts[i]->NewViewPort();
    }
    gpFlareView = mpOwner->NewViewPort();
}

void RenderContextExtension::ShutdownFlare() {
    Device* device = Device::Get();
    if (gpFlareView) mpOwner->DeleteViewPort(gpFlareView);
    gpFlareView = nullptr;
    for (DrawArray*& a : gpFlareDrawArrays) {
        delete a;
        a = nullptr;
    }
    for (int i = 0; i < 2; ++i) {
        FlareGeoPrim::Destroy(gpFlareGeoPrims[i]);
        FlareScreenGeoPrim::Destroy(gpFlareScreenGeoPrims[i]);
        gpFlareGeoPrims[i] = nullptr;
        gpFlareScreenGeoPrims[i] = nullptr;
        if (gpFlareTextureContexts[i]) {
            if (gpFlareTextureViews[i]) gpFlareTextureContexts[i]->DeleteViewPort(gpFlareTextureViews[i]);
            if (device) device->DeleteTextureRenderContext(gpFlareTextureContexts[i]);
        }
        gpFlareTextureViews[i] = nullptr;
        gpFlareTextureContexts[i] = nullptr;
    }
    for (RenderMethod*& method : gpFlareMethods) {
        RenderMethod::Delete(method, true);
        method = nullptr;
    }
}

namespace {

// What a coverage measure marks: the square of `size` pixels around pixel (x, y) of a screen of
// width x height, in a marking view of depths nearZ to farZ at depth z, its depth written as
// `depthWrites` says; the chunk x chunk square around (x, y) is what is read back.
struct Marking {
    int32_t x, y;
    float size, chunk;
    float width, height;
    float nearZ, farZ, z;
    bool depthWrites;
};

// A state of the flare's quads: a strip, gouraud, no culling, no alpha test, depth writes off.
GeoPrimState* QuadState(bool textured, uint32_t depthTest) {
    GeoPrimState* state = new GeoPrimState;
    state->SetPrimitiveType(PT_TRIANGLESTRIP);
    state->SetShading(S_GOURAUD);
    state->SetCullEnable(false);
    state->SetTextureEnable(textured);
    state->SetDepthTestMethod(depthTest);
    state->SetAlphaTestEnable(false);
    state->SetZWritesEnable(0);
    return state;
}

// The square in device coordinates: left, top, right, bottom.
void SquareOf(const Marking& m, float out[4]) {
    out[0] = 2.0f * (float(m.x) - m.size * 0.5f) / m.width - 1.0f;
    out[1] = 1.0f - 2.0f * (float(m.y) - m.size * 0.5f) / m.height;
    out[2] = 2.0f * (float(m.x) + m.size * 0.5f) / m.width - 1.0f;
    out[3] = 1.0f - 2.0f * (float(m.y) + m.size * 0.5f) / m.height;
}

// The square's alpha in the back buffer: 0, then 255 where nothing nearer than z was drawn. The
// states are the caller's, kept until the marks are read back.
void Mark(RenderContextExtension* ext, const Marking& m, GeoPrimState* clear, GeoPrimState* visible) {
    float square[4];
    SquareOf(m, square);
    ViewPort* view = gpFlareView;
    view->SetShape(0.0f, 0.0f, m.width, m.height, 0.0f, 1.0f);
    view->SetOrthographic(1.0f, m.nearZ, m.farZ);
    view->SetClearColour(0);
    view->BeginView();
    ext->SetColorWriteEnable(0);
    ext->SetColorWriteEnable(D3DCOLORWRITEENABLE_ALPHA);
    clear->SetAlphaBlend(D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD);
    MarkVertex mark[4];
    Quad(mark, square[0], square[1], square[2], square[3], m.z, 0x000000FF);
    DrawQuad(gpFlareDrawArrays[0], mark, clear, nullptr);
    visible->SetZWritesEnable(m.depthWrites ? 1 : 0);
    MarkVertex seen[4];
    Quad(seen, square[0], square[1], square[2], square[3], m.z, 0xFFFF0000);
    DrawQuad(gpFlareDrawArrays[1], seen, visible, nullptr);
    view->EndView();
}

// The copied chunk reduced on the card to 4 x 4: the copy itself for a chunk of 4, else a new
// render texture. A side that is no power of two ends on 4 all the same, so the read-back fits
// its buffer.
TAR* Reduce(TAR* copy, float chunk) {
    if (chunk == 4.0f || !copy) return copy;
    uint32_t n = uint32_t(chunk);
    int which = 0;
    TAR* previous = TARExtension::CreateRenderTAR(n, n, 32);
    if (previous) RenderInto(which, previous, copy, n);
    while (previous && n > 4) {
        n = n / 2 > 4 ? n / 2 : 4;
        which ^= 1;
        TAR* next = TARExtension::CreateRenderTAR(n, n, 32);
        if (next) RenderInto(which, next, previous, n);
        TAR::Delete(previous, true);
        previous = next;
    }
    return previous;
}

// The average alpha of the 4 x 4 image, 255 without a read-back block; `*result` the device's
// state at the read-back.
uint32_t AverageAlpha(TAR* image4, HRESULT* result) {
    *result = D3D_OK;
    uint8_t* image = static_cast<uint8_t*>(Alloc(64, "Final Image Buffer"));
    if (!image) return 255;
    uint32_t average = 255;
    if (image4) {
        std::memset(image, 0, 64);
        void* block = image;
        // A lost device reads nothing; the read-back never runs past the 4 x 4 buffer.
        const VexlInternal::SharedData* shared = image4->GetShared();
        *result = gD3DDevice ? gD3DDevice->TestCooperativeLevel() : E_FAIL;
        if (SUCCEEDED(*result) && shared && shared->mWidth * shared->mHeight <= 16 && shared->mBitsPerPixel == 32)
            image4->GetExtension()->CopyToMemory(&block);
        uint32_t sum = 0;
        for (int i = 0; i < 16; ++i) sum += image[i * 4 + 3];
        average = sum >> 4;
    }
    Free(image, 64);
    return average;
}

// The marked share of the chunk, 0 to 255: the square is marked, the chunk copied, reduced on the
// card to 4 x 4 and read back, the current view suspended for the reduction.
uint32_t Coverage(RenderContextExtension* ext, RenderContext* rc, const Marking& m, HRESULT* result) {
    GeoPrimState* clear = QuadState(false, D3DCMP_ALWAYS);
    GeoPrimState* visible = QuadState(false, D3DCMP_LESSEQUAL);
    Mark(ext, m, clear, visible);
    const int32_t n = int32_t(m.chunk), half = int32_t(m.chunk * 0.5f);
    gpFlareCopy = ext->CopyBackBufferToTAR(m.x - half, m.y - half, n, n, uint32_t(n), uint32_t(n), 32);
    if (gpFlareCopy) {
        gpFlareCopy->mFilter = D3DTEXF_LINEAR;
        gpFlareCopy->SetClampMode(D3DTADDRESS_CLAMP);
    }
    ViewPort* suspended = rc->GetCurrentView();
    if (suspended) suspended->EndView();
    ext->SetColorWriteEnable(15);
    TAR* image4 = Reduce(gpFlareCopy, m.chunk);
    if (suspended) suspended->BeginView();
    const uint32_t coverage = AverageAlpha(image4, result);
    if (image4 && image4 != gpFlareCopy) TAR::Delete(image4, true);
    TAR::Delete(gpFlareCopy, true);
    gpFlareCopy = nullptr;
    delete clear;
    delete visible;
    return coverage;
}

// The screen's size, taken once.
void KnowScreen(RenderContext* rc) {
    if (gScreenKnown) return;
    rc->GetSize(&gScreenWidth, &gScreenHeight);
    gScreenHalfWidth = gScreenWidth * 0.5f;
    gScreenHalfHeight = gScreenHeight * 0.5f;
    gScreenKnown = true;
}

}  // namespace

void RenderContextExtension::DoFlare(TAR* texture, int32_t x, int32_t y, float size, float chunk) {
    Device* device = Device::Get();
    if (!device) SYS_printf("pDevice");
    RenderContext* rc = device ? device->GetCurrentRenderContext() : nullptr;
    if (!rc) SYS_printf("pRenderContext");
    if (!rc || !gpFlareView) return;
    if (chunk < 4.0f) SYS_printf("RenderContextExtension::DoFlare -- Minimum size of flare has to be 4x4\n");
    const int32_t n0 = int32_t(chunk);
    if (n0 <= 0 || (n0 & (n0 - 1)) != 0)
        SYS_printf("RenderContextExtension::DoFlare -- chunkSize must be an integer power of 2\n");
    if (rc->GetFrontBufferDepth() != 32) {
        SYS_printf("Vexl::DoFlare -- we need a 32 bit back buffer.\n");
        return;
    }
    if (GetWindowMode() != 0) {
        SYS_printf("Vexl::DoFlare -- This function will only work in fullscreen mode\n");
        return;
    }
    KnowScreen(rc);
    const float half = chunk * 0.5f;
    if (float(x) - half < 0.0f || float(x) + half > gScreenWidth || float(y) - half < 0.0f ||
        float(y) + half > gScreenHeight)
        return;

    ViewPort* current = rc->GetCurrentView();
    float nearZ = 1.0f, farZ = 50000.0f;
    ViewPort* depths = current ? current : gpFlareView;
    depths->GetNear(&nearZ);
    depths->GetFar(&farZ);
    HRESULT result = D3D_OK;
    const Marking marking = {x, y, size, chunk, gScreenWidth, gScreenHeight, nearZ, farZ, -farZ, true};
    const uint32_t coverage = Coverage(this, rc, marking, &result);
    if (result == D3DERR_DEVICELOST) return;

    float square[4];
    SquareOf(marking, square);
    ViewPort* view = gpFlareView;
    view->BeginView();
    GeoPrimState* add = QuadState(true, D3DCMP_ALWAYS);
    add->SetAlphaBlend(D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD);
    ScreenVertex glow[4];
    Quad(glow, square[0], square[1], square[2], square[3], -farZ, coverage * 0x01010101u);
    DrawQuad(gpFlareDrawArrays[3], glow, add, texture);
    delete add;
    view->EndView();
}

int32_t RenderContextExtension::MeasureFlare(int32_t x, int32_t y, float chunk, float depth) {
    Device* device = Device::Get();
    RenderContext* rc = device ? device->GetCurrentRenderContext() : nullptr;
    ViewPort* current = rc ? rc->GetCurrentView() : nullptr;
    const int32_t n = int32_t(chunk);
    if (!current || !gpFlareView || n < 4 || (n & (n - 1)) != 0 || rc->GetFrontBufferDepth() != 32) return -1;
    const D3DVIEWPORT8& r = current->GetRect();
    const int32_t half = n / 2;
    if (x - half < int32_t(r.X) || x + half > int32_t(r.X + r.Width) || y - half < int32_t(r.Y) ||
        y + half > int32_t(r.Y + r.Height))
        return -1;
    float width = 0.0f, height = 0.0f;
    rc->GetSize(&width, &height);
    // A marking view of depths 0 to 1 puts the quad at the buffer's own depth value.
    const Marking marking = {x, y, chunk, chunk, width, height, 0.0f, 1.0f, -depth, false};
    HRESULT result = D3D_OK;
    const uint32_t coverage = Coverage(this, rc, marking, &result);
    return FAILED(result) ? -1 : int32_t(coverage);
}

}  // namespace Vexl
