/*
 * Builds an effect from a description made of 32-bit words, finds out which of its techniques the
 * device can run, and applies the chosen one while drawing. The constructor reads techniques,
 * passes and state assignments into owned tables, validates each technique as soon as it is read,
 * and then selects one for each computation. Drawing calls Begin, which runs the technique's own
 * assignments and gives the pass count, and then Pass for each pass. Device information must exist
 * before an effect is constructed. Blend assignments point into the description, so it must stay
 * in memory as long as the effect.
 */
#include "vexl/ettobject.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "pc/tarn/devinfo.h"
#include "vexl/device.h"
#include "vexl/geoprimstate.h"
#include "vexl/pcode.h"
#include "vexl/pixelshader.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/tar.h"
#include "vexl/textureblendstate.h"
#include "vexl/vertexshader.h"

namespace Vexl {

extern IDirect3DDevice8* gD3DDevice;

namespace {

// Refreshed by each effect constructed while device information exists, and read while its
// assignments are parsed and validated.
D3DCAPS8 gCaps;
// Not owned; the destructor of the effect it points to clears it.
ETTObject* gCurrentETT = nullptr;

// Adapters whose drivers draw vertex shaders wrongly in hardware.
const uint32_t kSoftwareAdapters[] = {0x10DE0171u, 0x10024C57u, 0x10025157u, 0x53339102u};

const uint32_t kDeclarationEnd = 0xFFFFFFFFu;
const uint32_t kShaderEnd = 0x0000FFFFu;
const uint32_t kBlendRecordBytes = sizeof(TextureBlendState);
const uint32_t kBlendRecordWords = kBlendRecordBytes / 4;

// Reads the description's words; any read past its end marks the description bad.
struct Reader {
    const uint32_t* p;
    const uint32_t* end;
    // Holds the first reason for failure, or null while all is well.
    const char* bad = nullptr;

