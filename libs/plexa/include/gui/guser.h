// User objects: the input devices the game hands to the library. The library owns them,
// updates them once per frame against the object that should get input, and resets them when
// the front end changes screens.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcontain.h"

class GUI;
class GInputDevice;

class GUserObjects : public GObject {
public:
    uint32_t mSwitch = 1;
    GContainer mObjects;  // GInputDevice, deleted with the list
};

int GUI_InitUserObjects();
int GUI_ShutdownUserObjects();
// Resets the object and takes it over; nothing without the list or for null.
void GUI_AddUserObject(GInputDevice* object);
// Updates every object against the innermost modal object, else the given root.
int GUI_UpdateUserObjects(GUI* root);
void GUI_ResetUserObjects();
void GUI_SetUserObjectSwitch(uint32_t value);
// 0 without the list.
uint32_t GUI_GetUserObjectSwitch();
