// Vertex shader objects: a Direct3D vertex shader made from a declaration and a function, or a
// handle-only object over an existing handle or FVF code. Every object stands on one list so
// that the device reset can delete the shaders before it and make them again after it.
#pragma once

#include <cstdint>

namespace Vexl {

class VertexShader {
public:
    VertexShader(const uint32_t* declaration, const uint32_t* function);
    // Handle-only: the handle is never deleted by the object.
    explicit VertexShader(uint32_t handle);
    ~VertexShader();
    VertexShader(const VertexShader&) = delete;
    VertexShader& operator=(const VertexShader&) = delete;

    static void BackupVertexShaders();
    static void RestoreVertexShaders();

    uint32_t GetHandle() const { return mHandle; }
    int32_t GetCount() const { return mCount; }
    static VertexShader* GetFirst();
    VertexShader* GetNext() const { return mpNext; }

private:
    // Hardware when the device has vertex shaders, else software processing switched on first.
    bool Create(const char* hardwareFailure, const char* softwareFailure);
    void Link();

    uint32_t mHandle;
    const uint32_t* mpDeclaration;
    const uint32_t* mpFunction;
    bool mHandleOnly;
    int32_t mCount;
    VertexShader* mpNext;
    VertexShader* mpPrev;
};

}  // namespace Vexl