    uint32_t Left() const { return uint32_t(end - p); }
    uint32_t Next() {
        if (p >= end) {
            Fail("it ends early");
            return 0;
        }
        return *p++;
    }
    // n words in place, or null when fewer are left.
    const uint32_t* Take(uint32_t n) {
        if (n > Left()) {
            Fail("a count runs past its end");
            return nullptr;
        }
        const uint32_t* at = p;
        p += n;
        return at;
    }
    // A count of records, each at least one word long.
    uint32_t Count() {
        // Since each record takes at least one word, a count above the words left cannot be right.
        // Refusing it here also keeps table sizes within the size of the description: with 5 words
        // left, a count of 6 fails.
        uint32_t n = Next();
        if (n > Left()) {
            Fail("a count runs past its end");
            return 0;
        }
        return n;
    }
    // Moving to the end makes later reads return 0 or null as well, so a caller may read several
    // words and test bad once. Later failures do not replace the first reason.
    void Fail(const char* why) {
        if (!bad) bad = why;
        p = end;
    }
};

template <typename T>
T** NewTable(uint32_t n, const char* tag) {
    // No table is needed for zero entries, so callers treat null as a failure only when the count
    // is not zero.
    if (n == 0) return nullptr;
    T** table = static_cast<T**>(Alloc(n * sizeof(T*), tag));
    // Null entries let a table that was only partly filled be deleted like a full one.
    if (table) std::memset(table, 0, n * sizeof(T*));
    return table;
}

uint32_t StageLimit(const D3DCAPS8& caps) { return std::min<uint32_t>(caps.MaxTextureBlendStages, 8); }

// The internal assertion of an assignment the checks do not know; false.
bool Unexpected(int line) {
    ASSERT_fail("ettobject", line, "0");
    // Lets callers return the result directly, so an unexpected value counts as unsupported.
    return false;
}

// Direct3D numbers these values from 1 but their capability bits from 0, so value 3 tests bit 2.
// Callers check the range first, because 0 would give an invalid shift.
bool HasBit(uint32_t caps, uint32_t value) { return (caps >> (value - 1)) & 1; }

// Whether each operation of the record's stages in use is one the device can run.
bool BlendStagesSupported(const TextureBlendState& blend, const D3DCAPS8& caps) {
    // The last stage is an index and is itself in use, hence the inclusive loop.
    const uint32_t last = std::min<uint32_t>(blend.GetLastStage(), TextureBlendState::kNumStages - 1);
    for (uint32_t stage = 0; stage <= last; ++stage) {
        for (uint32_t state : {uint32_t(TextureBlendState::kColourOp), uint32_t(TextureBlendState::kAlphaOp)}) {
            const uint32_t op = blend.Get(state, stage);
            if (op < D3DTOP_DISABLE || op > D3DTOP_LERP) return Unexpected(449);
            if (!HasBit(caps.TextureOpCaps, op)) return false;
        }
    }
    return true;
}

bool Contains(const uint32_t* words, uint32_t n, uint32_t value) {
    return std::find(words, words + n, value) != words + n;
}

// One assignment record, or null (the reader says why) when it is bad.
ETTStateAssignment* ReadAssignment(Reader& in, const ETTObject& effect) {
    // Null comes back only when the type word is missing or memory runs out. A record that turns
    // bad later is still returned, with in.bad set, so that the caller can store it and have it
    // freed with its table.
    const uint32_t type = in.Next();
    if (in.bad) return nullptr;
    ETTStateAssignment* a = new ETTStateAssignment;
    if (!a) {
        in.Fail("out of memory");
        return nullptr;
    }
    // All fields are set before any operand is read, because the destructor looks at type and
    // value to decide whether there is a shader to destroy.
    a->mPosition = 0;
    a->mStage = 0;
    a->mType = type;
    a->mValue = 0;
    switch (type) {
        case ETTStateAssignment::kTexture:
            a->mStage = in.Next();
            a->mValue = in.Next();
            if (!in.bad && (a->mStage >= TextureBlendState::kNumStages || a->mValue >= kNumTextureSlots))
                in.Fail("a texture assignment names a stage or slot out of range");
            break;
        case ETTStateAssignment::kBlendState:
            // Points at the record inside the description; nothing is copied, and the destructor
            // does not free it.
            a->mPosition = reinterpret_cast<uintptr_t>(in.Take(kBlendRecordWords));
            break;
        case ETTStateAssignment::kPrimStateOverride:
            a->mPosition = in.Next();
            a->mValue = in.Next();
            // The position is a byte offset at which Execute writes four bytes: 64 is accepted, 66
            // and 68 are not.
            if (!in.bad && (a->mPosition % 4 != 0 || a->mPosition > 64))
                in.Fail("a state override lies outside the primitive state");
            break;
        case ETTStateAssignment::kVertexShader:
        case ETTStateAssignment::kPixelShader:
        case ETTStateAssignment::kFixedVertexShader: {
            // A count of zero or below takes no further words and leaves tokens null. A vertex
            // shader then keeps the value 0, which IsSupported refuses, while a pixel shader is
            // built from null.
            const int32_t n = int32_t(in.Next());
            const uint32_t* tokens = n > 0 ? in.Take(uint32_t(n)) : nullptr;
            if (in.bad) break;
            if (type == ETTStateAssignment::kFixedVertexShader) {
                if (tokens) {
                    void* block = Alloc(sizeof(VertexShader), "Vexl::VertexShader new");
                    // Built by placement new in a block from Alloc, so the destructor has to undo
                    // it in the same two steps. Only the first token is used.
                    if (block) a->mValue = reinterpret_cast<uintptr_t>(new (block) VertexShader(tokens[0]));
                }
            } else if (type == ETTStateAssignment::kVertexShader) {
                if (tokens) {
                    // The device reads a declaration and a function up to their end tokens.
                    if (!Contains(tokens, uint32_t(n), kShaderEnd)) {
                        // Without an end token inside the words taken, the device would read on
                        // past them.
                        in.Fail("a vertex shader has no end token");
                        break;
                    }
                    void* block = Alloc(sizeof(VertexShader), "Vexl::VertexShader new");
                    if (block)
                        a->mValue =
                            reinterpret_cast<uintptr_t>(new (block) VertexShader(effect.mVertexShaderDecl, tokens));
                }
            } else if (!tokens) {
                void* block = Alloc(sizeof(PixelShader), "Vexl::PixelShader new");
                if (block) a->mValue = reinterpret_cast<uintptr_t>(new (block) PixelShader(nullptr));
            } else if ((gCaps.PixelShaderVersion & 0xFFFFu) < (tokens[0] & 0xFFFFu)) {
                // The low 16 bits hold the version: a device with 0x0101 cannot run a shader whose
                // first token is 0xFFFF0104. The tokens have already been taken, so reading goes
                // on at the next record and only the technique using this shader is refused.
                a->mValue = ETTStateAssignment::kPixelShaderTooNew;
            } else if (!Contains(tokens, uint32_t(n), kShaderEnd)) {
                in.Fail("a pixel shader has no end token");
            } else {
                void* block = Alloc(sizeof(PixelShader), "Vexl::PixelShader new");
                if (block) a->mValue = reinterpret_cast<uintptr_t>(new (block) PixelShader(tokens));
            }
            break;
        }
        default:
            break;  // no operands; refused by the checks, reported when run
    }
    return a;
}

// count assignments into a new table; false when the description is bad.
bool ReadAssignments(Reader& in, const ETTObject& effect, uint32_t count, uint32_t* outCount,
                     ETTStateAssignment*** outTable) {
    // The table keeps the record's count; entries a bad description never reached stay null.
    *outCount = 0;
    *outTable = NewTable<ETTStateAssignment>(count, "Vexl::ETTStateAssignment table");
    // At this point the count is still zero and the table null, so the owner can be destroyed
    // whatever happens next.
    if (count && !*outTable) {
        in.Fail("out of memory");
        return false;
    }
    *outCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        ETTStateAssignment* a = ReadAssignment(in, effect);
        if (!a) return false;
        (*outTable)[i] = a;
        // Tested after the record is in the table, so that a bad one is freed with the others.
        if (in.bad) return false;
    }
    return true;
}

// The count must be the one the table was allocated with, as it also gives the size of the block.
void DeleteAssignments(uint32_t count, ETTStateAssignment** table) {
    if (!table) return;
    for (uint32_t i = 0; i < count; ++i) delete table[i];  // null past a bad record
    Free(table, count * sizeof(ETTStateAssignment*));
}

ETTPass* ReadPass(Reader& in, const ETTObject& effect) {
    in.Next();  // kind
    const uint32_t a = in.Next(), b = in.Next();
    const uint32_t check = in.Next();
    if (in.bad) return nullptr;
    if (check != kBlendRecordBytes) SYS_printf("ETTPass::ETTPass -- Pipeline error --");
    // A pass has three assignments beyond its two counts. The sum is made in 64 bits because
    // 0xFFFFFFFF + 3 would wrap to 2 in 32 bits and pass the test below.
    const uint64_t count = uint64_t(a) + 3 + b;
    if (count > in.Left()) {
        in.Fail("a count runs past its end");
        return nullptr;
    }
    ETTPass* pass = new ETTPass;
    if (!pass) {
        in.Fail("out of memory");
        return nullptr;
    }
    // The result can be ignored because in.bad carries the failure. The pass is returned either
    // way, and its owner frees what was read.
    ReadAssignments(in, effect, uint32_t(count), &pass->mNumStateAssignments, &pass->mpStateAssignments);
    return pass;
}

ETTTechnique* ReadTechnique(Reader& in, const ETTObject& effect) {
    in.Next();  // kind
    const uint32_t computation = in.Next();
    const uint32_t a = in.Next(), b = in.Next();
    if (in.bad) return nullptr;
    // The computation is later matched against indices below mNumComputations, so any other number
    // is refused.
    if (computation >= effect.mNumComputations) {
        in.Fail("a technique serves a computation the effect does not have");
        return nullptr;
    }
    if (uint64_t(a) + b > in.Left()) {
        in.Fail("a count runs past its end");
        return nullptr;
    }
    ETTTechnique* t = new ETTTechnique;
    if (!t) {
        in.Fail("out of memory");
        return nullptr;
    }
    // Set before the first read that can fail, since the destructor relies on these fields for a
    // technique that is only partly read.
    t->mNumPasses = 0;
    t->mpPasses = nullptr;
    t->mComputation = computation;
    if (!ReadAssignments(in, effect, a + b, &t->mNumStateAssignments, &t->mpStateAssignments)) return t;
    const uint32_t passes = in.Count();
    if (in.bad) return t;
    t->mpPasses = NewTable<ETTPass>(passes, "Vexl::ETTPass table");
    if (passes && !t->mpPasses) {
        in.Fail("out of memory");
        return t;
    }
    // Set only once the table exists, so count and table always agree for the destructor.
    t->mNumPasses = passes;
    for (uint32_t i = 0; i < passes; ++i) {
        ETTPass* pass = ReadPass(in, effect);
        if (!pass) break;
        // Stored before in.bad is tested, so a partly read pass still has an owner.
        t->mpPasses[i] = pass;
        if (in.bad) break;
    }
    return t;
}

// Validation leaves no device state behind.
void ResetDeviceState() {
    GeoPrimState::ResetCache();
    TextureBlendState::ResetDevice();
    RenderControl::ResetPixelShader();
    RenderControl::Reset();
    TARExtension::ResetStageCache();
}

// Every usable stage without a texture.
void ClearStages(const D3DCAPS8& caps) {
    for (uint32_t stage = 0; stage < StageLimit(caps); ++stage)
        if (!gD3DDevice || FAILED(gD3DDevice->SetTexture(stage, nullptr))) SYS_printf("Set texture call failed\n");
    // The textures were cleared directly on the device, so what the cache remembers about the
    // stages no longer holds.
    TARExtension::ResetStageCache();
}

}  // namespace

