/*
 * Init allocates the vertex arrays that the flags ask for and binds them, with the matrices and
 * the other inputs, to a render method's variables by name. From then on callers take a buffer to
 * write, fill it and call Draw, which first swaps in the buffers handed out since the last draw
 * and then draws. All buffer state lives in the flag word: which of A and B is bound, which kinds
 * have a pending write, and whether a draw has happened. The free function at the end prepares a
 * method instance bound to the library's global inputs.
 */
#include "source/utilities/render_util/drawarray.h"
#include <cstring>
#include "vexl/dynamicloader.h"

#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "vexl/device.h"
#include "vexl/geoprimstate.h"
#include "vexl/rendermethod.h"
#include "vexl/viewport.h"

namespace {

// The flag bits and layout of one kind of array, so the same loops serve all four; bytes is the
// size of one vertex's element and name the render method variable it is bound to.
struct KindInfo {
    uint32_t have, twice, front, written;
    uint32_t bytes;
    const char* name;
};
// Indexed by DrawArray::Kind, so the rows must keep the order of that enum.
const KindInfo kKinds[DrawArray::kNumKinds] = {
    {daHaveCoords, daDoubleCoords, daFrontCoords, daWrittenCoords, 12, "Coordinates"},
    {daHaveUVs, daDoubleUVs, daFrontUVs, daWrittenUVs, 8, "UV"},
    {daHaveColours, daDoubleColours, daFrontColours, daWrittenColours, 4, "Colours"},
    {daHaveCoordColourUVs, daDoubleInterleaved, daFrontInterleaved, daWrittenInterleaved, 24, "InterleavedVertices"},
};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

Vexl::RenderMethod* DrawArray_GetInterleavedMethod() { return &Vexl::gBuiltInInterleavedMethod; }

DrawArray::DrawArray() {}

DrawArray::~DrawArray() {
    for (auto& kind : buffers)
        for (uint8_t*& b : kind) {
            delete[] b;
            b = nullptr;
        }
    delete[] indices;
}

bool DrawArray::Init(uint32_t count, uint32_t primitiveType, void* geoPrim, Vexl::GeoPrimState* state,
                     Vexl::TAR* texture, uint32_t flags, const char* memoryName, int memoryClass) {
    SSASSERT_EXPR(primitiveType != Vexl::PT_TRIANGLEFAN, "primitiveType != Vexl::PT_TRIANGLEFAN",
                  "Vexl DrawArrays forbid triangle fans\n");
    // Leaves before anything is allocated or bound, so a refused array keeps capacity 0 and null
    // buffers.
    if (primitiveType == Vexl::PT_TRIANGLEFAN) return false;
    capacity = count;
    // Keeps the caller's option bits and strips the state bits above them, so a new array starts
    // with A bound, nothing written and nothing drawn.
    m_flags = flags & 0xFFFF;
    for (int k = 0; k < kNumKinds; ++k) {
        const bool interleaved = k == kInterleaved;
        // The interleaved form excludes the three separate kinds.
        if (!(m_flags & kKinds[k].have) || (!interleaved && (m_flags & daHaveCoordColourUVs))) continue;
        // Twelve interleaved vertices, for example, take 24 * 12 = 288 bytes per buffer.
        const uint32_t n = kKinds[k].bytes * capacity;
        buffers[k][0] = new (memoryName, memoryClass) uint8_t[n];
        if (m_flags & kKinds[k].twice) buffers[k][1] = new (memoryName, memoryClass) uint8_t[n];
    }
    indices = new (memoryName, memoryClass) uint16_t[capacity];

    parameters[0] = capacity;
    SetGeoPrim(geoPrim);
    BeginVars();
    SetPrimitiveType(primitiveType);
    SetCountVariable("Parameters");
    SetVar("Texture", texture, 0);
    // Kinds without a buffer are skipped, so the method is not asked for variables that this
    // layout does not use.
    for (int k = 0; k < kNumKinds; ++k)
        if (buffers[k][0]) SetVar(kKinds[k].name, buffers[k][0], -1);
    SetVar("Indices", indices, -1);
    SetVar("Parameters", parameters, 0);
    SetVar("MyMatrix", &Vexl::ViewPort::gpModelViewProjectionMatrix, 0);
    SetVar("ModelMatrix", &Vexl::ViewPort::gpModelMatrix, 0);
    SetVar("ViewMatrix", &Vexl::ViewPort::gpViewMatrix, 0);
    SetVar("ProjectionMatrix", &Vexl::ViewPort::gpProjectionMatrix, 0);
    SetVar("FogParams", Vexl::RenderMethodConstants::gFogParameters, 0);
    // The state is optional; when given, it is itself changed to this primitive type.
    if (state) state->SetPrimitiveType(int32_t(primitiveType));
    SetVar("State", state, 0);
    SetMatrix(kIdentity);
    EndVars();
    return true;
}

// Gives B if the front bit says so and B exists, otherwise A; null for a kind that was not
// allocated.
void* DrawArray::Bound(Kind kind) const {
    return buffers[kind][(m_flags & kKinds[kind].front) && buffers[kind][1] ? 1 : 0];
}

// Hands out A until the first draw. After that a doubled kind gives the buffer that is not bound
// and marks it written, which makes the next Draw swap. Asking again before that draw returns the
// same buffer, because the front bit changes only in Draw.
void* DrawArray::ForWrite(Kind kind) {
    const KindInfo& k = kKinds[kind];
    if ((m_flags & k.twice) && (m_flags & daDrawn) && buffers[kind][1]) {
        m_flags |= k.written;
        return buffers[kind][(m_flags & k.front) ? 0 : 1];
    }
    return buffers[kind][0];
}

void* DrawArray::GetInterleavedForWrite() {
    // The assertion only reports: if execution goes on, the result is null, as this kind was never
    // allocated.
    SSASSERT(m_flags & daHaveCoordColourUVs, "m_flags & daHaveCoordColourUVs");
    return ForWrite(kInterleaved);
}
float* DrawArray::GetCoordinatesForWrite() {
    // Catches the interleaved form only; an array set up without coordinates returns null with no
    // report.
    SSASSERT(!(m_flags & daHaveCoordColourUVs), "!(m_flags & daHaveCoordColourUVs)");
    return static_cast<float*>(ForWrite(kCoords));
}
float* DrawArray::GetUVsForWrite() {
    SSASSERT(!(m_flags & daHaveCoordColourUVs), "!(m_flags & daHaveCoordColourUVs)");
    return static_cast<float*>(ForWrite(kUVs));
}
uint32_t* DrawArray::GetColoursForWrite() {
    SSASSERT(!(m_flags & daHaveCoordColourUVs), "!(m_flags & daHaveCoordColourUVs)");
    return static_cast<uint32_t*>(ForWrite(kColours));
}
void* DrawArray::GetInterleaved() {
    SSASSERT(m_flags & daHaveCoordColourUVs, "m_flags & daHaveCoordColourUVs");
    return Bound(kInterleaved);
}
float* DrawArray::GetCoordinates() {
    SSASSERT(!(m_flags & daHaveCoordColourUVs), "!(m_flags & daHaveCoordColourUVs)");
    return static_cast<float*>(Bound(kCoords));
}
float* DrawArray::GetUVs() {
    SSASSERT(!(m_flags & daHaveCoordColourUVs), "!(m_flags & daHaveCoordColourUVs)");
    return static_cast<float*>(Bound(kUVs));
}
uint32_t* DrawArray::GetColours() {
    SSASSERT(!(m_flags & daHaveCoordColourUVs), "!(m_flags & daHaveCoordColourUVs)");
    return static_cast<uint32_t*>(Bound(kColours));
}

void DrawArray::Draw(int32_t count) {
    BeginVars();
    for (int k = 0; k < kNumKinds; ++k) {
        if (!(m_flags & kKinds[k].written)) continue;
        // Flips the bound side. With A bound, a write goes to B and this binds B; the write after
        // that gets A.
        m_flags ^= kKinds[k].front;
        // Cleared so that a draw without a new write keeps the present binding instead of flipping
        // back to old data.
        m_flags &= ~kKinds[k].written;
        SetVar(kKinds[k].name, Bound(Kind(k)), -1);
    }
    EndVars();
    // Leaves before daDrawn is set, so such an array goes on handing out A for writing.
    if (m_flags & daNoDraw) return;
    const uint32_t n = count < 0 ? capacity : uint32_t(count);
    if (n) Vexl::DrawArray::Draw(n);
    // Set for a count of 0 too, so a call that merely rebinds also starts the double buffering.
    m_flags |= daDrawn;
}

uint8_t* DrawArray_NewGlobalPrim(Vexl::RenderMethod* method, const char* name, int memClass) {
    static const char* const kInputs[] = {"MyMatrix", "ModelMatrix", "ViewMatrix", "ProjectionMatrix", "FogParams"};
    // Paired with kInputs by index: symbol i is the source for input i.
    static const char* const kSymbols[] = {"Vexl::ViewPort::gpModelViewProjectionMatrix", "Vexl::ViewPort::gpModelMatrix",
                                           "Vexl::ViewPort::gpViewMatrix", "Vexl::ViewPort::gpProjectionMatrix",
                                           "&Vexl::RenderMethodConstants::gFogParameters"};
    const uint32_t vars = method->GetVariableCount();
    // The instance is the method pointer followed by one slot for each of the method's variables.
    const uint32_t bytes = 4 + vars * uint32_t(sizeof(Vexl::VariableSlot));
    uint8_t* prim = new (name, memClass) uint8_t[bytes];
    if (!prim) return nullptr;
    // Leaves the variables not bound below with a null pointer and a count of 0, for the caller to
    // fill in.
    std::memset(prim, 0, bytes);
    *reinterpret_cast<Vexl::RenderMethod**>(prim) = method;
    for (int i = 0; i < 5; ++i) {
        const int32_t slot = method->FindVariable(kInputs[i]);
        bool found = false;
        void* value = Vexl::DynamicLoader::FindGlobalSymbol(kSymbols[i], &found);
        // An input that the method lacks, or a symbol that is not found, leaves its slot zeroed
        // and the others are still bound.
        if (slot < 0 || !found) continue;
        Vexl::SlotsOf(prim)[slot].mCount = 1;
        Vexl::SlotsOf(prim)[slot].mpData = value;
    }
    return prim;
}
