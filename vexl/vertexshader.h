// Vertex shaders made from loaded render programs. So far: the release and re-creation around
// a device reset.
#pragma once

namespace Vexl {

class VertexShader {
public:
    // Every created vertex shader is deleted before a device reset and made again after it.
    static void ReleaseAll();
    static void RecreateAll();
};

}  // namespace Vexl
