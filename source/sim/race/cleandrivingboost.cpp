#include "source/sim/race/cleandrivingboost.h"

void CleanDrivingBoost::OnEvent(CleanDrivingBoost* tracker, int kind) {
    if (tracker && kind == EVENT_HIT) ++tracker->m_hits;
}

CleanDrivingBoost* CleanDrivingBoost_Get() {
    static CleanDrivingBoost tracker;
    return &tracker;
}
