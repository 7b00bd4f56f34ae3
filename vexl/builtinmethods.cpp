// The library's own render methods: a coloured primitive (position and colour, 16-byte
// vertices) and a textured primitive (position, colour and one texture coordinate set, 24-byte
// vertices). Each has a vs.1.1/ps.1.1 technique and fixed-function fallbacks; the render
// context draws its immediate-mode primitives on copies of them. Built before the program's main
// code, in this order: the words first, then the methods over them.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "port/d3d8/d3d8.h"
#include "vexl/pcode.h"
#include "vexl/rendermethod.h"
#include "vexl/textureblendstate.h"

namespace Vexl {

namespace {

using PCode::Word;
typedef std::vector<uint32_t> Words;

const uint32_t kNone = 0xFFFFFFFFu;
const uint32_t kColouredFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE;                 // 0x42
const uint32_t kTexturedFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142

void Add(Words* w, std::initializer_list<uint32_t> words) { w->insert(w->end(), words); }
// The source must be another vector than w: inserting a vector's own range into itself is
// undefined.
void Add(Words* w, const Words& words) { w->insert(w->end(), words.begin(), words.end()); }

// ---- effect descriptions ------------------------------------------------------------------------

Words Blend(uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2, uint32_t alphaOp, uint32_t alphaArg1,
            uint32_t alphaArg2) {
    TextureBlendState blend;
    blend.SetStage(0, colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2);
    const uint32_t* words = reinterpret_cast<const uint32_t*>(&blend);
    // The leading 4 is the block's type word, as 6, 7 and 8 are in Tokens. No length word follows
    // it; Technique writes the state's size ahead of the blocks instead.
    Words w = {4};
    w.insert(w.end(), words, words + sizeof(TextureBlendState) / 4);
    return w;
}
Words DefaultBlend() { return Blend(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
                                    D3DTA_CURRENT); }
// Puts the type and the number of tokens in front of them: FixedShader(0x42) gives {8, 1, 0x42},
// and NoPixelShader gives {7, 0}.
Words Tokens(uint32_t type, const Words& tokens) {
    Words w = {type, uint32_t(tokens.size())};
    Add(&w, tokens);
    return w;
}
Words FixedShader(uint32_t format) { return Tokens(8, {format}); }
Words NoPixelShader() { return Tokens(7, {}); }
Words TextureSlot0() { return {3, 0, 0}; }

// A technique of one pass of three assignments (shader, pixel shader, blend state).
Words Technique(const Words& head, uint32_t heads, const Words& shader, const Words& pixel, const Words& blend) {
    // heads has to agree with head: the callers pass 0 with an empty head and 1 with the single
    // block of TextureSlot0.
    Words w = {1, 0, heads, 0};
    Add(&w, head);
    Add(&w, {1, 2, 0, 0, uint32_t(sizeof(TextureBlendState))});
    Add(&w, shader);
    Add(&w, pixel);
    Add(&w, blend);
    return w;
}

// Sizes go in ahead of the data they cover: the declaration's length in words, end token included
// (4 for the coloured one, 5 for the textured), then the number of techniques. The techniques keep
// their list order, which the program's segments must follow.
Words Description(const Words& declaration, const std::vector<Words>& techniques) {
    Words w = {1, 0, uint32_t(declaration.size())};
    Add(&w, declaration);
    w.push_back(uint32_t(techniques.size()));
    for (const Words& t : techniques) Add(&w, t);
    return w;
}

// vs.1.1: position by the matrix in constants 0..3, then the given moves.
Words VertexShader(const Words& moves) {
    Words w = {0xFFFE0101u};
    // Each turn emits a dp4 that writes one component of oPos from v0 and one constant: c = 1
    // gives mask bit 17, the y component, and source c1. Each constant must therefore hold the
    // coefficients of one output component.
    for (uint32_t c = 0; c < 4; ++c) Add(&w, {0x00000009u, 0xC0000000u | (1u << (16 + c)), 0x90E40000u, 0xA0E40000u | c});
    Add(&w, moves);
    w.push_back(0x0000FFFFu);
    return w;
}

Words ColouredDescription() {
    // v0 is three floats and v1 a packed colour, in the order and sizes of the 16-byte vertex, so
    // this changes together with kColouredFormat and the stride in ColouredProgram.
    const Words declaration = {0x20000000u, 0x40020000u, 0x40040001u, 0xFFFFFFFFu};
    const Words vs = VertexShader({0x00000001u, 0xD00F0000u, 0x90E40001u});  // mov oD0, v1
    const Words ps = {0xFFFF0101u, 0x00000001u, 0x800F0000u, 0x90E40000u, 0x0000FFFFu};  // mov r0, v0
    // The second technique gets the same picture from the fixed pipeline by taking the diffuse
    // colour alone. In the first, the bound pixel shader takes the place of DefaultBlend's stage
    // operations.
    return Description(declaration,
                       {Technique({}, 0, Tokens(6, vs), Tokens(7, ps), DefaultBlend()),
                        Technique({}, 0, FixedShader(kColouredFormat), NoPixelShader(),
                                  Blend(D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1,
                                        D3DTA_DIFFUSE, D3DTA_CURRENT))});
}

Words TexturedDescription() {
    const Words declaration = {0x20000000u, 0x40020000u, 0x40040001u, 0x40010002u, 0xFFFFFFFFu};
    const Words vs = VertexShader({0x00000001u, 0xE00F0000u, 0x90E40002u,    // mov oT0, v2
                                   0x00000001u, 0xD00F0000u, 0x90E40001u});  // mov oD0, v1
    // ps.1.1 wants tex instructions before arithmetic ones, so the sampling has to stay ahead of
    // the mul.
    const Words ps = {0xFFFF0101u,
                      0x00000042u, 0xB00F0000u,                             // tex t0
                      0x00000005u, 0x800F0000u, 0x90E40000u, 0xB0E40000u,  // mul r0, v0, t0
                      0x0000FFFFu};
    // The second technique multiplies texture and vertex colour as the pixel shader does; the
    // third drops the vertex colour and shows the texture alone.
    return Description(
        declaration,
        {Technique(TextureSlot0(), 1, Tokens(6, vs), Tokens(7, ps), DefaultBlend()),
         Technique(TextureSlot0(), 1, FixedShader(kTexturedFormat), NoPixelShader(),
                   Blend(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE)),
         Technique(TextureSlot0(), 1, FixedShader(kTexturedFormat), NoPixelShader(),
                   Blend(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
                         D3DTA_CURRENT))});
}

// ---- programs -----------------------------------------------------------------------------------

Words HandBuiltStream(uint32_t op, uint32_t stride, uint32_t format, uint32_t parameter) {
    // The length given to Word counts the operation word itself, so it must equal the 12 entries
    // here. The eleventh entry is a slot number in the by-index form, such as 6, the place of
    // InterleavedVertices in kColouredNames; the other form gets kNone.
    return {Word(op, 12), 0, stride, format, kNone, kNone, 0xFFFFFFFEu, 0, 0, 0, parameter, kNone};
}
Words IndexStream() { return {Word(PCode::kSetHandBuiltIndexStream, 6), 2, kNone, 0, 0, 0}; }
// Filler of the given length, at least 1 because w[0] is written. The fixed segments put Nop(2)
// where the shader segments set a matrix and Nop(12) where they set the stream, so the operations
// that follow keep the same offsets in both.
Words Nop(uint32_t words) {
    Words w(words, 0);
    w[0] = Word(PCode::kNop, words);
    return w;
}
// The fixed-function draw: its set-up, the end mark, and lights behind it that never run.
Words DrawWithSetup(const Words& setup) {
    // The first word is held open until the length is known. In ColouredProgram the set-up is 12 +
    // 6 = 18 words, so the operation is 1 + 18 + 4 = 23 words long, the lights included.
    Words w = {0};
    Add(&w, setup);
    Add(&w, {Word(PCode::kEndSetup, 1), Word(PCode::kSetLights, 3), 0xFFFFFFFEu, 0});
    w[0] = Word(PCode::kRenderIndexedCountedWithSetup, uint32_t(w.size()));
    return w;
}
// Three head words, the body, then a 0 that ends the segment. Each program adds one more 0 after
// its last segment, so it closes with two.
Words Segment(uint32_t fixedFunction, const Words& body) {
    Words w = {Word(PCode::kBeginTechnique, 3), fixedFunction, kNone};
    Add(&w, body);
    w.push_back(0);
    return w;
}

Words ColouredProgram() {
    Words shader = Nop(1);
    for (uint32_t r = 0; r < 4; ++r) Add(&shader, {Word(PCode::kSetVertexMatrix, 2), 4 * r});
    Add(&shader, {Word(PCode::kSetState, 1)});
    Add(&shader, HandBuiltStream(PCode::kSetHandBuiltStream, 16, kColouredFormat, kNone));
    Add(&shader, IndexStream());
    Add(&shader, {Word(PCode::kRenderIndexedCounted, 2), 0});
    Words fixed = Nop(1);
    for (int i = 0; i < 4; ++i) Add(&fixed, Nop(2));
    Add(&fixed, {Word(PCode::kSetState, 1)});
    Add(&fixed, Nop(12));
    Add(&fixed, IndexStream());
    Words setup = HandBuiltStream(PCode::kSetHandBuiltStreamByIndex, 16, kColouredFormat, 6);
    // The operands are places in kColouredNames: 2 is ModelMatrix, 3 ViewMatrix and 4
    // ProjectionMatrix. Reordering the names means changing them here too.
    Add(&setup, {Word(PCode::kSetWorldMatrix, 2), 2, Word(PCode::kSetViewMatrix, 2), 3,
                 Word(PCode::kSetProjectionMatrix, 2), 4});
    Add(&fixed, DrawWithSetup(setup));
    Words program = Segment(0, shader);
    Add(&program, Segment(1, fixed));
    program.push_back(0);
    return program;
}

Words TexturedProgram() {
    Words shader = Nop(1);
    Add(&shader, {Word(PCode::kSetVertexMatrix, 2), 0, Word(PCode::kSetState, 1), Word(PCode::kSetTexture, 3), 0, 0});
    Add(&shader, HandBuiltStream(PCode::kSetHandBuiltStream, 24, kTexturedFormat, kNone));
    Add(&shader, IndexStream());
    Add(&shader, {Word(PCode::kRenderIndexedCounted, 2), 0});
    Words fixed = Nop(1);
    Add(&fixed, Nop(2));
    Add(&fixed, {Word(PCode::kSetState, 1), Word(PCode::kSetTexture, 3), 0, 0});
    Add(&fixed, Nop(12));
    Add(&fixed, IndexStream());
    Words setup = HandBuiltStream(PCode::kSetHandBuiltStreamByIndex, 24, kTexturedFormat, 4);
    Add(&setup, {Word(PCode::kSetScreenWorldMatrix, 2), 1});
    Add(&fixed, DrawWithSetup(setup));
    Words program = Segment(0, shader);
    Add(&program, Segment(1, fixed));
    // The fixed segment goes in twice, once for each fixed-function technique; those two differ
    // only in their blend state, which the description holds.
    Add(&program, Segment(1, fixed));
    program.push_back(0);
    return program;
}

// The draw arrays' interleaved form: world-space textured vertices drawn with the current
// matrices (the vertex shader takes the combined one, the fixed pipeline the three).
Words InterleavedProgram() {
    Words shader = Nop(1);
    Add(&shader, {Word(PCode::kSetVertexMatrix, 2), 0});
    for (int i = 0; i < 3; ++i) Add(&shader, Nop(2));
    Add(&shader, Nop(1));
    Add(&shader, {Word(PCode::kSetState, 1), Word(PCode::kSetTexture, 3), 0, 0});
    Add(&shader, HandBuiltStream(PCode::kSetHandBuiltStream, 24, kTexturedFormat, kNone));
    Add(&shader, IndexStream());
    Add(&shader, {Word(PCode::kRenderIndexedCounted, 2), 0});
    Words fixed = Nop(1);
    for (int i = 0; i < 4; ++i) Add(&fixed, Nop(2));
    Add(&fixed, Nop(1));
    Add(&fixed, {Word(PCode::kSetState, 1), Word(PCode::kSetTexture, 3), 0, 0});
    Add(&fixed, Nop(12));
    Add(&fixed, IndexStream());
    // InterleavedVertices is slot 8 here, not 4 as in kTexturedNames, because three more matrices
    // and FogParams stand before it.
    Words setup = HandBuiltStream(PCode::kSetHandBuiltStreamByIndex, 24, kTexturedFormat, 8);
    Add(&setup, {Word(PCode::kSetWorldMatrix, 2), 2, Word(PCode::kSetViewMatrix, 2), 3,
                 Word(PCode::kSetProjectionMatrix, 2), 4});
    Add(&fixed, DrawWithSetup(setup));
    Words program = Segment(0, shader);
    Add(&program, Segment(1, fixed));
    Add(&program, Segment(1, fixed));
    program.push_back(0);
    return program;
}

// A name's position is its slot number among the primitive's variables, which follow the method
// pointer. The null ends the list.
const char* kInterleavedNames[] = {"Parameters", "MyMatrix", "ModelMatrix", "ViewMatrix", "ProjectionMatrix",
                                   "FogParams",  "State",    "Texture",     "InterleavedVertices", "Indices",
                                   nullptr};

const char* kColouredNames[] = {"Parameters", "WVP",   "ModelMatrix",         "ViewMatrix",
                                "ProjectionMatrix", "State", "InterleavedVertices", "Indices", nullptr};
const char* kTexturedNames[] = {"Parameters", "MyMatrix", "State", "Texture", "InterleavedVertices", "Indices",
                                nullptr};

// Globals of one source file are built from top to bottom, so these have to stay above the
// methods, which are given their data() pointers. Resizing a vector later could move its words.
Words gColouredDescription = ColouredDescription();
Words gColouredProgram = ColouredProgram();
Words gTexturedDescription = TexturedDescription();
Words gTexturedProgram = TexturedProgram();
Words gInterleavedDescription = TexturedDescription();
Words gInterleavedProgram = InterleavedProgram();

}  // namespace

RenderMethod gBuiltInColouredMethod(gColouredProgram.data(), gColouredDescription.data(), nullptr, kColouredNames, 1);
RenderMethod gBuiltInTexturedMethod(gTexturedProgram.data(), gTexturedDescription.data(), nullptr, kTexturedNames, 1);

RenderMethod gBuiltInInterleavedMethod(gInterleavedProgram.data(), gInterleavedDescription.data(), nullptr,
                                       kInterleavedNames, 1);

}  // namespace Vexl