const D3DCAPS8& ETTCaps() { return gCaps; }

// ---- assignments -------------------------------------------------------------------------------

void* ETTStateAssignment::operator new(size_t size) noexcept { return Alloc(uint32_t(size), "Vexl::ETTStateAssignment new"); }
void ETTStateAssignment::operator delete(void* block, size_t size) { Free(block, uint32_t(size)); }

// The value is an owned pointer only for the shader types; otherwise it is a slot number or a
// state value. The marker for a pixel shader that is too new is not a pointer either and must not
// be destroyed.
ETTStateAssignment::~ETTStateAssignment() {
    if (!mValue) return;
    if (mType == kVertexShader || mType == kFixedVertexShader) {
        VertexShader* shader = reinterpret_cast<VertexShader*>(mValue);
        shader->~VertexShader();
        Free(shader, sizeof(VertexShader));
    } else if (mType == kPixelShader && mValue != kPixelShaderTooNew) {
        PixelShader* shader = reinterpret_cast<PixelShader*>(mValue);
        shader->~PixelShader();
        Free(shader, sizeof(PixelShader));
    }
}

bool ETTStateAssignment::IsSupported(const D3DCAPS8& caps) const {
    switch (mType) {
        case kTexture:
            // Stages count from 0, so a device with 2 blend stages accepts 0 and 1.
            return mStage < caps.MaxTextureBlendStages;
        case kBlendState: {
            const TextureBlendState& blend = *reinterpret_cast<const TextureBlendState*>(mPosition);
            // The stage count is checked first and then each operation: a record whose last stage
            // is 1 needs a device with at least 2 blend stages.
            return blend.GetLastStage() < caps.MaxTextureBlendStages && BlendStagesSupported(blend, caps);
        }
        case kPrimStateOverride: {
            const uint32_t v = uint32_t(mValue);
            // The position is the byte offset of the overridden field, and the offsets listed are
            // those whose value depends on a device capability. A depth comparison of 4, for
            // instance, needs bit 3 of ZCmpCaps.
            switch (mPosition) {
                case 16:
                    return v >= 1 && v <= 8 ? HasBit(caps.ZCmpCaps, v) : Unexpected(531);
                case 32:
                    return v >= 1 && v <= 8 ? HasBit(caps.AlphaCmpCaps, v) : Unexpected(555);
                case 48:
                    // Only the presence of the capability matters here; the value itself is not
                    // looked at.
                    return (caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) != 0;
                case 52:
                    return v >= 1 && v <= 13 ? HasBit(caps.SrcBlendCaps, v) : Unexpected(591);
                case 56:
                    return v >= 1 && v <= 13 ? HasBit(caps.DestBlendCaps, v) : Unexpected(625);
                default:
                    return true;
            }
        }
        case kVertexShader:
        case kFixedVertexShader:
            return mValue != 0;
        case kPixelShader:
            return mValue != kPixelShaderTooNew;
        default:
            Unexpected(639);
            return true;
    }
}

