// The shift light's state, one set for the whole run: the HUD's art lights it and the "SHIFT !"
// field reads its shift-now flag.
#pragma once

class HudShiftLight {
public:
    static bool IsShiftNow();
    static void SetShiftNow(bool on);
};
