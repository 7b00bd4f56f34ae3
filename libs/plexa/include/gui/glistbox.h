// The list box: a GWidget over a GList of rows. For now it keeps its rows, selection, caret
// and members, accepts the selected row on Enter or pad button 7, and fills itself with the
// entries of a folder; drawing, scrolling and mouse handling come later.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/glist.h"
#include "libs/plexa/include/gui/gwidget.h"

enum : uint32_t {
    LS_MULTISELECT = 0x1,
    LS_CHECKSELECT = 0x2,
    LS_DIVIDER = 0x4,
    LS_ITEMTOOLTIPS = 0x8,
    LS_MENUSELECT = 0x10,
    LS_VARITEM = 0x20,
    LS_DROPDOWN = 0x40,
    LS_WANTKEYINPUT = 0x80,
    LS_OWNERDRAW = 0x100,
    LS_HIDECARET = 0x200,
    LS_STDBACKROUND = 0x400,
};

// AddFiles flags: names without their extension; item data = the entry's attributes.
enum : uint32_t { LISTFILES_NOEXTENSION = 0x1, LISTFILES_ATTRIBUTES = 0x4 };
enum : uint32_t { LISTFILES_DIRECTORY = 0x10 };

extern const GIONameRow GListBox_StyleTable[];

class GListBox;
// Called for each accepted folder entry instead of storing it; 0 stops the listing.
typedef int (*GListFilesFunc)(GListBox* list, uint32_t attributes, const GUIStr& name, int row, int column,
                              void* data);

class GListBox : public GWidget, public GList {
public:
    GUI_DECLARE_CLASS(GListBox, GWidget)
    explicit GListBox(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GListBox(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnButtonDown(int button, uint32_t modifiers) override;

    void ResetContent() override;
    int GetCaret() const { return mCaret; }
    void SetCaret(int row) {
        if (row >= 0 && row < GetCount()) mCaret = row;
    }

    // Appends the entries of the folder (the current one when empty) that match the pattern
    // ("*.*" when empty) and share a bit with the attribute mask: "." never, ".." only when the
    // mask has the folder bit. The number of entries accepted.
    int AddFiles(int column, const GUIStr& directory, const GUIStr& pattern, uint32_t flags, uint32_t attributeMask,
                 GListFilesFunc callback = nullptr, void* data = nullptr);

    int32_t mRowHeight = 15;
    int32_t mAnchor = -1;
    int32_t mCaret = -1;
    uint32_t mListStyle = 0;
    uint32_t mDropRows = 0;
};
