#include "vexl/textureblendstate.h"

#include "vexl/calltrace.h"

namespace Vexl {

void TextureBlendState::ResetCaches() { CallTrace::Note("TextureBlendState::ResetCaches"); }

}  // namespace Vexl
