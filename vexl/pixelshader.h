// Pixel shaders. So far: forgetting the bound shader.
#pragma once

namespace Vexl {

class PixelShader {
public:
    // Forgets which pixel shader is bound, so the next bind reaches the device.
    static void ResetBinding();
    // Every created pixel shader is deleted before a device reset and made again after it.
    static void ReleaseAll();
    static void RecreateAll();
};

}  // namespace Vexl
