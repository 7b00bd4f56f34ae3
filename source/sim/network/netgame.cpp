#include "source/sim/network/netgame.h"

int gNumAICars = 0;
