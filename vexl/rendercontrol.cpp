#include "vexl/rendercontrol.h"

#include "vexl/calltrace.h"

namespace Vexl {

int32_t gCurrentPrimitiveType = 4;  // triangle list

void SetCurrentPrimitiveType(int32_t type) { gCurrentPrimitiveType = type; }

void RenderControl::ResetCaches() { CallTrace::Note("RenderControl::ResetCaches"); }

}  // namespace Vexl
