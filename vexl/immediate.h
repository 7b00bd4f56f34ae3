// Immediate-mode drawers: coloured (DrawGouraud) and coloured textured (DrawTextured)
// primitives given one vertex at a time inside a view's begin/end bracket. Each keeps a
// primitive state, a world transform and a fixed array of 16384 vertices that goes to the
// device in batches; strips and fans that span batches carry their shared vertices over.
// Also here: the cached lighting and fog switches the drawers send, which the frame-buffer
// set-up sends to a new device as they stand.
#pragma once

#include <cstdint>

#include "vexl/dynamicmodel.h"
#include "vexl/geoprimstate.h"
#include "vexl/transform.h"

namespace Vexl {

class TAR;
class VertexBuffer;

void SetLightingEnable(uint8_t on);
uint8_t GetLightingEnable();
void SetFogEnable(uint8_t on);
uint8_t GetFogEnable();

// What both drawers share: the batch and how it goes to the device.
class ImmediateDrawer {
public:
    enum { kMaxVertices = 16384 };

    void SetMatrix(const float* m16);
    void End();
    void Flush();
    void Submit() { Flush(); }
    int32_t GetVertexCount() const { return mVertexCount; }
    uint32_t GetPrimitiveType() const { return mPrimitiveType; }
    const uint8_t* GetVertices() const { return mpVertices; }
    GeoPrimState* GetState() { return &mState; }

protected:
    ImmediateDrawer(uint32_t vertexSize, uint32_t fvf, bool flushLineListsAtEnd);
    ~ImmediateDrawer();
    ImmediateDrawer(const ImmediateDrawer&) = delete;
    ImmediateDrawer& operator=(const ImmediateDrawer&) = delete;

    bool InitBuffers(const char* arrayName, const char* failure);
    void SetState(const GeoPrimState& state);
    void BeginType(uint32_t type);
    // Stores one vertex (already divided) and keeps the batch within the array.
    void Add(const void* vertex);
    virtual void BindTexture() {}

    uint32_t mPrimitiveType;
    GeoPrimState mState;
    VertexBuffer* mpVertexBuffer;
    uint8_t* mpVertices;
    int32_t mVertexCount;
    Transform mWorld;

private:
    void Copy(int32_t from, int32_t to);

    const uint32_t mVertexSize;
    const uint32_t mFVF;
    const bool mFlushLineListsAtEnd;
    const class TextureBlendState* mpBlend;
};

class DrawGouraud final : public ImmediateDrawer {
public:
    struct GouraudVertex {
        float x, y, z;
        uint32_t colour;
    };
    static_assert(sizeof(GouraudVertex) == 16);

    DrawGouraud();
    ~DrawGouraud();
    bool Init();
    void SetGeoPrimState(const GeoPrimState& state) { SetState(state); }
    void Begin(uint32_t type) { BeginType(type); }
    // Position x, y, z, w; the stored position is divided by w.
    void AddVertex(const float* position, uint32_t colour);

private:
    DrawArray mDrawArray;
};

class DrawTextured final : public ImmediateDrawer {
public:
    struct TexturedVertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(TexturedVertex) == 24);

    DrawTextured();
    ~DrawTextured();
    bool Init();
    void SetGeoPrimState(const GeoPrimState& state) { SetState(state); }
    // Flushes what was collected with the previous texture.
    void SetTexture(TAR* texture);
    TAR* GetTexture() const { return mpTexture; }
    void Begin(uint32_t type);
    // Position x, y, z, w and texture coordinate u, v, q; stored as x/w.., u/q, v/q.
    void AddVertex(const float* position, uint32_t colour, const float* uvq);

private:
    void BindTexture() override;
    TAR* mpTexture;
};

}  // namespace Vexl
