// Pixel shader objects over a function's tokens; a null function means fixed-function pixel
// processing (handle 0) and stays off the list the device reset walks.
#pragma once

#include <cstdint>

namespace Vexl {

class PixelShader {
public:
    explicit PixelShader(const uint32_t* function);
    ~PixelShader();
    PixelShader(const PixelShader&) = delete;
    PixelShader& operator=(const PixelShader&) = delete;

    static void BackupPixelShaders();
    static void RestorePixelShaders();

    uint32_t GetHandle() const { return mHandle; }
    int32_t GetCount() const { return mCount; }
    static PixelShader* GetFirst();
    PixelShader* GetNext() const { return mpNext; }

private:
    void Link();

    uint32_t mHandle;
    const uint32_t* mpFunction;
    int32_t mCount;
    PixelShader* mpNext;
    PixelShader* mpPrev;
};

}  // namespace Vexl
