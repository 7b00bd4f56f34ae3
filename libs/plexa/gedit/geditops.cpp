#define GUI_SOURCE "libs\\plexa\\gedit\\geditops.cpp"
// The editor's commands on the selection: hooks and command bindings, scripts and help, its
// place in the orders, its class, its name and copies of it.
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/geditor.h"
#include "libs/plexa/gedit/geditree.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gscript.h"
#include "libs/plexa/include/gui/gtree.h"
#include "libs/plexa/include/gui/guser.h"

namespace {

enum { kKey = 0, kValue = 1, kType = 2 };

bool TypeIs(const GList* list, int row, const char* type) {
    const GListItem* item = list->GetItem(row, kType);
    return item && item->GetText().Equals(type);
}

}  // namespace

// ---- hooks, bindings, scripts, help ----------------------------------------------------------

void _GEditor::AddHooks() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!object) return;
    if (IsReadOnly()) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return;
    }
    GMsgBox* box = GEdit_OpenDialog("KeyEdit_HOOK", "GMsgBox", GUIStr(), this);
    if (!box) return;
    auto* list = static_cast<GListBox*>(GEdit_FindDialogChild(box, "<LIST>", &GListBox::ClassName));
    if (!list) {
        GUI_Destroy(box);
        return;
    }
    for (const GEventBinding* b = GUI_GetBindingList(); b; b = b->mNext) {
        if (!object->IsKindOfClass(b->mClass) || object->HasHook(b->mEventId, b->mHandler)) continue;
        const int row = list->GetCount();
        list->SetItem(GListItem(b->mHandlerName ? b->mHandlerName : "", uint32_t(uintptr_t(b))), row, 0);
        list->SetItem(GListItem(b->mEventName ? b->mEventName : ""), row, 1);
    }
    list->Sort(0, &GList::CompareNoCase, nullptr);
    if (box->RunModal(nullptr) == GDIALOG_EXIT_OK) {
        for (int row = 0; row < list->GetCount(); ++row) {
            const GListItem* item = list->GetItem(row, 0);
            const auto* b = item ? reinterpret_cast<const GEventBinding*>(uintptr_t(item->mData)) : nullptr;
            if (b && (item->mFlags & GLI_CHECKED)) object->AddHook(b->mEventId, b->mHandler);
        }
        SaveObject(mSelection);
        RefreshProperties();
    }
    GUI_Destroy(box);
}

void _GEditor::DeleteHook() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!mPropertyList || !object) return;
    if (IsReadOnly()) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return;
    }
    const int row = mPropertyList->GetCurSel();
    if (row < 0) return;
    const GListItem* key = mPropertyList->GetItem(row, kKey);
    if (!key || !mPropertyList->GetItem(row, kValue) || !TypeIs(mPropertyList, row, "HOOK")) return;
    const GUIStr file = object->GetParentFile();
    if (file.IsEmpty() || !mScreen) return;
    GResourceFile resources(file);
    resources.SetSection(GEdit_SectionOf(object));
    GUIStr name(key->GetText());
    resources.DeleteKey(GEdit_Narrow(name));
    mScreen->ForEachChild(&GEdit_ReloadCopiesVisit, object, &resources, nullptr);
    RefreshProperties();
}

void _GEditor::RemovePropertyKeys(GUI* object, const char* type) {
    const GUIStr file = object->GetParentFile();
    if (file.IsEmpty() || !mPropertyList) return;
    GResourceFile resources(file);
    resources.SetSection(GEdit_SectionOf(object));
    for (int row = 0; row < mPropertyList->GetCount(); ++row) {
        const GListItem* key = mPropertyList->GetItem(row, kKey);
        if (!key || !mPropertyList->GetItem(row, kValue) || !TypeIs(mPropertyList, row, type)) continue;
        GUIStr name(key->GetText());
        resources.DeleteKey(GEdit_Narrow(name));
    }
}

void _GEditor::EditHooks() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!object || object->GetName().IsEmpty()) return;
    if (IsReadOnly()) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return;
    }
    if (!GEdit_EditEventHandlers(object)) return;
    RemovePropertyKeys(object, "HOOK");
    SaveObject(mSelection);
    RefreshProperties();
}

void _GEditor::EditCommands() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!object || object->GetName().IsEmpty()) return;
    if (IsReadOnly()) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return;
    }
    if (!GEdit_EditCommandBindings(object)) return;
    RemovePropertyKeys(object, "CMD");
    SaveObject(mSelection);
    RefreshProperties();
}

void _GEditor::TriggerScript() {
    auto* script = static_cast<GScript*>(GUI_DynamicCast(&GScript::ClassName, GUI_FromHandle(mSelection)));
    if (!script) {
        GEdit_Message(GUIStr("This is not a GScript object"));
        return;
    }
    script->PostEvent(script->IsRunning() ? SCREVENT_STOP : SCREVENT_TRIGGER, 0, 0);
}

void _GEditor::ShowHelp() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!object || object == mScreen) return;
    GEdit_Help(object->GetHelp());
}

// ---- layout, orders, class ----------------------------------------------------------------

void _GEditor::ApplyLayout() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!object || object == mScreen) return;
    if (IsReadOnly()) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return;
    }
    uint32_t flags = 0;
    if (!GEdit_EditFlags(0, flags, GUI_LayoutTable, GUIStr("Layout"))) return;
    object->OnLayout(flags);
    SaveObject(mSelection);
    UpdateMarquee();
    RefreshProperties();
}

