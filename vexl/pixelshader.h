// Pixel shaders. So far: forgetting the bound shader.
#pragma once

namespace Vexl {

class PixelShader {
public:
    // Forgets which pixel shader is bound, so the next bind reaches the device.
    static void ResetBinding();
};

}  // namespace Vexl
