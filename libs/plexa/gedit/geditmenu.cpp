// Builds the popup menu for the selected object, shows it and carries out the item picked. A pick
// comes back as an item id only, so ObjectMenuCommand looks the item up again and reads its data
// together with that of the item owning its submenu. The owner decides what the number means: a
// property row, a layout value, a style flag or a plain command. Changes made directly here save
// the object and then refresh the property list, and the marquee too where the object's place or
// look may change; other commands go to the editor's own methods.
#define GUI_SOURCE "libs\\plexa\\gedit\\geditmenu.cpp"
// The layout editor's object menu: rebuilt from the selection's state at every opening. Item
// ids come from the library's program-wide counter, so every item carries its command number
// in its data: a member's row index, a style or layout flag's value, or one of the commands
// below.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/geditor.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gmarquee.h"
#include "libs/plexa/include/gui/gmenu.h"

namespace {

// kMembers, kLayout and kStyle mark items that own a submenu and say how to read the data of the
// items inside. The same number can thus mean different things: 6 is kName at the top level but
// property row 6 inside a member group. Owners that need no such reading carry 0, so no command
// may use 0.
enum : uint32_t {
    kLayout = 1,
    kZTop = 2,
    kZBottom = 3,
    kMoveHere = 4,
    kMembers = 5,
    kName = 6,
    kStyle = 7,
    kText = 8,
    kColor = 9,
    kHooks = 10,
    kCommands = 11,
    kSaveAs = 12,
    kCopyFrom = 13,
    kChild = 14,
    kAdd = 15,
    kClass = 16,
    kZOrder = 17,
    kTabOrder = 18,
};
// A class's members are spread over groups of at most this many items.
const int kGroupSize = 16;

// Returns the new item's id, or 0 when none was added. The tip is attached by id, so it can only
// be set after the item exists.
uint32_t Add(GMenu* menu, const GUIStr& text, uint32_t flags, uint32_t command, const GUIStr& help = GUIStr()) {
    const uint32_t id = menu->AddItem(text, flags, command);
    if (id && !help.IsEmpty()) menu->SetItemTip(id, help);
    return id;
}

void AddSeparator(GMenu* menu) { menu->AddItem(GUIStr(), MF_SEPARATOR, 0); }

// Accepts the result of Add directly: a failed add gives id 0 and so a null submenu. MakeSubmenu
// wants an index, hence the lookup from the id.
GMenu* SubmenuOf(GMenu* menu, uint32_t id) { return id ? menu->MakeSubmenu(menu->FindItemIndex(id)) : nullptr; }

std::string Folded(const GUIStr& text) {
    std::string folded = text.GetAnsi() ? text.GetAnsi() : "";
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 may have.
    for (char& c : folded) c = char(std::toupper(static_cast<unsigned char>(c)));
    return folded;
}

GUIStr ListText(const GList* list, int row, int column) {
    const GListItem* item = list->GetItem(row, column);
    // A missing cell reads as empty text, so callers need no null check.
    return item ? item->GetText() : GUIStr();
}

}  // namespace

// Treats the typed text as a text id first and returns the text loaded for it; when nothing loads,
// the typed text itself is the result.
GUIStr GEdit_BindTextId(const GUIStr& typed) {
    GUIStr bound;
    if (typed.GetAnsi() && bound.LoadText(typed.GetAnsi())) return bound;
    return typed;
}

