/*
 * Creates and deletes Direct3D pixel shaders and keeps those built from tokens on one doubly
 * linked list headed by gPixelShaders, so that they can all be dropped and rebuilt around a device
 * reset. The constructor makes the handle before it links, because linking compares handles.
 * BackupPixelShaders takes one reference from each listed shader and RestorePixelShaders gives it
 * back, so the two must run as a pair and in that order. The token array is borrowed, not copied,
 * and must outlive the object.
 */
#include "vexl/pixelshader.h"

#include "cmn/tarn/print.h"
#include "vexl/calltrace.h"
#include "vexl/rendercontext.h"

namespace Vexl {

namespace {
PixelShader* gPixelShaders = nullptr;
}  // namespace

PixelShader::PixelShader(const uint32_t* function)
    : mHandle(0), mpFunction(function), mCount(1), mpNext(nullptr), mpPrev(nullptr) {
    if (!function) return;  // fixed function: no shader, not on the list
    DWORD handle = 0;
    // A failed creation is only logged and the object is still linked, so RestorePixelShaders can
    // try again from the same tokens.
    if (!gD3DDevice || FAILED(gD3DDevice->CreatePixelShader((const DWORD*)function, &handle)))
        SYS_printf("Pixel shader creation failed");
    mHandle = handle;
    Link();
}

PixelShader::~PixelShader() {
    mpFunction = nullptr;
    if (--mCount < 0) SYS_printf("PixelShader::~PixelShader -- ERROR ref count should never be less than 0\n");
    if (mCount == 0 && mHandle && gD3DDevice && FAILED(gD3DDevice->DeletePixelShader(mHandle)))
        SYS_printf("Pixel shader deletion failed");
    // With no predecessor and another object at the head, this one was never linked, and the list
    // must stay as it is.
    if (mpPrev)
        mpPrev->mpNext = mpNext;
    else if (gPixelShaders == this)
        gPixelShaders = mpNext;
    if (mpNext) mpNext->mpPrev = mpPrev;
}

void PixelShader::Link() {
    // The search runs before this object joins the list, so it can't match itself.
    for (PixelShader* s = gPixelShaders; s; s = s->mpNext)
        if (s->mHandle == mHandle) {
            mCount = s->mCount;
            ++s->mCount;
        }
    mpNext = gPixelShaders;
    if (mpNext) mpNext->mpPrev = this;
    gPixelShaders = this;
}

PixelShader* PixelShader::GetFirst() { return gPixelShaders; }

void PixelShader::BackupPixelShaders() {
    CallTrace::Note("PixelShader::BackupPixelShaders");
    for (PixelShader* s = gPixelShaders; s; s = s->mpNext) {
        if (--s->mCount < 0)
            SYS_printf("PixelShader::BackupPixelShaders -- ERROR ref count should never be less than 0\n");
        if (s->mCount == 0 && s->mHandle && gD3DDevice && FAILED(gD3DDevice->DeletePixelShader(s->mHandle)))
            SYS_printf("Pixel shader deletion failed");
    }
}

void PixelShader::RestorePixelShaders() {
    CallTrace::Note("PixelShader::RestorePixelShaders");
    for (PixelShader* s = gPixelShaders; s; s = s->mpNext) {
        if (s->mpFunction) {
            DWORD handle = 0;
            if (!gD3DDevice || FAILED(gD3DDevice->CreatePixelShader((const DWORD*)s->mpFunction, &handle)))
                SYS_printf("Pixel shader recreation failed");
            s->mHandle = handle;
        }
        ++s->mCount;
    }
}

}  // namespace Vexl
