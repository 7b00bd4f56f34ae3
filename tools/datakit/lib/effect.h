// Effect descriptions: the word lists render methods carry to say how their primitives may be
// drawn (computations, the vertex declaration, techniques best first, passes of state
// assignments). Built here for tests and for model files.
#pragma once

#include <cstdint>
#include <vector>

namespace datakit {

// The 548-byte texture blend record: seventeen arrays of eight stage words, then the last
// stage in use. Starts as the device's defaults (stage 0 modulates texture by current).
struct BlendRecord {
    enum { kColourOp = 0, kColourArg1 = 2, kColourArg2 = 3, kAlphaOp = 4, kAlphaArg1 = 6, kAlphaArg2 = 7 };
    BlendRecord();
    // Sets a stage's operations and arguments and makes it the last stage when it is later.
    BlendRecord& Stage(uint32_t stage, uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2, uint32_t alphaOp,
                       uint32_t alphaArg1, uint32_t alphaArg2);
    uint32_t words[17 * 8 + 1];
};

struct EffectAssignment {
    uint32_t type;
    std::vector<uint32_t> operands;
};
EffectAssignment EffectTexture(uint32_t stage, uint32_t slot);
EffectAssignment EffectBlend(const BlendRecord& record);
// A word of the primitive state at a byte position (0, 4, .. 64).
EffectAssignment EffectOverride(uint32_t bytePosition, uint32_t value);
// Shader tokens, version token first and end token last; empty: no shader.
EffectAssignment EffectVertexShader(const std::vector<uint32_t>& tokens);
EffectAssignment EffectPixelShader(const std::vector<uint32_t>& tokens);
EffectAssignment EffectFixedShader(uint32_t vertexFormat);

// A pass holds at least three assignments (the record counts them as A + 3 + B).
struct EffectPass {
    std::vector<EffectAssignment> assignments;
};
struct EffectTechnique {
    uint32_t computation = 0;
    std::vector<EffectAssignment> head;
    std::vector<EffectPass> passes;
};
struct EffectDescription {
    uint32_t computations = 1;
    std::vector<uint32_t> declaration;  // ends with 0xFFFFFFFF
    std::vector<EffectTechnique> techniques;
};

std::vector<uint32_t> EffectBuild(const EffectDescription& effect);

// Common pieces: a declaration of position (three floats) and diffuse colour on stream 0; a
// vs.1.1 function that transforms by constants 0..3 and passes the colour on; a ps.1.1
// function that outputs the interpolated colour.
std::vector<uint32_t> EffectColourDeclaration();
std::vector<uint32_t> EffectColourVertexShader();
std::vector<uint32_t> EffectColourPixelShader();

}  // namespace datakit
