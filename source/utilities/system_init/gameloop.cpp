#include "source/utilities/system_init/gameloop.h"

int DoGame() { return 0; }
