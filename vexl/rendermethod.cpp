#include "vexl/rendermethod.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "vexl/calltrace.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/ettobject.h"
#include "vexl/geoprimstate.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/tar.h"
#include "vexl/textureblendstate.h"
#include "vexl/viewport.h"

namespace Vexl {

RenderMethod* gRenderMethodList = nullptr;
RenderMethod* gRenderMethodCopyList = nullptr;
float gModelBoundsMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

namespace {
RenderMethod::DrawObserver gDrawObserver = nullptr;
// Stage 0 of the fixed-function draws: the diffuse colour, or the texture modulated by it.
struct FallbackBlends {
    FallbackBlends() {
        coloured.SetStage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE,
                          D3DTA_DIFFUSE);
        textured.SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
                          D3DTA_DIFFUSE);
    }
    TextureBlendState coloured, textured;
};
FallbackBlends gFallbackBlends;
RenderMethod::HookObserver gHookObserver = nullptr;
std::vector<const void*> gLoadedMethods;
}  // namespace

void RenderMethod::ReleaseDeviceObjects(RenderMethod*) { CallTrace::Note("RenderMethod::ReleaseDeviceObjects"); }

void RenderMethod::PrepareForDevice(RenderMethod*, int) { CallTrace::Note("RenderMethod::PrepareForDevice"); }
void RenderMethod::PrepareCopy(RenderMethod*) { CallTrace::Note("RenderMethod::PrepareCopy"); }

const char* RenderMethod::CheckConfined(const RenderMethod* m, const DynamicLoader* loader) {
    // The loader's technique warning reads the effect's first four words.
    if (!loader->IsConfinedPointer(&m->myETT, offsetof(ETTObject, mpTechniques), false))
        return "its effect lies outside the file";
    // Every record read below is read as words.
    if (reinterpret_cast<uintptr_t>(m->myETT) % 4 != 0) return "its effect lies off a word boundary";
    if (const ETTObject* effect = m->myETT) {
        if (!loader->IsConfinedPointer(&effect->mpTechniqueValid, effect->mNumTechniques, false))
            return "its technique table lies outside the file";
        if (!loader->IsConfinedPointer(&effect->mVertexShaderDecl, 4ull * effect->mVertexShaderDeclCount, false))
            return "its shader declaration lies outside the file";
    }
    if (!loader->IsConfinedPointer(&m->myParameterNames, 4, false)) return "its parameter names lie outside the file";
    if (reinterpret_cast<uintptr_t>(m->myParameterNames) % 4 != 0) return "its parameter names lie off a word boundary";
    if (const char** names = m->myParameterNames) {
        // A null-terminated list of texts, inside its section.
        const uint32_t count = loader->RoomAt(names) / 4;
        uint32_t i = 0;
        for (; i < count && names[i]; ++i)
            if (!loader->IsConfinedText(&names[i])) return "a parameter name is no text of the file";
        if (i == count) return "its parameter names run past their section";
    }
    return nullptr;
}

// A loaded method whose effect or names leave its file is refused: it keeps no effect, program
// or names, so it validates and draws nothing of the file.
void RenderMethod::LoaderConstruct(void* symbol, DynamicLoader* loader) {
    if (!symbol || !loader) return;
    RenderMethod* method = static_cast<RenderMethod*>(symbol);
    gLoadedMethods.push_back(method);
    const char* why = CheckConfined(method, loader);
    if (!why) return;
    LevelPrintf(0, "Vexl::RenderMethod -- render method refused: %s.\n", why);
    method->myPCode = nullptr;
    method->myPCodeToUse = nullptr;
    method->myETTCode = nullptr;
    method->myETT = nullptr;
    method->myParameterNames = nullptr;
    method->myOwnsETT = 0;
}
void RenderMethod::LoaderDestroy(void* object) {
    auto it = std::find(gLoadedMethods.begin(), gLoadedMethods.end(), object);
    if (it != gLoadedMethods.end()) gLoadedMethods.erase(it);
}

bool RenderMethod::IsLoadedMethod(const RenderMethod* method) {
    return std::find(gLoadedMethods.begin(), gLoadedMethods.end(), method) != gLoadedMethods.end();
}

namespace {
const char* const kMatrixMethodNames[] = {"Parameters", "InterleavedVertices", "State",   "WVP",
                                          "ModelMatrix", "ViewMatrix",         "ProjectionMatrix",
                                          "Indices",    nullptr};
const char* const kScreenMethodNames[] = {"Parameters", "InterleavedVertices", "State", "MyMatrix",
                                          "Indices",    "Texture",             nullptr};
}  // namespace

