/*
 * Keeps vertex data in named memory blocks and binds them to a draw model only when they have
 * changed. The constructor builds the model, primitive, state and parameters, then adds the index
 * and vertex blocks. Setters go through Element for bounds checking and mark their block dirty;
 * Flush binds the dirty blocks and clears the marks, and Draw flushes before drawing. The model is
 * given pointers to memory this object owns, so that memory has to last as long as the model uses
 * it.
 */
#include "source/utilities/render_util/gouraudarray.h"

#include <cstring>
#include <new>

#include "cmn/tarn/memstd.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/dynamicmodel.h"
#include "vexl/geoprimstate.h"
#include "vexl/viewport.h"

namespace {

// The method's inputs that live in the library, and the pool symbols they come from.
const char* const kGlobalInputs[] = {"WVP", "ModelMatrix", "ViewMatrix", "ProjectionMatrix", "FogParams"};
// Matched to kGlobalInputs by position, so both arrays must keep the same order and the length of
// five used by the loop in GouraudPrim.
const char* const kGlobalSymbols[] = {"Vexl::ViewPort::gpModelViewProjectionMatrix", "Vexl::ViewPort::gpModelMatrix",
                                      "Vexl::ViewPort::gpViewMatrix", "Vexl::ViewPort::gpProjectionMatrix",
                                      "&Vexl::RenderMethodConstants::gFogParameters"};

}  // namespace

// Looks up each global input in the method and its value in the symbol pool, and fills a slot only
// when both exist. Slots that are not filled stay zero from the initialiser.
GouraudPrim::GouraudPrim() : mpMethod(new Vexl::RenderMethod(Vexl::gBuiltInColouredMethod)), mSlots{} {
    if (!mpMethod) return;
    SSASSERT(mpMethod->GetVariableCount() <= kMaxSlots, "error.. the coloured method has too many inputs");
    for (int i = 0; i < 5; ++i) {
        const int32_t slot = mpMethod->FindVariable(kGlobalInputs[i]);
        bool found = false;
        void* value = Vexl::DynamicLoader::FindGlobalSymbol(kGlobalSymbols[i], &found);
        // An input the method lacks, such as FogParams, is skipped here; the upper bound keeps the
        // write inside mSlots.
        if (slot < 0 || slot >= kMaxSlots || !found) continue;
        mSlots[slot].mCount = 1;
        mSlots[slot].mpData = value;
    }
}

GouraudPrim::~GouraudPrim() { delete mpMethod; }

GouraudArray::GouraudArray(uint32_t vertexCount, int memoryClass, uint32_t primitiveType)
    : mPrimitiveType(primitiveType), mVertexCount(vertexCount), mMemoryClass(memoryClass | MEM_CLASSALIGN) {
    std::memset(mVariables, 0, sizeof(mVariables));
    mModel = ::new ("GouraudArray::mModel", mMemoryClass) Vexl::DrawArray;
    mPrim = new ("GouraudArray::mPrim", mMemoryClass) GouraudPrim;
    mPrimState = ::new ("GouraudArray::mPrimState", mMemoryClass) Vexl::GeoPrimState;
    // The first word holds the vertex count. The block is bound below as "Parameters" and named as
    // the count variable, so it is kept until the destructor.
    mParams = new ("GouraudArray::mParams", mMemoryClass) uint32_t[4];
    if (mParams) {
        mParams[0] = vertexCount;
        mParams[1] = mParams[2] = mParams[3] = 0;
    }
    if (mModel && mPrim && mPrim->mpMethod) {
        mModel->SetVertexCount(vertexCount);
        mModel->SetPrimitiveType(primitiveType);
        mModel->SetGeoPrim(mPrim);
        mModel->SetVar("WVP", &Vexl::ViewPort::gpModelViewProjectionMatrix, 0);
        mModel->SetVar("ModelMatrix", &Vexl::ViewPort::gpModelMatrix, 0);
        mModel->SetVar("ViewMatrix", &Vexl::ViewPort::gpViewMatrix, 0);
        mModel->SetVar("ProjectionMatrix", &Vexl::ViewPort::gpProjectionMatrix, 0);
        // The built-in coloured method draws without fog: it has no such input.
        if (mPrim->mpMethod->FindVariable("FogParams") >= 0)
            mModel->SetVar("FogParams", Vexl::RenderMethodConstants::gFogParameters, 0);
        mModel->SetVar("Parameters", mParams, 0);
        mModel->SetCountVariable("Parameters");
    }
    // The index list is the identity: three vertices give 0, 1, 2. Elements are 16 bits wide, so
    // this holds for up to 65536 vertices. Being added first, the list gets id 1.
    const int32_t indices = AddVariable("Indices", 2, vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) SetVariable16(indices, uint16_t(i), i);
    mVerticesId = AddVariable("InterleavedVertices", sizeof(Vertex), vertexCount);
}

GouraudArray::~GouraudArray() {
    // The model goes first, while the primitive, state, parameters and blocks it was given still
    // exist.
    delete mModel;
    delete mPrim;
    delete mPrimState;
    delete[] mParams;
    for (int32_t i = 0; i < mVariableCount; ++i) {
        delete[] mVariables[i].data;
        mVariables[i].data = nullptr;
    }
    mVariableCount = 0;
}

