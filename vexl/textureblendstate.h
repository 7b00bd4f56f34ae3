// How the texture stages combine textures and colours: seventeen texture stage states for each
// of eight stages, and the last stage in use. Use sends only what differs from what the device
// was last given (the library-wide device record); effects copy the object as a whole.
#pragma once

#include <cstdint>

namespace Vexl {

class TextureBlendState {
public:
    enum {
        kColourOp, kColourArg0, kColourArg1, kColourArg2,
        kAlphaOp, kAlphaArg0, kAlphaArg1, kAlphaArg2,
        kResultArg,
        kBumpEnvMat00, kBumpEnvMat01, kBumpEnvMat10, kBumpEnvMat11,
        kTexCoordIndex, kBumpEnvLScale, kBumpEnvLOffset, kTextureTransformFlags,
        kNumStates
    };
    enum { kNumStages = 8 };

    // The device's defaults: stage 0 modulates the texture by the current colour, the rest off.
    TextureBlendState();
    ~TextureBlendState() {}

    // A stage's operations and arguments; stages up to it come into use.
    void SetStage(uint32_t stage, uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2, uint32_t alphaOp,
                  uint32_t alphaArg1, uint32_t alphaArg2);
    uint32_t Get(uint32_t state, uint32_t stage) const { return mStates[state][stage & 7]; }
    void Set(uint32_t state, uint32_t stage, uint32_t value) { mStates[state][stage & 7] = value; }
    uint32_t GetLastStage() const { return mLastStage; }
    void SetLastStage(uint32_t stage) { mLastStage = stage; }

    // Nothing while a pixel shader is current.
    void Use() const;
    // Gives every state of the device record to the device.
    void ApplyAll();
    // The device record back to the defaults, all of it sent.
    static void ResetDevice();

private:
    uint32_t mStates[kNumStates][kNumStages];
    uint32_t mLastStage;
};
static_assert(sizeof(TextureBlendState) == 548);

}  // namespace Vexl
