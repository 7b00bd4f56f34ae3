#include "source/sim/gamespyapp/gamespypatching.h"

#include "source/utilities/debug/calltrace.h"

namespace GameSpyPatching {

void Think() { CallTrace_Note("GameSpyPatching::Think"); }

}  // namespace GameSpyPatching
