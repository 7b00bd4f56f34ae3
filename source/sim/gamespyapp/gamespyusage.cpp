#include "source/sim/gamespyapp/gamespyusage.h"

#include "source/utilities/debug/calltrace.h"

namespace GameSpyUsage {

void Think() { CallTrace_Note("GameSpyUsage::Think"); }

}  // namespace GameSpyUsage
