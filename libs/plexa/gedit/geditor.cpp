// Runs the window of the layout editor and the desktop painted behind it. When the window starts,
// it finds its controls by name and fills the tree menu; from then on the commands work on one
// selected object, kept as a handle. Select is the path a change of selection takes: it settles
// whether the object's file can be written, then refreshes the label, the property list and the
// marquee. NoteEdited marks the parent of an edited object, and Quit writes again the children
// files of objects so marked. Reload must come after a file name is set, and it drops the marks
// along with the old objects.
#define GUI_SOURCE "libs\\plexa\\gedit\\geditor.cpp"
#include "libs/plexa/gedit/geditor.h"

#include <cstdio>

#include "libs/plexa/gedit/gedit.h"
#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/geditree.h"
#include "cmn/tarn/file.h"
#include "libs/plexa/include/gui/gio.h"
#include "port/win/file.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gmarquee.h"
#include "libs/plexa/include/gui/gmenu.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/include/gui/gtree.h"

namespace {

enum { kScanEscape = 0x01, kScanInsert = 0xD2, kScanDelete = 0xD3 };

// Registered for the whole run, so the editor's layout can create both.
struct EditorClasses {
    // The records are registered by address, so they live in a static object that stays in place
    // for the run.
    GClassReg desktop, window;
    EditorClasses() {
        GUI_RegisterClass(&desktop, "_GEditorDT", &_GEditorDT::Create, "GWidget");
        GUI_RegisterClass(&window, "_GEditor", &_GEditor::Create, "GWidget");
    }
} gEditorClasses;

struct TreeMenuRow {
    const char* text;
    const char* help;
};
// The order is a contract with TreeMenu: a row's index plus one is its case there, so "Make root"
// at index 6 is case 7. Moving a row means renumbering the cases.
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
    // The whole value is tested, so 0 means that no colour was chosen and nothing is painted,
    // while opaque black (0xFF000000) is drawn.
    if (!gEditor || !dc || gEditor->GetBackground().mValue == 0) return;
    // The colour is always painted opaque: an alpha of 0 would hide the choice.
    dc->DrawRect(dc->GetViewRect(), GColor(gEditor->GetBackground().mValue | 0xFF000000u), true);
}

// The key is reported as not handled even when it ends a run. With no modal run there is nothing
// to exit.
bool _GEditorDT::OnSysKeyDown(int key, uint32_t) {
    if (key == kScanEscape && IsInModalTree()) Exit(GDIALOG_EXIT_CANCEL);
    return false;
}

// ---- editor window -------------------------------------------------------------------------

void _GEditor::FindWorkingChildren() {
    mMarquee = GEdit_ChildAs<GMarquee>(this, "<EditMarquee>");
    mObjectMenu = GEdit_ChildAs<GMenu>(this, "<MarqueeMenu>");
    mTreePanel = GEdit_ChildAs<GWidget>(this, "<TreePanel>");
    // The five controls below are looked up inside the panel. Without it their pointers keep their
    // null start values, which the methods using them here test for.
    if (!mTreePanel) return;
    mTree = GEdit_ChildAs<GTree>(mTreePanel, "<TreeCtrl>");
    mSelectionLabel = GEdit_ChildAs<GText>(mTreePanel, "<READONLY>");
    mTreeMenu = GEdit_ChildAs<GMenu>(mTreePanel, "<MENU>");
    // Looked up as a GListBox but kept as a GList pointer; the conversion needs the full class
    // from glistbox.h, since the header only declares GList.
    GListBox* properties = GEdit_ChildAs<GListBox>(mTreePanel, "<EditProperties>");
    mPropertyList = properties;
    mMarqueeButton = GEdit_ChildAs<GButton>(mTreePanel, "<EditMarqueeButton>");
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
    // The controls must be found before the menu is filled, because FillTreeMenu returns at once
    // while mTreeMenu is null.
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

// Both keys count as handled even if the command finds nothing to do, so they do not reach the
// base class.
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
    // A drag up or left gives a negative width or height. The copy is normalized so that mDragRect
    // itself keeps the point where the drag began.
    GRect band = mDragRect;
    band.Normalize();
    dc->DrawRect(band, GColor(0x7F00FF00u), false);
}

// Hides the editor and blocks in RunModal until the screen exits, for instance by Escape on the
// desktop. A screen already in a modal tree is not run a second time. Afterwards the modal style
// is removed and the screen is shown and laid out again, so that editing continues over it.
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
    if (!GEdit_EditColor(GUIStr("GEDIT Background"), mBackground, result)) return;
    mBackground = result;
    // The label picks its colours by the brightness of the background, so it has to be redone
    // here.
    UpdateSelectionLabel();
}

