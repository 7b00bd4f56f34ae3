/*
 * Writes 3D models into one section of a relocatable ELF file, together with the render methods
 * their draw calls need. ModelAdd checks the whole set first, then appends the shared methods and,
 * model by model, the calls, tables and record, and last links children to parents. Appending goes
 * through Out, which turns section offsets into relocated pointers, so data is mostly written
 * before what points at it and its offset kept. ModelFileBuild wraps this in a file of its own,
 * and the two demo functions supply small models to feed it.
 */
#include "tools/datakit/lib/model.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "tools/datakit/lib/effect.h"
#include "tools/datakit/lib/pcode.h"

namespace datakit {

const char kModelMethodName[] = "ImmediateColoured";
// Each state text is a list of settings parted by semicolons. The call writers put
// "RUNTIME_ALLOC::" before it and use the result as the name of an undefined symbol, so even a
// change of order in the text names a different symbol.
const char kModelBlendedState[] = "SetPrimitiveType=Vexl::PT_TRIANGLELIST";
const char kModelBlendedTwoSidedState[] = "SetPrimitiveType=Vexl::PT_TRIANGLELIST;SetCullEnable=true";
const char kModelOpaqueState[] =
    "SetPrimitiveType=Vexl::PT_TRIANGLELIST;SetTransparencyMethod=Vexl::TM_OPAQUE;SetAlphaTestEnable=false";
const char kModelOpaqueTwoSidedState[] =
    "SetPrimitiveType=Vexl::PT_TRIANGLELIST;SetTransparencyMethod=Vexl::TM_OPAQUE;SetAlphaTestEnable=false;"
    "SetCullEnable=true";

namespace {

// The order is fixed by its users. AddInstanceHead and AddCall write a call's values in this
// order, and the programs pick the model, view and projection matrices by their places 2, 3 and 4.
// A name added in the middle would shift them all.
const char* const kParameterNames[] = {"Parameters", "WVP",        "ModelMatrix",         "ViewMatrix",
                                       "ProjectionMatrix", "State", "InterleavedVertices", "Indices"};
const int kNumParameters = 8;
// A textured call's parameters: the same, then its texture record.
const char* const kTexturedParameterNames[] = {"Parameters",       "WVP",   "ModelMatrix",         "ViewMatrix",
                                               "ProjectionMatrix", "State", "InterleavedVertices", "Indices",
                                               "Texture"};
const int kNumTexturedParameters = 9;
// These are Direct3D vertex format bits: 0x02 for the position, 0x40 for the diffuse colour and
// 0x100 for one set of texture coordinates. They must agree with the bytes that the vertex writers
// produce.
const uint32_t kColouredFormat = 0x42;   // position, diffuse colour
const uint32_t kTexturedFormat = 0x142;  // and one texture coordinate set
// The library's matrices the matrix parameters point at, in parameter order.
const char* const kMatrixSymbols[] = {"Vexl::ViewPort::gpModelViewProjectionMatrix", "Vexl::ViewPort::gpModelMatrix",
                                      "Vexl::ViewPort::gpViewMatrix", "Vexl::ViewPort::gpProjectionMatrix"};
const char* const kSkinParameterNames[] = {"Parameters", "WVP",   "ModelMatrix", "ViewMatrix", "ProjectionMatrix",
                                           "State",      "Blends", "Bones",       "Skin",       "Indices"};
const int kNumSkinParameters = 10;
// The skinning shader's palette starts after the model-view-projection matrix and a gap; the
// card's 96 constants hold 22 palette matrices from there.
const uint32_t kPaletteRegister = 8;
const uint32_t kMaxShaderPalette = (96 - kPaletteRegister) / 4;
const uint32_t kRecordSize = 216;
const uint32_t kTextureRecordSize = 48;

// Appends into one section; pointers are section-relative words relocated against the
// section's own symbol.
class Out {
public:
    // The writer is borrowed and must outlive this object. The section symbol is fetched once,
    // because nearly every pointer written here is relocated against it.
    Out(ElfWriter* w, int section) : mW(w), mSection(section), mSectionSymbol(w->SectionSymbol(section)) {}

    // Pads with zero bytes up to the alignment and returns the offset at which the next append
    // lands. Some callers drop the result and want the padding alone, for example after text or
    // 16-bit indices, which can end between words.
    uint32_t Here(uint32_t align = 4) {
        Bytes& d = mW->Data(mSection);
        while (d.size() % align) d.push_back(0);
        return (uint32_t)d.size();
    }
    // The extra byte is the closing zero. Text is packed without alignment, so whoever takes the
    // address of a table after it goes through Here first.
    uint32_t Text(const std::string& s) { return mW->Append(mSection, s.c_str(), s.size() + 1, 1); }
    uint32_t Raw(const void* p, size_t n) { return mW->Append(mSection, p, n, 4); }
    uint32_t Word(uint32_t v) { return mW->AppendWord(mSection, v); }
    uint32_t Float(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return Word(u);
    }
    // The word holds the target's offset in the section, and the relocation adds the section's
    // address at load time. PointerTo refers to a symbol instead and adds nothing to it.
    uint32_t Pointer(uint32_t target) { return mW->AppendPointer(mSection, mSectionSymbol, target); }
    uint32_t PointerTo(int symbol) { return mW->AppendPointer(mSection, symbol, 0); }
    // A null pointer stays a plain zero word.
    uint32_t PointerOrNull(bool set, uint32_t target) { return set ? Pointer(target) : Word(0); }
    // Counts in whole words: a size that is not a multiple of 4 is rounded up, so 6 gives 8 bytes.
    void Zeros(size_t n) {
        for (size_t i = 0; i < n; i += 4) Word(0);
    }
    // Overwrites a word already written and adds no relocation. When the new value is an offset,
    // the caller has to add one, as the child links in ModelAdd do.
    void Patch(uint32_t at, uint32_t value) { std::memcpy(&mW->Data(mSection)[at], &value, 4); }