// Runs the assignment on the device or, for an override, in the given state block. head is true
// for a technique's own assignments and false for those of a pass; it selects the wording of
// messages and rules out blend states.
void ETTStateAssignment::Execute(GeoPrimState* state, bool head) const {
    switch (mType) {
        case kTexture:
            // An empty texture slot is skipped, leaving the stage as it was.
            if (TAR* tar = gTextureSlots[mValue % kNumTextureSlots]) {
                // The stage has to be chosen before Use, which takes the texture to it.
                tar->GetExtension()->SetStage(mStage);
                tar->Use();
            }
            break;
        case kBlendState:
            if (head)
                SYS_printf("Internal Vexl Error -- no blend state should be set from the head of a technique\n");
            else
                reinterpret_cast<const TextureBlendState*>(mPosition)->Use();
            break;
        case kPrimStateOverride:
            // The caller may pass no state block, in which case overrides have no effect.
            if (state) {
                // Narrowed to 32 bits first, so the four bytes copied are the value itself even
                // where uintptr_t is wider.
                const uint32_t v = uint32_t(mValue);
                std::memcpy(reinterpret_cast<uint8_t*>(state) + mPosition, &v, 4);
            }
            break;
        case kVertexShader:
            if (mValue)
                RenderControl::SetVertexShader(*reinterpret_cast<const VertexShader*>(mValue));
            else
                SYS_printf(head ? "ETTTechnique::Execute -- Invalid vertex shader\n"
                                : "ETTPass::Execute -- Invalid vertex shader\n");
            break;
        case kPixelShader:
            // The marker is not zero but is no pointer either, so it needs its own test before the
            // cast.
            if (mValue && mValue != kPixelShaderTooNew)
                RenderControl::SetPixelShader(reinterpret_cast<const PixelShader*>(mValue));
            else
                SYS_printf(head ? "ETTTechnique::Execute -- Invalid pixel shader\n"
                                : "ETTPass::Execute -- Invalid pixel shader\n");
            break;
        case kFixedVertexShader:
            if (mValue)
                RenderControl::SetVertexShader(*reinterpret_cast<const VertexShader*>(mValue));
            else
                SYS_printf(head ? "ETTTechnique::Execute -- Invalid fixed vertex shader\n"
                                : "ETTPass::Execute -- Invalid fixed vertex shader\n");
            break;
        default:
            SYS_printf(head ? "ETTTechnique::Execute -- Unrecognized state type\n"
                            : "ETTPass::Execute -- Unrecognized state type\n");
            break;
    }
}

