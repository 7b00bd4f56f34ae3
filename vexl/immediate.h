// The immediate drawers' cached render-state switches. So far: lighting and fog, each sent to
// the device only when it changes; the frame-buffer set-up sends them to a new device as they
// stand.
#pragma once

#include <cstdint>

namespace Vexl {

void SetLightingEnable(uint8_t on);
uint8_t GetLightingEnable();
void SetFogEnable(uint8_t on);
uint8_t GetFogEnable();

}  // namespace Vexl