    ElfWriter* mW;
    int mSection;
    int mSectionSymbol;
};

// The render program of the models' methods: a shader technique (the vertex shader transforms
// by the model-view-projection matrix in constants 0..3) and a fixed-function fallback that
// sets the three transforms; both draw the hand-built stream of position and colour, indexed
// or not.
std::vector<uint32_t> ModelProgram(bool indexed) {
    // The stride is the size of ModelVertex, because AddCall copies those structs as raw bytes for
    // a coloured call.
    const PCodeWords vertices = PCodeHandBuiltStream(0, sizeof(ModelVertex), kColouredFormat);
    const PCodeWords indices = indexed ? PCodeHandBuiltIndexStream(2) : PCodeNop();
    // The steps stand in the order of the eight parameter names, with the draw after them. A
    // parameter that needs no work gets a Nop, which keeps the other steps at their places.
    PCodeSegment shader{false,
                        {PCodeNop(), PCodeVertexMatrix(0), PCodeNop(), PCodeNop(), PCodeNop(), PCodeSetState(),
                         vertices, indices, PCodeDraw(indexed ? kPCodeRenderIndexedCounted : kPCodeRenderCounted)}};
    // This path has no shader to take the combined matrix, so its place holds a Nop and the draw
    // carries a setup that loads the three separate matrices from parameters 2, 3 and 4.
    PCodeSegment fixed{true,
                       {PCodeNop(), PCodeNop(), PCodeNop(), PCodeNop(), PCodeNop(), PCodeSetState(), vertices,
                        indices,
                        PCodeDrawWithSetup(indexed ? kPCodeRenderIndexedCountedWithSetup : kPCodeRenderCountedWithSetup,
                                           {PCodeByIndex(kPCodeSetWorldMatrix, 2), PCodeByIndex(kPCodeSetViewMatrix, 3),
                                            PCodeByIndex(kPCodeSetProjectionMatrix, 4)})}};
    return PCodeAssemble({shader, fixed});
}

EffectDescription ModelEffect(bool invalid) {
    BlendRecord diffuse;
    // Stage 0 passes the vertex colour through unchanged, as these calls have no texture to mix
    // with it.
    diffuse.Stage(0, 2 /* select arg 1 */, 0 /* diffuse */, 1, 2, 0, 1);
    EffectDescription d;
    d.declaration = EffectColourDeclaration();
    if (invalid) {
        // A pixel shader newer than any card's: the one technique cannot run.
        d.techniques = {{0, {}, {{{EffectFixedShader(0x42), EffectPixelShader({0xFFFF0200u, 0x0000FFFFu}),
                                   EffectBlend(diffuse)}}}}};
        // Leaving here, before the fixed-function technique is added, is what makes the effect
        // unusable: with that fallback present the calls could still be drawn.
        return d;
    }
    // The techniques stand in the same order as the segments of ModelProgram, first the shader one
    // and then the fixed-function one. Changing the order in one place calls for the same change
    // in the other.
    d.techniques = {{0,
                     {},
                     {{{EffectVertexShader(EffectColourVertexShader()), EffectPixelShader(EffectColourPixelShader()),
                        EffectBlend(diffuse)}}}},
                    {0, {}, {{{EffectFixedShader(kColouredFormat), EffectPixelShader({}), EffectBlend(diffuse)}}}}};
    return d;
}

// The textured calls' program: as the coloured one, with the call's texture record bound to
// slot 0 before the draw.
std::vector<uint32_t> TexturedProgram(bool indexed) {
    // A vertex is 24 bytes: three floats of position (12), the colour (4) and two floats of
    // texture coordinate (8). AddTexturedVertices writes exactly this layout, so the two must
    // change together.
    const PCodeWords vertices = PCodeHandBuiltStream(0, 24, kTexturedFormat);
    const PCodeWords indices = indexed ? PCodeHandBuiltIndexStream(2) : PCodeNop();
    const PCodeWords texture = {PCodeWord(kPCodeSetTexture, 3), 0, 0};
    PCodeSegment shader{false,
                        {PCodeNop(), PCodeVertexMatrix(0), PCodeNop(), PCodeNop(), PCodeNop(), PCodeSetState(),
                         vertices, indices, texture,
                         PCodeDraw(indexed ? kPCodeRenderIndexedCounted : kPCodeRenderCounted)}};
    PCodeSegment fixed{true,
                       {PCodeNop(), PCodeNop(), PCodeNop(), PCodeNop(), PCodeNop(), PCodeSetState(), vertices,
                        indices, texture,
                        PCodeDrawWithSetup(indexed ? kPCodeRenderIndexedCountedWithSetup : kPCodeRenderCountedWithSetup,
                                           {PCodeByIndex(kPCodeSetWorldMatrix, 2), PCodeByIndex(kPCodeSetViewMatrix, 3),
                                            PCodeByIndex(kPCodeSetProjectionMatrix, 4)})}};
    return PCodeAssemble({shader, fixed});
}

// Slot 0 on stage 0, the texture modulated by the vertex colour.
EffectDescription TexturedEffect() {
    BlendRecord modulate;
    modulate.Stage(0, 4 /* modulate */, 2 /* texture */, 0 /* diffuse */, 4, 2, 0);
    // The coloured vertices' program, passing the texture coordinates on before its end.
    std::vector<uint32_t> vs = EffectColourVertexShader();
    // The last word of the shader is its end mark, so the new instruction goes in just before it;
    // placed after the mark it would not run. It reads v2, which the declaration below fills with
    // the texture coordinate.
    vs.insert(vs.end() - 1, {0x00000001u, 0xE00F0000u, 0x90E40002u});  // mov oT0, v2
    const std::vector<uint32_t> ps = {
        0xFFFF0101u,                                         // ps.1.1
        0x00000042u, 0xB00F0000u,                            // tex t0
        0x00000005u, 0x800F0000u, 0x90E40000u, 0xB0E40000u,  // mul r0, v0, t0
        0x0000FFFFu,
    };
    EffectDescription d;
    // Stream 0 feeds three floats to v0, the colour to v1 and two floats to v2, in the order in
    // which the vertex bytes lie.
    d.declaration = {0x20000000u, 0x40020000u, 0x40040001u, 0x40010002u, 0xFFFFFFFFu};
    d.techniques = {{0, {EffectTexture(0, 0)}, {{{EffectVertexShader(vs), EffectPixelShader(ps), EffectBlend(modulate)}}}},
                    {0,
                     {EffectTexture(0, 0)},
                     {{{EffectFixedShader(kTexturedFormat), EffectPixelShader({}), EffectBlend(modulate)}}}}};
    return d;
}

// Skinned vertices: position, palette entry, normal when asked, colour; to the fixed-function
// pipeline the palette entry is the position's one blend weight, which it leaves unused.
uint32_t SkinStride(const ModelSkin& s) { return s.normals ? 32 : 20; }
// This gives 0x46 without normals and 0x56 with them. It must match SkinStride, where position,
// palette entry and colour make 20 bytes and a normal adds 12, and the order in which
// AddSkinnedCall writes the fields.
uint32_t SkinFormat(const ModelSkin& s) { return 0x06 /* position, one weight */ | (s.normals ? 0x10 : 0) | 0x40; }

// v0 the position, v1 the palette entry (its low byte), v3 the normal, v2 the colour.
std::vector<uint32_t> SkinDeclaration(bool normals) {
    // Entries follow the order of the bytes in the vertex, not the register numbers. The normal
    // lies before the colour and so is declared first, although it goes to v3 and the colour to
    // v2.
    std::vector<uint32_t> d = {0x20000000u, 0x40020000u, 0x40050001u};  // stream 0; three floats; four bytes
    if (normals) d.push_back(0x40020003u);                              // three floats
    d.push_back(0x40040002u);                                           // 32-bit colour
    d.push_back(0xFFFFFFFFu);
    return d;
}

// Moves the position by its palette matrix (four registers each from c8), then transforms it by
// the model-view-projection matrix in c0..c3.
std::vector<uint32_t> SkinVertexShader() {
    // The two additions multiply the palette entry by 4, because each matrix takes four registers.
    // Entry 2 gives an address of 8, and with the base of 8 the matrix is read from c16 on. The
    // 4x3 product yields x, y and z alone, so w is copied over separately before the second
    // transform, which needs all four.
    return {
        0xFFFE0101u,                                         // vs.1.1
        0x00000002u, 0x80010000u, 0x90000001u, 0x90000001u,  // add r0.x, v1.x, v1.x
        0x00000002u, 0x80010000u, 0x80000000u, 0x80000000u,  // add r0.x, r0.x, r0.x
        0x00000001u, 0xB0010000u, 0x80000000u,               // mov a0.x, r0.x
        0x00000015u, 0x80070001u, 0x90E40000u, 0xA0E42008u,  // m4x3 r1.xyz, v0, c[a0.x + 8]
        0x00000001u, 0x80080001u, 0x90FF0000u,               // mov r1.w, v0.w
        0x00000014u, 0xC00F0000u, 0x80E40001u, 0xA0E40000u,  // m4x4 oPos, r1, c0
        0x00000001u, 0xD00F0000u, 0x90E40002u,               // mov oD0, v2
        0x0000FFFFu,                                         // end
    };
}

EffectDescription SkinEffect(const ModelSkin& s) {
    BlendRecord diffuse;
    diffuse.Stage(0, 2 /* select arg 1 */, 0 /* diffuse */, 1, 2, 0, 1);
    EffectDescription d;
    // The declaration covers the normal so that the colour after it is found at the right place.
    // The shader itself reads no normal, which is why one program serves both kinds of vertex.
    d.declaration = SkinDeclaration(s.normals);
    d.techniques = {{0,
                     {},
                     {{{EffectVertexShader(SkinVertexShader()), EffectPixelShader(EffectColourPixelShader()),
                        EffectBlend(diffuse)}}}},
                    {0, {}, {{{EffectFixedShader(SkinFormat(s)), EffectPixelShader({}), EffectBlend(diffuse)}}}}};
    return d;
}

// The palette as shader constants in the first technique; built on the processor and applied to
// the skinned stream in the fixed-function fallback.
std::vector<uint32_t> SkinProgram(const ModelSkin& s) {
    const uint32_t entries = uint32_t(s.blends.size()), vertices = uint32_t(s.vertices.size());
    // The palette is given as three counts: entries blending three bones, then two, then one. The
    // last is what remains, and Check has made sure that the first two do not exceed the total, or
    // this subtraction would wrap round. The skinned demo has 4 entries and gives 1, 1 and 2.
    const PCodeWords palette = PCodeMatrixPalette(s.threeWay, s.twoWay, entries - s.threeWay - s.twoWay);
    const PCodeWords indices = PCodeIndexBuffer(uint32_t(s.indices.size()));
    PCodeSegment shader{false,
                        {PCodeNop(), PCodeVertexMatrix(0), PCodeNop(), PCodeNop(), PCodeNop(), PCodeSetState(), palette,
                         PCodePaletteConstants(kPaletteRegister, 4 * entries),
                         PCodeStaticStream(0, SkinStride(s), SkinFormat(s), vertices, 1, false), indices,
                         PCodeDraw(kPCodeRenderIndexedCounted)}};
    PCodeSegment fixed{true,
                       {PCodeNop(), PCodeNop(), PCodeNop(), PCodeNop(), PCodeNop(), PCodeSetState(), palette,
                        PCodeSkinningPalette(4 * entries),
                        PCodeStaticStream(0, SkinStride(s), SkinFormat(s), vertices, 1, true), indices,
                        PCodeDrawWithSetup(kPCodeRenderIndexedCountedWithSetup,
                                           {PCodeByIndex(kPCodeSetWorldMatrix, 2), PCodeByIndex(kPCodeSetViewMatrix, 3),
                                            PCodeByIndex(kPCodeSetProjectionMatrix, 4)})}};
    return PCodeAssemble({shader, fixed});
}

// A skinned call's method: its program, after a word of the block's size, points at the call's
// vertices and indices, which become buffers when the method is built.
int AddSkinnedMethod(Out& o, const std::string& name, const ModelSkin& s, uint32_t vertices, uint32_t indices) {
    // Names come first, then the table of pointers to them, closed by a zero word. The same
    // pattern of data, offsets and table recurs in the functions below.
    uint32_t names[kNumSkinParameters];
    for (int i = 0; i < kNumSkinParameters; ++i) names[i] = o.Text(kSkinParameterNames[i]);
    uint32_t table = o.Here();
    for (uint32_t n : names) o.Pointer(n);
    o.Word(0);
    uint32_t effect = o.Here();
    for (uint32_t w : EffectBuild(SkinEffect(s))) o.Word(w);
    const std::vector<uint32_t> words = SkinProgram(s);
    const std::vector<std::pair<size_t, uint32_t>> data = PCodeDataWords(words);
    // The size counts this word too: a program of 10 words gives 44. The program has to follow at
    // once, since the method points at this word as its stream block and at the next one as its
    // program.
    uint32_t block = o.Word(uint32_t(words.size() + 1) * 4);
    uint32_t program = o.Here();
    // Copies the program word by word, but puts a relocated pointer wherever PCodeDataWords lists
    // a place for data. The list is walked in step with the words, so it must be in rising order.
    // The index buffer's place gets the indices, and other listed places get the vertices.
    for (size_t i = 0, next = 0; i < words.size(); ++i) {
        if (next < data.size() && data[next].first == i)
            o.Pointer(data[next++].second == kPCodeSetIndexBuffer ? indices : vertices);
        else
            o.Word(words[i]);
    }
    uint32_t at = o.Here();
    o.Pointer(program);   // program
    o.Word(0);            // code table
    o.Pointer(effect);    // effect description
    o.Word(0);            // effect object: made when loaded
    o.Word(0);            // link
    o.Pointer(table);     // parameter names
    o.Word(0);            // its effect is not shared: the static streams become buffers
    o.Word(0);            // not a copy
    o.Word(0);            // parent
    o.Pointer(block);     // stream block
    o.Word(0xFFFFFFFFu);  // no selector parameter
    // The record is 11 words, hence 44 bytes. AddMethod writes one of the same shape, and the two
    // have to stay alike.
    return o.mW->AddSymbol(name, "RenderMethod", o.mSection, at, 44);
}

// The head of a render call's instance: its method, the counts block, the four matrix symbols
// and its state (none: 0); returns the instance's offset.
uint32_t AddInstanceHead(Out& o, int method, uint32_t counts, const int* matrices, int state) {
    // After the method pointer, each parameter takes two words, a count and a pointer. This writes
    // the first six pairs, 13 words in all with the method. The caller must append the remaining
    // pairs at once, with nothing between, because the instance is one unbroken run of words.
    uint32_t instance = o.PointerTo(method);
    o.Word(1);
    o.Pointer(counts);
    for (int i = 0; i < 4; ++i) {
        o.Word(1);
        o.PointerTo(matrices[i]);
    }
    // The count stays 1 even when the call has no state. Only the pointer is zero then, so the
    // pairs after it keep their places.
    o.Word(1);
    if (state >= 0)
        o.PointerTo(state);
    else
        o.Word(0);
    return instance;
}

// A skinned call's data, its method and its instance; returns the instance's offset.
uint32_t AddSkinnedCall(Out& o, const ModelCall& call, const std::string& methodName, const int* matrices) {
    const ModelSkin& s = call.skin;
    // The vertex data goes first because the method's program needs its offset, and the method in
    // turn must exist before the instance that points at it.
    uint32_t vertices = o.Here();
    for (const ModelSkinVertex& v : s.vertices) {
        o.Float(v.x);
        o.Float(v.y);
        o.Float(v.z);
        o.Word(v.palette);
        if (s.normals) {
            o.Float(v.nx);
            o.Float(v.ny);
            o.Float(v.nz);
        }
        o.Word(v.colour);
    }
    o.Word(0);  // the one instance's dirty flag
    uint32_t indices = o.Raw(s.indices.data(), s.indices.size() * 2);
    // Blend entries: each weight carries its bone in its lowest 8 bits.
    uint32_t blends = o.Here();
    for (const ModelBlend& b : s.blends) {
        for (int k = 0; k < 3; ++k) {
            uint32_t bits;
            std::memcpy(&bits, &b.weights[k], 4);
            // The weight gives up its lowest 8 bits to the bone number: 0.5 is 0x3F000000, so with
            // bone 1 the word is 0x3F000001. The loss in the weight is tiny, but a bone number
            // must fit in 8 bits or it would alter the weight.
            o.Word((bits & ~0xFFu) | b.bones[k]);
        }
        // A fourth word fills the entry up to 16 bytes.
        o.Word(0);
    }
    // The alignment is relative to the start of the section, so it helps only if the section
    // itself is aligned to 16. ModelFileBuild sees to that; a caller who passes its own section to
    // ModelAdd has to do the same.
    uint32_t bones = o.Here(16);
    // With a bone symbol the matrices live elsewhere and none are written here. The instance then
    // refers to that symbol and takes the number of bones from boneCount.
    if (s.boneSymbol.empty())
        for (const std::vector<float>& m : s.bones)
            for (float f : m) o.Float(f);
    o.Here();
    uint32_t counts = o.Word(uint32_t(s.vertices.size()));
    o.Word(uint32_t(s.indices.size()));
    o.Word(0);
    o.Word(0);
    int state = call.state.empty() ? -1 : o.mW->AddUndefined("RUNTIME_ALLOC::" + call.state, "Vexl::GeoPrimState");
    int method = AddSkinnedMethod(o, methodName, s, vertices, indices);
    uint32_t instance = AddInstanceHead(o, method, counts, matrices, state);
    // The last four pairs, in the order of the skin parameter names: blends, bones, skin and
    // indices. Swapping two of them would hand the program the wrong data, as nothing in the
    // instance tells them apart.
    o.Word(uint32_t(s.blends.size()));
    o.Pointer(blends);
    if (s.boneSymbol.empty()) {
        o.Word(uint32_t(s.bones.size()));
        o.Pointer(bones);
    } else {
        o.Word(s.boneCount);
        o.PointerTo(o.mW->AddUndefined(s.boneSymbol));
    }
    o.Word(uint32_t(s.vertices.size()));
    o.Pointer(vertices);
    o.Word(uint32_t(s.indices.size()));
    o.Pointer(indices);
    return instance;
}

// The method record with its program, effect description and parameter names; `invalid`
// gives it an effect whose one technique cannot run (validation drops its calls).
int AddMethod(Out& o, const std::string& name, bool invalid, bool indexed, bool textured = false) {
    const int count = textured ? kNumTexturedParameters : kNumParameters;
    std::vector<uint32_t> names;
    for (int i = 0; i < count; ++i) names.push_back(o.Text(textured ? kTexturedParameterNames[i] : kParameterNames[i]));
    uint32_t table = o.Here();
    for (uint32_t n : names) o.Pointer(n);
    o.Word(0);
    uint32_t effect = o.Here();
    for (uint32_t w : EffectBuild(textured ? TexturedEffect() : ModelEffect(invalid))) o.Word(w);
    std::vector<uint32_t> words = textured ? TexturedProgram(indexed) : ModelProgram(indexed);
    // An unusable method gets a single fixed-function segment with a bare draw, in place of the
    // program built above. It matches the effect, which has one technique as well.
    if (invalid) words = PCodeAssemble({{true, {PCodeDraw(kPCodeRender)}}});
    uint32_t program = o.Here();
    for (uint32_t w : words) o.Word(w);
    uint32_t at = o.Here();
    o.Pointer(program);         // program
    o.Word(0);                  // code table
    o.Pointer(effect);          // effect description
    o.Word(0);                  // effect object: made when loaded
    o.Word(0);                  // link
    o.Pointer(table);           // parameter names
    o.Word(1);                  // owns its effect
    o.Word(0);                  // not a copy
    o.Word(0);                  // parent
    o.Word(0);                  // stream block
    o.Word(0xFFFFFFFFu);        // no selector parameter
    return o.mW->AddSymbol(name, "RenderMethod", o.mSection, at, 44);
}

// A textured call's vertices: position, colour, texture coordinate.
uint32_t AddTexturedVertices(Out& o, const ModelCall& call) {
    uint32_t at = o.Here();
    for (size_t i = 0; i < call.vertices.size(); ++i) {
        // Check has already made sure that there is a texel for each vertex, so the same index
        // serves both lists.
        const ModelVertex& v = call.vertices[i];
        o.Float(v.x);
        o.Float(v.y);
        o.Float(v.z);
        o.Word(v.colour);
        o.Float(call.texels[i].u);
        o.Float(call.texels[i].v);
    }
    return at;
}

// One render call's instance (a textured call's with its texture record); returns its offset.
uint32_t AddCall(Out& o, const ModelCall& call, int method, const int* matrices, uint32_t texture = 0) {
    const bool textured = !call.texture.empty();
    uint32_t vertices = textured ? AddTexturedVertices(o, call)
                                 : o.Raw(call.vertices.data(), call.vertices.size() * sizeof(ModelVertex));
    // The 0 stands in for a call without indices and is not used as an offset: further down
    // PointerOrNull writes a plain null in that case.
    uint32_t indices = call.indices.empty() ? 0 : o.Raw(call.indices.data(), call.indices.size() * 2);
    o.Here();
    // The counts block is the call's first parameter: the numbers of vertices and indices, then
    // two zero words. Both numbers also appear in the instance, beside the pointers to their data.
    uint32_t counts = o.Word((uint32_t)call.vertices.size());
    o.Word((uint32_t)call.indices.size());
    o.Word(0);
    o.Word(0);
    // A state without texturing would unbind the texture before the draw.
    const std::string text = textured ? call.state + ";SetTextureEnable=true" : call.state;
    int state = text.empty() ? -1 : o.mW->AddUndefined("RUNTIME_ALLOC::" + text, "Vexl::GeoPrimState");
    uint32_t instance = AddInstanceHead(o, method, counts, matrices, state);
    o.Word((uint32_t)call.vertices.size());
    o.Pointer(vertices);
    // Written for calls without indices too, as a zero count and a null pointer, so that a texture
    // pair after it still lands in the ninth place.
    o.Word((uint32_t)call.indices.size());
    o.PointerOrNull(!call.indices.empty(), indices);
    // The ninth pair belongs to textured methods alone, since the coloured ones have eight
    // parameters.
    if (textured) {
        o.Word(1);
        o.Pointer(texture);
    }
    return instance;
}

// The texture names the model's textured calls sample, in order of first use.
std::vector<std::string> CallTextures(const ModelSpec& m) {
    // A plain search keeps the order of first use and drops repeats, so a texture shared by
    // several calls gets one record.
    std::vector<std::string> names;
    for (const ModelGroup& g : m.groups)
        for (const ModelCall& c : g.calls)
            if (!c.texture.empty() && std::find(names.begin(), names.end(), c.texture) == names.end())
                names.push_back(c.texture);
    return names;
}

// A texture record as the tool writes it: the shape's name in its second word, and U and V
// wrapping (1) in its eighth and ninth.
uint32_t AddTextureRecord(Out& o, const std::string& shape) {
    uint32_t at = o.Here();
    o.Zeros(kTextureRecordSize);
    // The name fills four bytes without a closing zero. A shorter one is padded by the zeros
    // written before, so "ab" gives a, b, 0, 0.
    std::memcpy(&o.mW->Data(o.mSection)[at + 4], shape.data(), std::min<size_t>(shape.size(), 4));
    o.Patch(at + 28, 1);
    o.Patch(at + 32, 1);
    return at;
}

// Packs the data size into the low 28 bits, the element size into the next two and the number of
// elements per row into the top two. Two bits cannot hold 4, so 4 is written as 0. For example, 24
// bytes of 2-byte elements, four to a row, give 0x20000018. Check keeps the size below 1 << 28, or
// it would spill into the codes.
uint32_t PacketHeader(const ModelMorphData& d) {
    uint32_t size = (uint32_t)d.data.size();
    uint32_t code = d.elementSize == 4 ? 0 : d.elementSize;
    uint32_t row = d.perRow == 4 ? 0 : d.perRow;
    return size | code << 28 | row << 30;
}

void AddMorph(Out& o, const ModelMorphSpec& m) {
    std::vector<uint32_t> names;
    for (const std::string& t : m.targets) names.push_back(o.Text(t));
    uint32_t nameTable = o.Here();
    for (uint32_t n : names) o.Pointer(n);
    uint32_t weights = o.Here();
    for (float w : m.weights) o.Float(w);
    std::vector<uint32_t> fieldNames;
    for (const ModelMorphFieldData& f : m.fields) fieldNames.push_back(o.Text(f.field));
    // From here on the morph is one unbroken run of words whose length depends on its fields,
    // targets and packets. Names and weights are therefore written before it, and the symbol's
    // size is measured at the end.
    uint32_t at = o.Here();
    o.Word((uint32_t)m.targets.size());
    o.PointerOrNull(!names.empty(), nameTable);
    o.PointerOrNull(!m.weights.empty(), weights);
    o.Word(0);
    o.Word((uint32_t)m.fields.size());
    for (size_t f = 0; f < m.fields.size(); ++f) {
        o.Pointer(fieldNames[f]);
        o.Word((uint32_t)m.fields[f].targets.size());
        for (const ModelMorphTarget& t : m.fields[f].targets) {
            o.Word(t.target);
            o.Word((uint32_t)t.packets.size());
            for (const ModelMorphData& d : t.packets) {
                o.Word(PacketHeader(d));
                o.Word(d.rows);
                o.Word(d.offset);
                o.Word(d.id);
                o.Raw(d.data.data(), d.data.size());
                // Pads after the packet so that the next header starts on a word. The header keeps
                // the unpadded size: 6 bytes of data take up 8 here but are recorded as 6.
                o.Here();
            }
        }
    }
    o.mW->AddSymbol(m.name, "", o.mSection, at, o.Here() - at);
}

// Stops at the first broken rule and describes it, if the caller wants the text. The writing code
// relies on these rules and does not test them again, so a new assumption there needs its test
// here.
bool Check(const ModelSpec& m, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "model '" + m.name + "': " + why;
        return false;
    };
    if (m.name.empty()) return fail("no name");
    if (m.groups.empty()) return fail("no draw-list group");
    if (m.groups.size() > 0xFFFD) return fail("too many groups");
    // Group 0 is the model's base and has no part name. The later groups are parts, and ModelAdd
    // lists their names in group order.
    for (size_t g = 1; g < m.groups.size(); ++g)
        if (m.groups[g].part.empty()) return fail("group " + std::to_string(g) + " has no part name");
    for (const ModelGroup& g : m.groups)
        for (const ModelCall& c : g.calls)
            for (uint16_t i : c.indices)
                if (i >= c.vertices.size()) return fail("an index past the call's vertices");
    for (const ModelGroup& g : m.groups)
        for (const ModelCall& c : g.calls) {
            if (c.texture.empty()) continue;
            if (c.texture.size() > 4) return fail("a texture name longer than 4 characters");
            if (c.skinned || c.invalid) return fail("a textured call that is skinned or unusable");
            if (c.texels.size() != c.vertices.size()) return fail("a textured call without a texel per vertex");
        }
    for (const ModelGroup& g : m.groups)
        for (const ModelCall& c : g.calls) {
            if (!c.skinned) continue;
            const ModelSkin& s = c.skin;
            // With an external bone symbol the number of matrices cannot be seen from the skin's
            // own list, so the given boneCount is trusted.
            const size_t numBones = s.boneSymbol.empty() ? s.bones.size() : s.boneCount;
            if (s.vertices.empty() || s.indices.empty() || s.blends.empty() || numBones == 0)
                return fail("a skin without vertices, indices, blends or bones");
            if (s.blends.size() > kMaxShaderPalette) return fail("a skin with more blends than the shader constants hold");
            if (s.threeWay + s.twoWay > s.blends.size()) return fail("a skin's blend counts exceed its blends");
            for (const std::vector<float>& b : s.bones)
                if (b.size() != 16) return fail("a bone that is not 16 floats");
            for (size_t e = 0; e < s.blends.size(); ++e) {
                // Entries are sorted by kind, three-bone ones first, so an entry's place tells how
                // many of its bones count. With threeWay 1 and twoWay 1, entry 0 has three tested,
                // entry 1 two and the rest one. Unused bone slots may hold any number.
                const size_t used = e < s.threeWay ? 3 : e < s.threeWay + s.twoWay ? 2 : 1;
                for (size_t k = 0; k < used; ++k)
                    if (s.blends[e].bones[k] >= numBones) return fail("a blend names a bone the skin lacks");
            }
            for (const ModelSkinVertex& v : s.vertices)
                if (v.palette >= s.blends.size()) return fail("a skinned vertex names a blend the skin lacks");
            for (uint16_t i : s.indices)
                if (i >= s.vertices.size()) return fail("an index past the skin's vertices");
        }
    for (const ModelMorphField& f : m.morphFields)
        for (const ModelMorphPacket& p : f.packets) {
            // These limits come from the packet's packed word, which gives rows 16 bits and
            // rowBytes 15, beside one flag bit: 0x7FFF x 2 + 1 is 0xFFFF, the most that fits.
            if (p.rows > 0xFFFF || p.rowBytes > 0x7FFF) return fail("morph packet too large");
            if (p.rest.size() != (size_t)p.rows * p.rowBytes) return fail("morph rest data of the wrong size");
            if (p.copies == 0) return fail("morph packet without buffer copies");
            // The buffer copies are appended one after another on word boundaries. A size that is
            // not a multiple of 4 would leave gaps between them, and a copy would no longer start
            // at its number times the copy size.
            if (p.rest.size() % 4) return fail("morph rows must fill whole words");
        }
    for (const ModelMorphSpec& morph : m.morphs) {
        if (morph.name.empty()) return fail("a morph without a name");
        if (morph.weights.size() != morph.targets.size()) return fail("morph weights and targets differ in number");
        for (const ModelMorphFieldData& f : morph.fields)
            for (const ModelMorphTarget& t : f.targets)
                for (const ModelMorphData& d : t.packets) {
                    bool sizeOk = d.elementSize == 1 || d.elementSize == 2 || d.elementSize == 4;
                    if (!sizeOk || d.perRow < 1 || d.perRow > 4) return fail("morph packet of an unknown shape");
                    if (d.data.size() >= (1u << 28) || d.data.size() != (size_t)d.rows * d.perRow * d.elementSize)
                        return fail("morph packet data of the wrong size");
                }
    }
    return true;
}

}  // namespace

