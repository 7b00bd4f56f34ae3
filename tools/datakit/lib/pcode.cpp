/*
 * Builds render programs as vectors of 32-bit words. Small functions each return one instruction,
 * PCodeDrawWithSetup nests some of them inside a draw, and PCodeAssemble joins them into a block.
 * PCodeDataWords then walks the block by the length in each instruction word to find the data
 * words that the builders left 0. A length that disagrees with the words behind it would throw
 * that walk off.
 */
#include "tools/datakit/lib/pcode.h"

namespace datakit {

namespace {
const uint32_t kNone = 0xFFFFFFFFu;
}

PCodeWords PCodeNop() { return {PCodeWord(kPCodeNop, 1)}; }

PCodeWords PCodeHandBuiltStream(uint32_t stream, uint32_t stride, uint32_t vertexFormat) {
    // stream, stride, format, buffer, capacity, data (-2: hand-built), count, instances, created,
    // and a word not read.
    return {PCodeWord(kPCodeSetHandBuiltStream, 12), stream, stride, vertexFormat, kNone, kNone, 0xFFFFFFFEu, 0, 0, 0,
            0, kNone};
}

PCodeWords PCodeHandBuiltStreamByIndex(uint32_t stream, uint32_t stride, uint32_t vertexFormat, uint32_t parameter) {
    PCodeWords w = PCodeHandBuiltStream(stream, stride, vertexFormat);
    // Same 12 words as the plain form: only the opcode changes, and word 10, otherwise 0, takes
    // the parameter.
    w[0] = PCodeWord(kPCodeSetHandBuiltStreamByIndex, 12);
    w[10] = parameter;
    return w;
}

PCodeWords PCodeHandBuiltIndexStream(uint32_t indexSize) {
    return {PCodeWord(kPCodeSetHandBuiltIndexStream, 6), indexSize, kNone, 0, 0, 0};
}

PCodeWords PCodeStaticStream(uint32_t stream, uint32_t stride, uint32_t vertexFormat, uint32_t vertices,
                             int32_t instances, bool skinned) {
    // stream, stride, format, buffer and capacity (made when the method is built), data,
    // vertices, instances, created, and the processor-skinning copy (made with the buffer).
    return {PCodeWord(skinned ? kPCodeSetSkinnedStream : kPCodeSetStream, 11), stream, stride, vertexFormat, kNone, kNone,
            0, vertices, uint32_t(instances), 0, kNone};
}

PCodeWords PCodeIndexBuffer(uint32_t count) {
    // index size, a word not read, buffer (made when the method is built), data, count.
    return {PCodeWord(kPCodeSetIndexBuffer, 6), 2, 0, kNone, 0, count};
}

PCodeWords PCodeMatrixPalette(uint32_t a, uint32_t b, uint32_t c) { return {PCodeWord(kPCodeSetMatrixPalette, 4), a, b, c}; }
PCodeWords PCodePaletteConstants(uint32_t firstRegister, uint32_t registers) {
    return {PCodeWord(kPCodeSetPaletteConstants, 3), firstRegister, registers};
}
PCodeWords PCodeSkinningPalette(uint32_t registers) { return {PCodeWord(kPCodeBuildSkinningPalette, 3), 0, registers}; }

PCodeWords PCodeSetState() { return {PCodeWord(kPCodeSetState, 1)}; }
PCodeWords PCodeVertexMatrix(uint32_t firstRegister) { return {PCodeWord(kPCodeSetVertexMatrix, 2), firstRegister}; }
PCodeWords PCodeByIndex(PCodeOp op, uint32_t parameter) { return {PCodeWord(op, 2), parameter}; }
PCodeWords PCodeLights(uint32_t parameter, bool enable) {
    return {PCodeWord(kPCodeSetLights, 3), parameter, enable ? 1u : 0u};
}
PCodeWords PCodeDraw(PCodeOp op) { return {PCodeWord(op, 2), 0}; }

PCodeWords PCodeDrawWithSetup(PCodeOp op, const std::vector<PCodeWords>& setup) {
    // Holds the place of the instruction word, whose length is known only after the set-up is
    // appended.
    PCodeWords w = {0};
    for (const PCodeWords& i : setup) w.insert(w.end(), i.begin(), i.end());
    w.push_back(PCodeWord(kPCodeEndSetup, 1));
    // The length covers the set-up and its end mark: one two-word instruction gives 1 + 2 + 1 = 4.
    // The total must fit in 16 bits, or it would spill into the opcode.
    w[0] = PCodeWord(op, uint32_t(w.size()));
    return w;
}

// No segments gives a block of a single 0.
std::vector<uint32_t> PCodeAssemble(const std::vector<PCodeSegment>& segments) {
    std::vector<uint32_t> out;
    for (const PCodeSegment& s : segments) {
        out.insert(out.end(), {PCodeWord(kPCodeBeginTechnique, 3), s.fixedFunction ? 1u : 0u, kNone});
        for (const PCodeWords& i : s.instructions) out.insert(out.end(), i.begin(), i.end());
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

// Positions count words, not bytes. With a static stream and then an index buffer first in a
// block, the header takes words 0 to 2, the stream starts at 3 and the buffer at 14, so the result
// is 9 and 18.
std::vector<std::pair<size_t, uint32_t>> PCodeDataWords(const std::vector<uint32_t>& block) {
    std::vector<std::pair<size_t, uint32_t>> at;
    for (size_t i = 0; i < block.size();) {
        const uint32_t op = block[i] >> 16, length = block[i] & 0xFFFF;
        // Closing words are 0 and carry no length, so they are stepped over singly.
        if (block[i] == 0) {
            ++i;
            continue;
        }
        if (op == kPCodeSetStream || op == kPCodeSetSkinnedStream) at.push_back({i + 6, op});
        if (op == kPCodeSetIndexBuffer) at.push_back({i + 4, op});
        // A draw's set-up instructions follow its own word.
        i += (op >= kPCodeRenderWithSetup && op <= kPCodeRenderIndexedCountedWithSetup) || length == 0 ? 1 : length;
    }
    return at;
}

}  // namespace datakit
