// The developer's screenshot key: with the option "screenshots", every view drawn while P is held
// is saved as the first free "testimage_NNNN.tga" in the working folder.
#pragma once

namespace Vexl {
class RenderContext;
}

// After each drawn view of a race frame, with the main render context.
void Screenshot_Poll(Vexl::RenderContext* context);
// Fills the name buffer with the first free name, unless it already holds one.
void Screenshot_NextFileName();
// The name buffer (260 characters); empty between captures.
const char* Screenshot_GetFileName();