void ModelSetBounds(ModelSpec* model, const float (&a)[3], const float (&b)[3]) {
    // The arrays are taken by reference, so sizeof gives all 12 bytes and not the size of a
    // pointer.
    std::memcpy(model->boundA, a, sizeof(a));
    std::memcpy(model->boundB, b, sizeof(b));
}

bool ModelAdd(ElfWriter* writer, int section, const std::vector<ModelSpec>& models, std::string* error) {
    std::set<std::string> names;
    // The whole set is checked before the first byte is appended, so a failure leaves the writer
    // as it was. A child may be any model of the set, including one that comes later, because
    // links are made at the very end.
    for (const ModelSpec& m : models) {
        if (!Check(m, error)) return false;
        if (!names.insert(m.name).second) {
            if (error) *error = "model '" + m.name + "' written twice";
            return false;
        }
        for (const std::string& c : m.children)
            if (!std::count_if(models.begin(), models.end(), [&](const ModelSpec& s) { return s.name == c; })) {
                if (error) *error = "model '" + m.name + "': no child model '" + c + "'";
                return false;
            }
    }
    Out o(writer, section);
    int matrices[4];
    for (int i = 0; i < 4; ++i) matrices[i] = writer->AddUndefined(kMatrixSymbols[i]);
    // The plain coloured method is written for every set of models. The others start at -1 and are
    // written when a call first needs them; all models in this run then share them.
    int method = AddMethod(o, kModelMethodName, false, false);
    int indexedMethod = -1;
    int invalidMethod = -1;
    int texturedMethod = -1, texturedIndexedMethod = -1;

    std::map<std::string, uint32_t> records;
    for (const ModelSpec& m : models) {
        // The textured calls' texture records, which their bindings share.
        std::map<std::string, uint32_t> textureRecords;
        // One record per texture name and model. Its symbol is built like those of the texture
        // bindings further down, as pointer 0 and slot 0: texture "ab" of model "car" becomes
        // "car_ab_0_0".
        for (const std::string& t : CallTextures(m)) {
            textureRecords[t] = AddTextureRecord(o, t);
            writer->AddSymbol(m.name + "_" + t + "_0_0", "Vexl::TAR", section, textureRecords[t], kTextureRecordSize);
        }
        // Draw list, calls first.
        std::vector<std::vector<uint32_t>> calls(m.groups.size());
        int skins = 0;
        for (size_t g = 0; g < m.groups.size(); ++g)
            for (const ModelCall& c : m.groups[g].calls) {
                if (!c.texture.empty()) {
                    // A reference, so that a method made here is remembered in the right one of
                    // the two variables and used again by later calls.
                    int& method = c.indices.empty() ? texturedMethod : texturedIndexedMethod;
                    if (method < 0)
                        method = AddMethod(o, c.indices.empty() ? "ImmediateTextured" : "ImmediateTexturedIndexed",
                                           false, !c.indices.empty(), true);
                    calls[g].push_back(AddCall(o, c, method, matrices, textureRecords[c.texture]));
                    continue;
                }
                if (c.invalid && invalidMethod < 0)
                    invalidMethod = AddMethod(o, "ImmediateColouredUnusable", true, false);
                if (!c.indices.empty() && indexedMethod < 0)
                    indexedMethod = AddMethod(o, "ImmediateColouredIndexed", false, true);
                if (c.skinned) {
                    // A skinned call cannot share a method, since its program points at its own
                    // vertices and indices. The counter runs over the model's groups and keeps the
                    // names apart: _skin0, _skin1 and so on.
                    calls[g].push_back(
                        AddSkinnedCall(o, c, m.name + "_skin" + std::to_string(skins++), matrices));
                    continue;
                }
                // Being unusable is tested before having indices, so an unusable call with indices
                // also gets the unusable method.
                const int m = c.invalid ? invalidMethod : c.indices.empty() ? method : indexedMethod;
                calls[g].push_back(AddCall(o, c, m, matrices));
            }
        // The instances are already written, so the list just points at them. A group is its
        // number from 1, a zero, the count of words that follow and two words per call; with two
        // calls that count is 4. Since numbers start at 1, a zero in that place ends the list.
        uint32_t drawList = o.Here();
        for (size_t g = 0; g < m.groups.size(); ++g) {
            o.Word(1 + (uint32_t)g);
            o.Word(0);
            o.Word(2 * (uint32_t)calls[g].size());
            for (uint32_t c : calls[g]) {
                o.Word(0xFFFF);
                o.Pointer(c);
            }
        }
        o.Word(0);

        // Parts.
        std::vector<uint32_t> partNames;
        for (size_t g = 1; g < m.groups.size(); ++g) partNames.push_back(o.Text(m.groups[g].part));
        uint32_t partTable = o.Here();
        for (uint32_t p : partNames) o.Pointer(p);
        uint32_t states = o.Here();
        const uint32_t numGroups = uint32_t(m.groups.size());
        uint32_t spheres = 0;
        for (uint32_t g = 0; g < numGroups; ++g) {
            // The low half holds the distance in words from this state word to the group's sphere
            // block, which is 12 words long. With two groups that both have spheres, the first
            // word holds 2 and the second 2 + 12 - 1 = 13. Zero means no sphere and cannot be a
            // real distance, as the blocks lie behind all the state words. Bit 16 says whether the
            // group is shown, so the distance has to stay below 65536.
            const uint32_t toBlock = m.groups[g].hasSphere ? numGroups + 12 * spheres++ - g : 0;
            o.Word((m.groups[g].shown ? 1u << 16 : 0) | toBlock);
        }
        for (const ModelGroup& g : m.groups)
            if (g.hasSphere) {
                // Eight zero words and then the sphere make up the 12 words that the distance
                // above counts on.
                o.Zeros(32);
                for (float f : g.sphere) o.Float(f);
            }

        // Variables.
        std::vector<uint32_t> varNames, varData;
        for (const ModelVariableSpec& v : m.variables) {
            varNames.push_back(o.Text(v.name));
            varData.push_back(o.Raw(v.words.data(), v.words.size() * 4));
        }
        uint32_t variables = o.Here();
        for (size_t i = 0; i < m.variables.size(); ++i) {
            o.Pointer(varNames[i]);
            // Type in the low 16 bits, flags in the high 16.
            o.Word(m.variables[i].type | (uint32_t)m.variables[i].flags << 16);
            const ModelVariableSpec& v = m.variables[i];
            // A count of zero or more is taken as given; a negative one asks for the number of
            // data words instead.
            o.Word(v.count >= 0 ? (uint32_t)v.count : (uint32_t)v.words.size());
            o.PointerOrNull(!m.variables[i].words.empty(), varData[i]);
        }

        // Texture bindings: each pointer leads to `slots` texture records; a textured call's
        // texture is a binding of one record, the call's own.
        std::vector<ModelTextureBinding> textures = m.textures;
        // A texture used by a call needs a binding even if the model does not list one, so the
        // missing ones are added to a copy of the list.
        for (const auto& [t, record] : textureRecords)
            if (std::none_of(textures.begin(), textures.end(), [&](const ModelTextureBinding& b) { return b.name == t; }))
                textures.push_back({t, 1, 1});
        std::vector<uint32_t> bindingNames;
        std::vector<std::vector<uint32_t>> sets(textures.size());
        for (size_t b = 0; b < textures.size(); ++b) {
            const ModelTextureBinding& t = textures[b];
            bindingNames.push_back(o.Text(t.name));
            // A binding with the name of a call's texture leads to the record which that call
            // already uses. Its pointer and slot numbers are not looked at, so the call and the
            // binding cannot drift apart.
            if (textureRecords.count(t.name)) {
                sets[b].push_back(textureRecords[t.name]);
                continue;
            }
            for (uint32_t p = 0; p < t.pointers; ++p) {
                // The pointer leads to slot 0, and the other slots follow at steps of 48 bytes.
                // Each slot gets its own symbol with the pointer's and the slot's number at the
                // end.
                uint32_t first = o.Here();
                for (uint32_t s = 0; s < t.slots; ++s) {
                    uint32_t at = o.Here();
                    o.Zeros(kTextureRecordSize);
                    writer->AddSymbol(m.name + "_" + t.name + "_" + std::to_string(p) + "_" + std::to_string(s),
                                      "Vexl::TAR", section, at, kTextureRecordSize);
                }
                sets[b].push_back(first);
            }
        }
        uint32_t bindings = o.Here();
        for (size_t b = 0; b < textures.size(); ++b) {
            o.Pointer(bindingNames[b]);
            o.Word((uint32_t)sets[b].size());
            for (uint32_t s : sets[b]) o.Pointer(s);
        }
        // A zero word in place of a name pointer ends the list. It is written for a model without
        // bindings too, so the record's pointer to this table is never null.
        o.Word(0);

        // Morphable fields: rest copy, the buffer copies, then one dirty word per copy.
        std::vector<uint32_t> fieldNames;
        std::vector<std::vector<uint32_t>> bases(m.morphFields.size());
        for (size_t f = 0; f < m.morphFields.size(); ++f) {
            fieldNames.push_back(o.Text(m.morphFields[f].name));
            for (const ModelMorphPacket& p : m.morphFields[f].packets) {
                // The untouched rest copy lies directly below base, and the copies for drawing
                // start at base itself.
                o.Raw(p.rest.data(), p.rest.size());
                uint32_t base = o.Here();
                for (uint32_t c = 0; c < p.copies; ++c) o.Raw(p.rest.data(), p.rest.size());
                // The dirty words stand at base + copy size x the model's buffer copies.
                if (m.bufferCopies > p.copies) o.Zeros((size_t)(m.bufferCopies - p.copies) * p.rest.size());
                o.Here();
                o.Zeros(4 * (m.textureSlot + 1));
                bases[f].push_back(base);
            }
        }
        uint32_t fields = o.Word(0);
        for (size_t f = 0; f < m.morphFields.size(); ++f) {
            const ModelMorphField& field = m.morphFields[f];
            o.Pointer(fieldNames[f]);
            o.Word((uint32_t)field.packets.size());
            for (size_t k = 0; k < field.packets.size(); ++k) {
                const ModelMorphPacket& p = field.packets[k];
                o.Word(p.id);
                // Rows in the low half; above them twice the row size, plus 1 if there is more
                // than one copy. Eight rows of 12 bytes with two copies give 8 | 25 << 16 =
                // 0x00190008.
                o.Word(p.rows | (p.rowBytes * 2 + (p.copies > 1 ? 1 : 0)) << 16);
                o.Word(p.rows * p.rowBytes);
                o.Pointer(bases[f][k]);
            }
        }
        o.Word(0);

        // The record.
        uint32_t name = o.Text(m.name);
        // The record has a fixed layout of 216 bytes, so each value must keep its place. Empty
        // lists become null pointers, except for bindings, states and draw list, which always
        // exist.
        uint32_t record = o.Here();
        o.PointerOrNull(!m.variables.empty(), variables);
        o.Word((uint32_t)m.variables.size());
        o.Word(m.bufferCopies);
        for (float f : m.matrix) o.Float(f);
        for (float f : m.boundA) o.Float(f);
        o.Word(0);
        for (float f : m.boundB) o.Float(f);
        o.Zeros(36);
        for (float f : m.sphereCentre) o.Float(f);
        o.Float(m.sphereRadius);
        o.Word((uint32_t)partNames.size());
        o.PointerOrNull(!partNames.empty(), partTable);
        // These four words start at offset 164. The first leads to the first child and the last,
        // at 176, to the next sibling; both stay null unless the links below fill them.
        o.Zeros(16);  // child lists and sibling: linked below
        o.Pointer(name);
        o.PointerOrNull(!m.morphFields.empty(), fields);
        o.Pointer(bindings);
        o.Word(m.textureSlot);
        o.Pointer(states);
        o.Word(m.visible ? 1 : 0);
        o.Pointer(drawList);
        o.Word(0);
        o.Word(0);
        writer->AddSymbol(m.name, "Model", section, record, kRecordSize);
        // Kept for the linking pass, which needs the offsets of all records, whatever the order of
        // the models.
        records[m.name] = record;
        for (const ModelMorphSpec& morph : m.morphs) AddMorph(o, morph);
    }
    // First child from the record, the rest through their sibling words.
    for (const ModelSpec& m : models) {
        // Link is the word to fill next. For a parent with children A and B, offset 164 of the
        // parent gets A, then offset 176 of A gets B, and B's own sibling word stays zero and ends
        // the chain. A record has one sibling word, so a model belongs in one child list at most.
        uint32_t link = records[m.name] + 164;
        for (const std::string& c : m.children) {
            o.Patch(link, records[c]);
            // Patch has stored a bare section offset, which becomes an address only through this
            // relocation. Words without a link get none and so remain null after loading.
            writer->AddRelocation(section, link, Vexl::Elf::R_MIPS_32, o.mSectionSymbol);
            link = records[c] + 176;
        }
    }
    return true;
}

