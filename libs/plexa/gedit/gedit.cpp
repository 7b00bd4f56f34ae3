#include "libs/plexa/gedit/gedit.h"

void GEDIT_ErrorList(const char*) {}
