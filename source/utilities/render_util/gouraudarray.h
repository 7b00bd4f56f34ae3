// A retained array of coloured (untextured, Gouraud-shaded) vertices drawn through the graphics
// library's built-in coloured method. The owner makes it once with a vertex count, writes
// positions and colours, sets a primitive state and a model matrix, and draws it every frame;
// only the named variables written since the last draw are bound again.
//
// The variables are named blocks of elements the render method reads ("Indices",
// "InterleavedVertices" and any the owner adds), reached by id: the record's index + 1, 0 none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexl/rendermethod.h"

namespace Vexl {
class DrawArray;
class GeoPrimState;
}  // namespace Vexl

// A primitive of the built-in coloured method: a private copy of the method (so that a static
// draw replays this array's own buffers) and its variable slots, with the matrices and the fog
// parameters resolved from the library's symbol pool.
struct GouraudPrim {
    enum { kMaxSlots = 16 };
    GouraudPrim();
    ~GouraudPrim();
    GouraudPrim(const GouraudPrim&) = delete;
    GouraudPrim& operator=(const GouraudPrim&) = delete;

    Vexl::RenderMethod* mpMethod;
    Vexl::VariableSlot mSlots[kMaxSlots];
};

class GouraudArray {
public:
    enum { kMaxVariables = 10, kNameSize = 256 };
    struct Variable {
        char name[kNameSize];
        uint8_t* data;  // "GouraudArray:mVars"
        uint32_t elementSize;
        uint32_t elementCount;
        bool dirty;
    };
    // An element of "InterleavedVertices".
    struct Vertex {
        float x, y, z;
        uint32_t colour;  // ARGB
    };
    static_assert(sizeof(Vertex) == 16);

    // Every allocation goes to the memory class with its class alignment.
    GouraudArray(uint32_t vertexCount, int memoryClass, uint32_t primitiveType);
    virtual ~GouraudArray();
    GouraudArray(const GouraudArray&) = delete;
    GouraudArray& operator=(const GouraudArray&) = delete;
    // Allocated with the tagged operator new; given back through the graphics library's free hook.
    static void operator delete(void* block, size_t size);

    // The new id, or 0 when the table is full.
    int32_t AddVariable(const char* name, uint32_t elementSize, uint32_t elementCount);
    // The first variable of that name, or 0.
    int32_t FindVariable(const char* name) const;
    void SetVariable16(int32_t id, uint16_t value, uint32_t index);
    void SetVariable(int32_t id, const uint32_t value[4], uint32_t index);
    // False for id 0 or a variable without data; out is then left as it was.
    bool GetVariable(int32_t id, uint32_t out[4], uint32_t index) const;
    // The model drawn with the stored vertex count.
    void DrawStored();

    // Copies the state, keeping the array's own primitive type, and binds it as "State".
    void SetPrimState(const Vexl::GeoPrimState* state);
    void SetMatrix(const float* m16);
    void SetVertex(uint32_t index, const float position[3], uint32_t colour);
    // The colour comes back unpacked: red, green, blue, alpha in 0..255.
    void GetVertex(uint32_t index, float position[3], uint8_t colour[4]) const;
    // Binds every variable written since the last flush again.
    void Flush();
    void Draw();

    int32_t GetVariableCount() const { return mVariableCount; }
    const Variable* GetVariable(int32_t id) const;
    uint32_t GetVertexCount() const { return mVertexCount; }
    uint32_t GetPrimitiveType() const { return mPrimitiveType; }
    int32_t GetMemoryClass() const { return mMemoryClass; }
    Vexl::DrawArray* GetModel() const { return mModel; }
    GouraudPrim* GetPrim() const { return mPrim; }

private:
    // The element's address, or null (with an assert for an index past the block).
    uint8_t* Element(int32_t id, uint32_t index) const;

    Vexl::DrawArray* mModel = nullptr;
    Vexl::GeoPrimState* mPrimState = nullptr;
    GouraudPrim* mPrim = nullptr;
    uint32_t mPrimitiveType;
    uint32_t* mParams = nullptr;
    uint32_t mVertexCount;
    int32_t mMemoryClass;
    int32_t mVariableCount = 0;
    Variable mVariables[kMaxVariables];
    int32_t mVerticesId = 0;
};
