// The game's vertex-array drawing over the graphics library's draw array: it owns the vertex and
// index arrays of one batch, binds them with the current matrices, the fog parameters, a state
// and a texture to a render method by name, and draws a number of vertices with one call. A kind
// of array may be double-buffered, so that the next batch is written while the last may still be
// in use. Also here: the settings of the simulation's debug drawing.
#pragma once

#include <cstdint>

#include "vexl/dynamicmodel.h"

namespace Vexl {
class RenderMethod;
class GeoPrimState;
class TAR;
}  // namespace Vexl

enum DrawArrayFlags : uint32_t {
    daHaveCoords = 0x1,
    daHaveColours = 0x2,
    daHaveUVs = 0x4,
    daHaveCoordColourUVs = 0x8,  // one interleaved array: x, y, z, colour, u, v
    daDoubleCoords = 0x10,
    daDoubleUVs = 0x20,
    daDoubleColours = 0x40,
    daDoubleInterleaved = 0x80,
    daNoDraw = 0x100,
    daFrontCoords = 0x10000,  // buffer B is the one bound
    daFrontUVs = 0x20000,
    daFrontColours = 0x40000,
    daFrontInterleaved = 0x80000,
    daWrittenCoords = 0x100000,  // the back buffer was handed out since the last draw
    daWrittenUVs = 0x200000,
    daWrittenColours = 0x400000,
    daWrittenInterleaved = 0x800000,
    daDrawn = 0x1000000,  // double buffering starts after the first draw
};

class DrawArray : public Vexl::DrawArray {
public:
    enum Kind { kCoords, kUVs, kColours, kInterleaved, kNumKinds };

    DrawArray();
    ~DrawArray();

    // Triangle fans are refused. The arrays are allocated under the memory name in the class.
    bool Init(uint32_t capacity, uint32_t primitiveType, void* geoPrim, Vexl::GeoPrimState* state,
              Vexl::TAR* texture, uint32_t flags, const char* memoryName, int memoryClass);

    // The buffers to fill for the next draw.
    void* GetInterleavedForWrite();
    float* GetCoordinatesForWrite();
    float* GetUVsForWrite();
    uint32_t* GetColoursForWrite();
    // The buffers bound now.
    void* GetInterleaved();
    float* GetCoordinates();
    float* GetUVs();
    uint32_t* GetColours();
    uint16_t* GetIndices() { return indices; }
    uint32_t GetCapacity() const { return capacity; }
    uint32_t GetFlags() const { return m_flags; }

    // count -1 draws the capacity, 0 only rebinds.
    void Draw(int32_t count);

private:
    void* ForWrite(Kind kind);
    void* Bound(Kind kind) const;

    uint32_t capacity = 0;
    uint32_t m_flags = 0;
    uint32_t parameters[4] = {};
    uint8_t* buffers[kNumKinds][2] = {};  // A and B of each kind
    uint16_t* indices = nullptr;
};

// The render method of the interleaved form: "Parameters", "MyMatrix", "ModelMatrix",
// "ViewMatrix", "ProjectionMatrix", "FogParams", "State", "Texture", "InterleavedVertices" and
// "Indices".
Vexl::RenderMethod* DrawArray_GetInterleavedMethod();
// A new instance of the method (allocated as uint8_t[] under that name and class) with its
// inputs "MyMatrix", "ModelMatrix", "ViewMatrix", "ProjectionMatrix" and "FogParams" bound to the
// library's globals, one element each; null when there is no memory.
uint8_t* DrawArray_NewGlobalPrim(Vexl::RenderMethod* method, const char* name, int memClass);
