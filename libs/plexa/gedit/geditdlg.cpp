// Holds the helpers that the editor's dialogs share: scoped class registration, opening a box,
// finding typed children and running simple prompts. The prompts follow one path: open the box,
// look up the child they need, run it modally, read the result and destroy the box. Results are
// read before the destroy because the child controls go with their box. A box that cannot be
// opened, or lacks its needed child, counts as not accepted.
#define GUI_SOURCE "libs\\plexa\\gedit\\geditdlg.cpp"
#include "libs/plexa/gedit/geditdlg.h"

#include <string>

#include "cmn/tarn/file.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gui.h"

const char* const GEdit_DialogFile = "Edit\\EditDialogs.gui";
const char* const GEdit_AccessDenied = "Access Denied: Selected Node Is Read Only";

// ---- scoped registration -------------------------------------------------------------------

GEditScopedClass::GEditScopedClass(const char* name, GUICreateFunc create, const char* baseName) {
    // The registry is given the address of mRecord, so the record must stay in place until the
    // destructor removes it. That is why the class cannot be copied.
    GUI_RegisterClass(&mRecord, name, create, baseName);
}

GEditScopedClass::~GEditScopedClass() { GUI_UnregisterClass(&mRecord); }

// These factories match GUICreateFunc, which lets a GEditScopedClass register a dialog class under
// its name.
GUI* _GEditorFD::Create(GUI* parent) { return new (uint32_t(0), "_GEditorFD") _GEditorFD(parent); }
GUI* _GEditorCD::Create(GUI* parent) { return new (uint32_t(0), "_GEditorCD") _GEditorCD(parent); }
GUI* _GEditorVD::Create(GUI* parent) { return new (uint32_t(0), "_GEditorVD") _GEditorVD(parent); }
GUI* _GEditorFONTD::Create(GUI* parent) { return new (uint32_t(0), "_GEditorFONTD") _GEditorFONTD(parent); }
GUI* _GTabOrderBox::Create(GUI* parent) { return new (uint32_t(0), "_GTabOrderBox") _GTabOrderBox(parent); }

// ---- the common frame ----------------------------------------------------------------------

GMsgBox* GEdit_OpenDialog(const char* instance, const char* className, const GUIStr& text, GUI* parent) {
    // Without a parent of its own the box goes under the current modal object, so a prompt opened
    // from a dialog becomes that dialog's child.
    return GUI_CreateMsgBox(GEdit_DialogFile, instance, className, parent ? parent : GUI_GetModal(), text, GUIStr());
}

GUI* GEdit_FindDialogChild(const GUI* dialog, const char* name, GUIClassId id) {
    return dialog ? GUI_DynamicCast(id, dialog->FindChild(name)) : nullptr;
}

GListBox* GEdit_ListOf(GUI* object) { return static_cast<GListBox*>(GUI_DynamicCast(&GListBox::ClassName, object)); }

const char* GEdit_Narrow(const GUIStr& text) { return text.GetAnsi() ? text.GetAnsi() : ""; }

// The name "OK" with class "GButton" gives "OK.GButton". A name without narrow text leaves just
// ".GButton".
GUIStr GEdit_SectionOf(const GUIStr& name, const char* className) {
    GUIStr section;
    section.Format("%s.%s", GEdit_Narrow(name), className);
    return section;
}

GUIStr GEdit_SectionOf(const GUI* object) { return GEdit_SectionOf(object->GetName(), object->GetClassName()); }

bool GEdit_HasChildNamed(const GUI* parent, const GUIStr& name) {
    for (uint32_t i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(int(i), GUI_ORDER_CREATION)->GetName() == name) return true;
    return false;
}

// Spaces alone are removed; tabs and inner blanks stay, so "  a b " becomes "a b".
void GEdit_Trim(GUIStr& text) {
    text.TrimRight(' ');
    text.TrimLeft(' ');
}

// When the box cannot be opened, list is not written; when the box has no list, it is set to null.
// Callers should test the returned box before using list.
GMsgBox* GEdit_OpenListDialog(const char* instance, const GUIStr& text, GListBox*& list) {
    GMsgBox* box = GEdit_OpenDialog(instance, "GMsgBox", text);
    if (!box) return nullptr;
    list = static_cast<GListBox*>(GEdit_FindDialogChild(box, "<LIST>", &GListBox::ClassName));
    if (!list) {
        GUI_Destroy(box);
        return nullptr;
    }
    return box;
}

// Takes over the box and destroys it, so neither box nor list may be used afterwards. On a cancel
// value is left alone.
bool GEdit_RunNamedChoice(GMsgBox* box, const GList* list, GUIStr& value) {
    const bool accepted = box->RunModal(nullptr) == GDIALOG_EXIT_OK;
    if (accepted) {
        const int row = list->GetCurSel();
        // With no row selected, or a row whose data is 0, an accepted dialog gives an empty value.
        // The caller can thus tell "nothing chosen" from a cancel by the return value.
        value = row >= 0 && list->GetItemData(row, 0) ? list->GetItemText(row, 0) : GUIStr();
    }
    GUI_Destroy(box);
    return accepted;
}

namespace {

// Runs the box once and destroys it; its exit code.
uint32_t RunAndDestroy(GMsgBox* box) {
    const uint32_t code = box->RunModal(nullptr);
    GUI_Destroy(box);
    return code;
}

// Returns 0 when the box cannot be opened. That differs from the accepting code 2, so
// GEdit_Confirm then answers false.
uint32_t ShowBox(const char* instance, const GUIStr& text) {
    GMsgBox* box = GEdit_OpenDialog(instance, "GMsgBox", text);
    return box ? RunAndDestroy(box) : 0;
}

}  // namespace

void GEdit_Message(const GUIStr& text) { ShowBox("Message", text); }

bool GEdit_Confirm(const GUIStr& text) { return ShowBox("Message", text) == GDIALOG_EXIT_OK; }

void GEdit_Help(const GUIStr& text) { ShowBox("Help", text); }

// value is both the starting text and the result, and it is written after an accepted run alone.
// An accepted empty text does replace it.
bool GEdit_EditString(const GUIStr& prompt, GUIStr& value, uint32_t filter, GUI* parent) {
    GMsgBox* box = GEdit_OpenDialog("KeyEdit_STR", "GMsgBox", prompt, parent);
    if (!box) return false;
    auto* edit = static_cast<GEditText*>(GEdit_FindDialogChild(box, "<EDIT>", &GEditText::ClassName));
    if (!edit) {
        // The box is already open at this point, so it has to be destroyed before giving up.
        GUI_Destroy(box);
        return false;
    }
    edit->SetText(value);
    edit->SetFilter(filter);
    const uint32_t code = box->RunModal(nullptr);
    if (code == GDIALOG_EXIT_OK) value = edit->GetText();
    GUI_Destroy(box);
    return code == GDIALOG_EXIT_OK;
}
