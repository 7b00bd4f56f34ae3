// Shows the selected object's members in the layout editor's property list and carries edits back
// to the object and its layout. RefreshProperties lets the object save its members into the list
// as if into a file. An edit goes the other way: an editor picked by the row's type changes the
// text, LoadMembers reads the list into the object, and SaveObject stores the result. The methods
// share mPropertyList, which may be null, and mSelection, a handle that is resolved again in each
// method that touches the object.
#define GUI_SOURCE "libs\\plexa\\gedit\\geditprop.cpp"
#include "libs/plexa/gedit/geditprop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/geditor.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/guser.h"

namespace {

enum { kKey = 0, kValue = 1, kType = 2, kColumns = 3 };

GUIStr Cell(const GList* list, int row, int column) {
    const GListItem* item = list ? list->GetItem(row, column) : nullptr;
    return item ? item->GetText() : GUIStr();
}

}  // namespace

// ---- text forms ----------------------------------------------------------------------------

GUIStr GEdit_ColorText(uint32_t argb) {
    GUIStr text;
    // Alpha comes first: 0x80102030 gives [128, 16, 32, 48].
    text.Format("[%d, %d, %d, %d]", int(argb >> 24), int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF));
    return text;
}

GVector GEdit_ReadVector(const GUIStr& text) {
    // The zeros stand for components sscanf does not reach: "[ 4 , x ]" gives (4, 0, 0). Blanks in
    // the format also match no white space, so "[1.234, 2, 3]" reads as well.
    GVector v(0.0f, 0.0f, 0.0f);
    std::sscanf(GEdit_Narrow(text), "[ %f , %f, %f ]", &v.x, &v.y, &v.z);
    return v;
}

GUIStr GEdit_VectorText(const GVector& v) {
    GUIStr text;
    char buffer[96];
    // Two decimals lose precision: 1.234 becomes 1.23, so accepting a vector unchanged can still
    // alter it.
    std::snprintf(buffer, sizeof buffer, "[ %0.2f , %0.2f, %0.2f ]", double(v.x), double(v.y), double(v.z));
    text = buffer;
    return text;
}

// ---- the editor's list ---------------------------------------------------------------------

void _GEditor::RefreshProperties() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!object || !mPropertyList) return;
    // Emptied before the screen is ruled out, so selecting the screen leaves no rows of the former
    // object.
    mPropertyList->ResetContent();
    if (object == mScreen) return;
    {
        GListResource list(mPropertyList);
        object->SaveMembers(&list);
    }
    FitPropertyColumns();
}

// The key column takes the widest key and the value column the rest, but never less than a
// quarter of the list: a fixed key column was narrower than keys such as "GWidget.mWidgetStyle",
// which ran into their values.
void _GEditor::FitPropertyColumns() {
    GListBox* box = GEdit_ListOf(mTreePanel ? mTreePanel->FindChild("<EditProperties>") : nullptr);
    GUI* keys = box ? box->GetColumn(kKey) : nullptr;
    GUI* values = box ? box->GetColumn(kValue) : nullptr;
    GDC* dc = GetDC();
    if (!keys || !values || !dc) return;
    // Keys are measured in the font they are drawn with; the DC's former font is put back after
    // the loop.
    const uint32_t font = dc->SelectFont(keys->GetFont());
    int32_t widest = 0;
    for (int row = 0; row < mPropertyList->GetCount(); ++row) {
        GRect extent;
        if (dc->GetTextExtent(Cell(mPropertyList, row, kKey), extent)) widest = std::max(widest, extent.width);
    }
    dc->SelectFont(font);
    const GRect key = keys->GetBounds(), value = values->GetBounds();
    const int32_t width = box->GetBounds().width, gap = 6;
    // With width 200 and key.x 0, a widest key of 80 gives 86 for keys and 114 for values; one of
    // 160 is cut from 166 to 150. The inner max keeps the upper bound at 1 or more, since
    // std::clamp is undefined when it lies below the lower one.
    const int32_t keyWidth = std::clamp(widest + gap, 1, std::max(1, width * 3 / 4 - key.x));
    keys->SetBounds(GRect(key.x, key.y, keyWidth, key.height));
    values->SetBounds(GRect(key.x + keyWidth, value.y, std::max(1, width - key.x - keyWidth), value.height));
}

bool _GEditor::HasSelectedProperty() const { return mPropertyList && mPropertyList->GetCurSel() >= 0; }

GUIStr _GEditor::GetSelectedPropertyType() const {
    if (!mPropertyList) return GUIStr();
    const int row = mPropertyList->GetCurSel();
    return row < 0 ? GUIStr() : Cell(mPropertyList, row, kType);
}

