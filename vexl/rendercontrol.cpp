/*
 * Sits between the drawing code and the Direct3D 8 device and drops calls that would set what is
 * already set. Setters for shaders, streams and the texture factor compare with a remembered
 * value, store the new one and call the device if there is one. Index buffers take two steps:
 * SetIndexStream and SetBaseVertexIndex note a pending pair, and UploadIndexStream sends it, so
 * both must come before the upload. Draws from memory drop the bindings that Direct3D itself
 * clears. Shader constants are passed straight through.
 */
#include "vexl/rendercontrol.h"

#include "cmn/tarn/print.h"
#include "vexl/buffermanager.h"
#include "vexl/calltrace.h"
#include "vexl/device.h"
#include "vexl/pixelshader.h"
#include "vexl/rendercontext.h"
#include "vexl/vertexshader.h"

namespace Vexl {
int32_t gCurrentPrimitiveType = 4;  // triangle list
uint32_t gCurrentTextureSlot = 0;
void SetCurrentPrimitiveType(int32_t type) { gCurrentPrimitiveType = type; }
}  // namespace Vexl

using Vexl::gD3DDevice;

namespace RenderControl {

namespace {

const uint32_t kNothingUploaded = 0xFFFFFFFFu;
// The device's pixel shader is not known: the next set or reset is sent whatever it asks for.
const uint32_t kPixelShaderUnknown = 0xFFFFFFFFu;

uint32_t gPixelShader = 0;
uint32_t gVertexShader = 0;
Vexl::IndexBuffer* gPendingIndices = nullptr;
uint32_t gPendingBase = 0;
// The address is kept as a number because it is compared and not followed.
uintptr_t gUploadedIndices = kNothingUploaded;
uint32_t gUploadedBase = kNothingUploaded;
Vexl::VertexBuffer* gStreams[kNumStreams] = {};
uint32_t gTextureFactor = 0xFFFFFFFFu;

struct PrimitiveRule {
    uint32_t divisor, subtrahend;
};
// Indexed by primitive type 1 to 6; entry 0 fills the unused place. The count is (n - subtrahend)
// / divisor: a strip (type 5) of 4 vertices gives (4 - 2) / 1 = 2, a list (type 4) of 7 gives 7 /
// 3 = 2 with one vertex left over.
const PrimitiveRule kPrimitiveRules[7] = {{1, 0}, {1, 0}, {2, 0}, {1, 1}, {3, 0}, {1, 2}, {1, 2}};

void Check(HRESULT result, const char* failure) {
    if (FAILED(result)) SYS_printf("%s", failure);
}

// A missing device counts as lost too, so callers can use gD3DDevice without another test once
// this has returned false.
bool DeviceLost() { return !gD3DDevice || gD3DDevice->TestCooperativeLevel() == D3DERR_DEVICELOST; }

// A draw from memory leaves stream 0 and the index buffer unbound.
void ForgetAfterDrawFromMemory(bool indexed) {
    gPendingIndices = nullptr;
    gPendingBase = 0;
    gStreams[0] = nullptr;
    // A draw without indices leaves the device's index buffer bound, so the uploaded pair still
    // holds and setting the same pair again sends nothing.
    if (indexed) {
        gUploadedIndices = kNothingUploaded;
        gUploadedBase = kNothingUploaded;
    }
}


// False when the count is too small for the rule (a strip or fan of fewer than 2 vertices):
// such a draw is skipped instead of sending a wrapped-round count.
bool CountPrimitives(uint32_t n, uint32_t* primitives) {
    const uint32_t type = uint32_t(Vexl::gCurrentPrimitiveType);
    // The type is checked before it is used as an index into the table. A line strip of 1 vertex
    // passes, with 0 primitives.
    if (type < 1 || type > 6 || n < kPrimitiveRules[type].subtrahend) return false;
    *primitives = GetPrimitiveCount(type, n);
    return true;
}

}  // namespace

uint32_t GetPrimitiveCount(uint32_t type, uint32_t n) {
    if (type < 1 || type > 6) return 0;
    const PrimitiveRule& rule = kPrimitiveRules[type];
    // n is unsigned: without this test a fan of 1 vertex would give 1 - 2 = 4294967295 primitives.
    if (n < rule.subtrahend) return 0;
    return (n - rule.subtrahend) / rule.divisor;
}

void SetVertexShader(const Vexl::VertexShader& shader) {
    if (!shader.GetHandle()) SYS_printf("RenderControl::SetVertexShader -- Handle is NULL --> invalid shader!");
    SetVertexShader(shader.GetHandle());
}

void SetVertexShader(uint32_t handle) {
    if (handle == gVertexShader) return;
    // Stored before the call and whatever its result, so a second request for the same handle
    // sends nothing even if the first one failed.
    gVertexShader = handle;
    if (gD3DDevice) Check(gD3DDevice->SetVertexShader(handle), "Set vertex shader call failed");
    Vexl::Device::AddStatistic(2, 1);
}

void SetVertexShaderConstant(uint32_t first, const void* data, uint32_t count) {
    if (gD3DDevice)
        Check(gD3DDevice->SetVertexShaderConstant(first, data, count), "Set vertex shader constant call failed");
}

void SetStreamSource(uint32_t stream, Vexl::VertexBuffer* buffer) {
    if (stream >= kNumStreams || gStreams[stream] == buffer) return;
    if (gD3DDevice)
        Check(gD3DDevice->SetStreamSource(stream, buffer ? buffer->mpBuffer : nullptr, buffer ? buffer->mStride : 0),
              "SetStreamSource call failed");
    gStreams[stream] = buffer;
}

void SetIndexStream(Vexl::IndexBuffer* buffer) { gPendingIndices = buffer; }
void SetBaseVertexIndex(uint32_t base) { gPendingBase = base; }

void UploadIndexStream() {
    if (!gPendingIndices) {
        SYS_printf("Vexl Error -- RenderControl::UploadIndexStream -- No index buffer has been set\n");
        return;
    }
    // Both halves must match: the same buffer with base 4 and then base 5 is sent twice, since the
    // base goes to the device in the same call.
    if (uintptr_t(gPendingIndices) == gUploadedIndices && gPendingBase == gUploadedBase) return;
    gUploadedIndices = uintptr_t(gPendingIndices);
    gUploadedBase = gPendingBase;
    if (gD3DDevice) Check(gD3DDevice->SetIndices(gPendingIndices->mpBuffer, gPendingBase), "SetIndexStream call failed");
}

void SetPixelShader(const Vexl::PixelShader* shader) {
    if (!shader) {
        SYS_printf("RenderControl::SetPixelShader -- NULL is an invalid parameter\n");
        return;
    }
    if (shader->GetHandle() == gPixelShader) return;
    // A handle of 0 is accepted and selects fixed-function pixel processing. After Reset the
    // remembered value is the unknown mark, so a shader is sent even if the device already has it.
    gPixelShader = shader->GetHandle();
    if (gD3DDevice) Check(gD3DDevice->SetPixelShader(gPixelShader), "SetPixelShader call failed");
}

void ResetPixelShader() {
    if (gPixelShader == 0) return;
    gPixelShader = 0;
    if (gD3DDevice) Check(gD3DDevice->SetPixelShader(0), "ResetPixelShader call failed");
}

void SetPixelShaderConstant(uint32_t first, const void* data, uint32_t count) {
    if (gD3DDevice) Check(gD3DDevice->SetPixelShaderConstant(first, data, count), "SetPixelShaderConstant call failed");
}

uint32_t GetPixelShader() { return gPixelShader == kPixelShaderUnknown ? 0 : gPixelShader; }
uint32_t GetVertexShader() { return gVertexShader; }

void SetTextureFactor(uint32_t colour) {
    if (colour == gTextureFactor) return;
    gTextureFactor = colour;
    if (gD3DDevice) gD3DDevice->SetRenderState(D3DRS_TEXTUREFACTOR, colour);
}

void RenderPrimitive(uint32_t startVertex, uint32_t, uint32_t primitiveCount) {
    if (gD3DDevice)
        Check(gD3DDevice->DrawPrimitive(D3DPRIMITIVETYPE(Vexl::gCurrentPrimitiveType), startVertex, primitiveCount),
              "RenderPrimitive call failed");
}

void RenderIndexedPrimitive(uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex, uint32_t,
                            uint32_t primitiveCount) {
    if (gD3DDevice)
        Check(gD3DDevice->DrawIndexedPrimitive(D3DPRIMITIVETYPE(Vexl::gCurrentPrimitiveType), minIndex, vertexCount,
                                               startIndex, primitiveCount),
              "RenderIndexedPrimitive call failed");
}

void RenderHandBuiltPrimitive(uint32_t vertexCount, const void* vertices, uint32_t stride) {
    // Returns before the bindings are forgotten, since the device got no draw that could have
    // cleared them.
    if (DeviceLost()) return;
    uint32_t primitives = 0;
    if (CountPrimitives(vertexCount, &primitives))
        Check(gD3DDevice->DrawPrimitiveUP(D3DPRIMITIVETYPE(Vexl::gCurrentPrimitiveType), primitives, vertices, stride),
              "RenderHandBuiltPrimtive call failed");
    ForgetAfterDrawFromMemory(false);
}

void RenderHandBuiltIndexedPrimitive(uint32_t minIndex, uint32_t vertexCount, const void* vertices, uint32_t stride,
                                     uint32_t indexCount, const uint16_t* indices) {
    if (DeviceLost()) return;
    uint32_t primitives = 0;
    // The primitives come from the number of indices: 6 indices into 4 vertices make 2 triangles
    // of a list.
    if (CountPrimitives(indexCount, &primitives))
        Check(gD3DDevice->DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE(Vexl::gCurrentPrimitiveType), minIndex, vertexCount,
                                                 primitives, indices, D3DFMT_INDEX16, vertices, stride),
              "RenderHandBuiltIndexedPrimitive call failed");
    ForgetAfterDrawFromMemory(true);
}

