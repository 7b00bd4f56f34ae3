// Desktop settings the game switches while it runs: screen saver and power-off, lock lights.
#pragma once

void SYS_screensaver(int on);
void SYS_restorescreensaver(void);

// light 0 Caps Lock, 1 Num Lock, 2 Scroll Lock.
void KEY_setled(int light, int on);
void KEY_numlockoff(void);