namespace {

// One property row as its value editor sees it; an editor answers whether the value changed.
struct PropertyEdit {
    _GEditor* editor;
    GUI* object;
    GList* list;
    const GUIStr& key;
    GUIStr& value;
    const GIONameRow* table;  // a FLAGS or ENUM row's names
};
// After true EditProperty stores value, loads the list into the object and saves; after false it
// drops value.
typedef bool (*PropertyEditor)(PropertyEdit& edit);

// The editor's own method does the work and value is untouched, so false keeps EditProperty from
// storing the row. EditCommands does the same.
bool EditHooks(PropertyEdit& edit) {
    edit.editor->EditHooks();
    return false;
}

bool EditCommands(PropertyEdit& edit) {
    edit.editor->EditCommands();
    return false;
}

bool EditText(PropertyEdit& edit) { return GEdit_EditTextId(edit.key, edit.value); }

bool EditFile(PropertyEdit& edit) {
    // CHILDREN names the file the object's children load from, so the picker gets the object to
    // rule out its ancestors' files.
    if (edit.key.Equals("CHILDREN")) return GEdit_SelectIncludeFile(edit.value, edit.object);
    return GEdit_OpenLayoutFile(edit.value);
}

bool EditColor(PropertyEdit& edit) {
    GColor color(0u);
    {
        GListResource list(edit.list);
        // Reads the colour by key through the list, with the same reader the members use, instead
        // of parsing value here.
        GUI_ReadColor(&list, GEdit_Narrow(edit.key), color, GColor(0u));
    }
    GColor result = color;
    if (!GEdit_EditColor(edit.key, color, result)) return false;
    edit.value = GEdit_ColorText(result.mValue);
    return true;
}

bool EditPalette(PropertyEdit& edit) { return GEdit_EditPalette(edit.value, edit.key); }
bool EditFont(PropertyEdit& edit) { return GEdit_EditFont(edit.value, edit.key); }
bool EditShape(PropertyEdit& edit) { return GEdit_EditShape(edit.value, edit.key); }
bool EditAnim(PropertyEdit& edit) { return GEdit_EditAnim(edit.value, edit.key); }

bool EditFlags(PropertyEdit& edit) {
    if (!edit.table) return false;
    uint32_t mask = GIO_TextToFlags(edit.table, edit.value);
    // mask is both the current value and the output; when the picker answers false, value keeps
    // its names.
    if (!GEdit_EditFlags(mask, mask, edit.table, edit.key)) return false;
    edit.value = GIO_FlagsToText(edit.table, mask);
    return true;
}

bool EditVector(PropertyEdit& edit) {
    GVector v = GEdit_ReadVector(edit.value);
    if (!GEdit_EditVector(v)) return false;
    edit.value = GEdit_VectorText(v);
    return true;
}

bool EditEnum(PropertyEdit& edit) {
    if (!edit.table) return false;
    uint32_t number = GIO_TextToEnum(edit.table, edit.value);
    if (!GEdit_EditEnum(number, number, edit.table, edit.key)) return false;
    edit.value = GIO_EnumToText(edit.table, number);
    return true;
}

bool EditString(PropertyEdit& edit) { return GEdit_EditString(edit.key, edit.value, 0); }

// The value editor of each type a row names; any other type is edited as a string.
const struct {
    const char* type;
    PropertyEditor edit;
} kPropertyEditors[] = {
    {"HOOK", EditHooks},       {"CMD", EditCommands}, {"TEXT", EditText},   {"FILE", EditFile},
    {"COLOR", EditColor},      {"PALETTE", EditPalette}, {"FONT", EditFont}, {"SHAPE", EditShape},
    {"ANIM", EditAnim},        {"FLAGS", EditFlags},  {"VECTOR", EditVector}, {"ENUM", EditEnum},
};

// Gives an editor for any type, an empty one included, so EditProperty can call the result
// directly.
PropertyEditor EditorOf(const char* type) {
    for (const auto& row : kPropertyEditors)
        if (std::strcmp(row.type, type) == 0) return row.edit;
    return EditString;
}

}  // namespace

void _GEditor::EditProperty() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!GetDC() || !mPropertyList || !object) return;
    // Tested before the row, so the message comes even with no row selected; ClearProperty tests
    // the row first and stays silent then.
    if (IsReadOnly()) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return;
    }
    const int row = mPropertyList->GetCurSel();
    if (row < 0) return;
    GListItem* keyItem = mPropertyList->GetItem(row, kKey);
    GListItem* valueItem = mPropertyList->GetItem(row, kValue);
    const GListItem* typeItem = mPropertyList->GetItem(row, kType);
    if (!keyItem || !valueItem) return;
    const GUIStr key = keyItem->GetText();
    GUIStr value = valueItem->GetText();
    const std::string type = typeItem ? GEdit_Narrow(typeItem->GetText()) : "";
    // The type cell carries the address of the row's name table in mData; 0 gives null, which
    // EditFlags and EditEnum refuse.
    const auto* table = typeItem ? reinterpret_cast<const GIONameRow*>(uintptr_t(typeItem->mData)) : nullptr;

    PropertyEdit edit{this, object, mPropertyList, key, value, table};
    if (!EditorOf(type.c_str())(edit)) return;

    // The order matters: LoadMembers reads from the list, so the new text has to be in its row
    // first, and SaveObject then writes what the object holds.
    valueItem->SetText(value);
    {
        GListResource list(mPropertyList);
        object->LoadMembers(&list);
    }
    SaveObject(mSelection);
    // Other children come from another file, so the layout is loaded again. object is not used
    // after this; what follows goes by mSelection.
    if (key.Equals("CHILDREN")) Reload();
    // Shows the value as the object took it: "[7, 8] wide" typed over a size of 70 by 80 becomes
    // [7, 8] 70, 80.
    RefreshProperties();
    UpdateMarquee();
}

void _GEditor::ClearProperty() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!mPropertyList || !object) return;
    const int row = mPropertyList->GetCurSel();
    if (row < 0) return;
    if (IsReadOnly()) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return;
    }
    GListItem* keyItem = mPropertyList->GetItem(row, kKey);
    GListItem* valueItem = mPropertyList->GetItem(row, kValue);
    if (!keyItem || !valueItem) return;
    const GUIStr key = keyItem->GetText();
    // An empty value makes the reader fall back to the member's default, such as opaque white for
    // GUI.mColor. This method does not call RefreshProperties itself.
    valueItem->SetText(GUIStr());
    {
        GListResource list(mPropertyList);
        object->LoadMembers(&list);
    }
    SaveObject(mSelection);
    if (key.Equals("CHILDREN")) Reload();
}
