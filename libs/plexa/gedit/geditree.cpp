// Fills GTreeItem rows from two sources, a GUI object hierarchy and the linked list of registered
// classes, and handles the class picker and menu that go with them. A filled row holds a text and
// a 32-bit value: the object's handle in one tree, a value taken from the class's create function
// in the other. GEdit_FindTreeItem searches by that value, and GEdit_SelectClass turns down a row
// where it is zero. Both fills go depth first, passing each new row down as the parent of the next
// level.
#define GUI_SOURCE "libs\\plexa\\gedit\\geditree.cpp"
#include "libs/plexa/gedit/geditree.h"

#include <cstring>
#include <vector>

#include "libs/plexa/gedit/gedit.h"
#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/geditor.h"
#include "libs/plexa/include/gui/gmenu.h"
#include "libs/plexa/include/gui/gtree.h"

// ---- object tree ---------------------------------------------------------------------------

GTreeItem* GEdit_FindTreeItem(GTreeItem* item, uint32_t handle) {
    // Handle 0 is refused before the comparison, so a row whose data is 0 is never taken for a
    // match.
    if (!item || !handle) return nullptr;
    if (item->GetData() == handle) return item;
    for (int i = 0; i < item->GetChildCount(); ++i)
        if (GTreeItem* found = GEdit_FindTreeItem(item->GetChild(i), handle)) return found;
    return nullptr;
}

GUIStr GEdit_TreeItemText(const GUI* object) {
    GUIStr text;
    if (!object || object->GetName().IsEmpty()) return text;
    text = object->GetName();
    text.Append(".");
    text.Append(object->GetClassName());
    const GUIStr* file = object->GetChildrenFile();
    // An object "OK" of class GButton gives "OK.GButton", and "OK.GButton (ok.gui)" when its
    // children file is "ok.gui".
    if (file && !file->IsEmpty()) {
        text.Append(" (");
        text.Append(*file);
        text.Append(")");
    }
    return text;
}

bool GEdit_AddTreeItemsVisit(GUI* object, void* parentItem, void*) {
    const GUIStr text = GEdit_TreeItemText(object);
    // Returning here also skips the children, so named objects below an unnamed one get no row
    // either.
    if (text.IsEmpty()) return true;
    auto* item = new GTreeItem(text, object->GetHandle());
    if (!item) return true;
    static_cast<GTreeItem*>(parentItem)->AddChild(item);
    object->ForEachChild(&GEdit_AddTreeItemsVisit, item, nullptr, nullptr);
    return true;
}

int GEdit_CompareTreeItems(const GTreeItem* a, const GTreeItem* b, const GTreeItem*) {
    // A null item sorts after a real one, and two nulls are equal.
    if (!a || !b) return a ? -1 : b ? 1 : 0;
    GUIStr left = a->GetText(), right = b->GetText();
    left.MakeUpper();
    right.MakeUpper();
    const char* l = left.GetAnsi() ? left.GetAnsi() : "";
    const char* r = right.GetAnsi() ? right.GetAnsi() : "";
    const int order = std::strcmp(l, r);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// ---- class tree ----------------------------------------------------------------------------

bool GEdit_IsEditorClass(const GUIStr& name) {
    for (const char* own : {"_GEditorFD", "_GEditor", "_GEditorCD", "_GEditorFONTD", "_GEditorDT"})
        if (name == GUIStr(own)) return true;
    return false;
}

namespace {

bool SameBase(const char* base, const char* wanted) {
    // Two nulls count as equal; this is how a null baseName picks the classes registered without a
    // base.
    if (!base || !wanted) return !base && !wanted;
    return std::strcmp(base, wanted) == 0;
}

// The names already in the tree: a class registered with itself or a cycle as its base would
// otherwise be added below itself for ever.
void AddClasses(GTreeItem* parent, const char* baseName, std::vector<const char*>& path) {
    for (const GClassReg* r = GUI_GetClassList(); r; r = r->mNext) {
        // An editor class is skipped before the recursion, so classes derived from it are left out
        // with it.
        if (!r->mName || GEdit_IsEditorClass(GUIStr(r->mName)) || !SameBase(r->mBaseName, baseName)) continue;
        bool seen = false;
        // The path holds just the chain of bases above this row. Starting from A, where A and B
        // name each other as base, B is added below A, and A is then found in the path and not
        // added below B.
        for (const char* p : path) seen = seen || std::strcmp(p, r->mName) == 0;
        if (seen) continue;
        auto* item = new ("GTreeItem") GTreeItem(GUIStr(r->mName), uint32_t(reinterpret_cast<uintptr_t>(r->mCreate)));
        if (!item) continue;
        parent->AddChild(item);
        path.push_back(r->mName);
        AddClasses(item, r->mName, path);
        path.pop_back();
        // Sorted once its subtree is filled. The rows directly below the outermost parent are left
        // to the caller, as GEdit_SelectClass does for its root.
        item->Sort(&GTreeItem::CompareText, true);
    }
}

}  // namespace

void GEdit_BuildClassTree(GTreeItem* parent, const char* baseName) {
    if (!parent) return;
    std::vector<const char*> path;
    if (baseName) path.push_back(baseName);
    AddClasses(parent, baseName, path);
}

GUIStr GEdit_SelectClass(const GUIStr& prompt) {
    GMsgBox* box = GEdit_OpenDialog("AddClass", "GMsgBox", prompt);
    if (!box) return GUIStr();
    auto* tree = static_cast<GTree*>(GEdit_FindDialogChild(box, "<LIST>", &GTree::ClassName));
    if (!tree) {
        GUI_Destroy(box);
        return GUIStr();
    }
    tree->DeleteAllItems();
    GTreeItem* root = tree->GetItemRoot();
    root->SetText(GUIStr("GUI"));
    GEdit_BuildClassTree(root, nullptr);
    root->Sort(&GTreeItem::CompareText, true);
    root->Expand(true);
    tree->UpdateLayout();
    GUIStr chosen;
    if (box->RunModal(nullptr) == GDIALOG_EXIT_OK) {
        const GTreeItem* item = tree->GetItem(tree->GetCurSel());
        // A class registered without a create function has data 0 and cannot be chosen. The text
        // is taken before the box, which holds the tree, is destroyed.
        if (item && item->GetData()) chosen = item->GetText();
    }
    GUI_Destroy(box);
    return chosen;
}

// ---- tree menu -----------------------------------------------------------------------------

uint32_t GEdit_UPDATEMENUITEM_TreeMenu(GUI* object, int, int p1, int) {
    auto* menu = static_cast<GMenu*>(GUI_DynamicCast(&GMenu::ClassName, object));
    if (!menu || !gEditor) return 0;
    // The entries are numbered 1 to 7 in the order the window added them.
    const uint32_t id = uint32_t(p1);
    // Entries are told apart by position alone, so adding or moving one in the menu shifts the
    // rules below. Entry 7 keeps whatever state it has.
    const int entry = menu->FindItemIndex(id) + 1;
    if (entry == 1 || entry == 3 || entry == 4 || entry == 5) menu->EnableItem(id, !gEditor->IsReadOnly());
    if (entry == 2 || entry == 6) menu->EnableItem(id, gEditor->CanAddChildren());
    return 0;
}