const BuiltInRenderMethod gBuiltInMatrixMethod = {kMatrixMethodNames};
const BuiltInRenderMethod gBuiltInScreenMethod = {kScreenMethodNames};

RenderMethod::RenderMethod(const BuiltInRenderMethod& descriptor) {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    myParameterNames = const_cast<const char**>(descriptor.mpParameterNames);
    mySelectorParameter = -1;
}

void* RenderMethod::operator new(size_t size) noexcept { return Alloc((uint32_t)size, "Vexl::Rendermethod new"); }
void RenderMethod::operator delete(void* block, size_t size) { Free(block, (uint32_t)size); }

void RenderMethod::Delete(RenderMethod* method, bool free) {
    if (!method) return;
    if (free)
        delete method;
    else
        method->~RenderMethod();
}

void RenderMethod::SetDrawObserver(DrawObserver observer) { gDrawObserver = observer; }
void RenderMethod::SetHookObserver(HookObserver observer) { gHookObserver = observer; }

uint32_t RenderMethod::GetVariableCount() const {
    uint32_t n = 0;
    if (myParameterNames)
        while (myParameterNames[n]) ++n;
    return n;
}

int32_t RenderMethod::FindVariable(const char* name) const {
    if (!myParameterNames || !name) return -1;
    for (int32_t i = 0; myParameterNames[i]; ++i)
        if (std::strcmp(myParameterNames[i], name) == 0) return i;
    return -1;
}

// Until render programs run here, a method draws its instance the way the library's own
// fixed-function techniques do: "Parameters" gives the vertex and index counts,
// "InterleavedVertices" the vertices (position and colour, plus texture coordinates when the
// method has a "Texture"), "State" the primitive state, "Indices" optional 16-bit indices, all
// with the model matrices.
void RenderMethod::Draw(void* instance) {
    if (gDrawObserver) gDrawObserver(this, instance);
    if (!instance || !gD3DDevice) return;
    int32_t params = FindVariable("Parameters");
    int32_t vertices = FindVariable("InterleavedVertices");
    if (params < 0 || vertices < 0) return;
    VariableSlot* slots = SlotsOf(instance);
    const uint32_t* counts = static_cast<const uint32_t*>(slots[params].mpData);
    if (!counts || !slots[vertices].mpData || counts[0] == 0) return;

    int32_t texture = FindVariable("Texture");
    uint32_t stride = texture >= 0 ? 24 : 16;
    uint32_t fvf = texture >= 0 ? (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1) : (D3DFVF_XYZ | D3DFVF_DIFFUSE);
    int32_t state = FindVariable("State");
    if (state >= 0 && slots[state].mpData) static_cast<GeoPrimState*>(slots[state].mpData)->Apply();
    (texture >= 0 ? gFallbackBlends.textured : gFallbackBlends.coloured).Use();
    if (texture >= 0 && slots[texture].mpData) static_cast<TAR*>(slots[texture].mpData)->Use();
    gD3DDevice->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(ViewPort::gpModelMatrix.Data()));
    gD3DDevice->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(ViewPort::gpViewMatrix.Data()));
    gD3DDevice->SetTransform(D3DTS_PROJECTION,
                             reinterpret_cast<const D3DMATRIX*>(ViewPort::gpProjectionMatrix.Data()));
    RenderControl::SetVertexShader(fvf);
    RenderControl::ResetPixelShader();
    int32_t indices = FindVariable("Indices");
    if (indices >= 0 && counts[1] > 0 && slots[indices].mpData)
        RenderControl::RenderHandBuiltIndexedPrimitive(0, counts[0], slots[vertices].mpData, stride, counts[1],
                                                       static_cast<const uint16_t*>(slots[indices].mpData));
    else
        RenderControl::RenderHandBuiltPrimitive(counts[0], slots[vertices].mpData, stride);
}

// A call stays unless its method's effect has techniques and none of them can run here.
bool RenderMethod::Validate(void*, uint32_t) {
    const uint32_t techniques = myETT ? myETT->GetNumTechniques() : 0;
    if (techniques == 0) return true;
    for (uint32_t t = 0; t < techniques; ++t)
        if (myETT->IsTechniqueValid(t)) return true;
    return false;
}

void RenderMethod::CallHook(Model* model, const char* name) {
    if (gHookObserver) gHookObserver(model, name);
}

void SetModelBounds(const float* a, const float* b) {
    float* m = gModelBoundsMatrix;
    std::memset(m, 0, sizeof(gModelBoundsMatrix));
    m[0] = a[0];
    m[5] = a[1];
    m[10] = a[2];
    m[15] = 1.0f;
    m[12] = b[0] - a[0];
    m[13] = b[1] - a[1];
    m[14] = b[2] - a[2];
}

}  // namespace Vexl
