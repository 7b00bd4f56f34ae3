// Force feedback on INPUT's devices: device-wide commands, and up to 32 effects held in one
// table, addressed by their slot number (the effect handle, -1 for none).
#pragma once

#include <cstdint>

enum { INPUT_MAX_EFFECTS = 32 };

// Effect kinds.
enum {
    INPUT_EFFECT_CONSTANT = 0, INPUT_EFFECT_RAMP = 1, INPUT_EFFECT_CUSTOM = 2, INPUT_EFFECT_SQUARE = 3,
    INPUT_EFFECT_SINE = 4, INPUT_EFFECT_TRIANGLE = 5, INPUT_EFFECT_SAWTOOTHUP = 6, INPUT_EFFECT_SAWTOOTHDOWN = 7,
    INPUT_EFFECT_SPRING = 8, INPUT_EFFECT_SPRING2 = 9,  // two conditions, one per axis
    INPUT_EFFECT_DAMPER = 10, INPUT_EFFECT_INERTIA = 11, INPUT_EFFECT_FRICTION = 12,
};
// Effect axes.
enum { INPUT_EFFECT_AXIS_X = 1, INPUT_EFFECT_AXIS_Y = 2, INPUT_EFFECT_AXIS_XY = 3 };
// INPUT_effectmodify modes: 1 plays the effect (an endless one already playing is left alone), 2
// plays it only when something changed, 3 stops it.
enum { INPUT_MODIFY_PLAY = 1, INPUT_MODIFY_PLAYCHANGED = 2, INPUT_MODIFY_STOP = 3 };

// The block an effect is created from. The parameters are in the device interface's layout for
// the kind (magnitude; start and end; custom force; periodic; one or two conditions).
struct INPUTEFFECT {
    int32_t kind;
    uint8_t params[48];
    int32_t duration;   // microseconds, -1 endless
    int32_t gain;       // percent
    int32_t axes;       // INPUT_EFFECT_AXIS_
    int32_t trigger;    // button number, -1 none
    int32_t repeat;     // trigger repeat interval, microseconds
    int32_t direction;  // degrees
};
static_assert(sizeof(INPUTEFFECT) == 76);

struct INPUTENVELOPE {
    int32_t attacklevel, attacktime, fadelevel, fadetime;
};

// Marks every effect record free; INPUT_init runs it once.
void INPUT_forcepreparetable(void);
// Puts a device into force-feedback use (resetting it); false when it cannot do force
// feedback, is already in use, or the reset failed.
bool INPUT_forceinit(int device);
// Drops every effect of the device and resets it; true when the reset worked.
bool INPUT_forcereset(int device);
// Resets a device in force-feedback use and takes it out of that use.
void INPUT_forcerestore(int device);
// Releases every effect and takes every device out of force-feedback use.
void INPUT_forcerestoreall(void);

void INPUT_forcepause(int device);
void INPUT_forceunpause(int device);
void INPUT_forceenable(int device);
void INPUT_forcedisable(int device);
void INPUT_forcestopalleffects(int device);
void INPUT_forceautocenter(int device, int on);
void INPUT_forcesetgain(int device, int percent);

// The new effect's handle, not yet downloaded, or -1.
int INPUT_effectcreate(int device, const INPUTEFFECT* block);
void INPUT_effectload(int effect);
void INPUT_effectunload(int effect);
void INPUT_effectplay(int effect);
void INPUT_effectstop(int effect);
// Whether an endless effect was started and not stopped since; 0 for any finite effect.
int INPUT_effectisplaying(int effect);
// Changes the given values of an effect (each pointer may be null; params is 48 bytes) and plays
// or stops it by mode. A duration above 1.5 s is lowered, also in the caller's variable. True
// when changes were sent to the device.
bool INPUT_effectmodify(int effect, int mode, const void* params, int32_t* duration, const int32_t* gain,
                        const int32_t* trigger, const int32_t* direction, const INPUTENVELOPE* envelope);
