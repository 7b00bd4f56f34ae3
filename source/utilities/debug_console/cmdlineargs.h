// The "Command Line Args" page: seventeen of the game's options switched on and off while the
// game runs, each row bound to the argument manager's own flag.
#pragma once

#include <cstdint>

#include "source/utilities/debug_console/commanditems.h"
#include "source/utilities/debug_console/valueitems.h"

struct CommandLineArgItem {
    int32_t option;
    cBoolMenuItem* row;  // null until the page is built
};
enum { kCommandLineArgItems = 17 };
extern CommandLineArgItem gCommandLineArgItems[kCommandLineArgItems];

class CommandLineArgsMenu : public Menu {
public:
    CommandLineArgsMenu();
    ~CommandLineArgsMenu() override;

private:
    cLabelMenuItem m_title{"Command Line Args"};
    cSpacerMenuItem m_spacer{40};
};
