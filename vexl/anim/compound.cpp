/*
 * Plays a group of child animations as one channel, passing calls on to the children with times
 * multiplied by the clip's rate when rate scaling is on. Binding data with SetAnimMemoryMap
 * records the pointer and the statistics link; the child array is built on first use and dropped
 * on rebinding or destruction. The Eval calls run between Begin and End, which build the children
 * and keep the counters, while FindState and GetPhaseChan build them without counting. Attributes
 * such as the rate come from a key-sorted table in the clip data.
 */
#include "cmn/vexl/anim/compound.h"

#include <cstring>
#include <new>

#include "cmn/vexl/anim/animstat.h"
#include "cmn/vexl/anim/memorypool.h"
#include "port/win/win.h"

namespace VexlAnim {

// ConstructCompoundChan does placement new into a block it cannot measure, so this is what catches
// an object that has outgrown its pool block.
static_assert(sizeof(FnCompoundChan) <= MemoryPoolManager::kTypeBlockSize[FnCompoundChan::kType]);

// Binary search, so the entries must be in ascending key order. With keys 1 and 7, a search for 7
// probes index 0, moves low to 1 and hits. The bounds are signed because an empty table, or a key
// below the first, takes high to -1.
const AnimAttributeTable::Entry* AnimAttributeTable::FindAttribute(uint16_t key) const {
    const Entry* e = GetEntries();
    int32_t low = 0;
    int32_t high = mCount - 1;
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        if (e[middle].mKey < key)
            low = middle + 1;
        else if (e[middle].mKey > key)
            high = middle - 1;
        else
            return &e[middle];
    }
    return nullptr;
}

bool AnimAttributeTable::GetAttribute(uint16_t key, uint32_t* out) const {
    const Entry* e = FindAttribute(key);
    if (!e) return false;
    *out = e->mValue;
    return true;
}

bool AnimAttributeTable::GetAttribute(uint16_t key, void* out) const {
    const Entry* e = FindAttribute(key);
    if (!e) return false;
    // Small values sit in the entry itself; for larger ones mValue holds an address. The small
    // case copies four bytes whatever mSize says, so out needs room for four.
    if (e->mSize <= 4)
        std::memcpy(out, &e->mValue, 4);
    else
        std::memcpy(out, reinterpret_cast<const void*>(static_cast<uintptr_t>(e->mValue)), e->mSize);
    return true;
}

const AnimAttributeTable* GetAttributesOfData(const void* data) {
    const CompoundData* c = static_cast<const CompoundData*>(data);
    // The type is checked before mpAttributes is read, since other kinds of data need not have
    // that field.
    return c && c->mType == FnCompoundChan::kType ? c->mpAttributes : nullptr;
}

FnCompoundChan::FnCompoundChan() : mpChildren(nullptr), mRateScaling(0), mRate(0) { mType = kType; }

FnCompoundChan::~FnCompoundChan() { DeleteChildren(); }

void FnCompoundChan::CreateChildren() {
    const int n = NumChildren();
    // Asks for a block even with no children, so that mpChildren becomes non-null and later calls
    // do not build the array again.
    mpChildren = static_cast<FnAnim**>(MemoryPoolManager::NewBlock(n ? 4u * n : 4u));
    if (!mpChildren) return;
    void* const* data = Data()->GetChildren();
    for (int i = n - 1; i >= 0; --i) {
        // An entry is null when its channel could not be created, which is why the evaluating and
        // searching loops test each pointer.
        mpChildren[i] = CreateFnAnim(data[i]);
        if (mpChildren[i]) mpChildren[i]->SetStat(mpStat);
    }
}

void FnCompoundChan::DeleteChildren() {
    if (!mpChildren) return;
    for (int i = NumChildren() - 1; i >= 0; --i) DeleteFnAnim(mpChildren[i]);
    MemoryPoolManager::DeleteBlock(mpChildren);
    // Null means "not built": the next use builds children from the data bound by then.
    mpChildren = nullptr;
}

void FnCompoundChan::SetAnimMemoryMap(const void* data) {
    // The old children belong to the old data: drop them before it is replaced.
    DeleteChildren();
    mpMemoryMap = data;
    // Cleared first, so that data without a record does not keep counting on the previous clip's
    // record.
    mpStat = nullptr;
    if (gpAllStat && data) {
        mpStat = gpAllStat->GetAnimStat(data);
        if (mpStat) {
            mpStat->mFrames = Data()->mLength;
            ++mpStat->mCreates;
        }
    }
}

