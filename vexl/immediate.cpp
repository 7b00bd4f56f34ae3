/*
 * Collects vertices in a memory array and draws them through Direct3D 8 in batches, for coloured
 * and for textured primitives. Init has to come first, as it allocates the array and sets the
 * blend stage. Begin chooses the primitive type, AddVertex divides and stores, and Flush sets up
 * the device and draws, called by a full array, a change of type or texture, or End. The lighting
 * and fog switches and the two blend stages are shared between drawers.
 */
#include "vexl/immediate.h"

#include <cstring>

#include "cmn/tarn/print.h"
#include "vexl/buffermanager.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/tar.h"
#include "vexl/textureblendstate.h"
#include "vexl/viewport.h"

namespace Vexl {

namespace {

uint8_t gLighting = 0;
uint8_t gFog = 0;

// The cache is set before the call, so a request made without a device is remembered, and one that
// the device refuses is not sent again until the value changes.
void Switch(uint8_t* cache, uint8_t on, D3DRENDERSTATETYPE state) {
    if (on == *cache) return;
    *cache = on;
    if (gD3DDevice && FAILED(gD3DDevice->SetRenderState(state, on))) SYS_printf("Set renderstate call failed\n");
}

// One blend state per drawer type: diffuse only, and texture modulated by diffuse.
TextureBlendState gGouraudBlend;
TextureBlendState gTexturedBlend;

const uint32_t kGouraudFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;                 // 0x42
const uint32_t kTexturedFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142
const uint32_t kDynamicWriteOnly = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;  // 520

void SetTransform(D3DTRANSFORMSTATETYPE which, const Transform& m) {
    if (gD3DDevice && FAILED(gD3DDevice->SetTransform(which, reinterpret_cast<const D3DMATRIX*>(m.Data()))))
        SYS_printf("SetTransform call failed\n");
}

}  // namespace

void SetLightingEnable(uint8_t on) { Switch(&gLighting, on, D3DRS_LIGHTING); }
uint8_t GetLightingEnable() { return gLighting; }
void SetFogEnable(uint8_t on) { Switch(&gFog, on, D3DRS_FOGENABLE); }
uint8_t GetFogEnable() { return gFog; }

// ---- shared batch --------------------------------------------------------------------------

ImmediateDrawer::ImmediateDrawer(uint32_t vertexSize, uint32_t fvf, bool flushLineListsAtEnd)
    : mPrimitiveType(D3DPT_POINTLIST),
      mpVertexBuffer(nullptr),
      mpVertices(nullptr),
      mVertexCount(0),
      mVertexSize(vertexSize),
      mFVF(fvf),
      mFlushLineListsAtEnd(flushLineListsAtEnd),
      mpBlend(fvf == kGouraudFVF ? &gGouraudBlend : &gTexturedBlend) {}

// Vertices not yet flushed are dropped. The size passed to Free has to match the one allocated in
// InitBuffers.
ImmediateDrawer::~ImmediateDrawer() {
    Free(mpVertices, kMaxVertices * mVertexSize);
    BufferManager::FreeVertexBuffer(&mpVertexBuffer, 0);
}

// A second call keeps the array and the buffer. A missing vertex buffer is reported but does not
// stop drawing, because Flush draws from mpVertices.
bool ImmediateDrawer::InitBuffers(const char* arrayName, const char* failure) {
    if (!mpVertices) mpVertices = static_cast<uint8_t*>(Alloc(kMaxVertices * mVertexSize, arrayName));
    if (!mpVertexBuffer)
        mpVertexBuffer = BufferManager::GetVertexBuffer(kMaxVertices * mVertexSize, mVertexSize, kDynamicWriteOnly,
                                                        mFVF, true, 0);
    if (!mpVertexBuffer || !mpVertexBuffer->mpBuffer) SYS_printf("%s", failure);
    mWorld = Transform();
    SetLightingEnable(0);
    return true;
}

// The copy overwrites the primitive type, so the current one is put back. Nothing is flushed, so
// vertices already collected are drawn with the new state.
void ImmediateDrawer::SetState(const GeoPrimState& state) {
    mState = state;
    mState.SetPrimitiveType((int32_t)mPrimitiveType);
}

void ImmediateDrawer::SetMatrix(const float* m16) { std::memcpy(mWorld.m, m16, sizeof(mWorld.m)); }

// Flush comes before the change because it draws with mPrimitiveType. Beginning the same type
// again goes on collecting.
void ImmediateDrawer::BeginType(uint32_t type) {
    if (type == mPrimitiveType) return;
    Flush();
    mPrimitiveType = type;
    mState.SetPrimitiveType((int32_t)type);
}

void ImmediateDrawer::Copy(int32_t from, int32_t to) {
    std::memmove(mpVertices + to * mVertexSize, mpVertices + from * mVertexSize, mVertexSize);
}

// On return at least one slot is free, so the next copy stays inside the array. Without an array
// the vertex is ignored.
void ImmediateDrawer::Add(const void* vertex) {
    if (!mpVertices) return;
    std::memcpy(mpVertices + mVertexCount * mVertexSize, vertex, mVertexSize);
    int32_t n = ++mVertexCount;
    // Returns here up to 16381 vertices. Lists flush after their last whole primitive: triangles
    // at 16383 vertices, which is 5461 of them, and lines at 16384.
    if (n + 3 <= kMaxVertices) return;
    if (mPrimitiveType == D3DPT_TRIANGLELIST && n % 3 == 0) {
        Flush();
        return;
    }
    if (n + 2 > kMaxVertices && mPrimitiveType == D3DPT_LINELIST && n % 2 == 0) {
        Flush();
        return;
    }
    if (n + 1 <= kMaxVertices) return;
    // The array is full.
    switch (mPrimitiveType) {
        case D3DPT_TRIANGLELIST:
        case D3DPT_LINELIST: break;  // flushed on their own counts above
        case D3DPT_TRIANGLESTRIP:
            // Flush resets the count but leaves the array contents, so the last two vertices can
            // still be copied to the front. The new batch starts at even index 16382, which keeps
            // the strip's alternating winding in step.
            Flush();
            Copy(n - 2, 0);
            Copy(n - 1, 1);
            mVertexCount = 2;
            break;
        case D3DPT_LINESTRIP:
            Flush();
            Copy(n - 1, 0);
            mVertexCount = 1;
            break;
        case D3DPT_TRIANGLEFAN:
            Flush();
            Copy(n - 1, 1);  // the fan's centre stays first
            mVertexCount = 2;
            break;
        default: Flush(); break;  // point lists, and any type that cannot carry over
    }
}

void ImmediateDrawer::End() {
    uint32_t t = mPrimitiveType;
    // Strips and fans have to go out here, or the next one would be joined to them. Triangle and
    // point lists wait, so that several Begin and End pairs can share a draw.
    if (mVertexCount + 3 > kMaxVertices || t == D3DPT_TRIANGLESTRIP || t == D3DPT_LINESTRIP ||
        t == D3DPT_TRIANGLEFAN || (mFlushLineListsAtEnd && t == D3DPT_LINELIST))
        Flush();
}

void ImmediateDrawer::Flush() {
    if (mVertexCount <= 0) return;
    RenderContextExtension::SetSoftwareVertexProcessing(RenderContextExtension::HasHardwareTransformAndLight() ? 0
                                                                                                              : 1);
    SetFogEnable(0);
    SetLightingEnable(0);
    RenderControl::SetVertexShader(mFVF);
    RenderControl::ResetPixelShader();
    // Apply can clear the stage textures when the state has texturing off, so BindTexture has to
    // come after it.
    mState.Apply();
    mpBlend->Use();
    BindTexture();
    SetCurrentPrimitiveType((int32_t)mPrimitiveType);
    SetTransform(D3DTS_WORLD, mWorld);
    SetTransform(D3DTS_VIEW, ViewPort::gpViewMatrix);
    SetTransform(D3DTS_PROJECTION, ViewPort::gpProjectionMatrix);
    RenderControl::RenderHandBuiltPrimitive((uint32_t)mVertexCount, mpVertices, mVertexSize);
    // Cleared whether or not the draw succeeded, so a batch is not repeated after a lost device.
    mVertexCount = 0;
}

// ---- coloured ------------------------------------------------------------------------------

DrawGouraud::DrawGouraud() : ImmediateDrawer(sizeof(GouraudVertex), kGouraudFVF, true) {}
DrawGouraud::~DrawGouraud() {}

bool DrawGouraud::Init() {
    InitBuffers("Vexl::DrawGouraud::GouraudVertex new[]", "DrawGouraud -- unable to create a vertex buffer\n");
    mState.SetTextureEnable(false);
    mState.SetShading(1);
    mState.SetAlphaBlendMode(1);
    mState.SetCullEnable(false);
    // SELECTARG2 passes on the second argument, so colour and alpha come from the vertex alone.
    gGouraudBlend.SetStage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE,
                           D3DTA_DIFFUSE);
    return true;
}

