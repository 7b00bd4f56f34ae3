#include "source/utilities/render_util/drawarray.h"

SimDebugSettings gSimDebugSettings = {0, 1, 0, 0, 0.05f};
