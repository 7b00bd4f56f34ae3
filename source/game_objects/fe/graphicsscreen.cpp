#include "source/game_objects/fe/graphicsscreen.h"

int32_t gGraphicsScreenRes = -1;
int32_t gGraphicsColorDepth = -1;
int32_t gGraphicsGamma = 0;
