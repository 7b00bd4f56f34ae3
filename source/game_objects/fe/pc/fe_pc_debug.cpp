#include "source/game_objects/fe/pc/fe_pc_debug.h"

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/include/gui/guser.h"
#include "pc/tarn/input.h"
#include "pc/tarn/key.h"
#include "pc/tarn/mouse.h"
#include "port/win/win.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/stringresourcehandler.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"

namespace {

enum {
    kScanEnter = 0x1C,
    kScanLeftCtrl = 0x1D,
    kScanRightCtrl = 0x9D,
    kScanL = 0x26,
    kScanLeftAlt = 0x38,
    kScanRightAlt = 0xB8,
};
enum { kFrontEndGUIFolder = 10, kEditorGUIFolder = 11 };
enum { kWheelRest = 127 };

// Outside English and Korean the right Alt key is AltGr, a shift for characters.
bool RightAltIsAltGr() {
    const int language = TextSys_GetLanguage();
    return language != TEXT_ENGLISH && language != TEXT_KOREAN;
}

// A race is being played: the race interface runs modally over the front end's drawing
// context, and it is not a replay.
bool IsRacePlaying() {
    FE* fe = systemManager() ? frontEnd() : nullptr;
    if (!fe || !fe->GetDrawContext()) return false;
    GUI* modal = GUI_GetModal();
    if (!modal || !modal->IsKindOf("SimGUIInterface")) return false;
    GameRules* rules = gameRules();
    return !(rules && rules->IsReplay());
}

bool EitherDown(int left, int right) { return PCDevice_IsKeyDown(left) || PCDevice_IsKeyDown(right); }

}  // namespace

const NumPadRow kNumPadMap[] = {
    {0x4F, 0x02, 0xCF}, {0x50, 0x03, 0xD0}, {0x51, 0x04, 0xD1}, {0x4B, 0x05, 0xCB}, {0x4C, 0x06, 0x4C},
    {0x4D, 0x07, 0xCD}, {0x47, 0x08, 0xC7}, {0x48, 0x09, 0xC8}, {0x49, 0x0A, 0xC9}, {0x52, 0x0B, 0xD2},
    {0x9C, 0x1C, 0x1C}, {0, 0, 0},
};

// ---- keyboard ------------------------------------------------------------------------------------

PC_Keyboard::PC_Keyboard() {
    SetIndex(0);
    SetCallback(KeyHook);
}

void PC_Keyboard::Reset() {
    GKeyboardDevice::Reset();
    if (KEYinitialized) KEY_flush();
}

bool PC_Keyboard::Poll() {
    PCDevice_Poll();
    const uint8_t* keys = KEYinitialized && KEYdinputhandle ? reinterpret_cast<const uint8_t*>(KEY_getstate(INPUT_STATE_DATA)) : nullptr;
    if (!keys) return false;
    const bool altGr = RightAltIsAltGr();
    for (int code = 0; code < 256; ++code) SetKeyState(code, keys[code] != 0);
    if (altGr) SetKeyState(kScanRightAlt, false);

    const bool numLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
    for (const NumPadRow* row = kNumPadMap; row->key; ++row)
        if (keys[row->key]) SetKeyState(numLock ? row->numLockOn : row->numLockOff, true);

    // One typed character a frame; the rest wait for the next.
    const uint32_t typed = KEY_get() & 0xFFFF;
    if (typed) {
        if (typed & 0xFF) SetChar(uint8_t(typed));
        if (KEY_keytoscan(int(typed)) == kScanEnter) SetKeyState(kScanEnter, true);
    }
    return true;
}

bool PC_Keyboard::KeyHook(GUI*, int id, int code, uint32_t) {
    if (id != GEVENT_KEYDOWN || code != kScanL) return false;
    FE* fe = systemManager() ? frontEnd() : nullptr;
    if (!fe) return false;
    if (EitherDown(kScanLeftCtrl, kScanRightCtrl) && !IsRacePlaying()) fe->CycleLanguage();
    if (EitherDown(kScanLeftAlt, kScanRightAlt) && !IsRacePlaying()) fe->RestartSpeech();
    return false;
}

// ---- mouse ---------------------------------------------------------------------------------------

bool PC_Mouse::Poll() {
    const auto* state =
        MOUSEinitialized ? reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA)) : nullptr;
    if (!state) return false;
    SetPosition(state->x, state->y, state->z);
    for (int b = 0; b < 4; ++b) SetButton(b, state->buttons[b] != 0);
    return true;
}

void PC_Mouse::ResetWheel() {
    if (MOUSEinitialized) MOUSE_setstate(INPUT_STATE_Z, kWheelRest);
}

// ---- start-up ------------------------------------------------------------------------------------

void FE_SetGUIPaths() {
    SystemManager* systems = systemManager();
    PathSystem* paths = systems ? systems->GetPathSystem() : nullptr;
    if (!paths) return;
    const char* folder = paths->GetPath(ArgManager::IsSet(ARG_GEDIT) ? kEditorGUIFolder : kFrontEndGUIFolder);
    GIO_SetDataPath(folder);
    GIO_SetSavePath(folder);
}

void FE_InitPCInput() {
    gGUIDebugBreak = IsDebuggerPresent();
    FE_SetGUIPaths();
    GIO_SetTextSource(&gStringResourceHandler);
    // A device that cannot be had is left out; the GUI runs without it.
    if (PC_Keyboard* keyboard = new PC_Keyboard) GUI_AddUserObject(keyboard);
    if (PC_Mouse* mouse = new PC_Mouse) GUI_AddUserObject(mouse);
    GUI_SetDoubleClickTime((GetDoubleClickTime() << 7) / 1000u);
}

void FE_StartDebugTools() {}
