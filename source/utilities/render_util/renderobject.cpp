#include "source/utilities/render_util/renderobject.h"

#include "source/utilities/debug/calltrace.h"

void RenderObject_Init() { CallTrace_Note("RenderObject_Init"); }
void RenderObject_Shutdown() { CallTrace_Note("RenderObject_Shutdown"); }
