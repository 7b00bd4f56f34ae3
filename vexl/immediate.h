// The immediate drawers' cached render-state switches. So far: lighting and fog, each sent to
// the device only when it changes; the frame-buffer set-up sends them to a new device as they
// stand.
#pragma once

#include <cstdint>

namespace Vexl {

class TAR;

// The texture-address modes of a TAR (its clamp word and U, V, W) set to one mode.
class StageModes {
public:
    static bool SetAll(TAR* tar, uint32_t mode);
};

void SetLightingEnable(uint8_t on);
uint8_t GetLightingEnable();
void SetFogEnable(uint8_t on);
uint8_t GetFogEnable();

}  // namespace Vexl
