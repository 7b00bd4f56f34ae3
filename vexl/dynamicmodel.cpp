/*
 * Draws geometry whose vertex data the caller supplies at run time. A model's Draw publishes its
 * matrices to the viewport globals and walks its entries: one without a draw array goes straight
 * to its render method, while one with a draw array has its slots filled and is then drawn through
 * that array's own model. The nesting ends there, because the inner model takes its geoprim
 * through AddGeoPrim, which leaves the entry without a draw array. Bind the geoprim before naming
 * variables, since look-up and storage both depend on its render method.
 */
#include "vexl/dynamicmodel.h"

#include <cstring>
#include <new>

#include "cmn/tarn/print.h"
#include "vexl/calltrace.h"
#include "vexl/device.h"
#include "vexl/profiler.h"
#include "vexl/rendercontrol.h"
#include "vexl/rendermethod.h"
#include "vexl/viewport.h"

namespace Vexl {

namespace {
ProfilerRegion gDynamicModelDraw("Dynamic Model Draw", 0xFF50FF50);
}  // namespace

// ---- dynamic model -------------------------------------------------------------------------

DynamicModel::DynamicModel()
    : mCleared(0), mCapacity(0), mCount(0), mpGeoPrims(nullptr), mpDrawArrays(nullptr) {}

DynamicModel::~DynamicModel() {
    Free(mpGeoPrims, mCapacity * sizeof(void*));
    if (mpDrawArrays) {
        // The model owns its draw arrays but not the geoprims, so of the latter only the pointer
        // list is released. Entries that never needed an array hold null, which delete accepts.
        for (uint32_t i = 0; i < mCount; ++i) delete mpDrawArrays[i];
        Free(mpDrawArrays, mCapacity * sizeof(DrawArray*));
    }
}

// Because this is noexcept, a null from Alloc makes the new expression yield null without running
// the constructor.
void* DynamicModel::operator new(size_t size) noexcept { return Alloc((uint32_t)size, "Vexl::DynamicModel new"); }
void DynamicModel::operator delete(void* block, size_t size) { Free(block, (uint32_t)size); }

// Both new lists are obtained before either old one is released, so a failure leaves the model as
// it was. AddGeoPrim notices that by the list still being full.
void DynamicModel::Grow(uint32_t capacity, const char* drawArrayListName) {
    void** geoprims = static_cast<void**>(Alloc(capacity * sizeof(void*), "Dynamic Model Geoprim list"));
    DrawArray** arrays = static_cast<DrawArray**>(Alloc(capacity * sizeof(DrawArray*), drawArrayListName));
    if (!geoprims || !arrays) {
        Free(geoprims, capacity * sizeof(void*));
        Free(arrays, capacity * sizeof(DrawArray*));
        return;
    }
    for (uint32_t i = 0; i < capacity; ++i) {
        geoprims[i] = i < mCount ? mpGeoPrims[i] : nullptr;
        arrays[i] = i < mCount ? mpDrawArrays[i] : nullptr;
    }
    // mCapacity must still hold the old capacity here, because Free is told the size of the block.
    Free(mpGeoPrims, mCapacity * sizeof(void*));
    Free(mpDrawArrays, mCapacity * sizeof(DrawArray*));
    mpGeoPrims = geoprims;
    mpDrawArrays = arrays;
    mCapacity = capacity;
}

int32_t DynamicModel::AddGeoPrim(void* instance) {
    // After Reserve(5) a sixth entry brings the capacity to 16; after Reserve(20) a twenty-first
    // brings it to 40.
    if (mCount == mCapacity) Grow(mCapacity < 16 ? 16 : mCapacity * 2, "Dynamic Model Draw Array list");
    if (mCount == mCapacity) return -1;  // out of memory
    mpGeoPrims[mCount] = instance;
    mpDrawArrays[mCount] = nullptr;
    return (int32_t)mCount++;
}

void DynamicModel::Reserve(uint32_t n) {
    if (n > mCapacity) Grow(n, "Dynamic Model DrawArray list");
}

void DynamicModel::Draw() {
    ::VexlInternal::InternalProfiler scope(&gDynamicModelDraw, true);
    ViewPort::gpModelMatrix = mMatrix;
    mMatrix.PostMult(ViewPort::gpViewProjectionMatrix, &ViewPort::gpModelViewProjectionMatrix);
    mMatrix.PostMult(ViewPort::gpViewMatrix, &ViewPort::gpModelViewMatrix);
    gCurrentTextureSlot = 0;
    for (uint32_t i = 0; i < mCount; ++i) {
        if (DrawArray* array = mpDrawArrays[i]) {
            // The inner model's Draw writes the viewport globals again from its own matrix, so it
            // has to carry this one. Otherwise this entry, and the plain entries after it, would
            // be drawn with another transform.
            array->mpModel->mMatrix = mMatrix;
            // The stored count is zero until SetVertexCount is called. An array still between
            // BeginVars and EndVars refuses the draw, and the loop goes on to the next entry.
            array->Draw(array->mStoredVertexCount);
        } else if (RenderMethod* method = MethodOf(mpGeoPrims[i])) {
            method->Draw(mpGeoPrims[i]);
        }
    }
}

DrawArray* DynamicModel::EntryArray(uint32_t entry) {
    if (entry >= mCount) return nullptr;
    if (!mpDrawArrays[entry]) {
        DrawArray* array = new DrawArray;
        if (!array) return nullptr;
        // The new array is bound to the entry's own geoprim at once, so names can be looked up
        // straight away. From now on Draw takes the array path for this entry.
        array->SetGeoPrim(mpGeoPrims[entry]);
        mpDrawArrays[entry] = array;
    }
    return mpDrawArrays[entry];
}

bool DynamicModel::SetPrimitiveType(uint32_t entry, uint32_t type) {
    if (DrawArray* a = EntryArray(entry)) a->SetPrimitiveType(type);
    return false;
}
int32_t DynamicModel::GetIndexFromName(uint32_t entry, const char* name) {
    DrawArray* a = EntryArray(entry);
    return a ? a->GetIndexFromName(name) : -1;
}
bool DynamicModel::SetConstant(uint32_t entry, const char* name, void* data, int32_t) {
    if (DrawArray* a = EntryArray(entry)) a->SetVar(name, data, 0);
    return false;
}
// A count other than -1 moves the entry's whole draw array to explicit counts, not just this
// variable.
bool DynamicModel::SetConstantByIndex(uint32_t entry, int32_t index, void* data, int32_t count) {
    if (DrawArray* a = EntryArray(entry)) a->SetVarByIndex(index, data, 0, count);
    return false;
}
bool DynamicModel::SetArray(uint32_t entry, const char* name, void* data, int32_t) {
    if (DrawArray* a = EntryArray(entry)) a->SetVar(name, data, -1);
    return false;
}
bool DynamicModel::SetArrayByIndex(uint32_t entry, int32_t index, void* data, int32_t count) {
    if (DrawArray* a = EntryArray(entry)) a->SetVarByIndex(index, data, -1, count);
    return false;
}
bool DynamicModel::SetCountVariable(uint32_t entry, const char* name) {
    if (DrawArray* a = EntryArray(entry)) a->SetCountVariable(name);
    return false;
}
bool DynamicModel::BeginVars(uint32_t entry) {
    if (DrawArray* a = EntryArray(entry)) a->BeginVars();
    return false;
}
bool DynamicModel::EndVars(uint32_t entry) {
    if (DrawArray* a = EntryArray(entry)) a->EndVars();
    return false;
}
bool DynamicModel::SetVertexCount(uint32_t entry, uint32_t n) {
    if (DrawArray* a = EntryArray(entry)) a->SetVertexCount(n);
    return false;
}

// ---- draw array ----------------------------------------------------------------------------

DrawArray::DrawArray()
    : mPrimitiveType(1),
      mpModel(new DynamicModel),
      mpGeoPrim(nullptr),
      mpUserVars(nullptr),
      mNumVars(0),
      mSettingUp(0),
      mVertexCount(0),
      mCapacity(kCapacity),
      mUsableCapacity(kCapacity),
      mCapacityAgain(kCapacity),
      mCountVariable(-1),
      mOverlap(0),
      mFirst(1),
      mExplicitCount(0),
      mStoredVertexCount(0),
      mDrawRecord{} {}

DrawArray::~DrawArray() {
    if (mSettingUp) EndVars();
    Free(mpUserVars, mNumVars * sizeof(UserVar));
    delete mpModel;
}

void* DrawArray::operator new(size_t size) noexcept { return Alloc((uint32_t)size, "Vexl::DrawArray new"); }
void DrawArray::operator delete(void* block, size_t size) { Free(block, (uint32_t)size); }

bool DrawArray::SetGeoPrim(void* instance) {
    if (mpGeoPrim) SYS_printf("DrawArray::SetGeoPrim can only be called once per object\n");
    // A second binding replaces the first, in the own model too.
    Free(mpUserVars, mNumVars * sizeof(UserVar));
    // Pointer and count are cleared before the new allocation, so if that fails the array has no
    // variables and SetVarByIndex refuses every index.
    mpUserVars = nullptr;
    mNumVars = 0;
    mpGeoPrim = instance;
    if (mpModel) {
        if (mpModel->mCount > 0)
            mpModel->mpGeoPrims[0] = instance;
        else
            mpModel->AddGeoPrim(instance);
    }
    RenderMethod* method = MethodOf(instance);
    uint32_t n = method ? method->GetVariableCount() : 0;
    if (n == 0) return true;
    mpUserVars = static_cast<UserVar*>(Alloc(n * sizeof(UserVar), "mUserVarData"));
    if (!mpUserVars) return false;
    std::memset(mpUserVars, 0, n * sizeof(UserVar));
    mNumVars = n;
    return true;
}

// The usable capacity is the full one less the overlap, so type 5 gives 16384 - 2 = 16382. A
// refused type sets the overlap to -1 but leaves the type and the capacities from before.
bool DrawArray::SetPrimitiveType(uint32_t type) {
    switch (type) {
        case 1:
        case 2:
        case 4:
        case 0xFFFFFFFFu: mOverlap = 0; break;
        case 3: mOverlap = 1; break;
        case 5: mOverlap = 2; break;
        default: mOverlap = -1; return false;
    }
    mCapacity = kCapacity;
    mUsableCapacity = kCapacity - (uint32_t)mOverlap;
    mCapacityAgain = kCapacity;
    mPrimitiveType = type;
    return true;
}

int32_t DrawArray::GetIndexFromName(const char* name) {
    RenderMethod* method = MethodOf(mpGeoPrim);
    int32_t index = method ? method->FindVariable(name) : -1;
    if (index < 0)
        SYS_printf("DrawArray::GetIndexFromName - '%s' was not matched to any variable in the GeoPrim. Check the "
                   "geoprim header.\n",
                   name ? name : "");
    return index;
}

const char* DrawArray::GetNameFromIndex(int32_t index) const {
    RenderMethod* method = MethodOf(mpGeoPrim);
    if (!method || index < 0 || (uint32_t)index >= mNumVars) return nullptr;
    return method->myParameterNames[index];
}

bool DrawArray::SetCountVariable(const char* name) {
    mCountVariable = GetIndexFromName(name);
    return mCountVariable >= 0;
}

bool DrawArray::SetVarByIndex(int32_t index, void* data, int32_t stride, int32_t count) {
    // The flag covers the whole array and is never cleared: from here on FillSlots leaves the slot
    // counts alone, so a count of 7 is still 7 after Draw(300).
    if (count != -1) mExplicitCount = 1;
    if (index < 0 || (uint32_t)index >= mNumVars) {
        SYS_printf("DrawArray::SetVar - '%d' was not a valid index. Check the geoprim header.\n", (int)index);
        return false;
    }
    // Only the pointer is kept, so the caller's data must outlive the draws. The slot belongs to
    // the geoprim, which is why FillSlots writes the pointer there again before each draw.
    mpUserVars[index] = {data, stride};
    VariableSlot& slot = SlotsOf(mpGeoPrim)[index];
    if (stride == 0) {
        slot.mCount = 1;
        slot.mpData = data;
    } else if (mExplicitCount) {
        slot.mCount = count;
    }
    return true;
}

bool DrawArray::SetVar(const char* name, void* data, int32_t stride) {
    CallTrace::Note("DrawArray::SetVar", name);
    // An unknown name becomes index -1, which SetVarByIndex refuses in turn, so two messages are
    // printed.
    return SetVarByIndex(GetIndexFromName(name), data, stride, -1);
}

bool DrawArray::BeginVars() {
    mSettingUp = 1;
    mFirst = 1;
    return true;
}

bool DrawArray::EndVars() {
    mSettingUp = 0;
    return true;
}

void DrawArray::FillSlots(uint32_t vertexCount) {
    // Draw(20000) gives each slot a count of 16384.
    uint32_t n = vertexCount < mCapacity ? vertexCount : mCapacity;
    VariableSlot* slots = SlotsOf(mpGeoPrim);
    for (uint32_t i = 0; i < mNumVars; ++i) {
        slots[i].mpData = mpUserVars[i].mpData;
        if (!mExplicitCount) slots[i].mCount = (int32_t)n;
    }
    if (mCountVariable >= 0 && (uint32_t)mCountVariable < mNumVars) {
        // The last word is 0 for the first draw after BeginVars and 1 for later ones: draws of 30
        // and 60 vertices give {30, 30, 0, 0} and then {60, 60, 0, 1}. This must follow the loop
        // above, which would otherwise overwrite the slot's pointer and count.
        mDrawRecord[0] = n;
        mDrawRecord[1] = n;
        mDrawRecord[2] = 0;
        mDrawRecord[3] = mFirst ? 0 : 1;
        slots[mCountVariable].mCount = 1;
        slots[mCountVariable].mpData = mDrawRecord;
    }
}

bool DrawArray::Draw(uint32_t vertexCount) {
    if (mSettingUp) return false;
    mVertexCount = vertexCount;
    if (mpGeoPrim) FillSlots(vertexCount);
    if (mpModel) mpModel->Draw();
    // Cleared only after FillSlots has put the flag into the draw record.
    mFirst = 0;
    return true;
}

bool DrawArray::SetVertexCount(uint32_t n) {
    mStoredVertexCount = n;
    return true;
}

void DrawArray::SetMatrix(const float* m16) {
    if (mpModel) std::memcpy(mpModel->mMatrix.m, m16, sizeof(mpModel->mMatrix.m));
}

}  // namespace Vexl
