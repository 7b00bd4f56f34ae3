// The in-race HUD's shared state: the music hints and the mirror.
#pragma once

// The music button's messages: while above 0 the HUD shows "HOLD TO CHANGE VOLUME", and the
// volume display shows full, off or half.
extern int gMusicHintCounter;
enum { kMusicDisplayFull, kMusicDisplayOff, kMusicDisplayHalf };
extern int gMusicVolumeDisplay[3];
// True while the HUD shows the rear-view mirror.
bool HudView_MirrorActive();
void HudView_SetMirrorActive(bool on);
// The whole race frame's scene, every view and pass, into the frame the drawing context has
// begun; the GUI draws the HUD on top afterwards.
void HudView_RenderRaceFrame();
