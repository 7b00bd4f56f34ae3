// The track's notices about the players.
#pragma once

#include "source/utilities/debug/calltrace.h"

namespace Track {
// Each step, per player view; the track keeps nothing of it.
inline void NotifyPlayerPosition(int view, const float* /*position*/) {
    CallTrace_Note("Track::NotifyPlayerPosition", view);
}
}  // namespace Track
