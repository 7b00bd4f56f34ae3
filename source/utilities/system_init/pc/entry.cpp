// The process entry: the command line as one text, re-joined with single blanks, for WinMain.
#include <string>

#include "port/win/win.h"
#include "source/game_objects/fe/feregistry.h"
#include "source/utilities/system_init/pc/winmain.h"

int main(int argc, char** argv) {
    FE_RegisterClasses();
    Win_FixAddressLayout(argv);
    Win_CatchQuitSignals();
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), 1);
}
