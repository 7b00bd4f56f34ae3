// The program entry and the game's main function: everything before the first system starts
// and after the last one stops.
#pragma once

#include "port/win/exception.h"
#include "port/win/win.h"

// The program's instance, stored first thing.
extern HINSTANCE gAppInstance;
// Set by minimc::CheckOSVersion; read by the keyboard hook.
extern bool gOSIsWin2000;
extern bool gOSIsWinXPOrLater;
// Time-stamp counter cycles per second, measured once in minimc::main.
extern double gProcessorSpeed;

// 0 after a run; 1 when the graphics library is missing or main refused to start; after a fatal
// exception kExitAbnormal (the launcher takes results from its records, not from this code).
int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int show);

namespace minimc {

// The game's main (the process's own main is the C entry that calls WinMain): 0 after a
// normal run, 1 after a refused start.
int main(int count, char** arguments);

LONG ExceptionFilter(EXCEPTION_POINTERS* pointers);
// The report of the last exception the filter chose to handle; empty when none.
const char* ExceptionReport();

// Splits the text in place at white space (quotes mean nothing) into at most 100 arguments;
// slot 0 is the program's file name. The array has 101 slots; delete[] it.
void SplitCommandLine(char* text, int* count, char*** array);
// Standard output onto the emptied "c:\stdout.txt" (or onto "NUL"), with a title banner.
void OpenStdoutLog(bool toNullDevice);
bool IsDebuggerAttached();
void CheckOSVersion();
bool HasDirect3D8();

// The single-instance guard, the named mutex "tz2.exe_RUNNING_MUTEX".
bool AcquireInstanceMutex();
bool HoldsInstanceMutex();
void ReleaseInstanceMutex();

// The mouse cursor. showMouseCursor remembers the wanted visibility and applies it;
// reapplyMouseCursor applies it again (after the graphics start). The force calls drive the
// system's display count to exactly 0 (shown) or -1 (hidden) and return it. With the option
// "nographics" all four do nothing.
void showMouseCursor(bool show);
void reapplyMouseCursor();
int forceCursorShown();
int forceCursorHidden();

// The box for an init error of the systems (title kErrKRVTZ2Error of the current language).
void ShowInitError(int code);

// True while the system's display count shows the cursor.
bool IsMouseCursorShown();

// Controllers: lists every attached joystick or wheel (device -1) or one device index under
// its definition, then runs initProfile. Nothing on a cabinet. A device the bindings cannot
// name (index above 15) is left out.
void discoverControllers(int device);
// Records the listed controllers in player 0's setup and fills player 0's bindings from the
// first controller's default map; true.
bool initProfile();
// Fills player 0's bindings from the first controller's default map ("keyboard" without a
// controller); false when there is no map.
bool initControllers();

// Test seam: the function WinMain runs inside its exception handler (minimc::main by default).
typedef int (*MainFunction)(int count, char** arguments);
void SetMainFunction(MainFunction function);

}  // namespace minimc
