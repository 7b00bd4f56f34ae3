#include "source/sim/gamespyapp/gamespypatching.h"

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"

namespace GameSpyPatching {

void CheckForPatch(bool, bool) { DEBUGPRINTF("GameSpyPatching::CheckForPatch\n"); }

bool IsCheckWanted() { return true; }

void Think() { CallTrace_Note("GameSpyPatching::Think"); }

}  // namespace GameSpyPatching
