#define GUI_SOURCE "libs\\plexa\\gedit\\geditprop.cpp"
#include "libs/plexa/gedit/geditprop.h"

#include <cstdio>
#include <cstring>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/geditor.h"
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
    text.Format("[%d, %d, %d, %d]", int(argb >> 24), int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF));
    return text;
}

GVector GEdit_ReadVector(const GUIStr& text) {
    GVector v(0.0f, 0.0f, 0.0f);
    std::sscanf(GEdit_Narrow(text), "[ %f , %f, %f ]", &v.x, &v.y, &v.z);
    return v;
}

GUIStr GEdit_VectorText(const GVector& v) {
    GUIStr text;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "[ %0.2f , %0.2f, %0.2f ]", double(v.x), double(v.y), double(v.z));
    text = buffer;
    return text;
}

// ---- the editor's list ---------------------------------------------------------------------

void _GEditor::RefreshProperties() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!object || !mPropertyList) return;
    mPropertyList->ResetContent();
    if (object == mScreen) return;
    GListResource list(mPropertyList);
    object->SaveMembers(&list);
}

bool _GEditor::HasSelectedProperty() const { return mPropertyList && mPropertyList->GetCurSel() >= 0; }

GUIStr _GEditor::GetSelectedPropertyType() const {
    if (!mPropertyList) return GUIStr();
    const int row = mPropertyList->GetCurSel();
    return row < 0 ? GUIStr() : Cell(mPropertyList, row, kType);
}

void _GEditor::EditProperty() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!GetDC() || !mPropertyList || !object) return;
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
    const auto* table = typeItem ? reinterpret_cast<const GIONameRow*>(uintptr_t(typeItem->mData)) : nullptr;

    bool changed = false;
    if (type == "HOOK") {
        EditHooks();
        return;
    } else if (type == "CMD") {
        EditCommands();
        return;
    } else if (type == "TEXT") {
        changed = GEdit_EditTextId(key, value);
    } else if (type == "FILE") {
        changed = key.Equals("CHILDREN") ? GEdit_SelectIncludeFile(value, object) : GEdit_OpenLayoutFile(value);
    } else if (type == "COLOR") {
        GColor color(0u);
        {
            GListResource list(mPropertyList);
            GUI_ReadColor(&list, GEdit_Narrow(key), color, GColor(0u));
        }
        GColor result = color;
        changed = GEdit_EditColor(key, color, result);
        if (changed) value = GEdit_ColorText(result.mValue);
    } else if (type == "PALETTE") {
        changed = GEdit_EditPalette(value, key);
    } else if (type == "FONT") {
        changed = GEdit_EditFont(value, key);
    } else if (type == "SHAPE") {
        changed = GEdit_EditShape(value, key);
    } else if (type == "ANIM") {
        changed = GEdit_EditAnim(value, key);
    } else if (type == "FLAGS") {
        if (!table) return;
        uint32_t mask = GIO_TextToFlags(table, value);
        changed = GEdit_EditFlags(mask, mask, table, key);
        if (changed) value = GIO_FlagsToText(table, mask);
    } else if (type == "VECTOR") {
        GVector v = GEdit_ReadVector(value);
        changed = GEdit_EditVector(v);
        if (changed) value = GEdit_VectorText(v);
    } else if (type == "ENUM") {
        if (!table) return;
        uint32_t number = GIO_TextToEnum(table, value);
        changed = GEdit_EditEnum(number, number, table, key);
        if (changed) value = GIO_EnumToText(table, number);
    } else {
        changed = GEdit_EditString(key, value, 0);
    }
    if (!changed) return;

    valueItem->SetText(value);
    {
        GListResource list(mPropertyList);
        object->LoadMembers(&list);
    }
    SaveObject(mSelection);
    if (key.Equals("CHILDREN")) Reload();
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
    valueItem->SetText(GUIStr());
    {
        GListResource list(mPropertyList);
        object->LoadMembers(&list);
    }
    SaveObject(mSelection);
    if (key.Equals("CHILDREN")) Reload();
}
