// The start that the programs playing a scene on a race share: the game's address layout and its
// quit signals first, then (once the program has set its hooks) the game on the program's own
// command line.
#pragma once

#include <string>

#include "port/win/win.h"
#include "source/utilities/system_init/pc/winmain.h"

inline void DemoGame_Prepare(char** argv) {
    Win_FixAddressLayout(argv);
    Win_CatchQuitSignals();
}

inline int DemoGame_Run(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), 1);
}
