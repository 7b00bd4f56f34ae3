#include "source/sim/race/carrecordtracking.h"

CarRecordTracking* CarRecordTracking_CurrentRun() {
    static CarRecordTracking run;
    return &run;
}