bool ModelFileBuild(const std::vector<ModelSpec>& models, const ElfOptions& options, Bytes* out,
                    std::string* error) {
    ElfWriter w;
    // Bone matrices are read on 16-byte boundaries.
    bool skinned = false;
    for (const ModelSpec& m : models)
        for (const ModelGroup& g : m.groups)
            for (const ModelCall& c : g.calls) skinned |= c.skinned;
    // The section asks for 16-byte alignment only if some call is skinned, as words are enough for
    // everything else.
    int data = w.AddSection(".data", Bytes(), Vexl::Elf::SHT_PROGBITS, skinned ? 16 : 4);
    if (!ModelAdd(&w, data, models, error)) return false;
    return w.Build(options, out, error);
}

ModelSpec ModelDemo(const std::string& name) {
    ModelSpec m;
    m.name = name;
    ModelGroup base;
    ModelCall tri;
    // One triangle with a red, a green and a blue corner. It has no indices, so it uses the plain
    // coloured method.
    tri.vertices = {{-1, -1, 0, 0xFFFF0000}, {0, 1, 0, 0xFF00FF00}, {1, -1, 0, 0xFF0000FF}};
    base.calls.push_back(tri);
    ModelGroup alpha;
    alpha.part = "alpha1";
    ModelCall quad;
    // As a strip, four vertices make two triangles, so the order runs lower left, upper left,
    // lower right, upper right. The alpha of 0x80 makes the quad half transparent.
    quad.state = "SetPrimitiveType=Vexl::PT_TRIANGLESTRIP";
    quad.vertices = {{-1, -1, 0.5f, 0x80FFFFFF}, {-1, 1, 0.5f, 0x80FFFFFF}, {1, -1, 0.5f, 0x80FFFFFF},
                     {1, 1, 0.5f, 0x80FFFFFF}};
    alpha.calls.push_back(quad);
    // The groups are copied here, so their calls have to be complete by now.
    m.groups = {base, alpha};
    // One pointer with one slot, which gives the model a single texture record under the name
    // "_ab_0_0" after its own. No call samples it.
    m.textures.push_back({"ab", 1, 1});
    m.sphereRadius = 1.5f;
    float a[3] = {2, 2, 2}, b[3] = {1, 1, 1};
    ModelSetBounds(&m, a, b);
    return m;
}

