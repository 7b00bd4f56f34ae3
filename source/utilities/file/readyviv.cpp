#include "source/utilities/file/readyviv.h"

// Nothing is cached yet.
void ReadyViv_Flush() {}
