#define GUI_SOURCE "libs\\plexa\\gedit\\geditorder.cpp"
// The tab-order and z-order dialogs: one row per child, rows moved with Up and Down (and, for
// tab order, by clicking the objects on the screen); on OK row i gets order number i.
#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gui.h"

namespace {

GListBox* SiblingList(GUI* button) {
    GUI* parent = button ? button->GetParent() : nullptr;
    return parent ? GEdit_ListOf(parent->FindChild("<LIST>")) : nullptr;
}

GUI* RowObject(const GList* list, int row) { return GUI_FromHandle(list->GetItemData(row, 0)); }

GRect ScreenRectOf(const GUI* object) { return object->ClientToScreen(object->GetClientRect()); }

// Moves the row and keeps it selected.
void MoveSelected(GListBox* list, int from, int to) {
    list->MoveRow(from, to);
    const int row = to < 0 ? 0 : to >= list->GetCount() ? list->GetCount() - 1 : to;
    list->DeselectAll();
    list->SetSel(row, true);
}

uint32_t GEdit_PRESSED_TabUp(GUI* button, int, int, int) {
    GListBox* list = SiblingList(button);
    const int row = list ? list->GetCurSel() : -1;
    if (row > 0) MoveSelected(list, row, row - 1);
    return 0;
}

uint32_t GEdit_PRESSED_TabDown(GUI* button, int, int, int) {
    GListBox* list = SiblingList(button);
    const int row = list ? list->GetCurSel() : -1;
    if (row >= 0) MoveSelected(list, row, row + 1);
    return 0;
}

// The button handlers, bound by name only while a dialog of this file is created.
struct OrderButtons {
    GEventBinding up{&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_TabUp",
                     &GEdit_PRESSED_TabUp, 0};
    GEventBinding down{&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_TabDown",
                       &GEdit_PRESSED_TabDown, 0};
};

void AddRow(GListBox* list, GUI* child) {
    const int row = list->GetCount();
    list->SetItem(GListItem(child->GetName(), child->GetHandle()), row, 0);
    list->SetItem(GListItem(child->GetClassName(), child->GetHandle()), row, 1);
}

// Lists the children of the order (tab: only those with GS_TAB), runs the dialog, and on OK
// numbers the rows' objects and writes the parent's children.
bool RunOrderDialog(GUI* parent, const char* instance, const char* className, int order) {
    GMsgBox* box = GEdit_OpenDialog(instance, className, GUIStr());
    if (!box) return false;
    GListBox* list = GEdit_ListOf(box->FindChild("<LIST>"));
    if (!list) {
        GUI_Destroy(box);
        return false;
    }
    for (uint32_t i = 0; i < parent->GetChildCount(); ++i) {
        GUI* child = parent->GetChild(int(i), order);
        if (child && (order == GUI_ORDER_Z || (child->GetStyle() & GS_TAB))) AddRow(list, child);
    }
    if (order == GUI_ORDER_TAB) list->SetSel(0, true);
    const bool accepted = box->RunModal(nullptr) == GDIALOG_EXIT_OK;
    if (accepted) {
        for (int row = 0; row < list->GetCount(); ++row) {
            GUI* child = RowObject(list, row);
            if (!child) continue;
            if (order == GUI_ORDER_Z)
                child->SetZOrder(row);
            else
                child->SetTabOrder(row);
        }
        parent->SaveChildren(false);
    }
    GUI_Destroy(box);
    return accepted;
}

}  // namespace

void _GTabOrderBox::OnDraw(GDC* dc) {
    GMsgBox::OnDraw(dc);
    GListBox* list = GEdit_ListOf(FindChild("<LIST>"));
    if (!list || !dc) return;
    // The numbers may stand anywhere on the screen.
    dc->PushClip(dc->GetViewRect());
    for (int row = 0; row < list->GetCount(); ++row) {
        GUI* object = RowObject(list, row);
        if (!object) continue;
        GUIStr label;
        label.Format("%d", row + 1);
        GRect text;
        if (!dc->GetTextExtent(label, text)) continue;
        const GRect bounds = ScreenRectOf(object);
        text.x = bounds.x + 5;
        text.y = bounds.y + 5;
        GRect frame = text;
        frame.Inflate(5);
        dc->DrawRect(bounds, GColor(list->IsSelected(row) ? 0xFF00FF00u : 0x9F00FF00u), false);
        dc->DrawRect(frame, GColor(0xFF000000u), true);
        dc->DrawRect(frame, GColor(0xFFFFFFFFu), false);
        dc->DrawText(label, text.x, text.y, GColor(0xFFFFFFFFu), 0);
    }
    dc->PopClip();
}

bool _GTabOrderBox::OnMouseUp(int button, uint32_t modifiers) {
    if (GListBox* list = GEdit_ListOf(FindChild("<LIST>"))) {
        const GPoint at = GUI_GetMousePos();
        const int selected = list->GetCurSel();
        int hit = -1;
        for (int row = 0; row < list->GetCount() && hit < 0; ++row) {
            GUI* object = RowObject(list, row);
            if (object && ScreenRectOf(object).Contains(at)) hit = row;
        }
        // No object under the pointer moves row 0 (the move clamps the row).
        list->MoveRow(hit, selected);
        const int next = selected >= list->GetCount() - 1 ? 0 : selected + 1;
        list->DeselectAll();
        list->SetSel(next, true);
    }
    return GMsgBox::OnMouseUp(button, modifiers);
}

bool GEdit_EditTabOrder(GUI* object) {
    if (!object) return false;
    OrderButtons buttons;
    GEditScopedClass registration("_GTabOrderBox", &_GTabOrderBox::Create, "GMsgBox");
    return RunOrderDialog(object, "Tab_Order", "_GTabOrderBox", GUI_ORDER_TAB);
}

bool GEdit_EditZOrder(GUI* object) {
    if (!object) return false;
    OrderButtons buttons;
    return RunOrderDialog(object, "Z_Order", "GMsgBox", GUI_ORDER_Z);
}
