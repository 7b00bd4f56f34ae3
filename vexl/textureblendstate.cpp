/*
 * Sends texture stage states to the device and remembers them in gDeviceBlendState, one record
 * shared by the whole library. Use compares an object with that record and sends the differences,
 * updating the record as it goes. ResetDevice puts the record back to the constructor's values,
 * and ApplyAll then sends it without comparing. A stage state given to the device by another route
 * would leave the record stale, and Use could then skip a value the device needs.
 */
#include "vexl/textureblendstate.h"

#include <algorithm>

#include "cmn/tarn/print.h"
#include "pc/tarn/devinfo.h"
#include "vexl/calltrace.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/tar.h"

namespace Vexl {

namespace {

// The Direct3D texture stage state of each array, in the order the arrays are sent.
const D3DTEXTURESTAGESTATETYPE kStateTypes[TextureBlendState::kNumStates] = {
    D3DTEXTURESTAGESTATETYPE(1),  D3DTEXTURESTAGESTATETYPE(26), D3DTEXTURESTAGESTATETYPE(2),
    D3DTEXTURESTAGESTATETYPE(3),  D3DTEXTURESTAGESTATETYPE(4),  D3DTEXTURESTAGESTATETYPE(27),
    D3DTEXTURESTAGESTATETYPE(5),  D3DTEXTURESTAGESTATETYPE(6),  D3DTEXTURESTAGESTATETYPE(28),
    D3DTEXTURESTAGESTATETYPE(7),  D3DTEXTURESTAGESTATETYPE(8),  D3DTEXTURESTAGESTATETYPE(9),
    D3DTEXTURESTAGESTATETYPE(10), D3DTEXTURESTAGESTATETYPE(11), D3DTEXTURESTAGESTATETYPE(22),
    D3DTEXTURESTAGESTATETYPE(23), D3DTEXTURESTAGESTATETYPE(24)};

// What the device holds between one reset and the next.
TextureBlendState gDeviceBlendState;

// state is an index into kStateTypes, not a Direct3D number. With no device the call does nothing.
void Send(uint32_t stage, uint32_t state, uint32_t value) {
    if (gD3DDevice && FAILED(gD3DDevice->SetTextureStageState(stage, kStateTypes[state], value)))
        SYS_printf("Set texture state call failed\n");
}

// Without device information all eight stages count as supported.
uint32_t DeviceStages() {
    const DEVINFO* info = RenderContextExtension::GetDeviceInfo();
    return info ? info->caps.MaxTextureBlendStages : uint32_t(TextureBlendState::kNumStages);
}

}  // namespace

// Writes every array element, because Use compares them all for the stages in use. Stage 0 takes
// its alpha from the texture alone.
TextureBlendState::TextureBlendState() : mLastStage(0) {
    for (uint32_t stage = 0; stage < kNumStages; ++stage) {
        for (uint32_t state = 0; state < kNumStates; ++state) mStates[state][stage] = 0;
        mStates[kColourOp][stage] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        mStates[kColourArg0][stage] = D3DTA_CURRENT;
        mStates[kColourArg1][stage] = D3DTA_TEXTURE;
        mStates[kColourArg2][stage] = D3DTA_CURRENT;
        mStates[kAlphaOp][stage] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        mStates[kAlphaArg0][stage] = D3DTA_CURRENT;
        mStates[kAlphaArg1][stage] = D3DTA_TEXTURE;
        mStates[kAlphaArg2][stage] = D3DTA_CURRENT;
        mStates[kResultArg][stage] = D3DTA_CURRENT;
        // Each stage reads its own coordinate set: stage 3 uses set 3.
        mStates[kTexCoordIndex][stage] = stage;
    }
}

void TextureBlendState::SetStage(uint32_t stage, uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2,
                                 uint32_t alphaOp, uint32_t alphaArg1, uint32_t alphaArg2) {
    // Keeps the index inside the arrays by wrapping: stage 9 becomes stage 1.
    stage &= 7;
    mStates[kColourOp][stage] = colourOp;
    mStates[kColourArg1][stage] = colourArg1;
    mStates[kColourArg2][stage] = colourArg2;
    mStates[kAlphaOp][stage] = alphaOp;
    mStates[kAlphaArg1][stage] = alphaArg1;
    mStates[kAlphaArg2][stage] = alphaArg2;
    // Only ever raises the last stage; SetLastStage is the way to lower it.
    mLastStage = std::max(mLastStage, stage);
}

void TextureBlendState::Use() const {
    if (RenderControl::GetPixelShader() != 0) return;
    // Compares a count with an index: a card with two stages has stages 0 and 1, so a last stage
    // of 2 is reported. The states are still sent.
    if (DeviceStages() <= mLastStage) SYS_printf("TextureBlendState::Use -- Max stage number supported exceeded\n");
    // SetLastStage stores its argument unmasked, so the clamp keeps the loops inside the arrays.
    const uint32_t last = std::min<uint32_t>(mLastStage, kNumStages - 1);
    TextureBlendState& device = gDeviceBlendState;
    for (uint32_t stage = 0; stage <= last; ++stage)
        for (uint32_t state = 0; state < kNumStates; ++state) {
            const uint32_t value = mStates[state][stage];
            if (device.mStates[state][stage] == value) continue;
            device.mStates[state][stage] = value;
            Send(stage, state, value);
            // Reached only when the colour operation has just changed. It comes before its
            // arguments in the sending order, so the record still holds the old ones and the test
            // below reads this object's.
            if (state != kColourOp) continue;
            // A stage that selects the diffuse colour alone uses no texture.
            const bool diffuseOnly = (value == D3DTOP_SELECTARG1 && mStates[kColourArg1][stage] == D3DTA_DIFFUSE) ||
                                     (value == D3DTOP_SELECTARG2 && mStates[kColourArg2][stage] == D3DTA_DIFFUSE);
            if (!diffuseOnly) continue;
            // The cache entry is cleared along with the device's texture; otherwise the next use
            // of the same texture would look already bound.
            VexlInternal::gStageCache[stage].mpTexture = nullptr;
            if (gD3DDevice && FAILED(gD3DDevice->SetTexture(stage, nullptr))) SYS_printf("Set texture call failed\n");
        }
    // Direct3D stops at the first stage whose colour operation is disabled, so the other states
    // stay as they are. Using the same two-stage object again then costs one send, its colour
    // operation.
    for (uint32_t stage = last + 1; stage < kNumStages; ++stage) {
        if (device.mStates[kColourOp][stage] == D3DTOP_DISABLE) continue;
        device.mStates[kColourOp][stage] = D3DTOP_DISABLE;
        Send(stage, kColourOp, D3DTOP_DISABLE);
    }
}

void TextureBlendState::ApplyAll() {
    // The arrays hold eight stages, whatever the card reports.
    const uint32_t stages = std::min<uint32_t>(DeviceStages(), kNumStages);
    for (uint32_t stage = 0; stage < stages; ++stage)
        for (uint32_t state = 0; state < kNumStates; ++state) Send(stage, state, mStates[state][stage]);
    // Stages past the card's count get three states each. With two stages, that is 2 x 17 sends
    // above and 6 x 3 here.
    for (uint32_t stage = stages; stage < kNumStages; ++stage) {
        mStates[kColourOp][stage] = D3DTOP_DISABLE;
        mStates[kAlphaOp][stage] = D3DTOP_DISABLE;
        Send(stage, kColourOp, D3DTOP_DISABLE);
        Send(stage, kAlphaOp, D3DTOP_DISABLE);
        Send(stage, kTexCoordIndex, mStates[kTexCoordIndex][stage]);
    }
}

void TextureBlendState::ResetDevice() {
    CallTrace::Note("TextureBlendState::ResetDevice");
    // The record must be replaced first, since ApplyAll sends whatever it holds.
    gDeviceBlendState = TextureBlendState();
    gDeviceBlendState.ApplyAll();
}

}  // namespace Vexl
