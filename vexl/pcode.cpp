#include "vexl/pcode.h"

namespace Vexl {

TAR* gTextureSlots[kNumTextureSlots] = {};
uint32_t gCurrentModelInstance = 0;

}  // namespace Vexl