// The w value must not be zero. Position 2, 4, 6 with w 2 is stored as 1, 2, 3.
void DrawGouraud::AddVertex(const float* p, uint32_t colour) {
    GouraudVertex v = {p[0] / p[3], p[1] / p[3], p[2] / p[3], colour};
    Add(&v);
}

// ---- textured ------------------------------------------------------------------------------

DrawTextured::DrawTextured() : ImmediateDrawer(sizeof(TexturedVertex), kTexturedFVF, false), mpTexture(nullptr) {}
DrawTextured::~DrawTextured() {}

bool DrawTextured::Init() {
    InitBuffers("Vexl::DrawGouraud::TexturedVertex new[]", "DrawTextured -- unable to create a vertex buffer\n");
    mState.SetTextureEnable(true);
    mState.SetTextureCoordType(1);
    mState.SetShading(1);
    mState.SetAlphaBlendMode(0);
    mState.SetCullEnable(false);
    gTexturedBlend.SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
                            D3DTA_DIFFUSE);
    return true;
}

// Flushes first, since BindTexture reads mpTexture at draw time. The texture is not freed here and
// has to outlive the batches that use it.
void DrawTextured::SetTexture(TAR* texture) {
    Flush();
    mpTexture = texture;
}

void DrawTextured::Begin(uint32_t type) {
    if (!mpTexture) SYS_printf("SingleDrawTexture object requires a texture\n");
    BeginType(type);
}

void DrawTextured::AddVertex(const float* p, uint32_t colour, const float* t) {
    TexturedVertex v = {p[0] / p[3], p[1] / p[3], p[2] / p[3], colour, t[0] / t[2], t[1] / t[2]};
    Add(&v);
}

void DrawTextured::BindTexture() {
    if (mpTexture) mpTexture->Use();
}

}  // namespace Vexl