namespace {

// The object's name (with its class as the tip) and its class.
void AddNameItems(GMenu* menu, const GUI* object, uint32_t dis) {
    GUIStr name("Name:  ");
    name.Append(object->GetName());
    Add(menu, name, dis, kName, GUIStr(object->GetClassName()));
    Add(menu, GUIStr(object->GetClassName()), dis, kClass);
}

// An object whose children come from a file: its child commands, then its named children
// sorted by name without regard to case. Any other: adding and copying, disabled.
void AddChildrenMenu(GMenu* menu, const GUI* object, uint32_t dis, uint32_t add) {
    const GUIStr* file = object->GetChildrenFile();
    // It takes all three: at least one child, a file, and a file name that is not empty.
    const bool listsChildren = object->GetChildCount() && file && !file->IsEmpty();
    GMenu* sub = SubmenuOf(menu, Add(menu, GUIStr("Children"), 0, 0, listsChildren ? GUIStr(*file) : GUIStr()));
    if (!sub) return;
    if (!listsChildren) {
        Add(sub, GUIStr("Add..."), MF_DISABLED, kAdd);
        Add(sub, GUIStr("Copy From..."), MF_DISABLED, kCopyFrom);
        return;
    }
    Add(sub, GUIStr("Add..."), add, kAdd);
    Add(sub, GUIStr("Copy From..."), add, kCopyFrom);
    // Saving the children elsewhere does not alter this object, so the item stays enabled even
    // when the object is read-only.
    Add(sub, GUIStr("Save As..."), 0, kSaveAs);
    Add(sub, GUIStr("Z Order..."), dis, kZOrder);
    Add(sub, GUIStr("Tab Order..."), dis, kTabOrder);
    AddSeparator(sub);
    std::vector<GUI*> named;
    for (uint32_t i = 0; i < object->GetChildCount(); ++i) {
        GUI* child = object->GetChild(int(i), GUI_ORDER_CREATION);
        if (!child->GetName().IsEmpty()) named.push_back(child);
    }
    // The sort is stable, so names that differ only in case, such as "ok" and "OK", keep their
    // creation order.
    std::stable_sort(named.begin(), named.end(),
                     [](const GUI* a, const GUI* b) { return Folded(a->GetName()) < Folded(b->GetName()); });
    // Every child item carries the same command, so its text is what identifies the child later;
    // it must stay the bare name.
    for (GUI* child : named) Add(sub, child->GetName(), 0, kChild, GUIStr(child->GetClassName()));
}

// The property list's rows grouped by the prefix before their dot ("Members" without one),
// a group at most kGroupSize rows; then hooks and commands.
void AddPropertiesMenu(GMenu* menu, const GList* properties, uint32_t dis) {
    GMenu* sub = SubmenuOf(menu, Add(menu, GUIStr("Properties"), 0, 0));
    if (!sub) return;
    GMenu* group = nullptr;
    std::string groupName;
    int inGroup = 0;
    for (int row = 0; row < properties->GetCount(); ++row) {
        const GUIStr key = ListText(properties, row, 0);
        const std::string text = key.GetAnsi() ? key.GetAnsi() : "";
        const size_t dot = text.find('.');
        // "GUI.mFont" goes under "GUI"; a key without a dot, or starting with one, goes under
        // "Members".
        const std::string prefix = dot == std::string::npos || dot == 0 ? "Members" : text.substr(0, dot);
        // A group is a run of neighbouring rows. Twenty rows in a row with the prefix "GUI" make
        // two groups of that name, with 16 and 4 items, and a prefix that returns after another
        // one also starts a new group.
        if (!group || prefix != groupName || inGroup >= kGroupSize) {
            group = SubmenuOf(sub, Add(sub, GUIStr(prefix.c_str()), 0, kMembers));
            if (!group) break;
            groupName = prefix;
            inGroup = 0;
        }
        // The data is the row in the property list, which ObjectMenuCommand selects again, so the
        // menu is valid only for the list it was built from.
        Add(group, key, dis, uint32_t(row), ListText(properties, row, 1));
        ++inGroup;
    }
    Add(sub, GUIStr("Hooks..."), dis, kHooks);
    Add(sub, GUIStr("Commands..."), dis, kCommands);
}

// Every style flag, marked "* " when the object has it.
void AddStyleMenu(GMenu* menu, const GUI* object, uint32_t dis) {
    GMenu* sub = SubmenuOf(menu, Add(menu, GUIStr("Style"), 0, kStyle));
    if (!sub) return;
    // The table ends at the entry without a name. Both prefixes are two characters long, which
    // keeps them the same length whether the flag is set or not.
    for (const GIONameRow* row = GUI_StyleTable; row->name; ++row) {
        GUIStr text(object->HasStyle(row->value, false) ? "* " : "  ");
        text.Append(row->name);
        Add(sub, text, dis, row->value, GUIStr(row->help ? row->help : ""));
    }
}

void AddPositionMenu(GMenu* menu, uint32_t dis) {
    // Read-only is expressed once, on the item that owns the submenu; the items below it carry no
    // disabled flag of their own.
    GMenu* sub = SubmenuOf(menu, Add(menu, GUIStr("Position"), dis, 0));
    if (!sub) return;
    Add(sub, GUIStr("Move Here"), 0, kMoveHere);
    Add(sub, GUIStr("Z Top"), 0, kZTop);
    Add(sub, GUIStr("Z Bottom"), 0, kZBottom);
    if (GMenu* layout = SubmenuOf(sub, Add(sub, GUIStr("Layout"), 0, kLayout)))
        for (const GIONameRow* row = GUI_LayoutTable; row->name; ++row) Add(layout, GUIStr(row->name), 0, row->value);
}

}  // namespace

