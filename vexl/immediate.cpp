#include "vexl/immediate.h"

#include "cmn/tarn/print.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"

namespace Vexl {

namespace {

uint8_t gLighting = 0;
uint8_t gFog = 0;

void Switch(uint8_t* cache, uint8_t on, D3DRENDERSTATETYPE state) {
    if (on == *cache) return;
    *cache = on;
    if (gD3DDevice && FAILED(gD3DDevice->SetRenderState(state, on))) SYS_printf("Set renderstate call failed\n");
}

}  // namespace

void SetLightingEnable(uint8_t on) { Switch(&gLighting, on, D3DRS_LIGHTING); }
uint8_t GetLightingEnable() { return gLighting; }
void SetFogEnable(uint8_t on) { Switch(&gFog, on, D3DRS_FOGENABLE); }
uint8_t GetFogEnable() { return gFog; }

bool StageModes::SetAll(TAR* tar, uint32_t mode) {
    tar->mClampMode = tar->mAddressU = tar->mAddressV = tar->mAddressW = mode;
    return true;
}

}  // namespace Vexl
