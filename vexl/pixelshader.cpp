#include "vexl/pixelshader.h"

#include "vexl/calltrace.h"

namespace Vexl {

void PixelShader::ResetBinding() { CallTrace::Note("PixelShader::ResetBinding"); }
void PixelShader::ReleaseAll() { CallTrace::Note("PixelShader::ReleaseAll"); }
void PixelShader::RecreateAll() { CallTrace::Note("PixelShader::RecreateAll"); }

}  // namespace Vexl
