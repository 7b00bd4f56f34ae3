// The controller files of a game folder: the definitions of a demo wheel and pad and of the
// default wheel and pad (taken for controllers the game does not know), and the default maps
// of the keyboard and of each of them.
#include <cstdio>
#include <cstring>
#include <string>

#include "port/fs/path.h"

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/io.h"

namespace datakit {

namespace {

// Holds the two controller files as ready text and writes them into one folder. The first text
// numbers each controller's axis halves, buttons and hat directions; the second binds game inputs
// to those numbers, so a change to one usually needs a matching change in the other. A stick axis
// takes two entries split at its centre: axis0 covers 128 to 255 to the right, and axis1 covers
// 127 down to 0 to the left.
const char kDefinitions[] =
    "[joystick 0]\r\n"
    "name=defaultwheel\r\n"
    "axis0=0,right,128,255,kEnum758\r\n"
    "axis1=0,left,127,0,kEnum758\r\n"
    "axis2=1,up,127,0,kEnum758\r\n"
    "axis3=1,down,128,255,kEnum758\r\n"
    "button0=kEnum758\r\nbutton1=kEnum758\r\nbutton2=kEnum758\r\nbutton3=kEnum758\r\n"
    "button4=kEnum758\r\nbutton5=kEnum758\r\nbutton6=kEnum758\r\nbutton7=kEnum758\r\n"
    "pov0=0,up,kEnum758\r\npov1=0,down,kEnum758\r\npov2=0,left,kEnum758\r\npov3=0,right,kEnum758\r\n"
    "[joystick 1]\r\n"
    "name=defaultpad\r\n"
    "axis0=0,right,128,255,kEnum758\r\n"
    "axis1=0,left,127,0,kEnum758\r\n"
    "button0=kEnum758\r\nbutton1=kEnum758\r\nbutton2=kEnum758\r\nbutton3=kEnum758\r\n"
    "button4=kEnum758\r\nbutton5=kEnum758\r\nbutton6=kEnum758\r\nbutton7=kEnum758\r\n"
    "[joystick 2]\r\n"
    "name=demo racing wheel\r\n"
    "axis0=0,right,128,255,kEnum758\r\n"
    "axis1=0,left,127,0,kEnum758\r\n"
    "axis2=1,up,127,0,kEnum758\r\n"
    "axis3=1,down,128,255,kEnum758\r\n"
    "button0=kEnum758\r\nbutton1=kEnum758\r\nbutton2=kEnum758\r\nbutton3=kEnum758\r\n"
    "pov0=0,left,kEnum758\r\npov1=0,right,kEnum758\r\n"
    "[joystick 3]\r\n"
    "name=demo gamepad\r\n"
    "axis0=0,right,128,255,kEnum758\r\n"
    "axis1=0,left,127,0,kEnum758\r\n"
    "button0=kEnum758\r\nbutton1=kEnum758\r\nbutton2=kEnum758\r\nbutton3=kEnum758\r\n";

// The keyboard takes section 0 here, so section numbers differ from those above: defaultwheel is 0
// there and 1 here, and the name is what the two share. The numbers after axis, button and pov are
// the entry numbers of that controller's definition. So looking left is pov 2 on the default wheel
// but pov 0 on the demo wheel, whose definition lists left first.
const char kDefaults[] =
    "[joystick 0]\r\n"
    "name=keyboard\r\n"
    "InputRight=key SC_RIGHT\r\nInputLeft=key SC_LEFT\r\nInputGas=key SC_UP\r\nInputBrake=key SC_DOWN\r\n"
    "InputHorn=key SC_H\r\nInputMusic=key SC_M\r\nInputHandBrake=key SC_SPACE\r\nInputShiftUp=key SC_A\r\n"
    "InputShiftDown=key SC_Z\r\nInputCycleCamera=key SC_C\r\nInputLookBehind=key SC_B\r\nInputReset=key SC_R\r\n"
    "[joystick 1]\r\n"
    "name=defaultwheel\r\n"
    "InputRight=axis 0\r\nInputLeft=axis 1\r\nInputGas=axis 2\r\nInputBrake=axis 3\r\n"
    "InputHorn=button 0\r\nInputHandBrake=button 1\r\nInputShiftUp=button 2\r\nInputShiftDown=button 3\r\n"
    "InputCycleCamera=button 4\r\nInputLookBehind=button 5\r\nInputReset=button 6\r\nInputMusic=button 7\r\n"
    "InputLookLeft=pov 2\r\nInputLookRight=pov 3\r\n"
    "[joystick 2]\r\n"
    "name=defaultpad\r\n"
    "InputRight=axis 0\r\nInputLeft=axis 1\r\nInputGas=button 0\r\nInputBrake=button 1\r\n"
    "InputHandBrake=button 2\r\nInputCycleCamera=button 3\r\nInputShiftUp=button 4\r\nInputShiftDown=button 5\r\n"
    "InputLookBehind=button 6\r\nInputReset=button 7\r\n"
    "[joystick 3]\r\n"
    "name=demo racing wheel\r\n"
    "InputRight=axis 0\r\nInputLeft=axis 1\r\nInputGas=axis 2\r\nInputBrake=axis 3\r\n"
    "InputShiftUp=button 0\r\nInputShiftDown=button 1\r\nInputHandBrake=button 2\r\nInputReset=button 3\r\n"
    "InputLookLeft=pov 0\r\nInputLookRight=pov 1\r\n"
    "[joystick 4]\r\n"
    "name=demo gamepad\r\n"
    "InputRight=axis 0\r\nInputLeft=axis 1\r\nInputGas=button 0\r\nInputBrake=button 1\r\n"
    "InputHandBrake=button 2\r\nInputReset=button 3\r\n";

}  // namespace

int CmdControllers(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string folder = argv[1];
    // The folder has to exist before the files are written into it.
    Fs_MakeDirs(folder);
    // The pairs hold plain pointers, as the arrays decay, so the length is found again with strlen
    // and the closing zero is not written.
    for (auto [name, text] : {std::pair{"definitions.ini", kDefinitions}, std::pair{"defaults.ini", kDefaults}}) {
        std::string error;
        // The first failure ends the command, so definitions.ini may already be on disk when
        // defaults.ini fails.
        if (!WriteFile(folder + "/" + name, text, std::strlen(text), &error)) {
            std::fprintf(stderr, "datakit controllers: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace datakit
