// Menus: a vertical list of items (text, icon, flags, user data, tool tip) with separators and
// cascading submenus, run as modal pop-ups that hand back the chosen item's id. Item ids come
// from one counter for the whole program, so an id names its item in whatever menu holds it.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gbitmap.h"
#include "libs/plexa/include/gui/gwidget.h"

// Item flags: 0x2 checked, 0x4 disabled; 0x4 with 0x8 is a separator selection skips. Other
// bits belong to the caller.
enum : uint32_t { MF_CHECKED = 0x2, MF_DISABLED = 0x4, MF_SKIP = 0x8, MF_SEPARATOR = MF_DISABLED | MF_SKIP };

// Menu style (mMenuStyle).
enum : uint32_t { MS_ITEMTOOLTIPS = 0x1 };

extern const GIONameRow GMenu_StyleTable[];

class GMenuItem : public GObject {
public:
    explicit GMenuItem(uint32_t menu);
    ~GMenuItem() override;

    GUIStr mText;  // none: a separator line
    uint32_t mData = 0;
    uint32_t mIcon = 0;
    uint32_t mFlags = 0;
    uint32_t mId = 0;
    uint32_t mSubmenu = 0;
    uint32_t mMenu = 0;
    GRect mRect;
    GUIStr mTip;
};

class GMenu;
// Negative, 0 or positive, as for a sort.
typedef int (*GMenuCompareFunc)(GMenu* menu, uint32_t a, uint32_t b);

class GMenu : public GWidget {
public:
    GUI_DECLARE_CLASS(GMenu, GWidget)
    explicit GMenu(GUI* parent = nullptr);
    ~GMenu() override;
    static GUI* Create(GUI* parent) { return new ("GMenu") GMenu(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    bool DoModal() override;
    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    void OnFocusLost(GUI* newFocus) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnMouseIdle(uint32_t elapsed, uint32_t modifiers) override;
    bool OnMouseMove(const GPoint& move, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;
    void OnAccept() override;
    void OnCancel() override;

    virtual void OnSelectionChange(uint32_t id, GMenu* menu);
    virtual void CopyStyle(const GMenu* other);
    virtual void DrawItem(GDC* dc, int index, const GRect& rect, GColor color);
    virtual GColor GetItemColor(GDC* dc, int index);
    virtual uint32_t GetItemFont(GDC* dc, int index);

    // Arranges a visible menu before it draws, so item changes need no re-layout.
    void BeginDraw(GDC* dc) override;

    // ---- items ----
    uint32_t AddItem(const GUIStr& text, uint32_t flags = 0, uint32_t data = 0, uint32_t icon = 0);
    uint32_t InsertItem(int index, const GUIStr& text, uint32_t flags = 0, uint32_t data = 0, uint32_t icon = 0);
    int RemoveItem(int index);
    void RemoveAll();
    int GetItemCount() const { return int(mItems.GetCount()); }
    uint32_t GetItemId(int index) const;
    int FindItemIndex(uint32_t id) const;
    int FindSubmenuItem(const GMenu* menu) const;
    GMenu* GetSubmenu(int index) const;
    bool SetItem(uint32_t id, const GUIStr& text, uint32_t flags, uint32_t data, uint32_t icon);
    bool SetItemText(uint32_t id, const GUIStr& text);
    GUIStr GetItemText(uint32_t id) const;
    GUIStr GetItemTextAt(int index) const;
    bool SetItemFlags(uint32_t id, uint32_t flags);
    uint32_t GetItemFlags(uint32_t id) const;
    uint32_t GetItemFlagsAt(int index) const;
    bool EnableItem(uint32_t id, bool on);
    bool IsItemEnabled(uint32_t id) const;
    bool CheckItem(uint32_t id, bool on);
    void CheckRadioItem(int index, int first, int last);
    bool SetItemData(uint32_t id, uint32_t data);
    uint32_t GetItemData(uint32_t id) const;
    uint32_t GetItemDataAt(int index) const;
    bool SetItemIcon(uint32_t id, uint32_t icon);
    uint32_t GetItemIcon(uint32_t id) const;
    bool SetItemTip(uint32_t id, const GUIStr& tip);
    GUIStr GetItemTip(uint32_t id) const;
    void SortItems(GMenuCompareFunc compare);
    const GRect* GetItemRect(int index) const;

    // ---- layout and runs ----
    void Arrange();
    uint32_t Popup();
    uint32_t PopupAt(const GPoint& at);
    GMenu* MakeSubmenu(int index);
    bool OpenSubmenu(int index);
    void Open();
    void Close();
    // 0 top-left pushed inside the screen; 1 bottom-left, 2 top-left, 3 bottom-right,
    // 4 top-right, each only when the whole menu fits.
    bool Place(const GPoint& at, int placement);
    void Select(int index);
    int GetSelection() const { return mSelection; }
    uint32_t GetSelectedId() const;
    int ItemFromPoint() const;
    void UpdateHover(bool force);
    bool IsSubmenu() const { return mMenuState & MENU_SUBMENU; }
    bool IsOpen() const { return mMenuState & MENU_OPEN; }

    int32_t mLineSpacing = 0;
    int32_t mLeftMargin = 0;
    int32_t mRightMargin = 0;
    uint32_t mMenuStyle = 0;
    int32_t mMinWidth = 0;
    int32_t mOverlap = 0;
    float mDelay = 1.0f;
    GBitmap mArrow;

    enum : uint32_t { MENU_SUBMENU = 1, MENU_HOVER = 2, MENU_OPEN = 4 };

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    GMenuItem* ItemAt(int index) const;
    GMenuItem* OwnItem(uint32_t id) const;
    GMenu* ParentMenu() const;
    void SendUpdates(GMenu* target);
    void Step(int direction);
    void ActOnHover();
    void CloseOtherSubmenus(int keep);
    static void DeleteItem(void* item);

    GContainer mItems;
    int mSelection = -1;
    uint32_t mMenuState = 0;
    int32_t mHoverCountdown = 0;
};

// The item of an id, whichever menu holds it; null for none.
GMenuItem* GMenu_FindItem(uint32_t id);
GMenu* GMenu_GetItemMenu(uint32_t id);
// The parent menu's item that opens the submenu holding the item; 0 when there is none.
uint32_t GMenu_GetParentItemId(uint32_t id);
// Texts ignoring case; a missing item or an empty text sorts last.
int GMenu_CompareText(GMenu* menu, uint32_t a, uint32_t b);
