#include "source/sim/race/carrecordtracking.h"

#include "source/utilities/debug/ssassert.h"

CarRecordTracking* CarRecordTracking_CurrentRun() {
    static CarRecordTracking run;
    return &run;
}

float CarRecordTracking::GetSliceSpeed(int iIx) const {
    SSASSERT(iIx >= 0 && iIx < MAX_SLICE_TIMES, "iIx >= 0 && iIx < MAX_SLICE_TIMES");
    return 0.0f;
}
