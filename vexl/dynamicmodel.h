// Geometry made at run time. A DrawArray binds one render-method instance (a geoprim) and fills
// its variable slots with pointers to the caller's arrays before each draw; a DynamicModel is a
// list of geoprims, each optionally with its draw array, drawn together with one matrix. Every
// draw array owns a dynamic model of its own, through which it is drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexl/transform.h"

namespace Vexl {

class DrawArray;

class DynamicModel {
public:
    DynamicModel();
    ~DynamicModel();
    DynamicModel(const DynamicModel&) = delete;
    DynamicModel& operator=(const DynamicModel&) = delete;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);

    // Returns the entry's index; a full list grows to 16, then doubles.
    int32_t AddGeoPrim(void* instance);
    void Reserve(uint32_t n);
    void Draw();

    // Forwarded to the entry's draw array, made on first use; false except the index look-up.
    bool SetPrimitiveType(uint32_t entry, uint32_t type);
    int32_t GetIndexFromName(uint32_t entry, const char* name);
    bool SetConstant(uint32_t entry, const char* name, void* data, int32_t count);
    bool SetConstantByIndex(uint32_t entry, int32_t index, void* data, int32_t count);
    bool SetArray(uint32_t entry, const char* name, void* data, int32_t count);
    bool SetArrayByIndex(uint32_t entry, int32_t index, void* data, int32_t count);
    bool SetCountVariable(uint32_t entry, const char* name);
    bool BeginVars(uint32_t entry);
    bool EndVars(uint32_t entry);
    bool SetVertexCount(uint32_t entry, uint32_t n);

    Transform* GetMatrix() { return &mMatrix; }
    uint32_t GetCount() const { return mCount; }
    uint32_t GetCapacity() const { return mCapacity; }
    void* GetGeoPrim(uint32_t entry) const { return entry < mCount ? mpGeoPrims[entry] : nullptr; }
    DrawArray* GetDrawArray(uint32_t entry) const { return entry < mCount ? mpDrawArrays[entry] : nullptr; }

private:
    friend class DrawArray;
    void Grow(uint32_t capacity, const char* drawArrayListName);
    DrawArray* EntryArray(uint32_t entry);

    Transform mMatrix;
    uint32_t mCleared;
    uint32_t mCapacity;
    uint32_t mCount;
    void** mpGeoPrims;
    DrawArray** mpDrawArrays;
};

class DrawArray {
public:
    // Strides of SetVarByIndex: 0 a constant (one element), -1 an array.
    enum { kCapacity = 16384 };

    DrawArray();
    ~DrawArray();
    DrawArray(const DrawArray&) = delete;
    DrawArray& operator=(const DrawArray&) = delete;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);

    // Once per array; true when the user data was allocated.
    bool SetGeoPrim(void* instance);
    // Point, line and triangle lists, line and triangle strips; anything else is refused.
    bool SetPrimitiveType(uint32_t type);
    int32_t GetIndexFromName(const char* name);
    const char* GetNameFromIndex(int32_t index) const;
    bool SetCountVariable(const char* name);
    bool SetVarByIndex(int32_t index, void* data, int32_t stride, int32_t count);
    bool SetVar(const char* name, void* data, int32_t stride);
    bool BeginVars();
    bool EndVars();
    // Refused between BeginVars and EndVars.
    bool Draw(uint32_t vertexCount);
    bool SetVertexCount(uint32_t n);
    void SetMatrix(const float* m16);

    uint32_t GetPrimitiveType() const { return mPrimitiveType; }
    uint32_t GetUsableCapacity() const { return mUsableCapacity; }
    int32_t GetOverlap() const { return mOverlap; }
    void* GetGeoPrim() const { return mpGeoPrim; }
    uint32_t GetStoredVertexCount() const { return mStoredVertexCount; }
    DynamicModel* GetModel() const { return mpModel; }

private:
    friend class DynamicModel;
    struct UserVar {
        void* mpData;
        int32_t mStride;
    };
    void FillSlots(uint32_t vertexCount);

    uint32_t mPrimitiveType;
    DynamicModel* mpModel;
    void* mpGeoPrim;
    UserVar* mpUserVars;
    uint32_t mNumVars;
    uint8_t mSettingUp;
    uint32_t mVertexCount;
    uint32_t mCapacity;
    uint32_t mUsableCapacity;
    uint32_t mCapacityAgain;
    int32_t mCountVariable;
    int32_t mOverlap;
    uint8_t mFirst;
    uint8_t mExplicitCount;
    uint32_t mStoredVertexCount;
    uint32_t mDrawRecord[4];
};

}  // namespace Vexl
