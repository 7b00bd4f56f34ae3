// The list box: a GWidget over a GList grid of rows and columns. Rows scroll vertically; each
// column is drawn through a hidden child template ("<COLUMN%d>") placed on every row in turn,
// with optional check images ("<CHECK%d>", "<UNCHECK%d>") and header buttons ("<HEADER%d>").
// Single or multiple selection by keys, pad buttons and mouse, type-ahead, item tool tips,
// owner drawing through events, a drop-down height for combo boxes, sample rows in the layout
// editor, and filling from the entries of a folder.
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

// FindString flags: a prefix match ignoring case, from the caret row, skipping disabled rows.
enum : uint32_t { FINDSTRING_PREFIX = 0x1, FINDSTRING_FROMCARET = 0x2, FINDSTRING_ENABLED = 0x4 };

extern const GIONameRow GListBox_StyleTable[];

class GListBox;
class GScrollBar;
// Called for each accepted folder entry instead of storing it; 0 stops the listing.
typedef int (*GListFilesFunc)(GListBox* list, uint32_t attributes, const GUIStr& name, int row, int column,
                              void* data);

class GListBox : public GWidget, public GList {
public:
    GUI_DECLARE_CLASS(GListBox, GWidget)
    explicit GListBox(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new ("GListBox") GListBox(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    GUIStr GetHelp() const override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    // After the frame's drawing a drop-down list takes the height of its rows for the next.
    void EndDraw(GDC* dc) override;
    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    void OnFocusLost(GUI* newFocus) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnChar(int c, uint32_t modifiers) override;
    bool OnButtonDown(int button, uint32_t modifiers) override;
    bool OnMouseIdle(uint32_t button, uint32_t modifiers) override;
    bool OnMouseMove(const GPoint& move, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;
    void OnUpdateScrollBar(GScrollBar* bar) override;
    int OnVScroll(int command, int position) override;

    // The tagged children of a column; null when the list began without one.
    virtual GUI* GetColumn(int column) const;
    virtual GUI* GetCheck(int column) const;
    virtual GUI* GetUncheck(int column) const;
    virtual GUI* GetHeader(int column) const;
    virtual void DrawSelection(GDC* dc, const GRect& rect);
    virtual void DrawRowDivider(GDC* dc, const GPoint& from, const GPoint& to);
    virtual void DrawColumnDivider(GDC* dc, const GPoint& from, const GPoint& to);
    virtual void DrawBackground(GDC* dc, const GRect& rect);
    // "count, cell, cell, ...": count rows of the same cells, for the layout editor.
    virtual void FillDebugList(const GUIStr& text);
    virtual GColor GetItemColor(GDC* dc, int row, int column);
    virtual void DrawItem(GDC* dc, int row, int column);
    virtual void OnSelChanged() {}

    // The grid's operations, keeping anchor, caret and the view in step.
    void ResetContent() override;
    int DeleteRow(int row) override;
    bool SetSel(int row, bool select) override;
    int SelectRange(int from, int to) override;
    int SetSelState(int row, bool state) override;
    void DeselectAll() override;

    int GetCaret() const { return mCaret; }
    void SetCaret(int row, bool ensureVisible = true);
    int GetAnchor() const { return IsMultiSelect() ? mAnchor : -1; }
    void SetAnchor(int row);
    bool IsMultiSelect() const { return mListStyle & LS_MULTISELECT; }
    bool HasCheckSelect() const { return mListStyle & LS_CHECKSELECT; }
    bool HasMenuSelect() const { return mListStyle & LS_MENUSELECT; }

    int32_t GetRowHeight() const { return mRowHeight; }
    int32_t GetItemHeight(int row) const;
    int32_t GetRowTop(int row) const;
    int GetFirstVisible() const;
    int GetLastVisible() const;
    int GetVisibleCount() const;
    void EnsureVisible(int row);
    void SetDropRows(int rows);

    int FindString(const GUIStr& text, uint32_t flags) const;
    // Appends the entries of the folder (the current one when empty) that match the pattern
    // ("*.*" when empty) and share a bit with the attribute mask: "." never, ".." only when the
    // mask has the folder bit. The number of entries accepted.
    int AddFiles(int column, const GUIStr& directory, const GUIStr& pattern, uint32_t flags, uint32_t attributeMask,
                 GListFilesFunc callback = nullptr, void* data = nullptr);

    // The row under the pointer (not limited to the rows there are), and the column whose
    // check image spans the pointer; -1 when none.
    int ItemFromMouse() const;
    int CheckColumnFromMouse() const;

    int32_t mRowHeight = 15;
    int32_t mAnchor = -1;
    int32_t mCaret = -1;
    uint32_t mListStyle = 0;
    uint32_t mDropRows = 0;
    GUIStr mTypeAhead;
    uint32_t mTypeAheadTime = 0;
    uint32_t mColumnMask = 0;
    uint32_t mCheckMask = 0;
    uint32_t mUncheckMask = 0;
    uint32_t mHeaderMask = 0;
    GUIStr mDEBUGList;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    GUI* Tagged(const char* pattern, uint32_t mask, int column) const;
    void MoveTo(int row);
    void SelectCaret(uint32_t modifiers);
    void SelectAlone(int row);
    void ToggleCheck(int row, int column);
    bool KeyHome();
    bool KeyEnd();
    bool KeyUpDown(bool up);
    bool KeyPage(bool up);
    void DrawRows(GDC* dc, int from, int to, const GPoint& origin, const GRect& clip);
    void DrawCells(GDC* dc, int from, int to);
    void DrawChecks(GDC* dc, int from, int to);
    void DrawDividers(GDC* dc, const GRect& clip);
};
