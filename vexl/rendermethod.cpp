/*
 * Runs the render methods that draw models. A method pairs a program of 32-bit words with an
 * effect, which selects a technique for each computation; Construct builds the effect and a table
 * of segment starts, and Draw picks a computation and runs its segment through PCode. Methods come
 * from the program itself, as copies of another method, or out of a loaded file, where
 * LoaderConstruct checks the pointers before building anything. A copy shares its parent's effect
 * but has a private program. Program words can hold buffer pointers, so teardown walks the
 * segments again and needs the effect still alive.
 */
#include "vexl/rendermethod.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "vexl/calltrace.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/ettobject.h"
#include "vexl/geoprimstate.h"
#include "vexl/pcode.h"
#include "vexl/buffermanager.h"
#include "cmn/tarn/print.h"
#include "pc/tarn/cpu.h"
#include "port/win/win.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/tar.h"
#include "vexl/textureblendstate.h"
#include "vexl/model.h"
#include "vexl/viewport.h"

namespace Vexl {

// Both lists run through myLink. The second holds copies whose parent had no effect yet; copies
// finished in the constructor stand on neither.
RenderMethod* gRenderMethodList = nullptr;
RenderMethod* gRenderMethodCopyList = nullptr;
float gModelBoundsMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

namespace {
RenderMethod::DrawObserver gDrawObserver = nullptr;
RenderMethod::HookObserver gHookObserver = nullptr;
std::vector<const void*> gLoadedMethods;
}  // namespace

// ---- program walks -----------------------------------------------------------------------------

namespace VexlInternal {

// A program is a row of segments, each closed by a zero word, with a second zero word at the end.
// Draw instructions serve as the segment count, so segment n starts behind the n-th draw: for n =
// 2 the walk passes two draws, then the zero after the second. n = 0 gives the block's start.
uint32_t* FindTechniqueCode(int32_t n, uint32_t* block) {
    if (n < 0 || !block) return nullptr;
    uint32_t* at = block;
    for (int32_t found = 0; found < n;) {
        if (*at == 0) {
            if (at[1] == 0) return nullptr;  // the block's end: no such segment
            ++at;
            continue;
        }
        const uint32_t length = PCode::LengthOf(*at);
        if (length == 0) return nullptr;
        if (PCode::IsDraw(PCode::OpcodeOf(*at))) {
            if (at[length] != 0) SYS_printf("RenderMethodConstructor Error -- pipeline error\n");
            ++found;
        }
        at += length;
    }
    while (n > 0 && *at == 0) ++at;
    return at;
}

// Stops at the first zero word, so it searches one segment and gives null when the opcode is not
// in it. It steps over whole instructions and does not look inside a setup block.
uint32_t* FindInstruction(uint32_t opcode, uint32_t* from) {
    for (uint32_t* at = from; at && *at; at += PCode::LengthOf(*at))
        if (PCode::OpcodeOf(*at) == opcode) return at;
    return nullptr;
}

bool HasStaticStream(uint32_t* segment) { return FindInstruction(PCode::kSetStream, segment) != nullptr; }

void SelectProcessorVariant(uint32_t* instruction) {
    const uint32_t op = PCode::OpcodeOf(*instruction);
    uint32_t to = op;
    // These opcodes have two variants directly behind them: 19 becomes 20 with ISSSE, otherwise 21
    // with ISK3D, and stays 19 with neither. 20 and 21 are not in the list, so a second pass
    // changes nothing. The length is kept, so walks over the program still land on the next
    // instruction.
    if (op == 19 || op == 22 || op == 37 || op == 40) to = ISSSE ? op + 1 : ISK3D ? op + 2 : op;
    *instruction = PCode::Word(to, PCode::LengthOf(*instruction));
}

}  // namespace VexlInternal

namespace {

// The code table: one segment start per computation after a word holding its byte size.
uint32_t** NewCodeTable(uint32_t computations) {
    const uint32_t bytes = (computations + 1) * 4;
    uint32_t* block = static_cast<uint32_t*>(Alloc(bytes, "Pcode to Use"));
    if (!block) return nullptr;
    std::memset(block, 0, bytes);
    block[0] = bytes;
    return reinterpret_cast<uint32_t**>(block + 1);
}

void FreeCodeTable(uint32_t** table) {
    if (!table) return;
    // The table pointer was moved past the size word, so this steps back to it: that word is the
    // start of the allocation and holds the size Free needs.
    uint32_t* block = reinterpret_cast<uint32_t*>(table) - 1;
    Free(block, block[0]);
}

// Steps 2 and 3 of construction: a segment per computation of the effect.
void FillCodeTable(RenderMethod* m, const char* noEffect) {
    if (!m->myETT) {
        SYS_printf("%s", noEffect);
        return;
    }
    const uint32_t computations = m->myETT->GetNumComputations();
    if (computations < 1) {
        SYS_printf("Internal Vexl Error -- number of computations must be greater than 0\n");
        return;
    }
    m->myPCodeToUse = NewCodeTable(computations);
    if (!m->myPCodeToUse) return;
    for (uint32_t i = 0; i < computations; ++i) {
        const int32_t t = m->myETT->GetSelectedTechniqueIndex(i);
        if (m->myPCode && !m->myPCodeToUse[i] && t >= 0)
            m->myPCodeToUse[i] = VexlInternal::FindTechniqueCode(t, m->myPCode);
    }
}

void Push(RenderMethod** list, RenderMethod* m) {
    m->myLink = *list;
    *list = m;
}

void Unlink(RenderMethod** list, RenderMethod* m) {
    // The walk holds the address of the link that leads to a method, the list head included, so
    // the first method needs no case of its own. A method that is not on the list changes nothing.
    for (RenderMethod** at = list; *at; at = &(*at)->myLink)
        if (*at == m) {
            *at = m->myLink;
            m->myLink = nullptr;
            return;
        }
}

// Words of the parent's program up to and including the second of two closing words.
uint32_t ProgramLength(const uint32_t* block) {
    uint32_t at = 0;
    // For a 3-word instruction, a zero, a 2-word instruction and two zeros, the position goes 0,
    // 3, 4, 6, and the result is 6 + 2 = 8 words.
    while (true) {
        if (block[at] == 0) {
            if (block[at + 1] == 0) return at + 2;
            ++at;
            continue;
        }
        at += PCode::LengthOf(block[at]);
    }
}

}  // namespace

// ---- construction ------------------------------------------------------------------------------

RenderMethod::RenderMethod(uint32_t* program, void* effectDescription, ETTObject* effect, const char** parameterNames,
                           uint32_t ownsEffect)
    : myPCode(program),
      myPCodeToUse(nullptr),
      myETTCode(effectDescription),
      myETT(effect),
      myLink(nullptr),
      myParameterNames(parameterNames),
      myOwnsETT(ownsEffect),
      myIsCopy(0),
      myParent(nullptr),
      myStreamBlock(nullptr),
      mySelectorParameter(-1) {
    Push(&gRenderMethodList, this);
}

RenderMethod::RenderMethod(RenderMethod& parent) {
    // The fields not set below start at zero. This overwrites the whole object, so the class has
    // to keep to plain members without constructors of their own.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    myIsCopy = 1;
    myParent = &parent;
    mySelectorParameter = -1;
    // The program's own methods build their effects when first needed, once a device exists.
    if (!parent.myETT && parent.myETTCode && RenderContext::GetDeviceInfo()) Construct(&parent);
    // Without an effect on the parent the copy goes on gRenderMethodCopyList and has no program or
    // effect yet.
    if (parent.myETT)
        VexlInternal::RenderMethodCopyConstructor(this);
    else
        Push(&gRenderMethodCopyList, this);
}

// A copy still waiting for its parent's effect has no program, so there is nothing to give back.
// The effect is not deleted here in either case.
RenderMethod::~RenderMethod() {
    if (myIsCopy && myPCode) VexlInternal::RenderMethodCopyDestructor(this);
    // A method that goes before the program ends leaves the list it stands on.
    Unlink(myIsCopy ? &gRenderMethodCopyList : &gRenderMethodList, this);
}

void RenderMethod::Construct(RenderMethod* m, uint32_t descriptionBytes) {
    if (!m) return;
    CallTrace::Note("RenderMethod::Construct");
    // myLink here names the method whose effect is shared. Without a link, or when it owns its
    // effect, the method builds from its own description; otherwise the linked method's effect is
    // built if needed and both point to the same object.
    if (!m->myLink || m->myOwnsETT) {
        if (!m->myETT && m->myETTCode)
            m->myETT = new ETTObject(static_cast<const uint32_t*>(m->myETTCode), descriptionBytes);
    } else {
        RenderMethod* shared = m->myLink;
        if (!shared->myETT && shared->myETTCode)
            shared->myETT = new ETTObject(static_cast<const uint32_t*>(shared->myETTCode), descriptionBytes);
        m->myETT = shared->myETT;
    }
    FreeCodeTable(m->myPCodeToUse);
    m->myPCodeToUse = nullptr;
    FillCodeTable(m, "Internal Vexl Error -- No ETT present in rendermethod constructor -- call Vexl support\n");
    if (!m->myPCodeToUse || m->myOwnsETT || !m->myStreamBlock || !m->myPCode) return;
    // Static streams: the first computation's technique makes the buffers, the others share them.
    int32_t first = -1;
    // With selected techniques 1, 1, 2 the buffers are made for 1, nothing happens for the second,
    // and 2 takes them over from 1. If computation 0 has no technique, first stays -1 and no
    // buffers are made.
    for (uint32_t i = 0; i < m->myETT->GetNumComputations(); ++i) {
        const int32_t t = m->myETT->GetSelectedTechniqueIndex(i);
        if (t < 0) continue;
        if (i == 0) {
            VexlInternal::CreateDataBuffers(m->myPCode, t);
            first = t;
        } else if (first >= 0 && t != first) {
            VexlInternal::CopyDataBuffers(m->myPCode, t, first);
        }
    }
}

void RenderMethod::Destruct(RenderMethod* m) {
    if (!m) return;
    CallTrace::Note("RenderMethod::Destruct");
    // Has to come before the effect is deleted, because the effect tells which techniques got
    // buffers.
    if (m->myETT && m->myStreamBlock && !m->myOwnsETT && m->myPCode) {
        int32_t first = -1;
        for (uint32_t i = 0; i < m->myETT->GetNumComputations(); ++i) {
            const int32_t t = m->myETT->GetSelectedTechniqueIndex(i);
            if (t < 0) continue;
            if (i == 0) {
                VexlInternal::DestroyDataBuffers(m->myPCode, t);
                first = t;
            } else if (t != first) {
                VexlInternal::ReleaseCopiedDataBuffers(m->myPCode, t);
            }
        }
    }
    m->myStreamBlock = nullptr;
    // With a link the effect may be the linked method's own, so it is not deleted here.
    if (!m->myLink) {
        delete m->myETT;
        m->myETT = nullptr;
    }
    FreeCodeTable(m->myPCodeToUse);
    m->myPCodeToUse = nullptr;
}

namespace VexlInternal {

void RenderMethodCopyConstructor(RenderMethod* copy) {
    RenderMethod* parent = copy->myParent;
    if (!parent) {
        SYS_printf("VexlInternal::RenderMethodCopyConstructor() -- ERROR: Parent should NOT be null!\n");
        return;
    }
    if (!parent->myETTCode) {
        SYS_printf("VexlInternal::RenderMethodCopyConstructor() -- ERROR: myParent->myETTCode -=[ MUST ]=- exist!\n");
        return;
    }
    if (!parent->myETT) {
        SYS_printf("VexlInternal::RenderMethodCopyConstructor() -- ERROR: myParent->myETT -=[ MUST ]=- exist!\n");
        return;
    }
    // The effect is shared and read again by RenderMethodCopyDestructor, so the copy must be
    // destroyed while the parent's effect still exists.
    copy->myETTCode = parent->myETTCode;
    copy->myOwnsETT = parent->myOwnsETT;
    copy->myParameterNames = parent->myParameterNames;
    copy->myETT = parent->myETT;
    copy->myStreamBlock = parent->myStreamBlock;
    copy->mySelectorParameter = parent->mySelectorParameter;
    copy->myLink = nullptr;
    copy->myPCodeToUse = nullptr;
    if (parent->myPCode) {
        // A private program, so hand-built buffers made while drawing the copy stay its own.
        const uint32_t words = ProgramLength(parent->myPCode);
        // One extra word in front holds the byte size, as in the code table: 8 program words take
        // 36 bytes, and myPCode points at the second word.
        uint32_t* block = static_cast<uint32_t*>(
            Alloc((words + 1) * 4, "Vexl::RenderMethod(RenderMethod &parent) allocating PCode block"));
        if (!block) return;
        block[0] = (words + 1) * 4;
        std::memcpy(block + 1, parent->myPCode, words * 4);
        copy->myPCode = block + 1;
    }
    FillCodeTable(copy, "Internal Vexl Error -- No ETT present in rendermethod copy constructor -- call Vexl support\n");
}

void RenderMethodCopyDestructor(RenderMethod* copy) {
    if (!copy->myETT) {
        SYS_printf("Internal Vexl Error -- No ETT present in rendermethod copy destructor -- call Vexl support\n");
    } else if (copy->myETT->GetNumComputations() < 1) {
        SYS_printf("Internal Vexl Error -- number of computations must be greater than 0\n");
    } else if (copy->myPCodeToUse) {
        bool sawHandBuilt = false;
        auto freeStream = [](uint32_t* in) {
            // Word 1 is the stream number and word 4 the vertex buffer; 0 and 0xFFFFFFFF both mean
            // that there is none to free. Afterwards the words are filled with 0xFFFFFFFF, because
            // two computations can use the same segment and the second visit must not free the
            // buffer again.
            if (in[4] != 0xFFFFFFFFu && in[4]) {
                VertexBuffer* b = reinterpret_cast<VertexBuffer*>(uintptr_t(in[4]));
                BufferManager::FreeVertexBuffer(&b, in[1]);
            }
            for (int w = 1; w <= 5; ++w) in[w] = 0xFFFFFFFFu;
        };
        for (uint32_t i = 0; i < copy->myETT->GetNumComputations(); ++i) {
            uint32_t* segment = copy->myPCodeToUse[i];
            if (!segment) continue;
            for (uint32_t* at = segment; *at; at += PCode::LengthOf(*at)) {
                const uint32_t op = PCode::OpcodeOf(*at);
                if (op == PCode::kSetHandBuiltStream) {
                    sawHandBuilt = true;
                    if (at[3] != 0xFFFFFFFFu) freeStream(at);
                } else if (op == PCode::kSetHandBuiltIndexStream) {
                    if (at[2] != 0xFFFFFFFFu && at[2]) {
                        IndexBuffer* b = reinterpret_cast<IndexBuffer*>(uintptr_t(at[2]));
                        BufferManager::FreeIndexBuffer(&b);
                    }
                    at[1] = at[2] = 0xFFFFFFFFu;
                } else if (op >= PCode::kRenderWithSetup && op <= PCode::kRenderIndexedCountedWithSetup) {
                    uint32_t* end = at + PCode::LengthOf(*at);
                    // The outer walk steps over a setup block as one instruction, so the streams
                    // inside are visited here, up to the end marker or the end of the instruction.
                    for (uint32_t* e = at + 1; e < end && *e && PCode::OpcodeOf(*e) != PCode::kEndSetup;
                         e += PCode::LengthOf(*e)) {
                        const uint32_t inner = PCode::OpcodeOf(*e);
                        if (inner == PCode::kSetHandBuiltStream || inner == PCode::kSetHandBuiltStreamByIndex) {
                            sawHandBuilt = true;
                            freeStream(e);
                        }
                    }
                }
            }
            if (!sawHandBuilt)
                SYS_printf("VexlInternal::RenderMethodCopyDestructor() -- ERROR:Ran the copy destructor but couldn't "
                           "find a SET_HANDBUILTSTREAMinstruction!\n");
        }
    }
    // Stands outside the branches above, so the program and table are given back even when the
    // effect was missing. The word in front of the program holds the block's size.
    if (copy->myPCode) {
        uint32_t* block = copy->myPCode - 1;
        Free(block, block[0]);
    }
    FreeCodeTable(copy->myPCodeToUse);
    copy->myPCode = nullptr;
    copy->myPCodeToUse = nullptr;
}

}  // namespace VexlInternal

// ---- loaded methods ----------------------------------------------------------------------------

namespace {

// The vertex and index data the static streams of a checked program name, with the dirty flags
// after the vertices, must lie in the file.
const char* CheckStaticData(uint32_t* program, const DynamicLoader* loader) {
    // A null result means no objection; the first one found ends the walk. Lengths are taken from
    // the program, so CheckProgram must have passed it before.
    const char* why = nullptr;
    auto check = [&](const uint32_t* in) {
        const uint32_t op = PCode::OpcodeOf(*in);
        if (op == PCode::kSetStream || op == PCode::kSetSkinnedStream) {
            const int32_t n = int32_t(in[8]);
            // Zero counts as one entry and a negative number by its size. With in[8] = -2, in[7] =
            // 10 and in[2] = 16 the data is 2 * 10 * 16 + 4 * 2 = 328 bytes. n is widened before
            // the sign changes because the smallest int32_t has no positive partner of its own
            // width.
            const uint64_t entries = n > 0 ? uint64_t(n) : n < 0 ? uint64_t(-int64_t(n)) : 1;
            const uint64_t bytes = entries * in[7] * in[2] + 4 * entries;
            if (bytes > 0xFFFFFFFFu || !loader->IsConfinedPointer(&in[6], bytes, false))
                why = "a stream's vertices lie outside the file";
            else if (op == PCode::kSetSkinnedStream && in[2] < 16)
                why = "a skinned stream's vertices are shorter than a position and its index";
        } else if (op == PCode::kSetIndexBuffer) {
            const uint64_t bytes = uint64_t(in[1]) * in[5];
            if (bytes > 0xFFFFFFFFu || !loader->IsConfinedPointer(&in[4], bytes, false))
                why = "an index stream lies outside the file";
        }
    };
    for (uint32_t* at = program; *at && !why;) {
        at += PCode::LengthOf(*at);  // the header
        for (; *at && !why; at += PCode::LengthOf(*at)) {
            check(at);
            const uint32_t op = PCode::OpcodeOf(*at);
            if (op >= PCode::kRenderWithSetup && op <= PCode::kRenderIndexedCountedWithSetup)
                for (uint32_t* e = at + 1; *e && PCode::OpcodeOf(*e) != PCode::kEndSetup && !why; e += PCode::LengthOf(*e))
                    check(e);
        }
        ++at;
    }
    return why;
}

}  // namespace

// Gives null when the method can be used, otherwise a phrase that LoaderConstruct puts into its
// message. A pointer is tested for place and alignment before the words behind it are read, so the
// order of the tests matters.
const char* RenderMethod::CheckConfined(const RenderMethod* m, const DynamicLoader* loader) {
    // Every record read below is read as words.
    if (!loader->IsConfinedPointer(&m->myETTCode, 4, false)) return "its effect description lies outside the file";
    if (reinterpret_cast<uintptr_t>(m->myETTCode) % 4 != 0) return "its effect description lies off a word boundary";
    if (!loader->IsConfinedPointer(&m->myPCode, 4, false)) return "its program lies outside the file";
    if (reinterpret_cast<uintptr_t>(m->myPCode) % 4 != 0) return "its program lies off a word boundary";
    // The shared method must have been through LoaderConstruct earlier. If it was refused it has
    // no description left, and a method sharing with it gets no effect.
    if (m->myLink && !IsLoadedMethod(m->myLink)) return "the method it shares an effect with is no loaded render method";
    if (!loader->IsConfinedPointer(&m->myParameterNames, 4, false)) return "its parameter names lie outside the file";
    if (reinterpret_cast<uintptr_t>(m->myParameterNames) % 4 != 0) return "its parameter names lie off a word boundary";
    if (const char** names = m->myParameterNames) {
        // A null-terminated list of texts, inside its section.
        const uint32_t count = loader->RoomAt(names) / 4;
        // 12 bytes of room allow 3 entries; if none of them is null, i ends at 3 and the list is
        // refused. GetVariableCount below relies on the closing null.
        uint32_t i = 0;
        for (; i < count && names[i]; ++i)
            if (!loader->IsConfinedText(&names[i])) return "a parameter name is no text of the file";
        if (i == count) return "its parameter names run past their section";
    }
    if (m->myPCode)
        if (const char* why = PCode::CheckProgram(m->myPCode, loader->RoomAt(m->myPCode) / 4, m->GetVariableCount()))
            return why;
    if (m->myStreamBlock) {
        // The program seen from its size word: nothing else.
        if (!m->myPCode || uintptr_t(m->myStreamBlock) + 4 != uintptr_t(m->myPCode))
            return "its stream block is not its program";
        if (const char* why = CheckStaticData(m->myPCode, loader)) return why;
    }
    return nullptr;
}

// A loaded method whose effect or names leave its file is refused: it keeps no effect, program
// or names, so it validates and draws nothing of the file.
void RenderMethod::LoaderConstruct(void* symbol, DynamicLoader* loader) {
    if (!symbol || !loader) return;
    RenderMethod* method = static_cast<RenderMethod*>(symbol);
    gLoadedMethods.push_back(method);
    // A file holds descriptions, never built objects: the effect and code table are made here.
    method->myETT = nullptr;
    method->myPCodeToUse = nullptr;
    method->myIsCopy = 0;
    method->myParent = nullptr;
    if (const char* why = CheckConfined(method, loader)) {
        LevelPrintf(0, "Vexl::RenderMethod -- render method refused: %s.\n", why);
        method->myPCode = nullptr;
        method->myETTCode = nullptr;
        method->myLink = nullptr;
        method->myParameterNames = nullptr;
        method->myOwnsETT = 0;
        method->myStreamBlock = nullptr;
        return;
    }
    // Methods without a program draw through the fixed-function path and need no effect.
    if (method->myPCode) Construct(method, method->myETTCode ? loader->RoomAt(method->myETTCode) : 0);
}
// The record itself is not freed here. A refused method has no program and skips Destruct, but
// still leaves the list of loaded methods.
void RenderMethod::LoaderDestroy(void* object) {
    RenderMethod* method = static_cast<RenderMethod*>(object);
    if (method && method->myPCode) Destruct(method);
    auto it = std::find(gLoadedMethods.begin(), gLoadedMethods.end(), object);
    if (it != gLoadedMethods.end()) gLoadedMethods.erase(it);
}

bool RenderMethod::IsLoadedMethod(const RenderMethod* method) {
    return std::find(gLoadedMethods.begin(), gLoadedMethods.end(), method) != gLoadedMethods.end();
}

// noexcept lets a failed allocation come back as null: the new expression then skips the
// constructor and gives null.
void* RenderMethod::operator new(size_t size) noexcept { return Alloc((uint32_t)size, "Vexl::Rendermethod new"); }
void RenderMethod::operator delete(void* block, size_t size) { Free(block, (uint32_t)size); }

// With free false the destructor runs but the memory stays, for a caller that looks after the
// storage itself.
void RenderMethod::Delete(RenderMethod* method, bool free) {
    if (!method) return;
    if (free)
        delete method;
    else
        method->~RenderMethod();
}

void RenderMethod::SetDrawObserver(DrawObserver observer) { gDrawObserver = observer; }
void RenderMethod::SetHookObserver(HookObserver observer) { gHookObserver = observer; }

uint32_t RenderMethod::GetVariableCount() const {
    uint32_t n = 0;
    if (myParameterNames)
        while (myParameterNames[n]) ++n;
    return n;
}

int32_t RenderMethod::FindVariable(const char* name) const {
    if (!myParameterNames || !name) return -1;
    for (int32_t i = 0; myParameterNames[i]; ++i)
        if (std::strcmp(myParameterNames[i], name) == 0) return i;
    return -1;
}

void RenderMethod::Draw(void* instance) {
    if (gDrawObserver) gDrawObserver(this, instance);
    if (!instance || !gD3DDevice) return;
    DrawProgram(instance);
}

void RenderMethod::DrawProgram(void* instance) {
    // A method that is not a copy gets its effect at its first draw with a device. A copy does not
    // build one here, because its effect comes from its parent.
    if (!myETT && myETTCode && !myIsCopy && RenderContext::GetDeviceInfo()) Construct(this);
    if (!myETT) {
        SYS_printf("Vexl::RenderMethod::Draw() Shader was not initialized!!!\n");
        return;
    }
    Device::AddStatistic(0, 1);
    // Statistic 1 gathers the time spent in draws: the counter at the start goes off, the
    // counter at the end comes on.
    LARGE_INTEGER started;
    QueryPerformanceCounter(&started);
    // The negative start relies on 32-bit wrapping: a start of 1000 goes in as 4294966296, and
    // adding 1250 at the end leaves 250.
    Device::AddStatistic(1, uint32_t(0u - uint32_t(started.QuadPart)));
    // A destructor adds the end time, so the early return below balances the start as well.
    struct AddEnd {
        ~AddEnd() {
            LARGE_INTEGER ended;
            QueryPerformanceCounter(&ended);
            Device::AddStatistic(1, uint32_t(ended.QuadPart));
        }
    } addEnd;
    VariableSlot* slots = SlotsOf(instance);
    uint32_t c = 0;
    if (mySelectorParameter >= 0) {
        const ComputationIndex* index = static_cast<const ComputationIndex*>(slots[mySelectorParameter].mpData);
        // A missing index, zero and negative numbers all choose computation 0.
        c = index && index->mIndex > 0 ? uint32_t(index->mIndex) : 0;
    }
    if (myETT->GetNumComputations() == 0 || c >= myETT->GetNumComputations() ||
        myETT->GetSelectedTechniqueIndex(c) < 0) {
        SYS_printf("No technique was selected for a render method.  Please ensure all rendermethods have fallbacks "
                   "that can run on all supported hardware.\n");
        return;  // nothing to run
    }
    myETT->SetCurrentComputation(c);
    ETTObject::SetCurrentETT(myETT);
    PCode::SetPrimitive(slots);
    if (myPCodeToUse && myPCodeToUse[c]) PCode::Run(myPCodeToUse[c]);
    // The slots point into this primitive's data, which may go before the next draw (an effect
    // built in between would otherwise bind a freed texture).
    for (TAR*& slot : gTextureSlots) slot = nullptr;
}

// A call stays unless its method's effect has techniques and none of them can run here.
bool RenderMethod::Validate(void*, uint32_t) {
    const uint32_t techniques = myETT ? myETT->GetNumTechniques() : 0;
    if (techniques == 0) return true;
    for (uint32_t t = 0; t < techniques; ++t)
        if (myETT->IsTechniqueValid(t)) return true;
    return false;
}

void RenderMethod::CallHook(Model* model, const char* name) {
    if (gHookObserver) gHookObserver(model, name);
    if (model) model->ReuploadMorphedStreams(name);
}

bool RenderMethod::PrepareBatch(void* instance, uint32_t index) {
    static const RenderMethod* sLastLink = nullptr;
    RenderMethod* m = MethodOf(instance);
    if (!m) return true;
    // The first instance after a change of link keeps its program; the rewriting below is for the
    // ones that follow it with the same link.
    if (m->myLink != sLastLink) {
        sLastLink = m->myLink;
        return true;
    }
    if (index < 1 || !m->myPCode) return true;
    for (uint32_t* at = m->myPCode; !(at[0] == 0 && at[1] == 0);) {
        if (*at == 0) {
            ++at;
            continue;
        }
        const uint32_t op = PCode::OpcodeOf(*at);
        // Replaces the instruction in place with a no-op of the same length, so later walks still
        // fit. The change stays in the program after the batch: nothing here puts the old opcode
        // back.
        if (op == 2 || op == 10 || op == 12) *at = PCode::Word(PCode::kNop, PCode::LengthOf(*at));
        at += (op >= 16 && op <= 18) ? 2 : std::max<uint32_t>(PCode::LengthOf(*at), 1);
    }
    return true;
}

// Maps row vectors: the point (0, 0, 0) goes to b - a and (1, 1, 1) to b. With a = (2, 3, 4) and b
// = (10, 10, 10) the scale is 2, 3, 4 and the shift 8, 7, 6.
void RenderMethod::SetBoxMatrix(const float* a, const float* b) {
    float* m = gModelBoundsMatrix;
    std::memset(m, 0, sizeof(gModelBoundsMatrix));
    m[0] = a[0];
    m[5] = a[1];
    m[10] = a[2];
    m[15] = 1.0f;
    m[12] = b[0] - a[0];
    m[13] = b[1] - a[1];
    m[14] = b[2] - a[2];
}

}  // namespace Vexl
