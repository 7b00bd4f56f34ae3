#define GUI_SOURCE "libs\\plexa\\source\\guser"
#include "libs/plexa/include/gui/guser.h"

#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gui.h"

namespace {
GUserObjects* gUserObjects = nullptr;

GInputDevice* ObjectAt(uint32_t index) {
    return static_cast<GInputDevice*>(static_cast<GObject*>(gUserObjects->mObjects.GetAt(index)));
}
}  // namespace

int GUI_InitUserObjects() {
    gUserObjects = new ("GUserObjects") GUserObjects;
    return GUI_OK;
}

int GUI_ShutdownUserObjects() {
    delete gUserObjects;
    gUserObjects = nullptr;
    return GUI_OK;
}

void GUI_AddUserObject(GInputDevice* object) {
    if (!gUserObjects || !object) return;
    object->Reset();
    if (gUserObjects->mObjects.Add(static_cast<GObject*>(object), GUI_DeleteObject) != GUI_OK) delete object;
}

int GUI_UpdateUserObjects(GUI* root) {
    GUI* target = GUI_GetModal();
    if (!target) target = root;
    if (!target) return GUI_ERROR(GUI_NOT_FOUND);
    for (uint32_t i = 0; gUserObjects && i < gUserObjects->mObjects.GetCount(); ++i) ObjectAt(i)->Update(target);
    return GUI_OK;
}

void GUI_ResetUserObjects() {
    if (!gUserObjects) return;
    for (uint32_t i = 0; i < gUserObjects->mObjects.GetCount(); ++i) ObjectAt(i)->Reset();
    GUI_MarkInput();
}

void GUI_SetUserObjectSwitch(uint32_t value) {
    if (gUserObjects) gUserObjects->mSwitch = value;
}

uint32_t GUI_GetUserObjectSwitch() { return gUserObjects ? gUserObjects->mSwitch : 0; }
