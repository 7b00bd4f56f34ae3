// The particle renderer's shared draw-state settings.
#pragma once

namespace Vexl {
class GeoPrimState;
}

// Alpha test on, passing only alpha above 0.
void SetAlphaTestNonZero(Vexl::GeoPrimState* state);
