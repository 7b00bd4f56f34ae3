#include "vexl/vertexshader.h"

#include "vexl/calltrace.h"

namespace Vexl {

void VertexShader::ReleaseAll() { CallTrace::Note("VertexShader::ReleaseAll"); }
void VertexShader::RecreateAll() { CallTrace::Note("VertexShader::RecreateAll"); }

}  // namespace Vexl
