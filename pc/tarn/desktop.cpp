/*
 * Switches the screen saver and power-off settings through the system, and lock lights through
 * simulated key presses. The first SYS_screensaver call keeps the settings it found, which
 * SYS_restorescreensaver writes back.
 */
#include "pc/tarn/desktop.h"

#include "port/win/win.h"

namespace {
bool gSaved;
BOOL gSaverWas, gPowerWas;
}  // namespace

void SYS_screensaver(int on) {
    BOOL saver = 0, power = 0;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &saver, 0);
    SystemParametersInfoA(SPI_GETPOWEROFFACTIVE, 0, &power, 0);
    // Saved once only: a second call would otherwise record the values set by the first.
    if (!gSaved) {
        gSaved = true;
        gSaverWas = saver;
        gPowerWas = power;
    }
    if (saver != on) SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, on, nullptr, SPIF_SENDCHANGE);
    if (power != on) SystemParametersInfoA(SPI_SETPOWEROFFACTIVE, on, nullptr, SPIF_SENDCHANGE);
}

void SYS_restorescreensaver(void) {
    if (!gSaved) return;
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, gSaverWas, nullptr, SPIF_SENDCHANGE);
    SystemParametersInfoA(SPI_SETPOWEROFFACTIVE, gPowerWas, nullptr, SPIF_SENDCHANGE);
}

void KEY_setled(int light, int on) {
    static const BYTE kKeys[3] = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};
    if (light < 0 || light > 2) return;
    BYTE vk = kKeys[light];
    // The low bit is the toggle state, not whether the key is down. A press flips it, so an
    // already matching light is left alone.
    bool lit = (GetKeyState(vk) & 1) != 0;
    if (lit == (on != 0)) return;
    DWORD ext = vk == VK_NUMLOCK ? DWORD(KEYEVENTF_EXTENDEDKEY) : 0u;
    keybd_event(vk, 0, ext, 0);
    keybd_event(vk, 0, ext | KEYEVENTF_KEYUP, 0);
}

void KEY_numlockoff(void) { KEY_setled(1, 0); }