// ---- passes ------------------------------------------------------------------------------------

void* ETTPass::operator new(size_t size) noexcept { return Alloc(uint32_t(size), "Vexl::ETTPass new"); }
void ETTPass::operator delete(void* block, size_t size) { Free(block, uint32_t(size)); }
ETTPass::~ETTPass() { DeleteAssignments(mNumStateAssignments, mpStateAssignments); }

// Capabilities are checked for all assignments before any is run, so unsupported state never
// reaches the device. The entries are used without a null test, which holds because the
// constructor validates only techniques that were read completely.
bool ETTPass::Validate(const D3DCAPS8& caps) const {
    for (uint32_t i = 0; i < mNumStateAssignments; ++i)
        if (!mpStateAssignments[i]->IsSupported(caps)) return false;
    ExecuteForValidation(caps);
    DWORD passes = 0;
    // The driver reports how many passes it would need for the current state. A pass here is drawn
    // once, so an answer of 2 counts as failure.
    return gD3DDevice && gD3DDevice->ValidateDevice(&passes) == D3D_OK && passes == 1;
}

void ETTPass::ExecuteForValidation(const D3DCAPS8& caps) const {
    // A local state block collects the overrides, and Apply sends it to the device after the last
    // assignment has run.
    GeoPrimState state;
    for (uint32_t i = 0; i < mNumStateAssignments; ++i) mpStateAssignments[i]->Execute(&state, false);
    state.Apply();
    TAR* tar = new TAR(TARPrivate::GetDummyShape());
    if (!tar) return;
    // Puts a dummy texture on each stage the device can sample at once, after the pass's
    // assignments, because no real textures are known at load time.
    const uint32_t textures = std::min<uint32_t>(caps.MaxSimultaneousTextures, 8);
    for (uint32_t stage = 0; stage < textures; ++stage) {
        tar->GetExtension()->SetStage(stage);
        tar->Use();
    }
    TAR::Delete(tar, true);
}

