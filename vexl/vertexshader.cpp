/*
 * Makes Direct3D vertex shaders, keeps the objects on one global doubly linked list and walks that
 * list around a device reset. The constructor that takes shader code creates the device shader and
 * then links itself, while the one that takes a handle only links. BackupVertexShaders runs before
 * the reset and zeroes the handles; RestoreVertexShaders runs after it and creates the shaders
 * again from the pointers the objects kept. Both pass over handle-only objects.
 */
#include "vexl/vertexshader.h"

#include "cmn/tarn/print.h"
#include "vexl/calltrace.h"
#include "vexl/rendercontext.h"

namespace Vexl {

namespace {
VertexShader* gVertexShaders = nullptr;
}  // namespace

// Only the two pointers are kept, not the arrays behind them. RestoreVertexShaders reads the
// arrays again, so they must stay valid as long as the object.
VertexShader::VertexShader(const uint32_t* declaration, const uint32_t* function)
    : mHandle(0),
      mpDeclaration(declaration),
      mpFunction(function),
      mHandleOnly(false),
      mCount(1),
      mpNext(nullptr),
      mpPrev(nullptr) {
    // Creation comes before Link because Link compares mHandle with the handles already on the
    // list.
    Create("Hardware vertex shader creation failed", "Software vertex shader creation failed");
    Link();
}

VertexShader::VertexShader(uint32_t handle)
    : mHandle(handle),
      mpDeclaration(nullptr),
      mpFunction(nullptr),
      mHandleOnly(true),
      mCount(1),
      mpNext(nullptr),
      mpPrev(nullptr) {
    Link();
}

VertexShader::~VertexShader() {
    mpDeclaration = nullptr;
    mpFunction = nullptr;
    if (--mCount < 0) SYS_printf("VertexShader::~VertexShader -- ERROR ref count should never be less than 0\n");
    if (mCount == 0 && !mHandleOnly && gD3DDevice) gD3DDevice->DeleteVertexShader(mHandle);
    if (mpPrev)
        mpPrev->mpNext = mpNext;
    else if (gVertexShaders == this)
        gVertexShaders = mpNext;
    if (mpNext) mpNext->mpPrev = mpPrev;
}

bool VertexShader::Create(const char* hardwareFailure, const char* softwareFailure) {
    // Without a device nothing is created and mHandle keeps its former value.
    if (!gD3DDevice) return false;
    DWORD handle = 0;
    HRESULT result;
    if (RenderContextExtension::HasHardwareVertexShaders()) {
        // The processing mode is switched to match the usage flag passed to the creation call
        // below.
        RenderContextExtension::SetSoftwareVertexProcessing(0);
        result = gD3DDevice->CreateVertexShader((const DWORD*)mpDeclaration, (const DWORD*)mpFunction, &handle, 0);
        if (FAILED(result)) SYS_printf("%s", hardwareFailure);
    } else {
        RenderContextExtension::SetSoftwareVertexProcessing(1);
        result = gD3DDevice->CreateVertexShader((const DWORD*)mpDeclaration, (const DWORD*)mpFunction, &handle,
                                                D3DUSAGE_SOFTWAREPROCESSING);
        if (FAILED(result)) SYS_printf("%s", softwareFailure);
    }
    mHandle = handle;
    return SUCCEEDED(result);
}

// Objects carrying one handle share its count; the newest heads the list.
void VertexShader::Link() {
    for (VertexShader* s = gVertexShaders; s; s = s->mpNext)
        if (s->mHandle == mHandle) {
            mCount = s->mCount;
            ++s->mCount;
        }
    mpNext = gVertexShaders;
    if (mpNext) mpNext->mpPrev = this;
    gVertexShaders = this;
}

VertexShader* VertexShader::GetFirst() { return gVertexShaders; }

void VertexShader::BackupVertexShaders() {
    CallTrace::Note("VertexShader::BackupVertexShaders");
    for (VertexShader* s = gVertexShaders; s; s = s->mpNext) {
        if (s->mHandleOnly) continue;
        if (--s->mCount < 0)
            SYS_printf("VertexShader::BackupVertexShaders -- ERROR ref count should never be less than 0\n");
        if (s->mCount == 0 && gD3DDevice) gD3DDevice->DeleteVertexShader(s->mHandle);
        // The old handle means nothing after the reset, so zero stands until Create stores a new
        // one.
        s->mHandle = 0;
    }
}

void VertexShader::RestoreVertexShaders() {
    CallTrace::Note("VertexShader::RestoreVertexShaders");
    for (VertexShader* s = gVertexShaders; s; s = s->mpNext) {
        if (s->mHandleOnly || !s->mpDeclaration || !s->mpFunction) continue;
        s->Create("Hardware vertex shader recreation failed", "Software vertex shader recreation failed");
        ++s->mCount;
    }
}

}  // namespace Vexl
