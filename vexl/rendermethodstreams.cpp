// The static geometry of loaded render methods: vertex and index data named by the program's
// stream instructions become Direct3D buffers once, when the method is built; the buffer words
// of the instructions then hold them.
#include <algorithm>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "pc/tarn/cpu.h"
#include "vexl/buffermanager.h"
#include "vexl/device.h"
#include "vexl/ettobject.h"
#include "vexl/model.h"
#include "vexl/pcode.h"
#include "vexl/rendercontext.h"
#include "vexl/rendermethod.h"
#include "vexl/skinnedvertexbuffer.h"

namespace Vexl {
namespace VexlInternal {

namespace {

using PCode::LengthOf;
using PCode::OpcodeOf;

// Marks a buffer word that holds nothing yet. Zero also means no buffer, so the functions below
// test for both before they treat the word as an address. Only this value makes CreateDataBuffers
// build an index buffer.
const uint32_t kNone = 0xFFFFFFFFu;
// Word positions inside a stream instruction, counted from its opcode word. kCreated is 1 when a
// fallback technique owns a copy of its buffer and 0 when it borrows the first technique's.
// kAligned is used by skinned streams only. Index buffer instructions have another layout, with
// their buffer in word 3. ReuploadStreams uses these same positions as plain numbers, so a change
// here must be made there too.
enum { kStream = 1, kStride = 2, kFormat = 3, kBuffer = 4, kData = 6, kVertices = 7, kInstances = 8, kCreated = 9,
       kAligned = 10 };
// The format bit for vertices that carry normals. It doubles the aligned skinning record from 16
// to 32 bytes.
const uint32_t kNormalBit = 0x10;

// Program words are 32 bits wide and hold addresses directly, so this pair of conversions only
// round-trips in a 32-bit process.
template <typename T>
T* AsPointer(uint32_t word) {
    return reinterpret_cast<T*>(uintptr_t(word));
}
uint32_t AsWord(const void* p) { return uint32_t(uintptr_t(p)); }

// Table length for an instance count. A positive count means separate vertices per instance, a
// negative one means that many instances sharing one set, and zero counts as one. So 3 and -3 both
// give 3 entries. The widening to 64 bits keeps the negation defined for the lowest int32_t.
// Allocation and release must both size the table through this function.
uint32_t Entries(int32_t n) { return n > 0 ? uint32_t(n) : n < 0 ? uint32_t(-int64_t(n)) : 1u; }

// Each instruction of a segment (after its header), and each embedded in opcodes 64 and 65.
template <typename F>
void ForEach(uint32_t* segment, F visit) {
    // A zero word ends the segment. The step is read after the visit, so a visitor that rewrites
    // an instruction must leave its first word with a length that still leads to the next one.
    for (uint32_t* at = segment + LengthOf(*segment); *at; at += LengthOf(*at)) {
        const uint32_t op = OpcodeOf(*at);
        // The embedded set-up instructions are visited before the draw that contains them. Their
        // walk ends at the end-of-setup opcode, at a zero word or at the draw's own end, whichever
        // comes first.
        if (op == PCode::kRenderWithSetup || op == PCode::kRenderIndexedWithSetup) {
            uint32_t* end = at + LengthOf(*at);
            for (uint32_t* e = at + 1; e < end && *e && OpcodeOf(*e) != PCode::kEndSetup; e += LengthOf(*e))
                visit(e, true);
        }
        visit(at, false);
    }
}

// Zeroed entries let later code tell a missing buffer by its null pointer. Returns null when the
// allocation fails, and callers check for that.
JumpTableEntry* NewTable(uint32_t entries) {
    auto* t = static_cast<JumpTableEntry*>(Alloc(entries * sizeof(JumpTableEntry), "VexlInternal::JumpTableEntry"));
    if (t) std::memset(t, 0, entries * sizeof(JumpTableEntry));
    return t;
}
void FreeTable(JumpTableEntry* t, uint32_t entries) {
    if (t) Free(t, entries * sizeof(JumpTableEntry));
}

// Fixed-function techniques depend on the card's transform and lighting, the others on its vertex
// shaders. Without the matching hardware, vertices must be processed in software.
bool NeedsSoftware(bool fixedFunction) {
    return fixedFunction ? !RenderContextExtension::HasHardwareTransformAndLight()
                         : !RenderContextExtension::HasHardwareVertexShaders();
}

// The segment header's fixed-function flag, or -1 when the segment has no header.
int32_t HeaderFlag(uint32_t* segment) {
    // Callers treat a negative result as a reason to leave the whole technique untouched, and pass
    // 0 or 1 on as the fixed-function choice.
    if (!segment || OpcodeOf(*segment) != PCode::kBeginTechnique) {
        SYS_printf("ERROR --pipeline error -- error creating data buffers\n");
        return -1;
    }
    return int32_t(segment[1] != 0);
}

// The first instruction of that opcode in the segment, at the top level or inside a draw's
// set-up as asked.
uint32_t* FindFirst(uint32_t* segment, uint32_t opcode, bool embedded) {
    uint32_t* found = nullptr;
    // The walk has no early exit, so the test on found is what keeps the first match from being
    // replaced by a later one.
    ForEach(segment, [&](uint32_t* in, bool isEmbedded) {
        if (!found && OpcodeOf(*in) == opcode && isEmbedded == embedded) found = in;
    });
    return found;
}

}  // namespace

uint32_t* GetAlignedBufferForSkinning(int32_t instances, uint32_t format, uint32_t stride, uint32_t bytes,
                                      const void* data) {
    // A zero stride is tested first because the remainder would divide by zero. Neither case stops
    // the function: a partial vertex at the end is dropped, and a zero stride gives no vertices.
    if (stride == 0 || bytes % stride != 0)
        SYS_printf("Vexl Error -- GetAlignedBufferForSkinning -- size to copy is not a multiple of the stride\n");
    if (instances < 0) instances = 1;
    const uint32_t vertices = stride ? bytes / stride : 0;
    // A multiple of 16 in both cases, so that with an aligned start each record stays aligned. The
    // record takes the leading bytes of the vertex, so position and normal must come first in it.
    const uint32_t record = (format & kNormalBit) ? 32 : 16;
    // Computed in 64 bits so that a large count is caught by the limit below instead of wrapping.
    // The extra record and the 16 bytes added at allocation cover the header and the alignment
    // gap. For 100 vertices with normals and 2 instances this is 32 * 200 + 32 = 6432, and 6448
    // bytes are allocated.
    const uint64_t size = uint64_t(record) * vertices * uint32_t(instances) + record;
    void* block = size <= 0x10000000u ? Alloc(uint32_t(size) + 16,
                                              (format & kNormalBit) ? "Vexl -- Duplicate coordinate/normals buffer"
                                                                    : "Vexl -- Duplicate coordinate buffer")
                                      : nullptr;
    if (!block) {
        SYS_printf("Vexl Error -- out of memory loading model\n");
        return nullptr;
    }
    // The header sits on the 16-byte boundary at or after the block's start; the block size
    // (and its offset from the header) stay in it for the release.
    uint8_t* base = static_cast<uint8_t*>(block);
    // A block address ending in 8 moves the header up by 8 bytes; one ending in 0 leaves it at the
    // start, because the outer mask turns 16 into 0.
    uint8_t* header = base + ((16 - (uintptr_t(base) & 15)) & 15);
    const uint32_t words[2] = {uint32_t(size) + 16, uint32_t(header - base)};
    std::memcpy(header, words, sizeof(words));
    uint8_t* out = header + 16;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    // Instances lie one after another in the source, so one running index covers them all. The
    // smaller of record and stride is copied: a 12-byte vertex fills 12 bytes of its 16-byte
    // record and the other 4 are not written. With null data no record is written.
    for (uint32_t i = 0; in && i < vertices * uint32_t(instances); ++i, out += record)
        std::memcpy(out, in + uint64_t(i) * stride, std::min(record, stride));
    // Callers get the address of the first record, not of the allocation, so it may only be
    // released through FreeAlignedBufferForSkinning.
    return reinterpret_cast<uint32_t*>(header + 16);
}

void FreeAlignedBufferForSkinning(uint32_t* copy) {
    // Accepts both empty marks, since an instruction's aligned word can hold either.
    if (!copy || copy == AsPointer<uint32_t>(kNone)) return;
    uint8_t* header = reinterpret_cast<uint8_t*>(copy) - 16;
    uint32_t words[2];
    std::memcpy(words, header, sizeof(words));
    // The second header word leads back from the header to the address the allocation returned,
    // and the first gives the size that was asked for.
    Free(header - words[1], words[0]);
}

VertexBuffer* CheckIfNewVertexBufferRequired(VertexBuffer* buffer, bool fixedFunction, bool skinned, int32_t instances,
                                             bool withStaticStreams) {
    if (skinned && instances < 1) SYS_printf("Vexl Error -- CheckIfNewVertexBufferRequired -- Internal Vexl Error\n");
    if (!buffer) return nullptr;
    const bool software = NeedsSoftware(fixedFunction);
    // Null means the present buffer can be kept, and a null buffer gives the same answer. A copy
    // is needed only when the buffer's software flag differs from what this technique needs, for
    // example a hardware buffer reused by a shader technique on a card without vertex shaders.
    if (((buffer->GetUsage() & D3DUSAGE_SOFTWAREPROCESSING) != 0) == software) return nullptr;
    const uint32_t usage = software ? buffer->GetUsage() | D3DUSAGE_SOFTWAREPROCESSING
                                    : buffer->GetUsage() & ~uint32_t(D3DUSAGE_SOFTWAREPROCESSING);
    // The caller vouches for the type: with skinned set, the buffer is cast without a check.
    if (skinned) {
        auto* s = static_cast<SkinnedVertexBuffer*>(buffer);
        return BufferManager::GetSkinnedVertexBuffer(std::max(instances, 1), s->GetSegmentLength(), s->GetStride(), usage,
                                                     s->GetFVF(), s->GetSourceData(), fixedFunction, withStaticStreams);
    }
    return BufferManager::GetVertexBuffer(buffer->GetLength(), buffer->GetStride(), usage, buffer->GetFVF(),
                                          buffer->GetSourceData(), fixedFunction);
}

// Builds the buffers of the first technique and writes their addresses into the instructions. It
// must run before CopyDataBuffers, which reads those words from the first technique and reports an
// error where it finds none.
void CreateDataBuffers(uint32_t* block, int32_t technique) {
    uint32_t* segment = FindTechniqueCode(technique, block);
    const int32_t h = HeaderFlag(segment);
    if (h < 0) return;
    const bool withStatic = HasStaticStream(segment);
    void* scratch = Alloc(VertexBufferType::kSlots * sizeof(VertexBufferType), "Vexl::VertexBufferType new[]");
    if (!scratch) ASSERT_fail("rendermethod", __LINE__, "Streams");
    auto* types = static_cast<VertexBufferType*>(scratch);
    if (types) std::memset(types, 0, VertexBufferType::kSlots * sizeof(VertexBufferType));
    uint32_t numTypes = 0;
    ForEach(segment, [&](uint32_t* in, bool) {
        // Runs before the opcode is read, because it may rewrite the instruction.
        SelectProcessorVariant(in);
        const uint32_t op = OpcodeOf(*in);
        if (op == PCode::kSetStream || op == PCode::kSetSkinnedStream) {
            // Streams of one format and stride are counted.
            if (types && numTypes < VertexBufferType::kSlots) {
                VertexBufferType t{};
                t.mFormat = in[kFormat];
                t.mStride = in[kStride];
                // Numbers streams that share format and stride: three alike get 0, 1 and 2. Once
                // kSlots streams are counted, later ones are left out of the count but still get
                // their buffers below.
                uint32_t earlier = 0;
                for (uint32_t i = 0; i < numTypes; ++i) earlier += types[i] == t;
                types[numTypes++].Set(in[kFormat], in[kStride], earlier, 0);
            }
            const int32_t n = int32_t(in[kInstances]);
            // The size of one instance's vertices, not of the whole data.
            const uint32_t bytes = in[kVertices] * in[kStride];
            const uint8_t* data = AsPointer<const uint8_t>(in[kData]);
            if (op == PCode::kSetStream) {
                const uint32_t entries = Entries(n);
                JumpTableEntry* table = NewTable(entries);
                in[kBuffer] = AsWord(table);
                for (uint32_t k = 0; table && k < entries; ++k) {
                    // With a positive count each instance gets its own buffer: for 3 instances of
                    // 10 vertices at stride 24, bytes is 240 and entry 2 reads from offset 480.
                    // With a negative count only entry 0 creates a buffer and the others repeat
                    // it, which is why the release code frees a single buffer in that case.
                    if (n > 0 || k == 0)
                        table[k] = {0, BufferManager::GetVertexBuffer(bytes, in[kStride], D3DUSAGE_WRITEONLY, in[kFormat],
                                                                     data + uint64_t(k) * bytes, h != 0)};
                    else
                        table[k] = table[0];
                }
            } else {
                // A skinned stream has one buffer for all its instances, so the word holds the
                // buffer itself and not a table. Reading it as a table, or the reverse, would
                // follow a wrong pointer.
                in[kBuffer] = AsWord(BufferManager::GetSkinnedVertexBuffer(
                    std::max(n, 1), bytes, in[kStride], D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, in[kFormat], data, h != 0,
                    withStatic));
                in[kAligned] = AsWord(GetAlignedBufferForSkinning(std::max(n, 1), in[kFormat], in[kStride], bytes, data));
            }
        } else if (op == PCode::kSetIndexBuffer && in[3] == kNone) {
            // Reached only while the word is still kNone, so an index buffer already in place is
            // not replaced. Word 2 is passed by address, which lets the call change the
            // instruction.
            in[3] = AsWord(BufferManager::GetIndexBuffer(in[1] * in[5], AsPointer<const void>(in[4]), &in[2], h != 0));
        }
    });
    for (uint32_t i = 0; types && i < numTypes; ++i) types[i].Free();
    if (scratch) Free(scratch, VertexBufferType::kSlots * sizeof(VertexBufferType));
}

// Gives a fallback technique its buffers. Where the first technique's buffer suits the processing
// this one needs, the address is borrowed; otherwise a copy is made and kCreated records that this
// technique must release it. Returning from the visitor skips one instruction only, and the walk
// goes on with the next.
void CopyDataBuffers(uint32_t* block, int32_t technique, int32_t firstTechnique) {
    uint32_t* segment = FindTechniqueCode(technique, block);
    uint32_t* first = FindTechniqueCode(firstTechnique, block);
    const int32_t h = HeaderFlag(segment);
    if (h < 0 || !first) return;
    ForEach(segment, [&](uint32_t* in, bool embedded) {
        SelectProcessorVariant(in);
        const uint32_t op = OpcodeOf(*in);
        if (op == PCode::kSetSkinnedStream) {
            // A top-level stream is preferred, and one embedded in a draw's set-up is the second
            // choice.
            uint32_t* source = FindFirst(first, PCode::kSetSkinnedStream, false);
            if (!source) source = FindFirst(first, PCode::kSetSkinnedStream, true);
            if (!source) {
                SYS_printf("Error loading geoprim -- no streams exist\n");
                return;
            }
            if (source[kBuffer] == kNone || !source[kBuffer]) {
                SYS_printf("Vexl Error creating vertex buffers\n");
                return;
            }
            const int32_t n = std::max(int32_t(source[kInstances]), 1);
            // The count comes from the first technique's instruction, since that is the one the
            // buffer was built with.
            VertexBuffer* made = CheckIfNewVertexBufferRequired(AsPointer<VertexBuffer>(source[kBuffer]), h != 0, true,
                                                                n, HasStaticStream(segment));
            in[kBuffer] = made ? AsWord(made) : source[kBuffer];
            in[kCreated] = made ? 1 : 0;
            if (source[kAligned] == kNone) SYS_printf("Vexl Error creating vertex buffers\n");
            // The aligned copy is borrowed even when the buffer is new. It stays with the first
            // technique, so ReleaseCopiedDataBuffers clears this word without freeing it.
            in[kAligned] = source[kAligned];
        } else if (op == PCode::kSetStream) {
            // This search only establishes that the first technique has a static stream at all.
            // The buffer is taken from the match by stream number below.
            uint32_t* source = FindFirst(first, PCode::kSetStream, embedded);
            if (!source) source = FindFirst(first, PCode::kSetStream, !embedded);
            if (!source) {
                SYS_printf("Error loading geoprim -- no streams exist\n");
                return;
            }
            // The first technique's stream of the same number.
            uint32_t* match = nullptr;
            ForEach(first, [&](uint32_t* s, bool) {
                if (!match && OpcodeOf(*s) == PCode::kSetStream && s[kStream] == in[kStream]) match = s;
            });
            if (!match) {
                SYS_printf("Vexl Error copying data buffers\n");
                return;
            }
            if (match[kBuffer] == kNone || !match[kBuffer]) {
                SYS_printf("Vexl Error creating vertex buffers\n");
                return;
            }
            const int32_t n = int32_t(in[kInstances]);
            JumpTableEntry* from = AsPointer<JumpTableEntry>(match[kBuffer]);
            // Entry 0 decides for the whole table: if its buffer can be kept, the first
            // technique's table is shared as it stands.
            VertexBuffer* made = CheckIfNewVertexBufferRequired(from[0].mpBuffer, h != 0, false, 1, false);
            if (!made) {
                in[kBuffer] = match[kBuffer];
                in[kCreated] = 0;
                return;
            }
            in[kCreated] = 1;
            const uint32_t entries = Entries(n);
            JumpTableEntry* table = NewTable(entries);
            in[kBuffer] = AsWord(table);
            if (!table) return;
            table[0] = {0, made};
            for (uint32_t k = 1; k < entries; ++k) {
                // Separate instances each need a copy of their own. Shared ones repeat entry 0,
                // just as in the table CreateDataBuffers makes.
                if (n > 0) {
                    table[k] = {0, CheckIfNewVertexBufferRequired(from[k].mpBuffer, h != 0, false, 1, false)};
                    if (!table[k].mpBuffer) SYS_printf("Internal Vexl Error -- failed to create vertex buffer\n");
                } else {
                    table[k] = table[0];
                }
            }
        } else if (op == PCode::kSetIndexBuffer) {
            uint32_t* source = FindFirst(first, PCode::kSetIndexBuffer, false);
            if (!source) {
                SYS_printf("Error -- Technique fallbacks must all be indexed or none indexed\n");
                return;
            }
            // Index buffers are borrowed and never copied here. No flag records this, and
            // ReleaseCopiedDataBuffers leaves them alone.
            in[3] = source[3];
        }
    });
}

// Releases what the technique's instructions hold, whether or not kCreated is set, so it is meant
// for the technique that owns the buffers. On one that borrows them it would free the first
// technique's buffers. The words are reset as it goes, so a second call finds nothing to free.
void DestroyDataBuffers(uint32_t* block, int32_t technique) {
    uint32_t* segment = FindTechniqueCode(technique, block);
    if (!segment) return;
    ForEach(segment, [&](uint32_t* in, bool) {
        const uint32_t op = OpcodeOf(*in);
        if (op == PCode::kSetStream) {
            if (in[kBuffer] == kNone || !in[kBuffer]) return;
            const int32_t n = int32_t(in[kInstances]);
            JumpTableEntry* table = AsPointer<JumpTableEntry>(in[kBuffer]);
            // With a count of zero or below, the entries all name the same buffer, so it is freed
            // once. The table itself is still released at its full length: a count of -4 frees one
            // buffer and a table of 4 entries.
            for (uint32_t k = 0; k < (n < 1 ? 1u : uint32_t(n)); ++k) BufferManager::FreeVertexBuffer(&table[k].mpBuffer, in[kStream]);
            FreeTable(table, Entries(n));
            in[kBuffer] = 0;
        } else if (op == PCode::kSetHandBuiltStream || op == PCode::kSetHandBuiltStreamByIndex) {
            if (in[kBuffer] != kNone && in[kBuffer]) {
                VertexBuffer* b = AsPointer<VertexBuffer>(in[kBuffer]);
                BufferManager::FreeVertexBuffer(&b, in[kStream]);
            }
            in[kBuffer] = kNone;
        } else if (op == PCode::kSetSkinnedStream) {
            if (in[kBuffer] != kNone && in[kBuffer]) {
                SkinnedVertexBuffer* b = AsPointer<SkinnedVertexBuffer>(in[kBuffer]);
                BufferManager::FreeSkinnedVertexBuffer(&b);
            }
            FreeAlignedBufferForSkinning(AsPointer<uint32_t>(in[kAligned]));
            in[kBuffer] = 0;
            // Set to kNone rather than left as it was, so that the freed copy is neither released
            // again nor written to by ReuploadStreams.
            in[kAligned] = kNone;
        } else if (op == PCode::kSetIndexBuffer) {
            if (in[3] != kNone && in[3]) {
                IndexBuffer* b = AsPointer<IndexBuffer>(in[3]);
                BufferManager::FreeIndexBuffer(&b);
            }
            // Back to the value CreateDataBuffers looks for, so the index buffer can be built
            // again later.
            in[3] = kNone;
        }
    });
}

// The counterpart of CopyDataBuffers: it frees only what that function created for this technique
// and passes over borrowed buffers, which would otherwise be freed twice.
void ReleaseCopiedDataBuffers(uint32_t* block, int32_t technique) {
    uint32_t* segment = FindTechniqueCode(technique, block);
    if (!segment) return;
    ForEach(segment, [&](uint32_t* in, bool) {
        SelectProcessorVariant(in);
        const uint32_t op = OpcodeOf(*in);
        if ((op != PCode::kSetStream && op != PCode::kSetSkinnedStream) || in[kCreated] != 1) return;
        // Cleared at once, so calling this again does nothing for the stream.
        in[kCreated] = 0;
        if (op == PCode::kSetStream) {
            const int32_t n = int32_t(in[kInstances]);
            JumpTableEntry* table = AsPointer<JumpTableEntry>(in[kBuffer]);
            if (!table || in[kBuffer] == kNone) return;
            if (!table[0].mpBuffer) SYS_printf("Internal Vexl Error");
            BufferManager::FreeVertexBuffer(&table[0].mpBuffer, in[kStream]);
            // Entry 0 has been freed above. The loop runs only for positive counts, because with a
            // negative count the other entries repeat that same buffer.
            for (uint32_t k = 1; n > 0 && k < uint32_t(n); ++k) {
                if (!table[k].mpBuffer) SYS_printf("Internal Vexl Error\n");
                BufferManager::FreeVertexBuffer(&table[k].mpBuffer, in[kStream]);
            }
            FreeTable(table, Entries(n));
            in[kBuffer] = 0;
        } else {
            SkinnedVertexBuffer* b = AsPointer<SkinnedVertexBuffer>(in[kBuffer]);
            BufferManager::FreeSkinnedVertexBuffer(&b);
            in[kBuffer] = kNone;
            in[kAligned] = kNone;  // the first technique's
        }
    });
}

}  // namespace VexlInternal

void RenderMethod::ReuploadStreams(void* instance) {
    // Without an effect object or code segments there are no uploaded buffers to refresh.
    if (!instance || !myETT || !myPCodeToUse) return;
    VariableSlot* slots = SlotsOf(instance);
    // The highest computation to visit. A method without a selector parameter has just computation
    // 0. With one, a maximum of 2 visits 0, 1 and 2, cut off at the number the effect really has;
    // a negative maximum counts as 0.
    uint32_t last = 0;
    if (mySelectorParameter >= 0) {
        const ComputationIndex* index = static_cast<const ComputationIndex*>(slots[mySelectorParameter].mpData);
        if (!index) {
            SYS_printf("Pipeline Error - No computation index pointer generated\n");
            return;
        }
        last = index->mMax > 0 ? uint32_t(index->mMax) : 0;
    }
    const uint32_t computations = myETT->GetNumComputations();
    for (uint32_t c = 0; c <= last && c < computations; ++c) {
        uint32_t* segment = myPCodeToUse[c];
        if (!segment) continue;
        VariableSlot* param = slots;
        // Instruction and parameter slot advance together: the first instruction after the header
        // belongs to slot 0, the next to slot 1. Embedded instructions do not move the slot, so
        // the program's top-level order must agree with the parameter list.
        for (uint32_t* at = segment + PCode::LengthOf(*segment); *at; at += PCode::LengthOf(*at), ++param) {
            auto reupload = [&](uint32_t* in, const uint8_t* data) {
                const int32_t n = int32_t(in[8]);
                const uint32_t bytes = in[7] * in[2];
                // Shared vertices exist once, so a negative count uses set 0 whichever model
                // instance is current.
                const uint32_t instance = n < 0 ? 0 : gCurrentModelInstance;
                // An instance number at or past a positive count has no vertices in this stream
                // and is ignored.
                if (!data || in[4] == 0xFFFFFFFFu || !in[4] || (n > 0 && instance >= uint32_t(n))) return;
                // The dirty words stand directly behind the vertex data, one per separate
                // instance. With 3 instances of 240 bytes they begin at byte 720, and instance 2
                // has its word at 728. With shared vertices there is one word, at byte 240. The
                // data must be writable, since the flag is cleared in place.
                uint32_t* dirty = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(data) + (n < 0 ? 1 : n) * uint64_t(bytes)) +
                                  instance;
                // Only the lowest bit marks a change; the other bits of the word are kept when it
                // is cleared.
                if (!(*dirty & 1)) return;
                auto* table = reinterpret_cast<VexlInternal::JumpTableEntry*>(uintptr_t(in[4]));
                VertexBuffer* buffer = table[n > 0 ? instance : 0].mpBuffer;
                uint8_t* into = nullptr;
                if (buffer && buffer->Lock(table[0].mStartVertex * in[2], bytes, &into, 0)) {
                    std::memcpy(into, data + uint64_t(instance) * bytes, bytes);
                    buffer->Unlock();
                }
                *dirty &= ~1u;
            };
            const uint32_t op = PCode::OpcodeOf(*at);
            if (op == PCode::kSetStream) {
                // A top-level stream takes its vertices from the instance's parameter slot, so
                // they can differ between instances of the method. Streams embedded in a draw have
                // no slot and use the data address in their own instruction.
                reupload(at, static_cast<const uint8_t*>(param->mpData));
            } else if (op == PCode::kRenderWithSetup || op == PCode::kRenderIndexedWithSetup) {
                uint32_t* end = at + PCode::LengthOf(*at);
                for (uint32_t* e = at + 1; e < end && *e && PCode::OpcodeOf(*e) != PCode::kEndSetup; e += PCode::LengthOf(*e))
                    if (PCode::OpcodeOf(*e) == PCode::kSetStream)
                        reupload(e, reinterpret_cast<const uint8_t*>(uintptr_t(e[6])));
            } else if (op == PCode::kSetSkinnedStream && at[4] != 0xFFFFFFFFu && at[4]) {
                // Skinned streams have no dirty flag here, so they are refreshed on each call.
                const int32_t n = std::max(int32_t(at[8]), 1);
                const uint32_t bytes = at[7] * at[2];
                uint32_t* copy = reinterpret_cast<uint32_t*>(uintptr_t(at[10]));
                const uint8_t* data = reinterpret_cast<const uint8_t*>(uintptr_t(at[6]));
                // Must agree with the record size in GetAlignedBufferForSkinning, or the copy
                // would run with the wrong spacing and could pass the end of the block.
                const uint32_t record = (at[3] & 0x10) ? 32 : 16;
                if (copy && data && at[10] != 0xFFFFFFFFu)
                    for (uint32_t i = 0; i < at[7] * uint32_t(n); ++i)
                        std::memcpy(reinterpret_cast<uint8_t*>(copy) + uint64_t(i) * record, data + uint64_t(i) * at[2],
                                    std::min(record, at[2]));
                (void)bytes;
                reinterpret_cast<SkinnedVertexBuffer*>(uintptr_t(at[4]))->ReuploadBufferData(int32_t(gCurrentModelInstance));
            }
        }
    }
}

}  // namespace Vexl
