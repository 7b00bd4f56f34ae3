// The PC front end's input devices: the platform keyboard and mouse read once per GUI frame
// into the GUI's devices, with the front end's language keys, and their start-up.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/ginput.h"

class GUI;
class GUIStr;

class PC_Keyboard : public GKeyboardDevice {
public:
    PC_Keyboard();
    // Also drops the characters typed before the reset.
    void Reset() override;
    bool Poll() override;

    // Ctrl+L: the next text language; Alt+L: the speech restarted for it. Neither while a race
    // is being played. Never consumes the key.
    static bool KeyHook(GUI* target, int id, int code, uint32_t modifiers);
};

class PC_Mouse : public GMouseDevice {
public:
    bool Poll() override;
    // The platform wheel back at its rest value.
    void ResetWheel() override;
};

// The keypad keys as the arrows and digits they stand for: {keypad code, with Num Lock, without}.
struct NumPadRow {
    uint8_t key, numLockOn, numLockOff;
};
extern const NumPadRow kNumPadMap[];

// Both file roots of the GUI: the layout editor's folder with "gedit", else the front end's.
void FE_SetGUIPaths();
// The GUI's input: debugger flag, file roots, the text bridge, keyboard, mouse, double clicks.
void FE_InitPCInput();

// Before the main menu: the string self-test, then the debug tools the command line asks for.
// "gedit" runs the layout editor and "IMEDebug" the input-method test screen; true once either
// has closed, when the game ends through its ordinary shutdown. Without them (false) the menus go on.
bool FE_StartDebugTools();
// The exit callback: an attached debugger stops where the program ends.
void FE_DebugBreakAtExit();
// The GUI string's comparisons, joins and ordering across narrow and wide text.
void FE_TestGUIStr();

// Shape banks live per platform in "pc\", "ngc\" and "xbox\" below the GUI folder, and are
// named in the GUI "pc:NAME", "ngc:NAME" or "xbox:NAME".
enum { FE_SHAPE_PATH_SIZE = 260 };
// The bank file of a name for a platform word ("PC", "NGC", "XBOX", compared on their length;
// an empty word: the front-end folder itself). out holds FE_SHAPE_PATH_SIZE characters.
char* FE_GetShapeFilePath(char* out, const GUIStr& name, const GUIStr& platform);
// Calls back once per "*.fsh" file of the folder with the prefix before its name (extension
// dropped) and its running index from 0. Nothing changes the current directory.
void FE_EnumShapeFolder(const char* folder, const char* prefix, GDCEnumIndexFunc callback, void* a, void* b);
// Calls back with each entry name of a "pc:", "ngc:" or "xbox:" bank of the art folder, except
// "MAIN".
void FE_EnumBankShapes(const GUIStr& bank, GDCEnumNameFunc callback, void* a, void* b);
