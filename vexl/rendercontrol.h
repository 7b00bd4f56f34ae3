// The cached device calls of the drawing code: a binding that would repeat what the device
// already holds is skipped. So far: the vertex shader, the pixel shader, draws from memory and
// forgetting the caches; the library's current primitive type and texture slot live here too.
#pragma once

#include <cstdint>

namespace Vexl {

class RenderControl {
public:
    // Forgets the current shaders, streams and the like, so the next request reaches the device.
    static void ResetCaches();
    // A shader handle or a flexible vertex format code.
    static void SetVertexShader(uint32_t handle);
    // No pixel shader, when one is set.
    static void ClearPixelShader();
    // Draws from memory with the current primitive type; skipped while the device is lost.
    static void DrawUserPrimitives(uint32_t vertexCount, const void* vertices, uint32_t stride);
    // The same with 16-bit indices.
    static void DrawIndexedUserPrimitives(uint32_t vertexCount, uint32_t indexCount, const uint16_t* indices,
                                          const void* vertices, uint32_t stride);
    // Primitives made of that many vertices (or indices) of the type.
    static uint32_t PrimitiveCount(uint32_t type, uint32_t vertexCount);
};

// The primitive type the draw calls count their primitives by; the last applied state's.
extern int32_t gCurrentPrimitiveType;
void SetCurrentPrimitiveType(int32_t type);
// The texture set of the model being drawn.
extern uint32_t gCurrentTextureSlot;

}  // namespace Vexl