void ETTPass::Execute(GeoPrimState* state) const {
    for (uint32_t i = 0; i < mNumStateAssignments; ++i) mpStateAssignments[i]->Execute(state, false);
}

// ---- techniques --------------------------------------------------------------------------------

void* ETTTechnique::operator new(size_t size) noexcept { return Alloc(uint32_t(size), "Vexl::ETTTechnique new"); }
void ETTTechnique::operator delete(void* block, size_t size) { Free(block, uint32_t(size)); }

ETTTechnique::~ETTTechnique() {
    if (mpPasses) {
        // Entries that a bad description never reached are null, which delete accepts.
        for (uint32_t i = 0; i < mNumPasses; ++i) delete mpPasses[i];
        Free(mpPasses, mNumPasses * sizeof(ETTPass*));
    }
    DeleteAssignments(mNumStateAssignments, mpStateAssignments);
}

bool ETTTechnique::Validate(const D3DCAPS8& caps) const {
    // Textures left over from earlier drawing or validation would otherwise influence the device's
    // answer.
    ClearStages(caps);
    bool valid = true;
    for (uint32_t i = 0; i < mNumStateAssignments && valid; ++i) valid = mpStateAssignments[i]->IsSupported(caps);
    ClearStages(caps);
    // The loop conditions stop at the first failure, so no pass is tried once an assignment of the
    // technique is unsupported.
    for (uint32_t i = 0; i < mNumPasses && valid; ++i) valid = mpPasses[i]->Validate(caps);
    return valid;
}

void ETTTechnique::Execute(GeoPrimState* state) const {
    for (uint32_t i = 0; i < mNumStateAssignments; ++i) mpStateAssignments[i]->Execute(state, true);
}

// ---- the effect --------------------------------------------------------------------------------

void* ETTObject::operator new(size_t size) noexcept { return Alloc(uint32_t(size), "Vexl::ETTObject new"); }
void ETTObject::operator delete(void* block, size_t size) { Free(block, uint32_t(size)); }

void ETTObject::SetCurrentETT(ETTObject* effect) { gCurrentETT = effect; }
ETTObject* ETTObject::GetCurrentETT() { return gCurrentETT; }

