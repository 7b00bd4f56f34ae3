// The tree view: a scrollable column of rows, one per shown item of a tree of GTreeItem nodes,
// indented by depth, with optional connector lines and "+/-" expand boxes, single or multiple
// selection by keys, pad buttons and mouse, and owner drawing through TEVENT_DRAWITEM. Row 0 is
// the tree's own root item; the others follow in pre-order while their ancestors are expanded.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcontain.h"
#include "libs/plexa/include/gui/gwidget.h"

class GScrollBar;

// A node that owns its children. Every live item is also in one global list, so an id finds it.
class GTreeItem : public GObject {
public:
    enum : uint32_t { SELECTED = 0x1, EXPANDED = 0x2, DISABLED = 0x4 };
    // Negative, 0 or positive; parent is the item whose children are being sorted.
    typedef int (*CompareFunc)(const GTreeItem* a, const GTreeItem* b, const GTreeItem* parent);

    explicit GTreeItem(const GUIStr& text = GUIStr(), uint32_t data = 0);
    ~GTreeItem() override;
    GTreeItem(const GTreeItem&) = delete;
    GTreeItem& operator=(const GTreeItem&) = delete;

    // Null for 0 or an id no live item has.
    static GTreeItem* FromID(uint32_t id);

    // The parent owns the child from here on.
    int AddChild(GTreeItem* child);
    int InsertChild(GTreeItem* child, int index);
    void DeleteChildren();
    GTreeItem* GetChild(int index) const;
    int GetChildCount() const { return int(mChildren.GetCount()); }
    bool HasChildren() const { return mChildren.GetCount() != 0; }

    uint32_t GetID() const { return mId; }
    GTreeItem* GetParent() const { return mParent; }
    uint32_t GetData() const { return mData; }
    void SetData(uint32_t data) { mData = data; }
    const GUIStr& GetText() const { return mText; }
    void SetText(const GUIStr& text) { mText = text; }
    int32_t GetRow() const { return mRow; }
    int32_t GetDepth() const { return mDepth; }
    int32_t GetShownCount() const { return mShownCount; }
    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags = flags; }
    bool IsSelected() const { return mFlags & SELECTED; }
    bool IsExpanded() const { return mFlags & EXPANDED; }
    bool IsDisabled() const { return mFlags & DISABLED; }
    // Clearing any of the three first deselects every descendant.
    void Select(bool on) { SetFlag(SELECTED, on); }
    void Expand(bool on) { SetFlag(EXPANDED, on); }
    void Disable(bool on) { SetFlag(DISABLED, on); }
    void DeselectDescendants();

    // Every ancestor is expanded.
    bool IsShown() const;
    uint32_t GetRootID() const;
    GTreeItem* GetNextSibling() const;
    GTreeItem* GetPrevSibling() const;
    GTreeItem* GetNextShown() const;
    GTreeItem* GetPrevShown() const;
    GTreeItem* GetLastShown();
    void CollapseAll();
    int32_t CountShownDescendants() const;
    int32_t ComputeRow() const;
    int32_t ComputeDepth() const;
    // Stores the shown count, row and depth of the item and every descendant.
    void UpdateLayout();
    GTreeItem* FindData(uint32_t data);
    void Sort(CompareFunc compare, bool recursive);
    static int CompareText(const GTreeItem* a, const GTreeItem* b, const GTreeItem* parent = nullptr);

private:
    void SetFlag(uint32_t flag, bool on);
    void SortChildren(CompareFunc compare, bool recursive);
    static int SortCompare(const void* a, const void* b);
    static void DeleteChild(void* child);

    uint32_t mFlags = 0;
    uint32_t mId = 0;
    GTreeItem* mParent = nullptr;
    GUIStr mText;
    uint32_t mData = 0;
    GContainer mChildren;
    int32_t mShownCount = 0;
    int32_t mRow = 0;
    int32_t mDepth = 0;
};

// The global item list; made before any item.
GContainer& GTree_StaticInit();

enum : uint32_t {
    TRS_MULTISELECT = 0x1,
    TRS_LINES = 0x2,
    TRS_OWNERDRAW = 0x4,
    TRS_DEFICON = 0x8,
};

extern const GIONameRow GTree_StyleTable[];

class GTree : public GWidget {
public:
    GUI_DECLARE_CLASS(GTree, GWidget)
    explicit GTree(GUI* parent = nullptr);
    ~GTree() override;
    static GUI* Create(GUI* parent) { return new ("GTree") GTree(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnDraw(GDC* dc) override;
    void OnFocusLost(GUI* newFocus) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnButtonDown(int button, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;
    void OnAccept() override;
    void OnUpdateScrollBar(GScrollBar* bar) override;
    int OnVScroll(int command, int position) override;

    virtual void DrawSelection(GDC* dc, const GRect& rect);
    virtual void DrawItem(GDC* dc, GTreeItem* item);
    virtual void OnSelChanged() {}
    virtual void DrawExpandIcon(GDC* dc, GTreeItem* item, const GPoint& centre);

    // ---- structure ----
    GTreeItem* GetItemRoot() { return &mRoot; }
    int32_t GetRowCount() const { return mRoot.GetShownCount() + 1; }
    GTreeItem* GetItem(int32_t row);
    int32_t GetRowOfID(uint32_t id) const;
    void UpdateLayout() { mRoot.UpdateLayout(); }
    void DeleteAllItems();

    // ---- caret, anchor and selection ----
    int32_t GetCurSel() const { return mCurSel; }
    void SetCurSel(int32_t row, bool ensureVisible);
    int32_t GetAnchor() const { return (mTreeStyle & TRS_MULTISELECT) ? mAnchor : -1; }
    void SetAnchor(int32_t row);
    int SelectRow(int32_t row, bool on);
    int SetRowSelected(int32_t row, bool on);
    int SelectRange(int32_t anchor, int32_t row);
    void DeselectAll();
    bool IsRowSelected(int32_t row);
    int32_t GetFirstSelectedRow();
    int32_t GetNextEnabledRow(int32_t row);
    int32_t GetPrevEnabledRow(int32_t row);

    // ---- scrolling ----
    int32_t GetTopRow() const;
    int32_t GetBottomRow() const;
    int32_t GetVisibleRowCount() const;
    void SetTopRow(int32_t row);
    void EnsureVisible(int32_t row);
    int32_t GetRowHeight() const { return mRowHeight; }

    uint32_t mTreeStyle = 0;
    int32_t mIndent = 0;
    int32_t mRowHeight = 15;
    int32_t mExpandIconSize = 0;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    void MoveStep(uint32_t modifiers);
    GPoint TextOrigin(GDC* dc, const GTreeItem* item) const;

    GTreeItem mRoot;
    int32_t mAnchor = -1;
    int32_t mCurSel = -1;
};
