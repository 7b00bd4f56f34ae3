// Shows an object's bindings as a list with check marks, runs the dialog and writes the marks back
// to the object. Both editors fill the list first and touch the object only after OK, so
// cancelling changes nothing. Each row's first item carries the event or binding it stands for in
// its data, so the rows can be sorted freely and still be matched afterwards. The box is destroyed
// last, because the list is read after the modal run.
#define GUI_SOURCE "libs\\plexa\\gedit\\geditbind.cpp"
// The editors of an object's command bindings and named event handlers.
#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gui.h"

namespace {

// A missing item counts as unchecked.
bool IsChecked(const GListItem* item) { return item && (item->mFlags & GLI_CHECKED); }

void SetChecked(GListItem* item, bool on) {
    if (item) item->mFlags = on ? item->mFlags | GLI_CHECKED : item->mFlags & ~uint32_t(GLI_CHECKED);
}

// Checking "Add New..." picks an event and a command and lists the pair: in the event's row
// when it has one, else in a new row at the end.
uint32_t GEdit_CHECKED_AddBinding(GUI* object, int, int p1, int) {
    GListBox* list = GEdit_ListOf(object);
    // The low 16 bits of p1 give the row. Checking any row but the first is an ordinary check mark
    // and needs no work here.
    if (!list || (p1 & 0xFFFF) != 0) return 0;
    // The first row serves as a button: clearing its mark at once lets it be checked again,
    // whether or not a pair is picked.
    SetChecked(list->GetItem(0, 0), false);
    GUIStr eventName;
    const uint32_t event = GEdit_SelectEvent(eventName);
    if (!event || eventName.IsEmpty()) return 0;
    const GUIStr command = GEdit_SelectCommand();
    if (command.IsEmpty()) return 0;
    // Starts below "Add New...". If no row has the event, the loop ends at the row count, which is
    // the index of the new last row.
    int row = 1;
    while (row < list->GetCount() && list->GetItemData(row, 0) != event) ++row;
    GListItem item(eventName, event);
    // The pair is listed as checked, so OK will bind it; until then the object is unchanged.
    item.mFlags = GLI_CHECKED;
    list->SetItem(item, row, 0);
    list->SetItem(GListItem(command), row, 1);
    list->DeselectAll();
    return 0;
}

}  // namespace

// Returns whether the dialog ended with OK, even if no binding was changed.
bool GEdit_EditCommandBindings(GUI* object) {
    if (!object) return false;
    GListBox* list = nullptr;
    GMsgBox* box = GEdit_OpenListDialog("KeyEdit_HOOK", GUIStr("Command Bindings"), list);
    if (!box) return false;
    list->AddHook(LEVENT_CHECKED, &GEdit_CHECKED_AddBinding);
    for (const GEventName* e = GUI_GetEventList(); e; e = e->mNext) {
        const uint32_t command = object->GetCommandHook(int(e->mId));
        const char* name = command ? GUI_GetCommandName(command) : nullptr;
        // A command without a known name cannot be shown; it stays bound.
        if (!name) continue;
        const int row = list->GetCount();
        GListItem item(e->mName, e->mId);
        item.mFlags = GLI_CHECKED;
        list->SetItem(item, row, 0);
        list->SetItem(GListItem(name), row, 1);
    }
    list->Sort(0, &GList::CompareNoCase, nullptr);
    // Inserted after sorting, so that "Add New..." stays at row 0, where the check handler and the
    // loop below expect it.
    list->InsertRow(0);
    list->SetItem(GListItem("Add New..."), 0, 0);
    const uint32_t code = box->RunModal(nullptr);
    if (code == GDIALOG_EXIT_OK) {
        for (int row = 1; row < list->GetCount(); ++row) {
            const GListItem* event = list->GetItem(row, 0);
            const GListItem* command = list->GetItem(row, 1);
            if (!event || !event->mData || !command) continue;
            // A copy is made because MakeNarrow works on the string itself, and the list's own
            // text should stay as it is.
            GUIStr name(command->GetText());
            const bool named = name.MakeNarrow() && name.GetAnsi();
            // An unchecked row, or a name that cannot be made narrow, passes null in place of a
            // command.
            object->AddCommandHook(int(event->mData), IsChecked(event) && named ? name.GetAnsi() : nullptr);
        }
    }
    GUI_Destroy(box);
    return code == GDIALOG_EXIT_OK;
}

// Unlike the command editor, returns true only if at least one handler was added or taken off.
bool GEdit_EditEventHandlers(GUI* object) {
    if (!object) return false;
    GListBox* list = nullptr;
    GMsgBox* box = GEdit_OpenListDialog("KeyEdit_HOOK", GUIStr(), list);
    if (!box) return false;
    for (const GEventBinding* b = GUI_GetBindingList(); b; b = b->mNext) {
        // Only handlers registered for the object's class or one of its base classes are offered.
        if (!object->IsKindOfClass(b->mClass)) continue;
        const int row = list->GetCount();
        GListItem item(b->mHandlerName ? b->mHandlerName : "", uint32_t(uintptr_t(b)));
        // The mark shows what is hooked now, so leaving a row alone means no change.
        if (object->HasHook(b->mEventId, b->mHandler)) item.mFlags = GLI_CHECKED;
        list->SetItem(item, row, 0);
        list->SetItem(GListItem(b->mEventName ? b->mEventName : ""), row, 1);
    }
    list->Sort(0, &GList::CompareNoCase, nullptr);
    bool changed = false;
    if (box->RunModal(nullptr) == GDIALOG_EXIT_OK) {
        for (int row = 0; row < list->GetCount(); ++row) {
            const GListItem* item = list->GetItem(row, 0);
            const auto* b = item ? reinterpret_cast<const GEventBinding*>(uintptr_t(item->mData)) : nullptr;
            if (!b) continue;
            // The hook is looked up again for each row, so only rows whose mark differs from the
            // object's present state are applied.
            const bool hooked = object->HasHook(b->mEventId, b->mHandler);
            if (IsChecked(item) && !hooked) {
                object->AddHook(b->mEventId, b->mHandler);
                changed = true;
            } else if (!IsChecked(item) && hooked) {
                object->AddHook(b->mEventId, nullptr);
                changed = true;
            }
        }
    }
    GUI_Destroy(box);
    return changed;
}
