// Per-stage texture blending. So far: the cache reset.
#pragma once

namespace Vexl {

class TextureBlendState {
public:
    // Sets the eight stages' caches to the device defaults and sends them.
    static void ResetCaches();
};

}  // namespace Vexl