ETTObject::ETTObject(const uint32_t* description, uint32_t bytes)
    : mVertexShaderDecl(nullptr),
      mVertexShaderDeclCount(0),
      mNumTechniques(0),
      mpTechniqueValid(nullptr),
      mpTechniques(nullptr),
      mppSelectedTechnique(nullptr),
      mpSelectedTechniqueIndex(nullptr),
      mNumComputations(0),
      mCurrentComputation(0) {
    const DEVINFO* info = RenderContext::GetDeviceInfo();
    if (!info) {
        SYS_printf(
            "ETTObject::ETTObject -- Cannot load rendermethods/computations until SetupFrameBuffers has been called\n");
        // The effect is left empty, with zero counts and null tables, so Begin finds no technique
        // and the destructor has nothing to free.
        return;
    }
    // Must come before any reading, because pixel shader versions are compared with these
    // capabilities while assignments are parsed.
    gCaps = info->caps;

    // A length without a known end (the program's own descriptions) stops at the address space's.
    // The bound stays within what a pointer difference can express.
    const uintptr_t room =
        description ? std::min<uintptr_t>((UINTPTR_MAX - uintptr_t(description)) / 4, uintptr_t(PTRDIFF_MAX) / 4) : 0;
    // Only whole words count, so 11 bytes are read as 2 words. A null description gives an empty
    // range, and the first read marks it bad.
    Reader in{description, description ? description + std::min<uintptr_t>(bytes / 4, room) : nullptr};
    mNumComputations = in.Count();
    if (in.bad) mNumComputations = 0;
    if (mNumComputations == 0) SYS_printf("Pipeline Error -- this ETT has no computations\n");
    mppSelectedTechnique = NewTable<ETTTechnique>(mNumComputations, "ETT Selected Techniques");
    in.Next();  // not read
    mVertexShaderDeclCount = in.Count();
    if (const uint32_t* decl = in.Take(mVertexShaderDeclCount); decl && mVertexShaderDeclCount) {
        if (!Contains(decl, mVertexShaderDeclCount, kDeclarationEnd)) in.Fail("its declaration has no end token");
        // The effect keeps its own copy, made before the techniques are read because their vertex
        // shaders are constructed with it.
        mVertexShaderDecl = static_cast<uint32_t*>(Alloc(mVertexShaderDeclCount * 4, "ETT Vertex Shader Declaration"));
        if (mVertexShaderDecl) std::memcpy(mVertexShaderDecl, decl, mVertexShaderDeclCount * 4);
    }
    const uint32_t techniques = in.Count();
    if (!in.bad) {
        mpTechniques = NewTable<ETTTechnique>(techniques, "ETT Techniques");
        if (techniques) {
            mpTechniqueValid = static_cast<uint8_t*>(Alloc(techniques, "ETT Technique Validity"));
            if (mpTechniqueValid) std::memset(mpTechniqueValid, 0, techniques);
        }
        if (techniques && (!mpTechniques || !mpTechniqueValid)) in.Fail("out of memory");
    }

    // Some adapters, and devices without vertex shaders, process vertices in software; shaders
    // are made in the mode they will run in.
    const bool software = std::count(std::begin(kSoftwareAdapters), std::end(kSoftwareAdapters), info->vendordevice) ||
                          ((gCaps.VertexShaderVersion >> 8) & 0xFF) == 0;
    // Set before the loop because reading a technique already creates its shaders. The second byte
    // of the version is the major number: 0xFFFE0101 gives 1, while 0 means there are no hardware
    // vertex shaders.
    RenderContext::SetSoftwareVertexProcessing(software);
    mNumTechniques = in.bad ? 0 : techniques;
    for (uint32_t t = 0; t < mNumTechniques && !in.bad; ++t) {
        ETTTechnique* technique = ReadTechnique(in, *this);
        // A null technique means that in.bad is set, so the refusal below follows.
        if (!technique) break;
        mpTechniques[t] = technique;
        if (in.bad) break;
        // Reached only for a technique read to its end, so all its table entries are present.
        mpTechniqueValid[t] = technique->Validate(gCaps);
        // Puts the device back after each technique, so the next is not judged with state left by
        // this one.
        ResetDeviceState();
    }
    RenderContext::SetSoftwareVertexProcessing(0);

    if (in.bad) {
        // Nothing of a bad description is drawn: its techniques go, computations stay unselected.
        SYS_printf("ETTObject::ETTObject -- bad effect description refused: %s\n", in.bad);
        // One bad record discards the techniques read before it too, even those found valid.
        for (uint32_t t = 0; t < mNumTechniques; ++t) delete mpTechniques[t];
        if (mpTechniques) Free(mpTechniques, mNumTechniques * sizeof(ETTTechnique*));
        if (mpTechniqueValid) Free(mpTechniqueValid, mNumTechniques);
        mpTechniques = nullptr;
        mpTechniqueValid = nullptr;
        // With a count of zero, SelectTechniques and the destructor no longer touch the released
        // tables.
        mNumTechniques = 0;
        ResetDeviceState();
    }
    if (mNumComputations) {
        mpSelectedTechniqueIndex =
            static_cast<int32_t*>(Alloc(mNumComputations * 4, "ETT Selected Techinque Indices"));
        // -1 stands for a computation without a selected technique.
        if (mpSelectedTechniqueIndex) std::fill_n(mpSelectedTechniqueIndex, mNumComputations, -1);
    }
    // Comes last, since it needs the validity flags and both selection tables.
    SelectTechniques(0);
    mCurrentComputation = 0;
}

