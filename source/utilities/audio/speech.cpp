#include "source/utilities/audio/speech.h"

#include "source/utilities/debug/calltrace.h"

void Speech::PlayEvent(int event, int radio, int, int, int, int, int, float speedMph, int mode, int, int location) {
    m_last = Request{event, radio, mode, location, speedMph};
    CallTrace_Note("Speech::PlayEvent", event);
}

int Speech::FindLocation(const float*) const { return -1; }
