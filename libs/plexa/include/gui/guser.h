// User objects: the input devices the game hands to the library. The library owns them,
// updates them once per frame against the object that should get input, and resets them when
// the front end changes screens.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcontain.h"
#include "libs/plexa/include/gui/gresfile.h"

class GUI;
class GInputDevice;
class GList;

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

// Members read from and written to a list instead of a file: column 0 the key, column 1 the
// value, column 2 the data type with the flag or enumeration table as its data (the layout
// editor's property list). The list is not owned.
class GListResource : public GResourceFile {
public:
    explicit GListResource(GList* list) : mList(list) {}

    uint32_t GetKeyCount() const override;
    GUIStr GetKeyName(uint32_t row) const override;
    // The first row of the key that has a value item.
    GUIStr GetValue(const char* key) const override;
    GUIStr GetValueAt(uint32_t row) const override;
    // The value's length + 1 when the first row of the key has a non-empty value; else 0 with
    // out untouched (the default is not used).
    int GetString(const char* key, const GUIStr& def, GUIStr& out) const override;
    // Appends a row; members at their default are listed too.
    bool SetValue(const char* key, const GUIStr& value, const char* type, const GIONameRow* table,
                  bool isDefault) override;

private:
    int FindRow(const char* key) const;

    GList* mList;
};
