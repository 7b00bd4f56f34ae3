#include "vexl/pcode.h"

namespace Vexl {

TAR* gTextureSlots[kNumTextureSlots] = {};

}  // namespace Vexl
