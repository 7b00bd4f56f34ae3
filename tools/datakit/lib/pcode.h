// Render programs: one code segment of 32-bit words per technique, each a header, the
// technique's instructions (one per parameter entry, in order) and a draw, then a closing 0;
// the block ends with one more 0. An instruction word is the opcode in the top 16 bits and the
// length in words (the word itself included) in the low 16.
#pragma once

#include <cstdint>
#include <vector>

namespace datakit {

enum PCodeOp : uint32_t {
    kPCodeNop = 1,
    kPCodeSetVertexConstants = 2,
    kPCodeSetHandBuiltStream = 5,
    kPCodeSetHandBuiltIndexStream = 8,
    kPCodeSetTexture = 9,
    kPCodeSetVertexMatrix = 12,
    kPCodeRender = 16,
    kPCodeRenderIndexed = 17,
    kPCodeSetState = 33,
    kPCodeRenderCounted = 47,
    kPCodeRenderIndexedCounted = 48,
    kPCodeSetLights = 50,
    kPCodeSetWorldMatrix = 51,
    kPCodeSetViewMatrix = 52,
    kPCodeSetProjectionMatrix = 61,
    kPCodeSetScreenWorldMatrix = 62,
    kPCodeRenderWithSetup = 64,
    kPCodeRenderIndexedWithSetup = 65,
    kPCodeRenderCountedWithSetup = 66,
    kPCodeRenderIndexedCountedWithSetup = 67,
    kPCodeEndSetup = 68,
    kPCodeBeginTechnique = 69,
    kPCodeSetHandBuiltStreamByIndex = 76,
};

inline uint32_t PCodeWord(uint32_t op, uint32_t length) { return op << 16 | length; }

typedef std::vector<uint32_t> PCodeWords;
PCodeWords PCodeNop();
// A stream of the current parameter's vertices (buffer and capacity filled when drawn).
PCodeWords PCodeHandBuiltStream(uint32_t stream, uint32_t stride, uint32_t vertexFormat);
// The same, of the vertices of parameter `parameter` (inside a draw's set-up).
PCodeWords PCodeHandBuiltStreamByIndex(uint32_t stream, uint32_t stride, uint32_t vertexFormat, uint32_t parameter);
PCodeWords PCodeHandBuiltIndexStream(uint32_t indexSize);
PCodeWords PCodeSetState();
PCodeWords PCodeVertexMatrix(uint32_t firstRegister);
// An instruction with one parameter-index operand (lights take a second: enable).
PCodeWords PCodeByIndex(PCodeOp op, uint32_t parameter);
PCodeWords PCodeLights(uint32_t parameter, bool enable);
PCodeWords PCodeDraw(PCodeOp op);
// A draw whose set-up instructions run once before its passes draw.
PCodeWords PCodeDrawWithSetup(PCodeOp op, const std::vector<PCodeWords>& setup);

struct PCodeSegment {
    bool fixedFunction = false;
    std::vector<PCodeWords> instructions;  // the last is the draw
};
// Headers, closing words and the block's end around the segments.
std::vector<uint32_t> PCodeAssemble(const std::vector<PCodeSegment>& segments);

}  // namespace datakit
