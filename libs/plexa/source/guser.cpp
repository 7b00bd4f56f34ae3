// Keeps one global list of input devices, which are reset when added and then updated together
// against the modal object or the given root. It also lets a list control act as a resource file,
// one row for each value: column 0 holds the key, column 1 the value, and column 2 the type with
// its name table's address. The device functions test the global list pointer, so they do nothing
// harmful before GUI_InitUserObjects or after shutdown.
#define GUI_SOURCE "libs\\plexa\\source\\guser"
#include "libs/plexa/include/gui/guser.h"

#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/glist.h"
#include "libs/plexa/include/gui/gui.h"

namespace {
GUserObjects* gUserObjects = nullptr;

// The list was given GObject pointers, so the way back goes through GObject first; a direct cast
// could miss a base-class offset. The caller checks that the list exists and that the index is in
// range.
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
    // The list takes the object together with its deleter. If Add fails the object is deleted
    // here, so the caller's pointer may be dead on return.
    if (gUserObjects->mObjects.Add(static_cast<GObject*>(object), GUI_DeleteObject) != GUI_OK) delete object;
}

int GUI_UpdateUserObjects(GUI* root) {
    GUI* target = GUI_GetModal();
    if (!target) target = root;
    if (!target) return GUI_ERROR(GUI_NOT_FOUND);
    // List and count are read again on each pass, so an Update that shortens or removes the list
    // ends the loop.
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

// ---- GListResource -------------------------------------------------------------------------

uint32_t GListResource::GetKeyCount() const { return mList ? uint32_t(mList->GetCount()) : 0; }

GUIStr GListResource::GetKeyName(uint32_t row) const {
    return row < GetKeyCount() ? mList->GetItemText(int(row), 0) : GUIStr();
}

int GListResource::FindRow(const char* key) const {
    if (!key) return -1;
    // A row counts only if it also has an item in column 1, and the first match wins.
    for (int row = 0; row < int(GetKeyCount()); ++row)
        if (mList->GetItemText(row, 0).Equals(key) && mList->GetItem(row, 1)) return row;
    return -1;
}

GUIStr GListResource::GetValue(const char* key) const {
    const int row = FindRow(key);
    return row >= 0 ? mList->GetItemText(row, 1) : GUIStr();
}

GUIStr GListResource::GetValueAt(uint32_t row) const {
    return row < GetKeyCount() ? mList->GetItemText(int(row), 1) : GUIStr();
}

// The default is ignored: a missing key or empty value returns 0 and leaves out untouched.
// Otherwise the result counts the terminator, so "abc" gives 4.
int GListResource::GetString(const char* key, const GUIStr&, GUIStr& out) const {
    const int row = FindRow(key);
    if (row < 0) return 0;
    const GUIStr& value = mList->GetItemText(row, 1);
    if (value.IsEmpty()) return 0;
    out = value;
    return value.GetLength() + 1;
}

bool GListResource::SetValue(const char* key, const GUIStr& value, const char* type, const GIONameRow* table, bool) {
    static_assert(sizeof(table) == sizeof(uint32_t), "the type column's data holds the table's address");
    if (!mList || !key) return true;
    GListItem keyItem(key);
    // The second text shows key and value together, such as "width = 10", while the first stays
    // the bare key that FindRow compares.
    keyItem.mText2 = GUIStr(key);
    keyItem.mText2.Append(" = ");
    keyItem.mText2.Append(value);
    const int row = mList->GetCount();
    if (mList->SetItem(keyItem, row, 0) != GUI_OK) return true;
    mList->SetItem(GListItem(value), row, 1);
    mList->SetItem(GListItem(type ? type : "", uint32_t(reinterpret_cast<uintptr_t>(table))), row, 2);
    return true;
}
