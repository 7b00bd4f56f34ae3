// The render-program interpreter's state that the effects see: the texture slots that the
// program's texture instructions fill before each pass runs.
#pragma once

#include <cstdint>

namespace Vexl {

class TAR;

enum { kNumTextureSlots = 8 };
// Cleared at the start of every draw; an effect's texture assignment binds the slot's TAR.
extern TAR* gTextureSlots[kNumTextureSlots];
// The instance of the model being drawn: picks its stream data, textures and skinned segments.
extern uint32_t gCurrentModelInstance;

}  // namespace Vexl
