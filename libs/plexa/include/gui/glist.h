// List rows: items with text and user data, and the selection interface that list boxes,
// combo boxes and the game's pick lists share.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcontain.h"
#include "libs/plexa/include/gui/guistr.h"

enum {
    GLI_SELECTED = 1,
    GLI_NOSELECT = 2,   // selection leaves the row alone and skips it
    GLI_SEPARATOR = 4,  // list boxes draw a divider along the row's bottom
    GLI_CHECKED = 8,
};

class GListItem : public GObject {
public:
    GListItem() {}
    GListItem(const char* text, uint32_t data = 0) : mText(text), mData(data) {}
    GListItem(const GUIStr& text, uint32_t data = 0) : mText(text), mData(data) {}
    GListItem(const GListItem& other) = default;
    GListItem& operator=(const GListItem& other) = default;
    GListItem& operator=(const GUIStr& text);
    GListItem& operator=(const char* text) { return *this = GUIStr(text); }
    const GUIStr& GetText() const { return mText; }
    void SetText(const GUIStr& text) { mText = text; }

    GUIStr mText;
    uint32_t mData = 0;
    uint32_t mFlags = 0;
    GUIStr mText2;     // list boxes: the item's tool tip
    uint32_t mExtra = 0;  // list boxes with variable rows: the row's height, 0 for the list's
};

typedef int (*GListCompareFunc)(const GListItem* a, const GListItem* b, void* argument);

// Rows of items; column 0 holds the row's item for selection and data. Items given to the
// list are copied.
//
// The selection operations also go by other names; here they are:
//   SelectOnly (row, state)   SetSel: that row alone, every other row cleared
//   SetSel (row, state)       SetSelState: that row's flag only
//   ClearSelection            DeselectAll
//   RemoveAll                 ResetContent
//   RemoveRow (row)           DeleteRow
//   NextEnabled, PrevEnabled  GetNextSelectable, GetPrevSelectable
//   IsItemDisabled (row)      !IsSelectable (GLI_NOSELECT)
// List boxes override the same virtuals and keep anchor, caret and view in step.
class GList {
public:
    GList() {}
    GList(const GList&) = delete;
    GList& operator=(const GList&) = delete;
    virtual ~GList();

    virtual void ResetContent();
    virtual int ClearItem(int row, int column);
    virtual int AddRow();
    virtual int InsertRow(int row);
    virtual int DeleteRow(int row);
    virtual int MoveRow(int from, int to);
    virtual int SetItem(const GListItem& item, int row, int column);
    virtual int AddItem(const GListItem& item);
    virtual GListItem* GetItem(int row, int column) const;
    virtual bool SetSel(int row, bool select);
    virtual int SelectRange(int from, int to);
    virtual int SetSelState(int row, bool state);
    virtual void DeselectAll();

    int GetCount() const { return int(mTable.GetRowCount()); }
    int GetColumnCount() const { return int(mTable.GetColumnCount()); }
    int AddColumn();
    int InsertColumn(int index);
    int DeleteColumn(int index);
    bool SetItemData(int row, uint32_t data);
    uint32_t GetItemData(int row, int column) const;
    const GUIStr& GetItemText(int row, int column) const;
    bool IsSelectable(int row) const;
    bool IsSelected(int row) const;
    int GetCurSel() const;
    int GetSelCount() const;
    int GetNextSelectable(int row) const;
    int GetPrevSelectable(int row) const;
    // Not stable; not re-entrant (the compare sits in a library-wide variable).
    void Sort(int column, GListCompareFunc compare, void* argument);

    // Null items last, then items with empty text; otherwise case-folded text order.
    static int CompareNoCase(const GListItem* a, const GListItem* b, void* argument);

private:
    GTable mTable;
};
