// The device-call layer of the drawing code: shaders, shader constants, vertex streams, index
// buffers and draws. Each binding remembers what the device last got and skips a call that
// would repeat it; draws from memory turn counts into primitives and are skipped while the
// device is lost. Any device call made elsewhere that changes these bindings must be followed
// by Reset or ClearStreamCache.
#pragma once

#include <cstdint>

namespace Vexl {
class IndexBuffer;
class PixelShader;
class VertexBuffer;
class VertexShader;

// The primitive type every draw uses; set when a primitive state is applied and by programs.
extern int32_t gCurrentPrimitiveType;
void SetCurrentPrimitiveType(int32_t type);
// The texture set of the model being drawn.
extern uint32_t gCurrentTextureSlot;
}  // namespace Vexl

namespace RenderControl {

enum { kNumStreams = 16 };

void SetVertexShader(const Vexl::VertexShader& shader);
// A shader handle or a flexible vertex format code.
void SetVertexShader(uint32_t handle);
void SetVertexShaderConstant(uint32_t first, const void* data, uint32_t count);
void SetStreamSource(uint32_t stream, Vexl::VertexBuffer* buffer);
void SetIndexStream(Vexl::IndexBuffer* buffer);
void SetBaseVertexIndex(uint32_t base);
// Gives the pending index buffer and base to the device when they changed.
void UploadIndexStream();
void SetPixelShader(const Vexl::PixelShader* shader);
void ResetPixelShader();
void SetPixelShaderConstant(uint32_t first, const void* data, uint32_t count);
// 0 while none is set, and while the device's shader is unknown after Reset.
uint32_t GetPixelShader();
uint32_t GetVertexShader();
void SetTextureFactor(uint32_t colour);
void RenderPrimitive(uint32_t startVertex, uint32_t vertexCount, uint32_t primitiveCount);
void RenderIndexedPrimitive(uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex, uint32_t unused,
                            uint32_t primitiveCount);
void RenderHandBuiltPrimitive(uint32_t vertexCount, const void* vertices, uint32_t stride);
void RenderHandBuiltIndexedPrimitive(uint32_t minIndex, uint32_t vertexCount, const void* vertices, uint32_t stride,
                                     uint32_t indexCount, const uint16_t* indices);
void ResetIndexStream();
void ClearStreamCache();
// One stream's entry only: the buffer it held is going away.
void ClearStreamCacheEntry(uint32_t stream);
// The index buffer is going away: neither pending nor counted as on the device any more, so a new
// buffer made at its address reaches the device.
void ForgetIndexBuffer(const Vexl::IndexBuffer* buffer);
// Forgets every binding and sends the texture factor 0xFFFFFFFF at once. The pixel shader
// becomes unknown, so the next ResetPixelShader reaches the device.
void Reset();
// Primitives made of n vertices (or indices) of the type; 0 when too few.
uint32_t GetPrimitiveCount(uint32_t type, uint32_t n);
// What the caches hold, for the tests and the buffer code.
Vexl::VertexBuffer* GetStreamCacheEntry(uint32_t stream);
Vexl::IndexBuffer* GetPendingIndexBuffer();

}  // namespace RenderControl
