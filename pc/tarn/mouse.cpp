/*
 * Keeps one mouse record current from two sources, the DirectInput device or the main window.
 * MOUSE_init opens the device and reads the starting cursor position; after that
 * MOUSE_getstate(INPUT_STATE_DATA) refreshes gState from the source that gAccess names and hands
 * out its address. Wheel messages add up in gWheel until a window read takes them. If the device
 * cannot be opened, window messages still work. MOUSE_setstate and the range functions need
 * MOUSE_init first.
 */
#include "pc/tarn/mouse.h"

#define TARN_ASSERT_FILE "pc\\mouse"
#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"

int MOUSEinitialized;
IDirectInputA* MOUSEdinputhandle;

namespace {

IDirectInputDevice2A* gDevice;
MOUSESTATE gState;
// Bounds by axis: 0 is x, 1 is y, 2 is z. They are zero until MOUSE_setrange fills them, and
// MOUSE_init leaves them alone.
int gMin[3], gMax[3];
int gAccess = INPUT_ACCESS_WINDOW;
int gAxisMode = INPUT_VALUE_ABSOLUTE;
int gClamp = 1;
int32_t gWheel;
// Stays true after MOUSE_restore, so that repeated init and restore register the exit function
// once.
bool gRegistered;
INPUTINFO gInfo;

// Copes with a half-finished OpenDevice, since each pointer is tested and then cleared; a second
// call does nothing.
void Release() {
    if (gDevice) {
        gDevice->Unacquire();
        gDevice->Release();
        gDevice = nullptr;
    }
    if (MOUSEdinputhandle) {
        MOUSEdinputhandle->Release();
        MOUSEdinputhandle = nullptr;
    }
}

// On failure it may leave objects behind in the two global pointers, so the caller must run
// Release, as MOUSE_init does.
bool OpenDevice() {
    if (DirectInputCreateA(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION_7, &MOUSEdinputhandle, nullptr) < 0)
        return false;
    IDirectInputDevice2A* first = nullptr;
    if (MOUSEdinputhandle->CreateDevice(GUID_SysMouse, &first, nullptr) < 0) return false;
    void* second = nullptr;
    HRESULT hr = first->QueryInterface(IID_IDirectInputDevice2A, &second);
    // On success QueryInterface adds a reference of its own, so the first one is given back either
    // way.
    first->Release();
    if (hr < 0) return false;
    gDevice = static_cast<IDirectInputDevice2A*>(second);
    if (gDevice->SetDataFormat(&c_dfDIMouse) < 0) return false;
    // The device reports deltas; MOUSE sums them itself.
    DIPROPDWORD p{};
    p.diph.dwSize = sizeof(p);
    p.diph.dwHeaderSize = sizeof(p.diph);
    p.diph.dwHow = DIPH_DEVICE;
    p.dwData = DIPROPAXISMODE_REL;
    return gDevice->SetProperty(DIPROP_AXISMODE, &p.diph) >= 0;
}

int32_t Clamp(int32_t v, int axis) {
    if (!gClamp) return v;
    return v < gMin[axis] ? gMin[axis] : v > gMax[axis] ? gMax[axis] : v;
}

void ReadDevice() {
    TARN_ASSERT(MOUSEdinputhandle != NULL);
    if (!gDevice) return;  // no device: the last state stands
    DIMOUSESTATE raw{};
    if (INPUT_getdevicedata(gDevice, &raw, sizeof(raw)) != 0) return;
    // Relative mode stores the deltas of this read unclamped; absolute mode sums them. With x at
    // 630, a delta of 20 and a maximum of 639, x becomes 639.
    if (gAxisMode == INPUT_VALUE_RELATIVE) {
        gState.x = raw.lX, gState.y = raw.lY, gState.z = raw.lZ;
    } else {
        gState.x = Clamp(gState.x + raw.lX, 0);
        gState.y = Clamp(gState.y + raw.lY, 1);
        gState.z = Clamp(gState.z + raw.lZ, 2);
    }
    for (int b = 0; b < 4; ++b) gState.buttons[b] = raw.rgbButtons[b];
}

void ReadWindow() {
    int buttons = 0, x = 0, y = 0;
    WINDOW_getmousestate(&buttons, &x, &y);
    gState.x = x;
    gState.y = y;
    // x and y are taken as the window gives them, while z is clamped. The pending wheel sum is
    // cleared right after, so each movement counts once.
    gState.z = Clamp(gState.z + gWheel, 2);
    gWheel = 0;
    gState.buttons[0] = (buttons & 1) ? 0x70 : 0;
    gState.buttons[1] = (buttons & 2) ? 0x70 : 0;
    gState.buttons[2] = (buttons & 4) ? 0x70 : 0;
    gState.buttons[3] = 0;
}

bool SetAccessMode(int mode) {
    if (mode == gAccess) return true;
    if (!gDevice) {
        SYS_printf("MOUSE_setstate(INPUT_STATE_ACCESSMODE) - Cannot change the access mode as Direct Input was not "
                   "initialized correctly\n");
        gAccess = mode;
        return true;
    }
    if (mode == INPUT_ACCESS_WINDOW) {
        gDevice->Unacquire();
        MOUSE_setpos(gState.x, gState.y);
        gAccess = mode;
        return true;
    }
    DWORD level = (mode == INPUT_ACCESS_EXCLUSIVE ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE) | DISCL_FOREGROUND;
    HRESULT hr = gDevice->SetCooperativeLevel(getrootwindowhandle(), level);
    if (hr < 0) {
        HRESULT u = gDevice->Unacquire();
        // DirectInput refuses a new cooperative level while the device is acquired, so it is let
        // go and the level set again; DI_NOEFFECT only means it was not acquired.
        if (u == DI_OK || u == DI_NOEFFECT) {
            hr = gDevice->SetCooperativeLevel(getrootwindowhandle(), level);
            gDevice->Acquire();
        }
    }
    gAccess = mode;
    return hr >= 0;
}

}  // namespace

