// Per-stage texture blending: colour and alpha operations and arguments for the eight texture
// stages. Use sends only what differs from what the device was last given.
#pragma once

#include <cstdint>

namespace Vexl {

class TextureBlendState {
public:
    struct Stage {
        uint32_t mColourOp, mColourArg1, mColourArg2;
        uint32_t mAlphaOp, mAlphaArg1, mAlphaArg2;
    };

    // The device's defaults: stage 0 modulates texture by current, the others are off.
    TextureBlendState();
    ~TextureBlendState() {}

    void SetStage(uint32_t stage, uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2, uint32_t alphaOp,
                  uint32_t alphaArg1, uint32_t alphaArg2);
    const Stage& GetStage(uint32_t stage) const { return mStages[stage & 7]; }
    void Use() const;

    // Sets the eight stages' caches to the device defaults and sends them.
    static void ResetCaches();

private:
    Stage mStages[8];
};

}  // namespace Vexl
