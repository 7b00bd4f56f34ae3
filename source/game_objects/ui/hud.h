// The in-race HUD: the local player's race position and the track map.
#pragma once

class HUDView {
public:
    // The local player's race position, 1-based.
    static int GetLocalRacePosition();
    static void SetLocalRacePosition(int position);
};

// The in-race track map's view.
void HUDMap_SetView(float zoom, float pitch, float yOffset);

// True while the HUD shows the rear-view mirror.
bool HudView_MirrorActive();
void HudView_SetMirrorActive(bool on);
// The HUD view's paint: the race scene of the frame the drawing context has begun.
void HudView_Paint();
