// The library's small values: points, sizes, rectangles, vectors, rotations, colours, a raw
// block and the tagged member value. Each has a shared zero instance.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcolor.h"
#include "libs/plexa/include/gui/gobject.h"

class GPoint : public GObject {
public:
    GPoint() {}
    GPoint(int32_t px, int32_t py) : x(px), y(py) {}
    GPoint& operator-=(const GPoint& p) {
        x -= p.x;
        y -= p.y;
        return *this;
    }
    GPoint operator+(const GPoint& p) const { return GPoint(x + p.x, y + p.y); }
    GPoint operator-(const GPoint& p) const { return GPoint(x - p.x, y - p.y); }
    bool operator==(const GPoint& p) const { return x == p.x && y == p.y; }
    bool operator!=(const GPoint& p) const { return !(*this == p); }

    int32_t x = 0;
    int32_t y = 0;
};

class GSize : public GObject {
public:
    GSize() {}
    GSize(int32_t w, int32_t h) : cx(w), cy(h) {}
    bool operator==(const GSize& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const GSize& s) const { return !(*this == s); }

    int32_t cx = 0;
    int32_t cy = 0;
};

// Stored y before x; built from (x, y, width, height). Right and bottom lie outside.
class GRect : public GObject {
public:
    GRect() {}
    GRect(int32_t px, int32_t py, int32_t w, int32_t h) : y(py), x(px), width(w), height(h) {}

    GPoint Center() const { return GPoint(x + width / 2, y + height / 2); }
    int32_t Right() const { return x + width; }
    int32_t Bottom() const { return y + height; }
    bool Contains(const GPoint& p) const { return x <= p.x && p.x < Right() && y <= p.y && p.y < Bottom(); }
    void Offset(const GPoint& p) {
        x += p.x;
        y += p.y;
    }
    GRect operator+(const GPoint& p) const { return GRect(x + p.x, y + p.y, width, height); }
    GRect operator-(const GPoint& p) const { return GRect(x - p.x, y - p.y, width, height); }
    void Grow(const GSize& s);
    void Shrink(const GSize& s);
    void Inflate(int32_t d);
    void Normalize();
    void Intersect(const GRect& r);
    GRect operator&(const GRect& r) const;
    void Union(const GRect& r);
    GRect operator|(const GRect& r) const;
    bool operator==(const GRect& r) const {
        return x == r.x && y == r.y && width == r.width && height == r.height;
    }
    bool operator!=(const GRect& r) const { return !(*this == r); }

    int32_t y = 0;
    int32_t x = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class GVector : public GObject {
public:
    GVector() {}
    GVector(float px, float py, float pz) : x(px), y(py), z(pz) {}
    explicit GVector(const float v[3]) : x(v[0]), y(v[1]), z(v[2]) {}

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// All zero by default, not the identity. The game's maths has a rotation of the same name (the
// identity by default, with a table of its own): this one lives apart, so the linker cannot take
// one's constructor, destructor or virtual table for the other's.
namespace plexa {
class Quaternion : public GObject {
public:
    Quaternion() {}
    Quaternion(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};
}  // namespace plexa
using plexa::Quaternion;

class GTexCoord : public GObject {
public:
    GTexCoord() {}
    GTexCoord(float pu, float pv) : u(pu), v(pv) {}

    float u = 0.0f;
    float v = 0.0f;
};

// A raw library block it owns.
class GMemBlock : public GObject {
public:
    GMemBlock() {}
    GMemBlock(uint32_t size, uint32_t flags);
    GMemBlock(const void* data, uint32_t size, uint32_t flags);
    GMemBlock(const GMemBlock& other);
    GMemBlock& operator=(const GMemBlock& other);
    ~GMemBlock() override { Free(); }

    void* Alloc(uint32_t size, uint32_t flags);
    void Free();
    bool IsEmpty() const { return !mData; }
    void* GetData() const { return mData; }
    uint32_t GetSize() const { return mSize; }
    void Fill(uint8_t value);
    void CopyFrom(const void* data, uint32_t size);
    int Compare(const void* data, uint32_t size) const;

private:
    void* mData = nullptr;
    uint32_t mSize = 0;
};

enum {
    GVT_EMPTY = 0,
    GVT_WORD = 1,
    GVT_INT8 = 2,
    GVT_UINT8 = 3,
    GVT_INT16 = 4,
    GVT_UINT16 = 5,
    GVT_INT32 = 6,
    GVT_UINT32 = 7,
    GVT_LONG = 8,
    GVT_ULONG = 9,
    GVT_PAIR = 10,
    GVT_VECTOR = 11,
    GVT_QUAT = 12,
    GVT_TEXT = 13,
    GVT_BLOCK = 14,
};

// One member value of any kind. Every setter releases what was owned and zeroes the payload,
// so bytes past the kind's size stay 0 and whole payloads compare.
class GVariant : public GObject {
public:
    GVariant() {}
    explicit GVariant(const GVector& v) { SetVector(v); }
    GVariant(const GVariant& other) : GObject(other) { *this = other; }
    GVariant& operator=(const GVariant& other);
    ~GVariant() override { Release(); }

    uint32_t GetKind() const { return mKind; }
    void Clear();
    void Release();
    // kind 2 to 9: the value cut to the kind's width.
    void SetInt(uint32_t kind, int32_t value);
    void SetPair(float a, float b);
    void SetVector(const GVector& v);
    void SetQuat(float x, float y, float z, float w);
    void SetText(const char* text);
    void SetBlock(const void* data, uint32_t size, uint32_t flags);

    // The integer kinds widened back; 0 for any other kind.
    int32_t GetInt() const;
    void GetPair(float* a, float* b) const;
    GVector GetVector() const;
    Quaternion GetQuat() const;
    const char* GetText() const { return mKind == GVT_TEXT ? mPayload.text : nullptr; }
    const void* GetBlock() const { return mKind == GVT_BLOCK ? mPayload.block : nullptr; }
    uint32_t GetSize() const;

    bool operator==(const GVariant& other) const;
    bool operator!=(const GVariant& other) const { return !(*this == other); }

private:
    uint32_t mKind = GVT_EMPTY;
    union Payload {
        int8_t i8;
        uint8_t u8;
        int16_t i16;
        uint16_t u16;
        int32_t i32;
        uint32_t u32;
        float f[4];
        char* text;
        void* block;
        uint8_t bytes[16];
    } mPayload = {};
    static_assert(sizeof(Payload) == 16);
};

extern const GPoint GPoint_Zero;
extern const GSize GSize_Zero;
extern const GRect GRect_Zero;
extern const GVector GVector_Zero;
extern const Quaternion Quaternion_Zero;
extern const GMemBlock GMemBlock_Zero;
extern const GVariant GVariant_Zero;
