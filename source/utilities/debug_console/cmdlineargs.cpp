/*
 * Builds a menu with one On/Off row per listed command line option, each bound directly to the
 * flag held by ArgManager, so that switching a row changes the option while the program runs.
 */
#include "source/utilities/debug_console/cmdlineargs.h"

#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"

// Rows appear in this order. The table is global and keeps the row pointers, so it serves one menu
// object at a time.
CommandLineArgItem gCommandLineArgItems[kCommandLineArgItems] = {
    {ARG_MAXDAMAGE, nullptr},  {ARG_DAMAGE, nullptr},     {ARG_RELECTIONSPHERE, nullptr}, {ARG_RELECTIONCUBE, nullptr},
    {ARG_BOXES, nullptr},      {ARG_AIBEST, nullptr},     {ARG_AIDEBUG, nullptr},         {ARG_AIDRAW, nullptr},
    {ARG_AIMAP, nullptr},      {ARG_AIDEBUGCOPS, nullptr}, {ARG_GHOST, nullptr},          {ARG_DAMAGEFX, nullptr},
    {ARG_NOPARTICLES, nullptr}, {ARG_EDITRENDER, nullptr}, {ARG_STATS, nullptr},          {ARG_ENABLESTDOUT, nullptr},
    {ARG_CAMINFO, nullptr},
};

CommandLineArgsMenu::CommandLineArgsMenu() {
    insert(&m_title, -1);
    insert(&m_spacer, -1);
    for (CommandLineArgItem& item : gCommandLineArgItems) {
        // The row switches the low byte of the option's flag.
        uint8_t* flag = reinterpret_cast<uint8_t*>(ArgManager::GetFlag(uint32_t(item.option)));
        item.row = new ("Debug Menus -- cBoolMenuItem", CLASS_DEBUG)
            cBoolMenuItem(item.option, flag, ArgManager::GetName(uint32_t(item.option)), "On", "Off");
        // A row that could not be allocated is left out.
        if (item.row) insert(item.row, -1);
    }
}

CommandLineArgsMenu::~CommandLineArgsMenu() {
    for (CommandLineArgItem& item : gCommandLineArgItems) {
        // Deleting null is harmless, which covers rows that failed to allocate.
        delete item.row;
        item.row = nullptr;
    }
}
