#define GUI_SOURCE "libs\\plexa\\source\\glistbox"
#include "libs/plexa/include/gui/glistbox.h"

#include <string>

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "pc/tarn/filedev.h"

const GIONameRow GListBox_StyleTable[] = {
    {"LS_MULTISELECT", "Multiple item selection", LS_MULTISELECT},
    {"LS_CHECKSELECT", "Items check on/off", LS_CHECKSELECT},
    {"LS_DIVIDER", "Draw a divider line between columns", LS_DIVIDER},
    {"LS_ITEMTOOLTIPS", "Items will have their own tool tips", LS_ITEMTOOLTIPS},
    {"LS_MENUSELECT", "Menus style selection, single click, hot focus", LS_MENUSELECT},
    {"LS_VARITEM", "Variable size rows", LS_VARITEM},
    {"LS_DROPDOWN", "auto calcs height with max of  mDropRows and num rows", LS_DROPDOWN},
    {"LS_WANTKEYINPUT", "list cycles to items in column1 based upon key input", LS_WANTKEYINPUT},
    {"LS_OWNERDRAW", "list sends a LEVENT_DRAWITEM/LEVENT_ITEMCOLOR event for hooking", LS_OWNERDRAW},
    {"LS_HIDECARET", "list hides selector", LS_HIDECARET},
    {"LS_STDBACKROUND", "list draws thin frame and background, using palette (CLRS_BACKGROUND and CLRS_EDGE)",
     LS_STDBACKROUND},
    {nullptr, nullptr, 0},
};

namespace {
enum { KEY_ENTER = 28, PAD_ENTER = 7 };
}

GListBox::GListBox(GUI* parent) : GWidget(parent) {}

// A list from a layout without a row height has none: the 15 is for lists made in code.
int GListBox::LoadMembers(GResourceFile* file) {
    GUI_ReadInt(file, "GListBox.mRowHeight", mRowHeight, 0);
    GUI_ReadFlags(file, "GListBox.mListStyle", mListStyle, GListBox_StyleTable, 0);
    GUI_ReadULong(file, "GListBox.mDropRows", mDropRows, 0);
    return GWidget::LoadMembers(file);
}

int GListBox::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "GListBox.mRowHeight", mRowHeight, 0);
    GUI_WriteFlags(file, "GListBox.mListStyle", mListStyle, GListBox_StyleTable, 0);
    GUI_WriteULong(file, "GListBox.mDropRows", mDropRows, 0);
    return GWidget::SaveMembers(file);
}

bool GListBox::OnKeyDown(int key, uint32_t modifiers) {
    if (key != KEY_ENTER) return GWidget::OnKeyDown(key, modifiers);
    // Held down it accepts once, but every repeat is still the list's.
    if (!(modifiers & GMOD_REPEAT) && GetCurSel() >= 0) PostEvent(WEVENT_ACCEPT, 0, 0);
    return true;
}

bool GListBox::OnButtonDown(int button, uint32_t modifiers) {
    if (button == PAD_ENTER) return OnKeyDown(KEY_ENTER, modifiers);
    return GWidget::OnButtonDown(button, modifiers);
}

void GListBox::ResetContent() {
    GList::ResetContent();
    SetScrollPos(GPoint(0, 0));
    mAnchor = -1;
    mCaret = -1;
}

// The folder goes into the search pattern rather than becoming the current folder, which the
// file devices' threads resolve relative names against.
int GListBox::AddFiles(int column, const GUIStr& directory, const GUIStr& pattern, uint32_t flags,
                       uint32_t attributeMask, GListFilesFunc callback, void* data) {
    GUIStr folder(directory), wildcard(pattern);
    if (!folder.MakeNarrow() || !wildcard.MakeNarrow()) return 0;
    std::string search = folder.IsEmpty() ? std::string() : std::string(folder.GetAnsi());
    if (!search.empty() && search.back() != '\\' && search.back() != '/' && search.back() != ':') search += '\\';
    search += wildcard.IsEmpty() ? "*.*" : wildcard.GetAnsi();

    int row = GetCount();
    int accepted = 0;
    FILE_FINDDATA find;
    for (bool more = FILE_findfirst(search.c_str(), &find); more; more = FILE_findnext(&find)) {
        const std::string name = find.name;
        if (name.empty() || name == ".") continue;
        if (name == ".." && !(attributeMask & LISTFILES_DIRECTORY)) continue;
        if (!(find.attributes & attributeMask)) continue;
        ++accepted;
        if (callback) {
            if (!callback(this, find.attributes, GUIStr(name.c_str()), row++, column, data)) break;
            continue;
        }
        std::string text = name;
        if (flags & LISTFILES_NOEXTENSION) {
            const size_t dot = text.rfind('.');
            if (dot != std::string::npos) text.erase(dot);
        }
        GListItem item(text.c_str(), (flags & LISTFILES_ATTRIBUTES) ? find.attributes : 0);
        SetItem(item, row++, column);
    }
    FILE_findclose(&find);
    return accepted;
}