void ResetIndexStream() {
    gPendingIndices = nullptr;
    gPendingBase = 0;
    gUploadedIndices = kNothingUploaded;
    gUploadedBase = kNothingUploaded;
}

// The address is compared without being followed. Pending and uploaded are tested apart because a
// newer buffer may be pending while this one is still on the device.
void ForgetIndexBuffer(const Vexl::IndexBuffer* buffer) {
    if (!buffer) return;
    if (gPendingIndices == buffer) {
        gPendingIndices = nullptr;
        gPendingBase = 0;
    }
    if (gUploadedIndices == uintptr_t(buffer)) {
        gUploadedIndices = kNothingUploaded;
        gUploadedBase = kNothingUploaded;
    }
}

void ClearStreamCache() {
    for (Vexl::VertexBuffer*& entry : gStreams) entry = nullptr;
}

void ClearStreamCacheEntry(uint32_t stream) {
    if (stream < kNumStreams) gStreams[stream] = nullptr;
}

void Reset() {
    Vexl::CallTrace::Note("RenderControl::Reset");
    // The device keeps its pixel shader through a change of vertex processing: forgetting it as
    // "none" would let the next fixed-function draw run through the last program's shader.
    gPixelShader = kPixelShaderUnknown;
    gVertexShader = 0;
    ResetIndexStream();
    ClearStreamCache();
    // Cache and device take the same value together, so a following SetTextureFactor(0xFFFFFFFF)
    // can be skipped.
    gTextureFactor = 0xFFFFFFFFu;
    if (gD3DDevice) gD3DDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
}

Vexl::VertexBuffer* GetStreamCacheEntry(uint32_t stream) { return stream < kNumStreams ? gStreams[stream] : nullptr; }
Vexl::IndexBuffer* GetPendingIndexBuffer() { return gPendingIndices; }

}  // namespace RenderControl
