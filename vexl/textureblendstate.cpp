#include "vexl/textureblendstate.h"

#include "cmn/tarn/print.h"
#include "vexl/calltrace.h"
#include "vexl/rendercontext.h"

namespace Vexl {

namespace {

const TextureBlendState::Stage kDefaultStage0 = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT,
                                                 D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT};
const TextureBlendState::Stage kDefaultStage = {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT,
                                                D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT};

// What the device was last given; unknown until the first reset.
TextureBlendState::Stage gCache[8] = {};
bool gCacheKnown = false;

void Send(uint32_t stage, uint32_t* cache, D3DTEXTURESTAGESTATETYPE type, uint32_t value, bool force) {
    if (!force && *cache == value) return;
    *cache = value;
    if (gD3DDevice && FAILED(gD3DDevice->SetTextureStageState(stage, type, value)))
        SYS_printf("SetTextureStageState call failed\n");
}

void SendStage(uint32_t i, const TextureBlendState::Stage& s, bool force) {
    TextureBlendState::Stage& c = gCache[i];
    Send(i, &c.mColourOp, D3DTSS_COLOROP, s.mColourOp, force);
    Send(i, &c.mColourArg1, D3DTSS_COLORARG1, s.mColourArg1, force);
    Send(i, &c.mColourArg2, D3DTSS_COLORARG2, s.mColourArg2, force);
    Send(i, &c.mAlphaOp, D3DTSS_ALPHAOP, s.mAlphaOp, force);
    Send(i, &c.mAlphaArg1, D3DTSS_ALPHAARG1, s.mAlphaArg1, force);
    Send(i, &c.mAlphaArg2, D3DTSS_ALPHAARG2, s.mAlphaArg2, force);
}

}  // namespace

TextureBlendState::TextureBlendState() {
    mStages[0] = kDefaultStage0;
    for (int i = 1; i < 8; ++i) mStages[i] = kDefaultStage;
}

void TextureBlendState::SetStage(uint32_t stage, uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2,
                                 uint32_t alphaOp, uint32_t alphaArg1, uint32_t alphaArg2) {
    mStages[stage & 7] = {colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2};
}

void TextureBlendState::Use() const {
    for (uint32_t i = 0; i < 8; ++i) SendStage(i, mStages[i], !gCacheKnown);
    gCacheKnown = true;
}

void TextureBlendState::ResetCaches() {
    CallTrace::Note("TextureBlendState::ResetCaches");
    for (uint32_t i = 0; i < 8; ++i) SendStage(i, i == 0 ? kDefaultStage0 : kDefaultStage, true);
    gCacheKnown = true;
}

}  // namespace Vexl
