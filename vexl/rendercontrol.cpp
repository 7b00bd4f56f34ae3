#include "vexl/rendercontrol.h"

#include "cmn/tarn/print.h"
#include "vexl/calltrace.h"
#include "vexl/rendercontext.h"

namespace Vexl {

int32_t gCurrentPrimitiveType = 4;  // triangle list
uint32_t gCurrentTextureSlot = 0;

namespace {
uint32_t gVertexShader = 0;
uint32_t gPixelShader = 0;
}  // namespace

void SetCurrentPrimitiveType(int32_t type) { gCurrentPrimitiveType = type; }

void RenderControl::ResetCaches() {
    CallTrace::Note("RenderControl::ResetCaches");
    gVertexShader = 0;
    gPixelShader = 0;
}

void RenderControl::SetVertexShader(uint32_t handle) {
    if (handle == gVertexShader) return;
    gVertexShader = handle;
    if (gD3DDevice && FAILED(gD3DDevice->SetVertexShader(handle))) SYS_printf("Set vertex shader call failed");
}

void RenderControl::ClearPixelShader() {
    if (gPixelShader == 0) return;
    gPixelShader = 0;
    if (gD3DDevice && FAILED(gD3DDevice->SetPixelShader(0))) SYS_printf("Set pixel shader call failed");
}

uint32_t RenderControl::PrimitiveCount(uint32_t type, uint32_t n) {
    switch (type) {
        case D3DPT_POINTLIST: return n;
        case D3DPT_LINELIST: return n / 2;
        case D3DPT_LINESTRIP: return n >= 1 ? n - 1 : 0;
        case D3DPT_TRIANGLELIST: return n / 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return n >= 2 ? n - 2 : 0;
        default: return 0;
    }
}

void RenderControl::DrawUserPrimitives(uint32_t vertexCount, const void* vertices, uint32_t stride) {
    if (!gD3DDevice || gD3DDevice->TestCooperativeLevel() == D3DERR_DEVICELOST) return;
    uint32_t primitives = PrimitiveCount((uint32_t)gCurrentPrimitiveType, vertexCount);
    if (FAILED(gD3DDevice->DrawPrimitiveUP((D3DPRIMITIVETYPE)gCurrentPrimitiveType, primitives, vertices, stride)))
        SYS_printf("DrawPrimitiveUP call failed");
}

void RenderControl::DrawIndexedUserPrimitives(uint32_t vertexCount, uint32_t indexCount, const uint16_t* indices,
                                              const void* vertices, uint32_t stride) {
    if (!gD3DDevice || gD3DDevice->TestCooperativeLevel() == D3DERR_DEVICELOST) return;
    uint32_t primitives = PrimitiveCount((uint32_t)gCurrentPrimitiveType, indexCount);
    if (FAILED(gD3DDevice->DrawIndexedPrimitiveUP((D3DPRIMITIVETYPE)gCurrentPrimitiveType, 0, vertexCount, primitives,
                                                  indices, D3DFMT_INDEX16, vertices, stride)))
        SYS_printf("DrawIndexedPrimitiveUP call failed");
}

}  // namespace Vexl
