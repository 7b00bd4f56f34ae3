// The cached device calls of the drawing code. So far: forgetting the caches and the current
// primitive type.
#pragma once

#include <cstdint>

namespace Vexl {

class RenderControl {
public:
    // Forgets the current shaders, streams and the like, so the next request reaches the device.
    static void ResetCaches();
};

// The primitive type the draw calls count their primitives by; the last applied state's.
extern int32_t gCurrentPrimitiveType;
void SetCurrentPrimitiveType(int32_t type);

}  // namespace Vexl