bool _GEditor::BuildObjectMenu() {
    GUI* object = GUI_FromHandle(mSelection);
    // On false the menu is left as it was, and ObjectMenu does not show it.
    if (!object || !mPropertyList || !mMarquee || !mObjectMenu) return false;
    const bool screen = object == mScreen;
    const uint32_t dis = IsReadOnly() ? uint32_t(MF_DISABLED) : 0u;
    const uint32_t add = CanAddChildren() ? 0u : uint32_t(MF_DISABLED);
    GMenu* menu = mObjectMenu;
    menu->RemoveAll();
    menu->mMenuStyle |= MS_ITEMTOOLTIPS;

    if (!screen) AddNameItems(menu, object, dis);
    AddChildrenMenu(menu, object, dis, add);
    AddSeparator(menu);
    // The screen gets only the children part: it has no name, property, style or position items.
    if (screen) return true;

    AddPropertiesMenu(menu, mPropertyList, dis);
    AddStyleMenu(menu, object, dis);
    const char* textKey = object->GetText().GetTextKey();
    Add(menu, GUIStr("Text"), dis, kText, GUIStr(textKey ? textKey : ""));
    Add(menu, GUIStr("Color"), dis, kColor);
    AddSeparator(menu);
    AddPositionMenu(menu, dis);
    return true;
}

void _GEditor::ObjectMenu() {
    if (!BuildObjectMenu()) return;
    // The position is taken before the popup, since the mouse moves while an item is being picked.
    // "Move Here" thus means the spot where the menu was opened.
    const GPoint at = GUI_GetMousePos();
    const uint32_t chosen = mObjectMenu->PopupAt(at);
    if (chosen) ObjectMenuCommand(chosen, at);
}

void _GEditor::ObjectMenuCommand(uint32_t itemId, const GPoint& at) {
    GUI* object = GUI_FromHandle(mSelection);
    // Item and selection are both looked up afresh, and nothing happens if either is gone.
    const GMenuItem* item = GMenu_FindItem(itemId);
    if (!object || !item) return;
    const uint32_t command = item->mData;
    const GMenuItem* owner = GMenu_FindItem(GMenu_GetParentItemId(itemId));
    // This switch has to come first. A layout value or property row of 2 would otherwise be taken
    // for kZTop. Items at the top level have no owner and count as 0, which leads on to the plain
    // commands.
    switch (owner ? owner->mData : 0) {
    case kMembers:
        if (mPropertyList) {
            // EditProperty takes no row, so the row is selected first.
            mPropertyList->SetSel(int(command), true);
            EditProperty();
        }
        return;
    case kLayout:
        object->OnLayout(command);
        SaveObject(mSelection);
        RefreshProperties();
        UpdateMarquee();
        return;
    case kStyle:
        // Picking a style toggles it: a flag the object has is removed, any other is added.
        if (object->HasStyle(command, true))
            object->ModifyStyle(command, 0);
        else
            object->ModifyStyle(0, command);
        SaveObject(mSelection);
        UpdateMarquee();
        RefreshProperties();
        return;
    default:
        break;
    }
    switch (command) {
    case kZTop: MoveToTop(); break;
    case kZBottom: MoveToBottom(); break;
    case kMoveHere: {
        GPoint position = at;
        // An object is placed relative to its parent unless it has GS_ABSOLUTE. With the parent's
        // client origin at (100, 50), a menu opened at (130, 70) moves the object to (30, 20).
        if (object->GetParent() && !object->HasStyle(GS_ABSOLUTE, true))
            position = object->GetParent()->ScreenToClient(position);
        object->SetPosition(position);
        SaveObject(mSelection);
        RefreshProperties();
        UpdateMarquee();
        break;
    }
    case kName: Rename(); break;
    case kText: {
        GUIStr text = object->GetText();
        // A cancelled edit leaves before anything is set or saved; the color case below works the
        // same way.
        if (!GEdit_EditTextId(GUIStr("GUI.mText"), text)) break;
        object->SetText(GEdit_BindTextId(text));
        SaveObject(mSelection);
        RefreshProperties();
        break;
    }
    case kColor: {
        GColor color = object->GetColor();
        if (!GEdit_EditColor(GUIStr("GUI.mColor"), color, color)) break;
        object->SetColor(color);
        SaveObject(mSelection);
        RefreshProperties();
        break;
    }
    case kHooks: EditHooks(); break;
    case kCommands: EditCommands(); break;
    case kSaveAs: SaveChildrenAs(); break;
    case kCopyFrom: CopyFromFile(); break;
    case kChild:
        // The child may have gone since the menu was built.
        if (!item->mText.IsEmpty())
            if (GUI* child = object->FindChild(item->mText.GetAnsi())) Select(child->GetHandle());
        break;
    case kAdd: AddChild(); break;
    case kClass: ChangeClass(); break;
    case kZOrder: EditZOrder(); break;
    case kTabOrder: EditTabOrder(); break;
    default: break;
    }
}
