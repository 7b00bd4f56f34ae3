/*
 * Flattens an effect description into one list of 32-bit words. Small builders turn a texture
 * slot, a blend record, an override or a shader into an assignment, which is a type number with
 * operand words. EffectBuild then walks the techniques and passes and writes counts ahead of their
 * assignments. The token functions at the end supply ready lists for the declaration and the
 * shader builders.
 */
#include "tools/datakit/lib/effect.h"

namespace datakit {

namespace {
constexpr uint32_t kStates = 17, kStages = 8, kLastStage = kStates * kStages;
enum : uint32_t { kTopDisable = 1, kTopSelectArg1 = 2, kTopModulate = 4, kTaCurrent = 1, kTaTexture = 2 };
}  // namespace

BlendRecord::BlendRecord() {
    // Also clears the last-stage word and states 9 to 12 and 14 to 16, which the loop below leaves
    // at zero.
    for (uint32_t& w : words) w = 0;
    for (uint32_t s = 0; s < kStages; ++s) {
        // Words are grouped by state, then by stage: state 13 of stage 2 is word 13 * 8 + 2 = 106.
        auto at = [&](uint32_t state) -> uint32_t& { return words[state * kStages + s]; };
        at(0) = s == 0 ? kTopModulate : kTopDisable;
        at(1) = kTaCurrent;
        at(2) = kTaTexture;
        at(3) = kTaCurrent;
        at(4) = s == 0 ? kTopSelectArg1 : kTopDisable;
        at(5) = kTaCurrent;
        at(6) = kTaTexture;
        at(7) = kTaCurrent;
        at(8) = kTaCurrent;
        at(13) = s;
    }
}

BlendRecord& BlendRecord::Stage(uint32_t stage, uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2,
                                uint32_t alphaOp, uint32_t alphaArg1, uint32_t alphaArg2) {
    // Stage 9 wraps to 1, so a write cannot spill into the next state's eight words.
    stage &= 7;
    words[kColourOp * kStages + stage] = colourOp;
    words[kColourArg1 * kStages + stage] = colourArg1;
    words[kColourArg2 * kStages + stage] = colourArg2;
    words[kAlphaOp * kStages + stage] = alphaOp;
    words[kAlphaArg1 * kStages + stage] = alphaArg1;
    words[kAlphaArg2 * kStages + stage] = alphaArg2;
    // The last stage only grows: setting stage 2 and then stage 1 leaves it at 2.
    if (stage > words[kLastStage]) words[kLastStage] = stage;
    return *this;
}

EffectAssignment EffectTexture(uint32_t stage, uint32_t slot) { return {3, {stage, slot}}; }
EffectAssignment EffectBlend(const BlendRecord& record) {
    return {4, std::vector<uint32_t>(std::begin(record.words), std::end(record.words))};
}
EffectAssignment EffectOverride(uint32_t bytePosition, uint32_t value) { return {5, {bytePosition, value}}; }

// The token count becomes the first operand, so an empty list still yields one operand, 0.
static EffectAssignment Tokens(uint32_t type, const std::vector<uint32_t>& tokens) {
    EffectAssignment a{type, {uint32_t(tokens.size())}};
    a.operands.insert(a.operands.end(), tokens.begin(), tokens.end());
    return a;
}
EffectAssignment EffectVertexShader(const std::vector<uint32_t>& tokens) { return Tokens(6, tokens); }
EffectAssignment EffectPixelShader(const std::vector<uint32_t>& tokens) { return Tokens(7, tokens); }
EffectAssignment EffectFixedShader(uint32_t vertexFormat) { return Tokens(8, {vertexFormat}); }

// No operand count is written, so a reader must know the length from the type: two words for 3 and
// 5, 137 for 4, and a leading count for 6 to 8.
static void Put(std::vector<uint32_t>* out, const EffectAssignment& a) {
    out->push_back(a.type);
    out->insert(out->end(), a.operands.begin(), a.operands.end());
}

std::vector<uint32_t> EffectBuild(const EffectDescription& effect) {
    std::vector<uint32_t> out = {effect.computations, 0, uint32_t(effect.declaration.size())};
    out.insert(out.end(), effect.declaration.begin(), effect.declaration.end());
    out.push_back(uint32_t(effect.techniques.size()));
    for (const EffectTechnique& t : effect.techniques) {
        out.insert(out.end(), {1u, t.computation, uint32_t(t.head.size()), 0u});
        for (const EffectAssignment& a : t.head) Put(&out, a);
        out.push_back(uint32_t(t.passes.size()));
        for (const EffectPass& p : t.passes) {
            const uint32_t n = uint32_t(p.assignments.size());
            // With A + 3 + B assignments, A takes the surplus and B is 0: five give 2 and 0. The
            // test stops the unsigned subtraction from wrapping. The last word is a size in bytes,
            // 548.
            out.insert(out.end(), {2u, n >= 3 ? n - 3 : 0u, 0u, uint32_t(sizeof(BlendRecord))});
            for (const EffectAssignment& a : p.assignments) Put(&out, a);
        }
    }
    return out;
}

// Direct3D 8 declaration and shader tokens.
std::vector<uint32_t> EffectColourDeclaration() {
    return {
        0x20000000u,  // stream 0
        0x40020000u,  // register 0: three floats
        0x40040001u,  // register 1: 32-bit colour
        0xFFFFFFFFu,  // end
    };
}

// Each dp4 fills one component of oPos from one constant, so constants 0..3 must hold the matrix
// rows for x, y, z and w.
std::vector<uint32_t> EffectColourVertexShader() {
    return {
        0xFFFE0101u,                           // vs.1.1
        0x00000009u, 0xC0010000u, 0x90E40000u, 0xA0E40000u,  // dp4 oPos.x, v0, c0
        0x00000009u, 0xC0020000u, 0x90E40000u, 0xA0E40001u,  // dp4 oPos.y, v0, c1
        0x00000009u, 0xC0040000u, 0x90E40000u, 0xA0E40002u,  // dp4 oPos.z, v0, c2
        0x00000009u, 0xC0080000u, 0x90E40000u, 0xA0E40003u,  // dp4 oPos.w, v0, c3
        0x00000001u, 0xD00F0000u, 0x90E40001u,               // mov oD0, v1
        0x0000FFFFu,                                          // end
    };
}

// Here v0 is the interpolated colour that the vertex shader wrote to oD0, not the position it read
// as its own v0.
std::vector<uint32_t> EffectColourPixelShader() {
    return {
        0xFFFF0101u,                           // ps.1.1
        0x00000001u, 0x800F0000u, 0x90E40000u,  // mov r0, v0
        0x0000FFFFu,                            // end
    };
}

}  // namespace datakit
