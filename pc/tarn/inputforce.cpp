#include "pc/tarn/inputforce.h"

#include "pc/tarn/input.h"

namespace {
bool gPrepared;
}

void INPUT_forcepreparetable(void) {
    if (gPrepared) return;
    gPrepared = true;
}

void INPUT_forcerestoreall(void) {
    for (auto& d : INPUTdata) d.flags &= ~uint32_t(INPUT_FLAG_FORCEINIT);
}
