#include "vexl/pixelshader.h"

#include "vexl/calltrace.h"

namespace Vexl {

void PixelShader::ResetBinding() { CallTrace::Note("PixelShader::ResetBinding"); }

}  // namespace Vexl