// False means the user declined, and nothing is written. Without a screen or a file name the
// answer is true with no save.
bool _GEditor::Quit() {
    if (!GEdit_Confirm(GUIStr("Quit GEDIT?"))) return false;
    if (mScreen && !mFileName.IsEmpty()) SaveEditedFiles(mScreen);
    return true;
}

void _GEditor::NoteEdited(GUI* object) {
    // The parent is marked, not the object, because an object's section lies in its parent's
    // children file. The screen's own children therefore mark the screen.
    if (object && object->GetParent()) mEditedFiles.insert(object->GetParent()->GetHandle());
}

// Walks down from the object, writing a marked object's file before those below it. An edit of an
// object under a panel with its own file marks the panel, so that file is written and the one
// above is left alone. The walk stops at an object without a name or a children file, and nothing
// below it is reached.
void _GEditor::SaveEditedFiles(GUI* object) {
    if (!object || object->GetName().IsEmpty() || !object->GetChildrenFile()) return;
    if (mEditedFiles.count(object->GetHandle())) object->SaveChildren(false);
    for (uint32_t i = 0; i < object->GetChildCount(); ++i) SaveEditedFiles(object->GetChild(int(i), GUI_ORDER_CREATION));
}

void _GEditor::Reload() {
    if (!mScreen || mFileName.IsEmpty()) return;
    mScreen->ClearChildLists();
    if (GDC* dc = GetDC()) dc->ResetShapes();
    mScreen->LoadChildrenFrom(mFileName.GetAnsi());
    // The marks are handles of objects just discarded, and the new ones match their files, so a
    // later quit has nothing to write for them.
    mEditedFiles.clear();
    BuildTree(mScreen);
    Select(mScreen->GetHandle());
    CheckMemory();
}

void _GEditor::CheckMemory() {
    if (GUI_GetFreeMemoryRatio() < 0.25f) GEdit_Message(GUIStr("Memory Low"));
}


// ---- marquee and grid ----------------------------------------------------------------------

bool _GEditor::CanUseMarquee() const {
    GUI* selection = GUI_FromHandle(mSelection);
    if (!selection || mReadOnly || selection == mScreen) return false;
    return !selection->HasLayout(LAYOUT_SIZETOPARENT, true);
}

bool _GEditor::IsMarqueeOn() const { return mMarquee && mMarquee->IsEnabled(); }

void _GEditor::SetMarqueeOn(bool on) {
    // Switching off passes the same test as switching on. UpdateMarquee disables the marquee
    // directly, so it works for a read-only selection too.
    if (!CanUseMarquee() || IsMarqueeOn() == on) return;
    if (mMarquee) mMarquee->Enable(on);
    if (mMarqueeButton) mMarqueeButton->SetCheck(on ? 1 : 0);
}

void _GEditor::EditGrid() {
    GUIStr text;
    text.Format("[ %d, %d ]", int(mGrid.cx), int(mGrid.cy));
    if (!GEdit_EditString(GUIStr("Grid Settings"), text, FILTER_FORNUMBER)) return;
    const char* typed = text.GetAnsi();
    // Starting from the current steps lets a partial entry work: "[ 16" changes the width and
    // keeps the height. Spaces are optional, but without the opening bracket neither number is
    // read.
    int width = mGrid.cx, height = mGrid.cy;
    // A value that does not read keeps the one before it.
    if (typed && *typed) std::sscanf(typed, "[ %d , %d ]", &width, &height);
    // A step below 1 becomes 1, as no multiple can be taken of zero.
    mGrid.cx = width < 1 ? 1 : width;
    mGrid.cy = height < 1 ? 1 : height;
}

// ---- selection -----------------------------------------------------------------------------

namespace {

// Writable: a loose file of the layout data folder without write protection. A file only in an
// archive, or missing, is not.
bool IsWritableLayoutFile(const GUIStr& file) {
    if (file.IsEmpty() || !file.GetAnsi()) return false;
    std::string path = GIO_GetDataPath() ? GIO_GetDataPath() : "";
    // The two parts are joined without a separator, so the data path has to end with one.
    path += file.GetAnsi();
    if (!FILE_exists(path.c_str())) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // 0xFFFFFFFF is what the Windows call returns on failure, so it is ruled out before the flag
    // is read.
    return attributes != 0xFFFFFFFFu && !(attributes & FILE_ATTRIBUTE_READONLY);
}

}  // namespace

void _GEditor::Select(uint32_t handle) {
    GUI* object = GUI_FromHandle(handle);
    if (!object) return;
    const GUIStr* own = object->GetChildrenFile();
    // The screen is judged by the file holding its children, other objects by their parent's file,
    // where their section lies. The result is stored before the refreshes below because the
    // label's colour and the marquee button depend on it.
    const GUIStr file = object == mScreen ? (own ? *own : GUIStr()) : object->GetParentFile();
    mReadOnly = IsWritableLayoutFile(file) ? 0 : 1;
    if (!mPropertyList || !mMarquee) return;
    mSelection = handle;
    UpdateSelectionLabel();
    RefreshProperties();
    UpdateMarquee();
}