int MOUSE_wheelproc(WINDISPLAY* display, HWND window, UINT, WPARAM wparam, LPARAM, LRESULT*) {
    // The high word of wparam is the signed wheel delta: 0xFF88 becomes -120, where the bare shift
    // would add 65416.
    if (display && window == display->inputWin) gWheel += int16_t(uint16_t(wparam >> 16));
    return 0;
}

void MOUSE_init(void) {
    if (!MOUSEinitialized) {
        MOUSEinitialized = 1;
        WINDOW_sethandler(WM_MOUSEWHEEL, MOUSE_wheelproc);
    }
    if (!MOUSEdinputhandle && !OpenDevice()) Release();  // window messages only
    gState = MOUSESTATE{};
    gWheel = 0;
    gAxisMode = INPUT_VALUE_ABSOLUTE;
    gClamp = 1;
    if (MOUSEdinputhandle) SetAccessMode(INPUT_ACCESS_WINDOW);
    if (!gRegistered) {
        gRegistered = true;
        SYS_addexitfunc(MOUSE_restore);
    }
    POINT p;
    if (GetCursorPos(&p) && ScreenToClient(getrootwindowhandle(), &p)) {
        gState.x = p.x;
        gState.y = p.y;
    }
}

void MOUSE_restore(void) {
    Release();
    MOUSEinitialized = 0;
}

intptr_t MOUSE_getstate(int selector) {
    if (!MOUSEinitialized) SYS_printf("MOUSE_getstate - Not initialized, call MOUSE_init first");
    switch (selector) {
        case INPUT_STATE_ABOUT:
            if (!MOUSEdinputhandle) {
                SYS_printf("MOUSE_getstate(INPUT_STATE_ABOUT) - Error initializing Direct Input\n");
                return 0;
            }
            return INPUT_getdeviceinfo(gDevice, &gInfo) >= 0 ? reinterpret_cast<intptr_t>(&gInfo) : 0;
        case INPUT_STATE_DATA:
            if (gAccess == INPUT_ACCESS_WINDOW)
                ReadWindow();
            else
                ReadDevice();
            // The caller gets the shared record itself: the next read or MOUSE_setstate changes
            // it, so copy what must last.
            return reinterpret_cast<intptr_t>(&gState);
        case INPUT_STATE_ACCESSMODE:
            return gAccess;
        case INPUT_STATE_AXISMODE:
            return gAxisMode;
        case INPUT_STATE_CLAMP:
            return gClamp;
        default:
            SYS_printf("[MOUSE] - Invalid getstate\n");
            return 0;
    }
}

bool MOUSE_setstate(int selector, int value) {
    TARN_ASSERT(MOUSEinitialized);
    switch (selector) {
        case INPUT_STATE_X:
        case INPUT_STATE_Y:
            (selector == INPUT_STATE_X ? gState.x : gState.y) = value;
            // In window mode the next read overwrites gState, so the cursor has to move as well;
            // in device mode changing the sum is enough.
            if (gAccess == INPUT_ACCESS_WINDOW) MOUSE_setpos(gState.x, gState.y);
            return true;
        case INPUT_STATE_Z:
            gState.z = value;
            return true;
        case INPUT_STATE_ACCESSMODE:
            return SetAccessMode(value);
        case INPUT_STATE_AXISMODE:
            gAxisMode = value;
            return true;
        case INPUT_STATE_CLAMP:
            gClamp = value;
            return true;
        default:
            SYS_printf("[MOUSE] - Invalid setstate\n");
            return false;
    }
}

void MOUSE_setrange(int minx, int miny, int minz, int maxx, int maxy, int maxz) {
    TARN_ASSERT(MOUSEinitialized == 1);
    gMin[0] = minx, gMin[1] = miny, gMin[2] = minz;
    gMax[0] = maxx, gMax[1] = maxy, gMax[2] = maxz;
    MOUSE_setclip(minx, miny, maxx, maxy);
}

void MOUSE_getrange(int* minx, int* miny, int* minz, int* maxx, int* maxy, int* maxz) {
    TARN_ASSERT(MOUSEinitialized == 1);
    if (minx) *minx = gMin[0];
    if (miny) *miny = gMin[1];
    if (minz) *minz = gMin[2];
    if (maxx) *maxx = gMax[0];
    if (maxy) *maxy = gMax[1];
    if (maxz) *maxz = gMax[2];
}
