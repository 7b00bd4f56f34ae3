// Render programs: one code segment of 32-bit words per technique, each a header, the
// technique's instructions (one per parameter entry, in order) and a draw, then a closing 0;
// the block ends with one more 0. An instruction word is the opcode in the top 16 bits and the
// length in words (the word itself included) in the low 16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace datakit {

enum PCodeOp : uint32_t {
    kPCodeNop = 1,
    kPCodeSetVertexConstants = 2,
    kPCodeSetStream = 4,
    kPCodeSetHandBuiltStream = 5,
    kPCodeSetIndexBuffer = 7,
    kPCodeSetHandBuiltIndexStream = 8,
    kPCodeSetTexture = 9,
    kPCodeSetVertexMatrix = 12,
    kPCodeRender = 16,
    kPCodeRenderIndexed = 17,
    kPCodeSetPaletteConstants = 19,
    kPCodeBuildSkinningPalette = 22,
    kPCodeSetMatrixPalette = 28,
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
    kPCodeSetSkinnedStream = 75,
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
// Static geometry in the file: `vertices` vertices for each of `instances` model instances
// (negative: one set for all), skinned on the processor or not. The data word (6) is left 0
// for the writer to point at the vertices, whose dirty flags follow them.
PCodeWords PCodeStaticStream(uint32_t stream, uint32_t stride, uint32_t vertexFormat, uint32_t vertices,
                             int32_t instances, bool skinned);
// Static 16-bit indices; the data word (4) is left 0 for the writer.
PCodeWords PCodeIndexBuffer(uint32_t count);
// The blend table (the current parameter) of a palette: a three-way, b two-way, c copied entries.
PCodeWords PCodeMatrixPalette(uint32_t a, uint32_t b, uint32_t c);
// The palette built from the current parameter's bones, as vertex constants from `firstRegister`
// (`registers` at most), or transposed for skinning on the processor.
PCodeWords PCodePaletteConstants(uint32_t firstRegister, uint32_t registers);
PCodeWords PCodeSkinningPalette(uint32_t registers);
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
// Where the data words of the static streams and index buffers of an assembled block stand,
// each with its instruction's opcode.
std::vector<std::pair<size_t, uint32_t>> PCodeDataWords(const std::vector<uint32_t>& block);

}  // namespace datakit
