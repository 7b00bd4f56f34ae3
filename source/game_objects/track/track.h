// The track's notices about the players.
#pragma once

#include "source/utilities/debug/calltrace.h"

namespace Track {
// Each step, per player view; the track keeps nothing of it.
inline void NotifyPlayerPosition(int view, const float* /*position*/) {
    CallTrace_Note("Track::NotifyPlayerPosition", view);
}
}  // namespace Track

// The track's simulation debug drawing, with the debug settings.
struct SimDebugSettings;
inline void SimDebug_Draw(const SimDebugSettings*) { CallTrace_Note("SimDebug_Draw"); }
