#define GUI_SOURCE "libs\\plexa\\include\\gui"
#include "libs/plexa/include/gui/gtypes.h"

#include <algorithm>
#include <cstring>

#include "cmn/tarn/memstd.h"

const GPoint GPoint_Zero;
const GSize GSize_Zero;
const GRect GRect_Zero;
const GVector GVector_Zero;
const Quaternion Quaternion_Zero;
const GMemBlock GMemBlock_Zero;
const GVariant GVariant_Zero;

// ---- GRect ---------------------------------------------------------------------------------

void GRect::Grow(const GSize& s) {
    width = std::max(width + s.cx, 0);
    height = std::max(height + s.cy, 0);
}

void GRect::Shrink(const GSize& s) {
    width = std::max(width - s.cx, 0);
    height = std::max(height - s.cy, 0);
}

void GRect::Inflate(int32_t d) {
    // A shrinking inflate stops before either size goes negative; growing has no limit.
    d = std::max(d, -(width >> 1));
    d = std::max(d, -(height >> 1));
    width += 2 * d;
    height += 2 * d;
    x -= d;
    y -= d;
}

void GRect::Normalize() {
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
}

void GRect::Intersect(const GRect& r) {
    int32_t right = std::min(Right(), r.Right());
    int32_t bottom = std::min(Bottom(), r.Bottom());
    x = std::max(x, r.x);
    y = std::max(y, r.y);
    width = std::max(right - x, 0);
    height = std::max(bottom - y, 0);
}

GRect GRect::operator&(const GRect& r) const {
    GRect copy(*this);
    copy.Intersect(r);
    return copy;
}

void GRect::Union(const GRect& r) {
    int32_t right = std::max(Right(), r.Right());
    int32_t bottom = std::max(Bottom(), r.Bottom());
    x = std::min(x, r.x);
    y = std::min(y, r.y);
    width = right - x;
    height = bottom - y;
}

GRect GRect::operator|(const GRect& r) const {
    GRect copy(*this);
    copy.Union(r);
    return copy;
}

// ---- GMemBlock -----------------------------------------------------------------------------

GMemBlock::GMemBlock(uint32_t size, uint32_t flags) { Alloc(size, flags); }

GMemBlock::GMemBlock(const void* data, uint32_t size, uint32_t flags) {
    if (Alloc(size, flags) && data) std::memcpy(mData, data, size);
}

GMemBlock::GMemBlock(const GMemBlock& other) : GObject(other) { *this = other; }

GMemBlock& GMemBlock::operator=(const GMemBlock& other) {
    if (other.IsEmpty()) {
        Free();
    } else if (mData != other.mData) {
        if (Alloc(other.mSize, MEM_gettype(other.mData))) std::memcpy(mData, other.mData, other.mSize);
    }
    return *this;
}

void* GMemBlock::Alloc(uint32_t size, uint32_t flags) {
    Free();
    if (!size) return nullptr;
    mData = GUI_MemAlloc(nullptr, size, flags);
    if (mData) mSize = size;
    return mData;
}

void GMemBlock::Free() {
    if (mData) GUI_MemFree(mData);
    mData = nullptr;
    mSize = 0;
}

void GMemBlock::Fill(uint8_t value) {
    if (mData) std::memset(mData, value, mSize);
}

void GMemBlock::CopyFrom(const void* data, uint32_t size) {
    if (!data) return;
    if (!mData && !Alloc(size, 0)) return;
    if (data == mData) return;
    std::memcpy(mData, data, std::min(size, mSize));
}

int GMemBlock::Compare(const void* data, uint32_t size) const {
    if (!mData || !data || data == mData) return 0;
    return std::memcmp(mData, data, std::min(size, mSize));
}

// ---- GVariant ------------------------------------------------------------------------------

void GVariant::Clear() {
    mKind = GVT_EMPTY;
    std::memset(&mPayload, 0, sizeof(mPayload));
}

void GVariant::Release() {
    if (mKind == GVT_TEXT && mPayload.text) GUI_Delete(mPayload.text);
    if (mKind == GVT_BLOCK && mPayload.block) GUI_Delete(mPayload.block);
    Clear();
}

void GVariant::SetInt(uint32_t kind, int32_t value) {
    Release();
    switch (kind) {
    case GVT_INT8: mPayload.i8 = int8_t(value); break;
    case GVT_UINT8: mPayload.u8 = uint8_t(value); break;
    case GVT_INT16: mPayload.i16 = int16_t(value); break;
    case GVT_UINT16: mPayload.u16 = uint16_t(value); break;
    case GVT_INT32:
    case GVT_UINT32:
    case GVT_LONG:
    case GVT_ULONG: mPayload.i32 = value; break;
    default: return;
    }
    mKind = kind;
}

