// The graphics options page's words that set-up fields 29, 30 and 37 reach: the chosen screen
// mode, colour depth and gamma (negative while nothing is chosen).
#pragma once

#include <cstdint>

extern int32_t gGraphicsScreenRes;
extern int32_t gGraphicsColorDepth;
extern int32_t gGraphicsGamma;
