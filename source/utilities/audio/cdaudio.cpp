#include "source/utilities/audio/cdaudio.h"

#include "source/utilities/debug/calltrace.h"

bool gCDAudioPlaying = false;

namespace {
int gTrack = 0;
}

int CDAudio_Stop() {
    CallTrace_Note("CDAudio_Stop", gTrack);
    return gTrack;
}
int CDAudio_GetTrack() { return gTrack; }
void CDAudio_Play(int track) {
    CallTrace_Note("CDAudio_Play", track);
    gTrack = track;
}
void CDAudio_Task(uint32_t) {}
void CDAudio_SetVolume(int) {}
