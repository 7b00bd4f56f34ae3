#include "vexl/rendercontrol.h"

#include "vexl/calltrace.h"

namespace Vexl {

void RenderControl::ResetCaches() { CallTrace::Note("RenderControl::ResetCaches"); }

}  // namespace Vexl