void _GEditor::UpdateSelectionLabel() {
    GUI* selection = GUI_FromHandle(mSelection);
    if (!selection || !mSelectionLabel) return;
    GUIStr label("ROOT...");
    if (selection != mScreen) {
        label = selection->GetName();
        label.Append(".");
        label.Append(selection->GetClassName());
    }
    mSelectionLabel->SetText(label);
    // Dark red and black read on a light backdrop; on a dark one (the unpainted desktop is black)
    // the label takes their light counterparts.
    const uint32_t back = mBackground.mValue;
    // Weighted brightness from 0 to 255, with alpha ignored; the weights add up to 1000. For
    // 0x123456 it is (18*299 + 52*587 + 86*114) / 1000 = 45, below 128, so the light colours are
    // used.
    const uint32_t luma = ((back >> 16 & 0xFF) * 299 + (back >> 8 & 0xFF) * 587 + (back & 0xFF) * 114) / 1000;
    if (luma >= 128)
        mSelectionLabel->SetColor(GColor(mReadOnly ? 0xFF8F0000u : 0xFF000000u));
    else
        mSelectionLabel->SetColor(GColor(mReadOnly ? 0xFFFF8F8Fu : 0xFFFFFFFFu));
}

void _GEditor::SelectInTree(uint32_t handle) {
    if (!mTree) return;
    GTreeItem* root = mTree->GetItemRoot();
    GTreeItem* item = GEdit_FindTreeItem(root, handle);
    if (!item) return;
    // The row number depends on which items are open, so the tree is collapsed, the ancestors
    // opened and the layout updated before the row is asked for.
    root->CollapseAll();
    for (GTreeItem* up = item->GetParent(); up; up = up->GetParent()) up->Expand(true);
    mTree->UpdateLayout();
    mTree->SetCurSel(mTree->GetRowOfID(item->GetID()), true);
    Select(handle);
}

void _GEditor::TreeMenu() {
    if (!mTreeMenu || !mTree || !mSelection || mTree->GetCurSel() < 0) return;
    mTreeMenu->AddHook(MEVENT_UPDATEMENUITEM, &GEdit_UPDATEMENUITEM_TreeMenu);
    const uint32_t chosen = mTreeMenu->PopupAt(GUI_GetMousePos());
    if (!chosen) return;
    // The popup returns an item id, which has to be turned into a position first.
    switch (mTreeMenu->FindItemIndex(chosen) + 1) {
    case 1: DeleteSelection(); break;
    case 2: AddChild(); break;
    case 3: Rename(); break;
    case 4: SaveChildrenAs(); break;
    case 5: CopyAs(); break;
    case 6: CopyFromFile(); break;
    case 7: OpenSelectionFile(); break;
    default: break;
    }
}

// The root item is kept and relabelled while the rows below it are deleted and made anew, so
// pointers to those rows do not survive a call. The root row stands for the screen whatever object
// is passed in.
void _GEditor::BuildTree(GUI* root) {
    if (!mTree || !root) return;
    GTreeItem* top = mTree->GetItemRoot();
    GUIStr text("----------The Screen----------(");
    if (mScreen && mScreen->GetChildrenFile()) text.Append(*mScreen->GetChildrenFile());
    text.Append(")");
    top->SetData(mScreen ? mScreen->GetHandle() : 0);
    top->SetText(text);
    top->DeleteChildren();
    root->ForEachChild(&GEdit_AddTreeItemsVisit, top, nullptr, nullptr);
    top->Sort(&GEdit_CompareTreeItems, true);
    top->Expand(false);
    mTree->UpdateLayout();
    mTree->SetCurSel(0, true);
}

void _GEditor::UpdateMarquee() {
    GUI* selection = GUI_FromHandle(mSelection);
    if (selection && mMarquee && mMarqueeButton) {
        // An object that shrinks to fit its content has no size of its own to drag, so it can only
        // be moved.
        mMarquee->mMQStyle = selection->HasLayout(LAYOUT_SHRINKTOFIT, true) ? MQS_MOVE : MQS_MOVE | MQS_SIZE;
        // A new selection starts with the marquee off and the button unchecked; the button is
        // usable only if CanUseMarquee allows it.
        mMarquee->Enable(false);
        mMarqueeButton->SetCheck(0);
        mMarqueeButton->Enable(CanUseMarquee());
        mMarquee->SetRect(selection->ClientToScreen(selection->GetClientRect()));
    } else if (!selection && mMarquee) {
        mMarquee->SetRect(GRect(0, 0, 0, 0));
    }
}