void FnCompoundChan::SetRateScaling(bool on) {
    mRateScaling = on;
    // The rate is looked up while it is still 0 and is kept when scaling is turned off.
    if (on && mRate == 0) GetAttributeByte(kRateAttribute, &mRate);
}

// Keeps the low byte of the value, so 0xABCD comes out as 0xCD. A miss leaves out untouched, which
// keeps mRate at 0 for a clip without a rate.
bool FnCompoundChan::GetAttributeByte(uint16_t key, uint8_t* out) {
    const AnimAttributeTable* t = static_cast<const AnimAttributeTable*>(GetAttributes());
    uint32_t value = 0;
    if (!t || !t->GetAttribute(key, &value)) return false;
    *out = static_cast<uint8_t>(value);
    return true;
}

// A clip of 60 frames at rate 30 gives 60, or 2 with scaling on. Without data, length is not
// written.
bool FnCompoundChan::GetLength(float* length) {
    if (!mpMemoryMap) return false;
    float l = Data()->mLength;
    // Without a known rate the length stays in frames rather than dividing by zero.
    if (mRateScaling && mRate) l /= mRate;
    *length = l;
    return true;
}

const void* FnCompoundChan::GetAttributes() { return mpMemoryMap ? Data()->mpAttributes : nullptr; }

uint32_t FnCompoundChan::Begin() {
    if (!mpChildren && mpMemoryMap) CreateChildren();
    if (!mpStat) return 0;
    ++mpStat->mEvals;
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.u.LowPart;
}

void FnCompoundChan::End(uint32_t start) {
    if (!mpStat) return;
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    // Unsigned subtraction of the low halves survives a wrap between the two readings: from
    // 0xFFFFFFF0 to 0x10 gives 0x20 ticks.
    mpStat->mCycles += static_cast<int32_t>(t.u.LowPart - start);
}

// Does not stop at the first true, so each child gets to write its output; child 0 runs last, and
// its writes land over those of the others. The macro declares locals and returns, so it has to be
// the whole body of a method.
#define FORWARD(call)                                                        \
    uint32_t start = Begin();                                                \
    bool any = false;                                                        \
    if (mpChildren)                                                          \
        for (int i = NumChildren() - 1; i >= 0; --i)                         \
            if (mpChildren[i] && mpChildren[i]->call) any = true;            \
    End(start);                                                              \
    return any

void FnCompoundChan::Eval(float prev, float time, void* out) {
    uint32_t start = Begin();
    if (mpChildren)
        for (int i = NumChildren() - 1; i >= 0; --i)
            if (mpChildren[i]) mpChildren[i]->Eval(Scaled(prev), Scaled(time), out);
    End(start);
}

bool FnCompoundChan::EvalSQT(float time, SQT* pose, const BoneMask* mask) { FORWARD(EvalSQT(Scaled(time), pose, mask)); }
bool FnCompoundChan::EvalPhase(float time, void* out) { FORWARD(EvalPhase(Scaled(time), out)); }
bool FnCompoundChan::EvalVelocity(float time, float* out) { FORWARD(EvalVelocity(Scaled(time), out)); }
bool FnCompoundChan::EvalEvents(float prev, float time, void* a, void* b) {
    FORWARD(EvalEvents(Scaled(prev), Scaled(time), a, b));
}
bool FnCompoundChan::EvalValues(float time, float* out) { FORWARD(EvalValues(Scaled(time), out)); }
bool FnCompoundChan::EvalState(float time, void* out) { FORWARD(EvalState(Scaled(time), out)); }

#undef FORWARD

bool FnCompoundChan::FindState(void* matcher, float time, float* found) {
    if (!mpChildren && mpMemoryMap) CreateChildren();
    if (!mpChildren) return false;
    for (int i = NumChildren() - 1; i >= 0; --i) {
        if (mpChildren[i] && mpChildren[i]->FindState(matcher, Scaled(time), found)) {
            // The child answers in frames, so its time is converted back: 90 at rate 30 becomes 3.
            if (mRateScaling && mRate) *found /= mRate;
            return true;
        }
    }
    return false;
}

const void* FnCompoundChan::GetPhaseChan() {
    if (!mpChildren && mpMemoryMap) CreateChildren();
    if (!mpChildren) return nullptr;
    for (int i = NumChildren() - 1; i >= 0; --i) {
        const void* p = mpChildren[i] ? mpChildren[i]->GetPhaseChan() : nullptr;
        if (p) return p;
    }
    return nullptr;
}

FnAnim* ConstructCompoundChan(void* block) { return new (block) FnCompoundChan; }

}  // namespace VexlAnim