// The destructor is virtual, so size is that of the object's actual class even when it is deleted
// through a base pointer.
void GouraudArray::operator delete(void* block, size_t size) { Vexl::Free(block, uint32_t(size)); }

// Names are cut to 255 characters and a null name is stored as an empty one. Duplicates are
// accepted, but FindVariable then returns the earlier id.
int32_t GouraudArray::AddVariable(const char* name, uint32_t elementSize, uint32_t elementCount) {
    if (mVariableCount >= kMaxVariables) return 0;
    Variable& v = mVariables[mVariableCount];
    std::memset(v.name, 0, sizeof(v.name));
    std::strncpy(v.name, name ? name : "", sizeof(v.name) - 1);
    v.elementSize = elementSize;
    v.elementCount = elementCount;
    v.data = new ("GouraudArray:mVars", mMemoryClass) uint8_t[size_t(elementSize) * elementCount];
    // The bytes are not filled here, so the block stays unbound until a setter has written to it.
    v.dirty = false;
    return ++mVariableCount;
}

int32_t GouraudArray::FindVariable(const char* name) const {
    if (!name) return 0;
    for (int32_t i = 0; i < mVariableCount; ++i)
        if (std::strcmp(mVariables[i].name, name) == 0) return i + 1;
    return 0;
}

const GouraudArray::Variable* GouraudArray::GetVariable(int32_t id) const {
    return id >= 1 && id <= mVariableCount ? &mVariables[id - 1] : nullptr;
}

// For the 16-byte vertices, index 3 lies 48 bytes into the block. An unknown id gives null without
// an assert.
uint8_t* GouraudArray::Element(int32_t id, uint32_t index) const {
    const Variable* v = GetVariable(id);
    if (!v || !v->data) return nullptr;
    // The caller keeps the index below the count; one past it would write outside the block.
    SSASSERT_EXPR(index < v->elementCount, "index < elementCount", "error.. GouraudArray element %u of %u", index,
                  v->elementCount);
    if (index >= v->elementCount) return nullptr;
    return v->data + size_t(index) * v->elementSize;
}

void GouraudArray::SetVariable16(int32_t id, uint16_t value, uint32_t index) {
    uint8_t* at = Element(id, index);
    if (!at) return;
    std::memcpy(at, &value, sizeof(value));
    // Element returned an address, so id is known to be in 1..mVariableCount and id - 1 is a valid
    // index.
    mVariables[id - 1].dirty = true;
}

// Copies 16 bytes whatever elementSize is, so it suits variables with 16-byte elements such as the
// vertices.
void GouraudArray::SetVariable(int32_t id, const uint32_t value[4], uint32_t index) {
    uint8_t* at = Element(id, index);
    if (!at) return;
    std::memcpy(at, value, 16);
    mVariables[id - 1].dirty = true;
}

bool GouraudArray::GetVariable(int32_t id, uint32_t out[4], uint32_t index) const {
    const uint8_t* at = Element(id, index);
    if (!at) return false;
    std::memcpy(out, at, 16);
    return true;
}

// Binds nothing itself; Draw flushes first so that blocks written since the last flush are bound.
void GouraudArray::DrawStored() {
    if (mModel) mModel->Draw(mModel->GetStoredVertexCount());
}

// The model is bound to this array's own copy, so the caller's state need not outlive the call.
void GouraudArray::SetPrimState(const Vexl::GeoPrimState* state) {
    if (!mModel || !state || !mPrimState) return;
    mModel->BeginVars();
    *mPrimState = *state;
    // Must follow the copy, which overwrites the type: a triangle strip state given to a triangle
    // list array still draws as a list.
    mPrimState->SetPrimitiveType(int32_t(mPrimitiveType));
    mModel->SetVar("State", mPrimState, 0);
    mModel->EndVars();
}

void GouraudArray::SetMatrix(const float* m16) {
    if (mModel && m16) mModel->SetMatrix(m16);
}

void GouraudArray::SetVertex(uint32_t index, const float position[3], uint32_t colour) {
    uint32_t words[4];
    std::memcpy(words, position, 12);
    words[3] = colour;
    SetVariable(mVerticesId, words, index);
}

// A colour of 0x80FF0000 comes back as 255, 0, 0, 128. If the vertex cannot be read, position and
// colour are left untouched.
void GouraudArray::GetVertex(uint32_t index, float position[3], uint8_t colour[4]) const {
    uint32_t words[4];
    if (!GetVariable(mVerticesId, words, index)) return;
    std::memcpy(position, words, 12);
    colour[0] = uint8_t(words[3] >> 16);
    colour[1] = uint8_t(words[3] >> 8);
    colour[2] = uint8_t(words[3]);
    colour[3] = uint8_t(words[3] >> 24);
}

// Many writes to one block between flushes cost a single bind, since the mark is kept per block
// and not per element.
void GouraudArray::Flush() {
    if (!mModel) return;
    mModel->BeginVars();
    for (int32_t i = 0; i < mVariableCount; ++i) {
        Variable& v = mVariables[i];
        if (!v.dirty) continue;
        mModel->SetVar(v.name, v.data, int32_t(v.elementSize));
        v.dirty = false;
    }
    mModel->EndVars();
}

void GouraudArray::Draw() {
    if (!mModel) return;
    Flush();
    DrawStored();
}