void GVariant::SetPair(float a, float b) {
    Release();
    mKind = GVT_PAIR;
    mPayload.f[0] = a;
    mPayload.f[1] = b;
}

void GVariant::SetVector(const GVector& v) {
    Release();
    mKind = GVT_VECTOR;
    mPayload.f[0] = v.x;
    mPayload.f[1] = v.y;
    mPayload.f[2] = v.z;
}

void GVariant::SetQuat(float x, float y, float z, float w) {
    Release();
    mKind = GVT_QUAT;
    mPayload.f[0] = x;
    mPayload.f[1] = y;
    mPayload.f[2] = z;
    mPayload.f[3] = w;
}

void GVariant::SetText(const char* text) {
    if (mKind == GVT_TEXT && mPayload.text == text) return;
    Release();
    mKind = GVT_TEXT;
    if (!text) return;
    size_t n = std::strlen(text) + 1;
    mPayload.text = static_cast<char*>(GUI_NewTagged(n, 0, "VARIANT"));
    if (mPayload.text) std::memcpy(mPayload.text, text, n);
}

void GVariant::SetBlock(const void* data, uint32_t size, uint32_t flags) {
    if (mKind == GVT_BLOCK && mPayload.block == data) return;
    Release();
    mKind = GVT_BLOCK;
    if (!data || !size) return;
    mPayload.block = GUI_NewTagged(size, flags | uint32_t(MB_GUI), "VARIANT");
    if (mPayload.block) std::memcpy(mPayload.block, data, size);
}

GVariant& GVariant::operator=(const GVariant& other) {
    if (this == &other) return *this;
    Release();
    if (other.mKind == GVT_TEXT) {
        SetText(other.mPayload.text);
    } else if (other.mKind == GVT_BLOCK) {
        mKind = GVT_BLOCK;
        const void* source = other.mPayload.block;
        if (source) {
            // The copy lives where the source lives (same class, same end of it).
            uint32_t size = MEM_size(source);
            mPayload.block = GUI_NewTagged(size, MEM_gettype(source) | uint32_t(MB_GUI), "VARIANT");
            if (mPayload.block) std::memcpy(mPayload.block, source, size);
        }
    } else {
        mKind = other.mKind;
        mPayload = other.mPayload;
    }
    return *this;
}

int32_t GVariant::GetInt() const {
    switch (mKind) {
    case GVT_INT8: return mPayload.i8;
    case GVT_UINT8: return mPayload.u8;
    case GVT_INT16: return mPayload.i16;
    case GVT_UINT16: return mPayload.u16;
    case GVT_INT32:
    case GVT_UINT32:
    case GVT_LONG:
    case GVT_ULONG: return mPayload.i32;
    default: return 0;
    }
}

void GVariant::GetPair(float* a, float* b) const {
    const Payload& p = mKind == GVT_PAIR ? mPayload : GVariant_Zero.mPayload;
    if (a) *a = p.f[0];
    if (b) *b = p.f[1];
}

GVector GVariant::GetVector() const {
    const Payload& p = mKind == GVT_VECTOR ? mPayload : GVariant_Zero.mPayload;
    return GVector(p.f[0], p.f[1], p.f[2]);
}

Quaternion GVariant::GetQuat() const {
    const Payload& p = mKind == GVT_QUAT ? mPayload : GVariant_Zero.mPayload;
    return Quaternion(p.f[0], p.f[1], p.f[2], p.f[3]);
}

uint32_t GVariant::GetSize() const {
    switch (mKind) {
    case GVT_WORD: return 4;
    case GVT_INT8:
    case GVT_UINT8: return 1;
    case GVT_INT16:
    case GVT_UINT16: return 2;
    case GVT_INT32:
    case GVT_UINT32:
    case GVT_LONG:
    case GVT_ULONG: return 4;
    case GVT_PAIR: return 8;
    case GVT_VECTOR: return 12;
    case GVT_QUAT: return 16;
    case GVT_BLOCK: return mPayload.block ? MEM_size(mPayload.block) : 0;
    default: return 0;
    }
}

bool GVariant::operator==(const GVariant& other) const {
    if (mKind != other.mKind) return false;
    if (mKind == GVT_TEXT || mKind == GVT_BLOCK) {
        const void* a = mPayload.block;
        const void* b = other.mPayload.block;
        if (!a || !b) return a == b;
        if (mKind == GVT_TEXT) return std::strcmp(mPayload.text, other.mPayload.text) == 0;
        uint32_t size = MEM_size(a);
        return size == MEM_size(b) && std::memcmp(a, b, size) == 0;
    }
    return std::memcmp(&mPayload, &other.mPayload, sizeof(mPayload)) == 0;
}