ETTObject::~ETTObject() {
    // Keeps GetCurrentETT from returning a destroyed effect.
    if (gCurrentETT == this) gCurrentETT = nullptr;
    for (uint32_t t = 0; t < mNumTechniques; ++t) delete mpTechniques[t];
    if (mpTechniques) Free(mpTechniques, mNumTechniques * sizeof(ETTTechnique*));
    if (mpTechniqueValid) Free(mpTechniqueValid, mNumTechniques);
    if (mppSelectedTechnique) Free(mppSelectedTechnique, mNumComputations * sizeof(ETTTechnique*));
    if (mpSelectedTechniqueIndex) Free(mpSelectedTechniqueIndex, mNumComputations * 4);
    if (mVertexShaderDecl) Free(mVertexShaderDecl, mVertexShaderDeclCount * 4);
}

// Relies on techniques being grouped by ascending computation, with the preferred ones first in
// each group. With computations 0, 0, 1 and validity 0, 1, 1, computation 0 gets technique 1, the
// cursor moves to 2, and computation 1 gets technique 2. The cursor never goes back, so a
// computation without techniques leaves none for those after it.
void ETTObject::SelectTechniques(uint32_t start) {
    if (mNumComputations < 1) {
        SYS_printf("Error -- Rendermethods with 0 computations are illegal\n");
        return;
    }
    uint32_t cursor = 0;
    for (uint32_t c = start; c < mNumComputations; ++c) {
        if (cursor >= mNumTechniques) SYS_printf("ETT Validation Error -- no valid technique found.\n");
        for (uint32_t t = cursor; t < mNumTechniques; ++t) {
            if (!mpTechniqueValid[t]) continue;
            if (mppSelectedTechnique) mppSelectedTechnique[c] = mpTechniques[t];
            if (mpSelectedTechniqueIndex) mpSelectedTechniqueIndex[c] = int32_t(t);
            break;
        }
        while (cursor < mNumTechniques && mpTechniques[cursor]->mComputation != c + 1) ++cursor;
    }
}

int32_t ETTObject::GetSelectedTechniqueIndex(uint32_t computation) const {
    if (computation >= mNumComputations) {
        SYS_printf("Vexl Error -- ETTObject requested a computation outside the valid range.\n");
        return -1;
    }
    return mpSelectedTechniqueIndex ? mpSelectedTechniqueIndex[computation] : -1;
}

ETTTechnique* ETTObject::Selected() const {
    // Null covers a missing table, a computation out of range and a computation for which nothing
    // was selected.
    if (!mppSelectedTechnique || mCurrentComputation >= mNumComputations) return nullptr;
    return mppSelectedTechnique[mCurrentComputation];
}

void ETTObject::Begin(uint32_t* passes, GeoPrimState* state) {
    ETTTechnique* technique = Selected();
    if (!technique) {
        SYS_printf("ETTObject::Begin -- No technique selected -- insufficient fallbacks\n");
        // A count of zero lets the caller's pass loop end at once without calling Pass.
        if (passes) *passes = 0;
        return;
    }
    if (passes) *passes = technique->mNumPasses;
    // The technique's own assignments run once here, before those of any pass, so a pass can
    // override them.
    technique->Execute(state);
}

void ETTObject::Pass(uint32_t pass, GeoPrimState* state) {
    ETTTechnique* technique = Selected();
    // The index refers to the technique selected now, so it must lie below the count that Begin
    // returned.
    if (!technique || pass >= technique->mNumPasses) {
        SYS_printf("ETTObject::Pass -- Internal failure -- contact Vexl Rep immediately\n");
        return;
    }
    technique->mpPasses[pass]->Execute(state);
}

}  // namespace Vexl
