#define GUI_SOURCE "libs\\plexa\\gedit\\geditor.cpp"
#include "libs/plexa/gedit/geditor.h"

#include <cstdio>

#include "libs/plexa/gedit/gedit.h"
#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gmarquee.h"
#include "libs/plexa/include/gui/gmenu.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/include/gui/gtree.h"

namespace {

enum { kScanEscape = 0x01, kScanInsert = 0xD2, kScanDelete = 0xD3 };

// Registered for the whole run, so the editor's layout can create both.
struct EditorClasses {
    GClassReg desktop, window;
    EditorClasses() {
        GUI_RegisterClass(&desktop, "_GEditorDT", &_GEditorDT::Create, "GWidget");
        GUI_RegisterClass(&window, "_GEditor", &_GEditor::Create, "GWidget");
    }
} gEditorClasses;

template <class T>
T* FindAs(const GUI* parent, const char* name) {
    return parent ? static_cast<T*>(GUI_DynamicCast(&T::ClassName, parent->FindChild(name))) : nullptr;
}

struct TreeMenuRow {
    const char* text;
    const char* help;
};
const TreeMenuRow kTreeMenu[] = {
    {"Delete", "Delete object and descendants"}, {"Add", "Add a new child"},
    {"Rename", "Rename object"},                 {"Save As", "Save descendants to another file"},
    {"Copy", "Copy object to another name"},     {"Copy from file", "Import an object from another file"},
    {"Make root", "Open as root of tree"},
};

}  // namespace

GUI* _GEditorDT::Create(GUI* parent) { return new (uint32_t(0), "_GEditorDT") _GEditorDT(parent); }
GUI* _GEditor::Create(GUI* parent) { return new (uint32_t(0), "_GEditor") _GEditor(parent); }

// ---- desktop -------------------------------------------------------------------------------

void _GEditorDT::OnDraw(GDC* dc) {
    GUI::OnDraw(dc);
    if (!gEditor || !dc || gEditor->GetBackground().mValue == 0) return;
    // The colour is always painted opaque: an alpha of 0 would hide the choice.
    dc->DrawRect(dc->GetViewRect(), GColor(gEditor->GetBackground().mValue | 0xFF000000u), true);
}

bool _GEditorDT::OnSysKeyDown(int key, uint32_t) {
    if (key == kScanEscape && IsInModalTree()) Exit(GDIALOG_EXIT_CANCEL);
    return false;
}

// ---- editor window -------------------------------------------------------------------------

void _GEditor::FindWorkingChildren() {
    mMarquee = FindAs<GMarquee>(this, "<EditMarquee>");
    mObjectMenu = FindAs<GMenu>(this, "<MarqueeMenu>");
    mTreePanel = FindAs<GWidget>(this, "<TreePanel>");
    if (!mTreePanel) return;
    mTree = FindAs<GTree>(mTreePanel, "<TreeCtrl>");
    mSelectionLabel = FindAs<GText>(mTreePanel, "<READONLY>");
    mTreeMenu = FindAs<GMenu>(mTreePanel, "<MENU>");
    GListBox* properties = FindAs<GListBox>(mTreePanel, "<EditProperties>");
    mPropertyList = properties;
    mMarqueeButton = FindAs<GButton>(mTreePanel, "<EditMarqueeButton>");
}

void _GEditor::FillTreeMenu() {
    if (!mTreeMenu) return;
    mTreeMenu->mMenuStyle = MS_ITEMTOOLTIPS;
    for (const TreeMenuRow& row : kTreeMenu) {
        const uint32_t id = mTreeMenu->AddItem(GUIStr(row.text), 0, 0);
        mTreeMenu->SetItemTip(id, GUIStr(row.help));
    }
}

void _GEditor::OnBegin() {
    FindWorkingChildren();
    FillTreeMenu();
    mScreen = static_cast<GWidget*>(GUI_DynamicCast(&GWidget::ClassName, FindSibling(GUIStr("The Screen"))));
    if (mScreen) {
        if (GDC* dc = GetDC()) mScreen->SetBounds(dc->GetViewRect());
        else mScreen->SetBounds(GUI_GetViewRect());
        mScreen->SetBegun(true);
    }
    CheckMemory();
    GWidget::OnBegin();
}

bool _GEditor::OnKeyDown(int key, uint32_t modifiers) {
    if (key == kScanInsert) {
        AddChild();
        return true;
    }
    if (key == kScanDelete) {
        DeleteSelection();
        return true;
    }
    return GWidget::OnKeyDown(key, modifiers);
}

void _GEditor::OnDraw(GDC* dc) {
    if (!mDragging || !dc) return;
    GRect band = mDragRect;
    band.Normalize();
    dc->DrawRect(band, GColor(0x7F00FF00u), false);
}

void _GEditor::TestScreen() {
    EnableAndShow(false);
    if (mScreen && !mScreen->IsInModalTree()) {
        mScreen->EnableAndShow(true);
        mScreen->OnLayout(LAYOUT_SIZETOVIEW);
        mScreen->FocusFirstChild();
        mScreen->RunModal(nullptr);
        mScreen->ModifyStyle(GS_MODAL, 0);
        mScreen->EnableAndShow(true);
        mScreen->OnLayout(LAYOUT_SIZETOVIEW);
    }
    EnableAndShow(true);
    FocusFirstChild();
}

void _GEditor::EditBackground() {
    GColor result(0u);
    if (GEdit_EditColor(GUIStr("GEDIT Background"), mBackground, result)) mBackground = result;
}

bool _GEditor::Quit() {
    if (!GEdit_Confirm(GUIStr("Quit GEDIT?"))) return false;
    if (mScreen && !mFileName.IsEmpty()) mScreen->SaveChildren(true);
    return true;
}

void _GEditor::Reload() {}

void _GEditor::CheckMemory() {
    if (GUI_GetFreeMemoryRatio() < 0.25f) GEdit_Message(GUIStr("Memory Low"));
}

GUIStr _GEditor::GetSelectedPropertyType() const {
    if (!mPropertyList) return GUIStr();
    const int row = mPropertyList->GetCurSel();
    if (row < 0) return GUIStr();
    const GListItem* type = mPropertyList->GetItem(row, 2);
    return type ? type->GetText() : GUIStr();
}

// ---- marquee and grid ----------------------------------------------------------------------

bool _GEditor::CanUseMarquee() const {
    GUI* selection = GUI_FromHandle(mSelection);
    if (!selection || mReadOnly || selection == mScreen) return false;
    return !selection->HasLayout(LAYOUT_SIZETOPARENT, true);
}

bool _GEditor::IsMarqueeOn() const { return mMarquee && mMarquee->IsEnabled(); }

void _GEditor::SetMarqueeOn(bool on) {
    if (!CanUseMarquee() || IsMarqueeOn() == on) return;
    if (mMarquee) mMarquee->Enable(on);
    if (mMarqueeButton) mMarqueeButton->SetCheck(on ? 1 : 0);
}

void _GEditor::EditGrid() {
    GUIStr text;
    text.Format("[ %d, %d ]", int(mGrid.cx), int(mGrid.cy));
    if (!GEdit_EditString(GUIStr("Grid Settings"), text, FILTER_FORNUMBER)) return;
    const char* typed = text.GetAnsi();
    int width = mGrid.cx, height = mGrid.cy;
    // A value that does not read keeps the one before it.
    if (typed && *typed) std::sscanf(typed, "[ %d , %d ]", &width, &height);
    mGrid.cx = width < 1 ? 1 : width;
    mGrid.cy = height < 1 ? 1 : height;
}
