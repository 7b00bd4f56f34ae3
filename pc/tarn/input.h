// INPUT: every attached input device opened into contiguous slots, with its raw state, its
// description and its axis mode by device index. The state selectors and values are shared
// with MOUSE and KEY.
#pragma once

#include <cstdint>

#include "port/dinput/dinput.h"

enum { INPUT_MAX_DEVICES = 32, INPUT_SAVE_SIZE = 268 };

enum {
    INPUT_STATE_NUMDEVICES = 1, INPUT_STATE_ABOUT = 2, INPUT_STATE_X = 3, INPUT_STATE_Y = 4, INPUT_STATE_Z = 5,
    INPUT_STATE_DATA = 6, INPUT_STATE_ACCESSMODE = 7, INPUT_STATE_AXISMODE = 8, INPUT_STATE_CLAMP = 9,
};
enum { INPUT_VALUE_ABSOLUTE = 2, INPUT_VALUE_RELATIVE = 3 };
enum { INPUT_ACCESS_WINDOW = 4, INPUT_ACCESS_EXCLUSIVE = 5 };

// INPUTDEVICE flags.
enum { INPUT_FLAG_FORCEINIT = 1 };
// INPUTINFO flags.
enum { INPUT_INFO_ATTACHED = 1, INPUT_INFO_FORCEFEEDBACK = 2 };

struct INPUTDEVICE {
    IDirectInputDevice2A* handle;  // null while the slot is empty
    uint32_t flags;
    uint32_t type;  // low byte the kind (1 other, 2 mouse, 3 keyboard, 4 joystick), bits 8-15 the subtype
    uint8_t state[256];  // the last state in the kind's format; follows the type word
};

struct INPUTINFO {
    uint32_t type;
    uint32_t flags;
    uint32_t axes;     // X, Y, Z, Rx, Ry, Rz, slider 0, slider 1
    uint32_t buttons;  // bit n: button n
    uint32_t povs;     // bits 0-3
    char instancename[260];
    char productname[260];
};
static_assert(sizeof(INPUTINFO) == 540);

extern INPUTDEVICE INPUTdata[INPUT_MAX_DEVICES];
extern int INPUTmaxdevices;
extern IDirectInputA* INPUTdinputhandle;

bool INPUT_init(void);
// At least 0, below INPUTmaxdevices, and its slot holds a device.
bool INPUT_isvaliddevice(int device);
void INPUT_restore(void);
// A 32-bit value or an address by selector; 0 for an index outside the opened devices.
intptr_t INPUT_getstate(int device, int selector);
bool INPUT_setstate(int device, int selector, int value);

// Reads a device's immediate state; on failure the buffer keeps what it held. 0 on success.
HRESULT INPUT_getdevicedata(IDirectInputDevice2A* device, void* buffer, int size);
HRESULT INPUT_getdeviceinfo(IDirectInputDevice2A* device, INPUTINFO* record);
HRESULT INPUT_setaxismode(IDirectInputDevice2A* device, int mode);
int INPUT_getaxismode(IDirectInputDevice2A* device);
// Text for a result, in one buffer the next call overwrites.
const char* INPUT_errorstring(HRESULT result);
