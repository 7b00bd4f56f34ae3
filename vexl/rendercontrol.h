// The cached device calls of the drawing code. So far: forgetting the caches.
#pragma once

namespace Vexl {

class RenderControl {
public:
    // Forgets the current shaders, streams and the like, so the next request reaches the device.
    static void ResetCaches();
};

}  // namespace Vexl
