#include "vexl/rendermethod.h"

#include "vexl/calltrace.h"

namespace Vexl {

RenderMethod* gRenderMethodList = nullptr;
RenderMethod* gRenderMethodCopyList = nullptr;

void RenderMethod::ReleaseDeviceObjects(RenderMethod*) { CallTrace::Note("RenderMethod::ReleaseDeviceObjects"); }

void RenderMethod::PrepareForDevice(RenderMethod*, int) { CallTrace::Note("RenderMethod::PrepareForDevice"); }
void RenderMethod::PrepareCopy(RenderMethod*) { CallTrace::Note("RenderMethod::PrepareCopy"); }

void RenderMethod::LoaderConstruct(void*, DynamicLoader*) {}
void RenderMethod::LoaderDestroy(void*) {}

}  // namespace Vexl