void _GEditor::MoveToTop() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!object) return;
    if (IsReadOnly()) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return;
    }
    object->BringToTop();
    RenumberChildren(object->GetParent());
    SaveObject(mSelection);
    RefreshProperties();
}

void _GEditor::MoveToBottom() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!object) return;
    if (IsReadOnly()) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return;
    }
    object->SendToBottom();
    RenumberChildren(object->GetParent());
    SaveObject(mSelection);
    RefreshProperties();
}

namespace {

// The selection when it has children held in a file of its own; "No Children" otherwise.
GUI* OrderedParent(uint32_t handle) {
    GUI* object = GUI_FromHandle(handle);
    const GUIStr* file = object ? object->GetChildrenFile() : nullptr;
    if (!object || !object->GetChildCount() || !file || file->IsEmpty()) {
        GEdit_Message(GUIStr("No Children"));
        return nullptr;
    }
    return object;
}

}  // namespace

void _GEditor::EditZOrder() {
    GUI* object = OrderedParent(mSelection);
    if (!object) return;
    GEdit_EditZOrder(object);
    std::vector<uint32_t> children;
    for (uint32_t i = 0; i < object->GetChildCount(); ++i)
        if (GUI* child = object->GetChild(int(i), GUI_ORDER_Z)) children.push_back(child->GetHandle());
    for (uint32_t child : children) SaveObject(child);
}

void _GEditor::EditTabOrder() {
    GUI* object = OrderedParent(mSelection);
    if (object) GEdit_EditTabOrder(object);
}

void _GEditor::ChangeClass() {
    GUI* object = GUI_FromHandle(mSelection);
    if (!object || object == mScreen || IsReadOnly()) return;
    const GUIStr className = GEdit_SelectClass(GUIStr("New Type"));
    if (className.IsEmpty() || className.Equals(object->GetClassName())) return;
    const GUIStr file = object->GetParentFile();
    if (!file.IsEmpty()) {
        GResourceFile resources(file);
        resources.SetSection(GEdit_SectionOf(object));
        GUIStr newClass(className);
        resources.RenameSection(GEdit_Narrow(GEdit_SectionOf(object->GetName(), GEdit_Narrow(newClass))));
    }
    Reload();
}

// ---- rename and copy -----------------------------------------------------------------------

GUIStr _GEditor::RenameOrCopyFile(GUI* object) {
    if (!object || object == mScreen || !object->GetParent()) return GUIStr();
    if (IsReadOnly()) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return GUIStr();
    }
    const char* className = object->GetClassName();
    if (!className || !*className) return GUIStr();
    return object->GetParentFile();
}

GUIStr _GEditor::AskNewName(GUI* object, const char* prompt, const GUIStr& start) {
    GUI* parent = object->GetParent();
    GUIStr name(start);
    for (;;) {
        if (!GEdit_EditString(GUIStr(prompt), name, 0)) return GUIStr();
        // Checked as typed and again once trimmed: blanks may hide a sibling's name.
        GUIStr trimmed(name);
        GEdit_Trim(trimmed);
        if (GEdit_HasChildNamed(parent, name) || (!trimmed.IsEmpty() && GEdit_HasChildNamed(parent, trimmed))) {
            GUIStr question(name);
            question.Append(" already found in ");
            question.Append(parent->GetName());
            if (!GEdit_Confirm(question)) return GUIStr();
            name = GUIStr();
            continue;
        }
        if (!trimmed.IsEmpty()) return trimmed;
        if (!GEdit_Confirm(GUIStr("Invalid Name"))) return GUIStr();
        name = GUIStr();
    }
}

void _GEditor::Rename() {
    GUI* object = GUI_FromHandle(mSelection);
    const GUIStr file = RenameOrCopyFile(object);
    if (file.IsEmpty()) return;
    const GUIStr name = AskNewName(object, "Rename Instance", object->GetName());
    if (name.IsEmpty()) return;
    GResourceFile resources(file);
    resources.SetSection(GEdit_SectionOf(object));
    const GUIStr renamed = GEdit_SectionOf(name, object->GetClassName());
    resources.RenameSection(GEdit_Narrow(renamed));
    if (resources.GetSectionName() == renamed) {
        object->SetName(name);
        GTreeItem* item = mTree ? mTree->GetItem(mTree->GetCurSel()) : nullptr;
        if (item && item->GetData() == object->GetHandle()) item->SetText(GEdit_TreeItemText(object));
    }
    UpdateSelectionLabel();
}

void _GEditor::CopyAs() {
    GUI* object = GUI_FromHandle(mSelection);
    const GUIStr file = RenameOrCopyFile(object);
    if (file.IsEmpty() || !mPropertyList) return;
    const GUIStr name = AskNewName(object, "Name Instance", GUIStr());
    if (name.IsEmpty()) return;
    GUI* parent = object->GetParent();
    GUI* copy = GUI_Create(nullptr, GEdit_Narrow(name), object->GetClassName(), parent);
    if (!copy) return;
    {
        GListResource list(mPropertyList);
        copy->LoadMembers(&list);
    }
    copy->SetName(name);
    copy->BringToTop();
    copy->SetTabOrder(0);
    {
        GResourceFile resources(file);
        resources.SetSection(GEdit_SectionOf(name, copy->GetClassName()));
        copy->SaveMembers(&resources);
        resources.Flush();
    }
    RenumberChildren(parent);
    Reload();
}