ModelSpec ModelSkinnedDemo(const std::string& name) {
    ModelSpec m;
    m.name = name;
    ModelCall call;
    call.skinned = true;
    ModelSkin& s = call.skin;
    // Bone 0 stays; bone 1 moves right by half; bone 2 turns a little and rises by a quarter.
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<float> right = identity, turned = identity;
    // The matrices are stored row by row with the movement in the fourth column, so index 3 moves
    // x and index 7 moves y.
    right[3] = 0.5f;
    // 0.96 and 0.28 are the cosine and sine of one angle, as 0.9216 + 0.0784 = 1. The bone turns
    // without scaling.
    turned[0] = turned[5] = 0.96f;
    turned[1] = -0.28f;
    turned[4] = 0.28f;
    turned[7] = 0.25f;
    s.bones = {identity, right, turned};
    // Entry 0 blends all three bones, entry 1 the two that move, entries 2 and 3 copy one each.
    s.threeWay = 1;
    s.twoWay = 1;
    // For the vertex at (1, 0), entry 0 mixes (1, 0), (1.5, 0) and (0.96, 0.53) with weights 0.5,
    // 0.25 and 0.25, which gives (1.115, 0.1325). Weights add up to 1 in each entry; otherwise the
    // mesh would shrink or grow towards the origin.
    s.blends = {{{0.5f, 0.25f, 0.25f}, {0, 1, 2}}, {{0.5f, 0.5f, 0}, {1, 2, 0}}, {{1, 0, 0}, {1, 0, 0}},
                {{1, 0, 0}, {0, 0, 0}}};
    // Rows at y = -1 (still), 0 (the three-way blend) and 1 (the moving bones).
    s.vertices = {{-1, -1, 0, 3, 0, 0, -1, 0xFFFF0000}, {1, -1, 0, 3, 0, 0, -1, 0xFF00FF00},
                  {-1, 0, 0, 0, 0, 0, -1, 0xFF0000FF}, {1, 0, 0, 0, 0, 0, -1, 0xFFFFFFFF},
                  {-1, 1, 0, 1, 0, 0, -1, 0xFFFFFF00}, {1, 1, 0, 2, 0, 0, -1, 0xFF00FFFF}};
    // Four triangles, two for each of the bands between the three rows. The middle row's vertices
    // belong to both bands, so the mesh bends there without tearing.
    s.indices = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
    ModelGroup base;
    base.calls.push_back(call);
    m.groups = {base};
    m.sphereRadius = 3.0f;
    return m;
}

}  // namespace datakit
