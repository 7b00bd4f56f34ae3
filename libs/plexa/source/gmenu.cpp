// Runs pop-up and cascading menus: it keeps their items, lays them out in rows, draws them and
// turns keys and mouse into a chosen item id. An item takes its id from a shared counter and
// enters a shared registry, so it can be found across menus, while one menu owns it. Input changes
// mSelection and reports it by events that climb from a submenu to its parents; accepting and
// cancelling climb the same way and end the modal run with a code. Popup ties this together: open,
// run, close, then read the selected path.
#define GUI_SOURCE "libs\\plexa\\source\\gmenu"
#include "libs/plexa/include/gui/gmenu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gresfile.h"

const GIONameRow GMenu_StyleTable[] = {
    {"MS_ITEMTOOLTIPS", "", MS_ITEMTOOLTIPS},
    {nullptr, nullptr, 0},
};

namespace {
enum { KEY_ESCAPE = 1, KEY_ENTER = 28, KEY_UP = 200, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208 };
// Which corner of the menu goes at the given point. PLACE_PUSHED puts the top left corner there
// and then moves the menu into the screen.
enum { PLACE_PUSHED = 0, PLACE_BOTTOMLEFT = 1, PLACE_TOPLEFT = 2, PLACE_BOTTOMRIGHT = 3, PLACE_TOPRIGHT = 4 };

// The counter grows by 4 before use, so the first id is 4 and 0 stays free to mean no item.
uint32_t gLastItemId = 0;
GContainer gItemRegistry;  // every live item in rising id order; refers only

bool IsSeparator(const GMenuItem* item) { return (item->mFlags & MF_SEPARATOR) == MF_SEPARATOR; }
bool IsDisabled(const GMenuItem* item) { return item->mFlags & MF_DISABLED; }

GMenu* AsMenu(GUI* object) { return static_cast<GMenu*>(GUI_DynamicCast(&GMenu::ClassName, object)); }
}  // namespace

// ---- items ---------------------------------------------------------------------------------

GMenuItem::GMenuItem(uint32_t hMenu) : mMenu(hMenu) {
    GUI_ASSERT(hMenu);
    // GMenu_FindItem searches by halves, so items must enter the registry in rising id order.
    mId = gLastItemId += 4;
    gItemRegistry.Add(this, nullptr);
}

GMenuItem::~GMenuItem() { gItemRegistry.Remove(this); }

// Binary search over the items of all menus. With ids 4, 8, 12 and 16, a search for 12 tries index
// 1, moves lo to 2 and finds it there. An unknown id gives null.
GMenuItem* GMenu_FindItem(uint32_t id) {
    int lo = 0, hi = int(gItemRegistry.GetCount()) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        GMenuItem* item = static_cast<GMenuItem*>(gItemRegistry.GetAt(uint32_t(mid)));
        if (item->mId == id) return item;
        if (item->mId < id)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

GMenu* GMenu_GetItemMenu(uint32_t id) {
    const GMenuItem* item = GMenu_FindItem(id);
    return item ? AsMenu(GUI_FromHandle(item->mMenu)) : nullptr;
}

// Finds the item in the parent menu whose mSubmenu is the menu holding this item. If no item
// points to that menu, the index is -1 and GetItemId turns it into 0.
uint32_t GMenu_GetParentItemId(uint32_t id) {
    GMenu* menu = GMenu_GetItemMenu(id);
    if (!menu || !menu->IsSubmenu()) return 0;
    GMenu* parent = AsMenu(menu->GetParent());
    if (!parent) return 0;
    return parent->GetItemId(parent->FindSubmenuItem(menu));
}

// Unknown ids and empty texts sort behind the others: with only x empty the result is 1 - 0 = 1,
// and two empty ones compare equal.
int GMenu_CompareText(GMenu*, uint32_t a, uint32_t b) {
    const GMenuItem* x = GMenu_FindItem(a);
    const GMenuItem* y = GMenu_FindItem(b);
    const bool xEmpty = !x || x->mText.IsEmpty(), yEmpty = !y || y->mText.IsEmpty();
    if (xEmpty || yEmpty) return int(xEmpty) - int(yEmpty);
    if (x->mText.IsWide() || y->mText.IsWide()) {
        GUIStr wa(x->mText), wb(y->mText);
        wa.MakeWide();
        wb.MakeWide();
        return GUIStr::CompareWideWideNoCase(wa.GetWide(), wb.GetWide());
    }
    return GUIStr::CompareAnsiAnsiNoCase(x->mText.GetAnsi(), y->mText.GetAnsi());
}

// ---- the menu ------------------------------------------------------------------------------

GMenu::GMenu(GUI* parent) : GWidget(parent) { mStyle |= GS_OVERLAP | GS_NOSCROLL; }

GMenu::~GMenu() { mItems.RemoveAll(); }

// Given to mItems with each item, because the container holds void pointers and can't run the
// right destructor itself. That destructor also takes the item out of the registry.
void GMenu::DeleteItem(void* item) { delete static_cast<GMenuItem*>(item); }

// The defaults must match those in SaveMembers. A writer leaves out a value equal to its default,
// so a different default here would read back as another value.
int GMenu::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "GMenu.mMenuStyle", mMenuStyle, GMenu_StyleTable, 0);
    GUI_ReadInt(file, "GMenu.mLineSpacing", mLineSpacing, 0);
    GUI_ReadInt(file, "GMenu.mLeftMargin", mLeftMargin, 0);
    GUI_ReadInt(file, "GMenu.mRightMargin", mRightMargin, 0);
    GUI_ReadInt(file, "GMenu.mMinWidth", mMinWidth, 0);
    GUI_ReadInt(file, "GMenu.mOverlap", mOverlap, 0);
    GUI_ReadBitmap(file, "GMenu.mArrow", mArrow);
    GUI_ReadFloat(file, "GMenu.mDelay", mDelay, 1.0f);
    return GWidget::LoadMembers(file);
}

int GMenu::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GMenu.mMenuStyle", mMenuStyle, GMenu_StyleTable, 0);
    GUI_WriteInt(file, "GMenu.mLineSpacing", mLineSpacing, 0);
    GUI_WriteInt(file, "GMenu.mLeftMargin", mLeftMargin, 0);
    GUI_WriteInt(file, "GMenu.mRightMargin", mRightMargin, 0);
    GUI_WriteInt(file, "GMenu.mMinWidth", mMinWidth, 0);
    GUI_WriteInt(file, "GMenu.mOverlap", mOverlap, 0);
    GUI_WriteBitmap(file, "GMenu.mArrow", mArrow);
    GUI_WriteFloat(file, "GMenu.mDelay", mDelay, 2, 1.0f);
    return GWidget::SaveMembers(file);
}

// Indices outside the list give null, so callers can pass mSelection unchecked and take null for
// no selection.
GMenuItem* GMenu::ItemAt(int index) const {
    if (index < 0 || index >= GetItemCount()) return nullptr;
    return static_cast<GMenuItem*>(mItems.GetAt(uint32_t(index)));
}

// The lookup covers the items of all menus, so the owner is compared too. An id from a submenu is
// refused here and must be used on that submenu.
GMenuItem* GMenu::OwnItem(uint32_t id) const {
    GMenuItem* item = GMenu_FindItem(id);
    return item && item->mMenu == GetHandle() ? item : nullptr;
}

GMenu* GMenu::ParentMenu() const { return AsMenu(GetParent()); }

uint32_t GMenu::AddItem(const GUIStr& text, uint32_t flags, uint32_t data, uint32_t icon) {
    return InsertItem(GetItemCount(), text, flags, data, icon);
}

// The index is clamped: with 3 items, -5 inserts at 0 and 99 at 3. Returns the new id, or 0 when
// the item could not be made or stored.
uint32_t GMenu::InsertItem(int index, const GUIStr& text, uint32_t flags, uint32_t data, uint32_t icon) {
    index = std::clamp(index, 0, GetItemCount());
    GMenuItem* item = new ("GMenuItem") GMenuItem(GetHandle());
    if (!item) return 0;
    item->mText = text;
    item->mFlags = flags;
    item->mData = data;
    item->mIcon = icon;
    if (mItems.InsertAt(item, uint32_t(index), DeleteItem) != GUI_OK) {
        delete item;
        return 0;
    }
    return item->mId;
}

// Destroys the item's submenu first, while the item still holds its handle, and clears the
// selection because later indices shift down by one.
int GMenu::RemoveItem(int index) {
    GMenuItem* item = ItemAt(index);
    if (!item) return GUI_ERROR(GUI_NOT_FOUND);
    if (GUI* sub = FindChildByHandle(item->mSubmenu)) GUI_Destroy(sub);
    mSelection = -1;
    return mItems.RemoveAt(uint32_t(index));
}

void GMenu::RemoveAll() {
    while (GetItemCount()) RemoveItem(0);
}

uint32_t GMenu::GetItemId(int index) const {
    const GMenuItem* item = ItemAt(index);
    return item ? item->mId : 0;
}

int GMenu::FindItemIndex(uint32_t id) const {
    for (int i = 0; i < GetItemCount(); ++i)
        if (ItemAt(i)->mId == id) return i;
    return -1;
}

int GMenu::FindSubmenuItem(const GMenu* menu) const {
    if (!menu) return -1;
    for (int i = 0; i < GetItemCount(); ++i)
        if (ItemAt(i)->mSubmenu == menu->GetHandle()) return i;
    return -1;
}

GMenu* GMenu::GetSubmenu(int index) const {
    const GMenuItem* item = ItemAt(index);
    return item && item->mSubmenu ? AsMenu(GUI_FromHandle(item->mSubmenu)) : nullptr;
}

// Replaces text, flags, data and icon as a whole, so a check mark or disabled state survives only
// if it is in flags. The tip and the submenu stay.
bool GMenu::SetItem(uint32_t id, const GUIStr& text, uint32_t flags, uint32_t data, uint32_t icon) {
    GMenuItem* item = OwnItem(id);
    if (!item) return false;
    item->mText = text;
    item->mFlags = flags;
    item->mData = data;
    item->mIcon = icon;
    return true;
}

bool GMenu::SetItemText(uint32_t id, const GUIStr& text) {
    GMenuItem* item = OwnItem(id);
    if (item) item->mText = text;
    return item;
}

GUIStr GMenu::GetItemText(uint32_t id) const {
    const GMenuItem* item = OwnItem(id);
    return item ? item->mText : GUIStr();
}

GUIStr GMenu::GetItemTextAt(int index) const {
    const GMenuItem* item = ItemAt(index);
    return item ? item->mText : GUIStr();
}

bool GMenu::SetItemFlags(uint32_t id, uint32_t flags) {
    GMenuItem* item = OwnItem(id);
    if (item) item->mFlags = flags;
    return item;
}

uint32_t GMenu::GetItemFlags(uint32_t id) const {
    const GMenuItem* item = OwnItem(id);
    return item ? item->mFlags : 0;
}

uint32_t GMenu::GetItemFlagsAt(int index) const {
    const GMenuItem* item = ItemAt(index);
    return item ? item->mFlags : 0;
}

bool GMenu::EnableItem(uint32_t id, bool on) {
    GMenuItem* item = OwnItem(id);
    if (!item) return false;
    item->mFlags = on ? item->mFlags & ~uint32_t(MF_DISABLED) : item->mFlags | MF_DISABLED;
    return true;
}

bool GMenu::IsItemEnabled(uint32_t id) const {
    const GMenuItem* item = OwnItem(id);
    return item && !IsDisabled(item);
}

bool GMenu::CheckItem(uint32_t id, bool on) {
    GMenuItem* item = OwnItem(id);
    if (!item) return false;
    item->mFlags = on ? item->mFlags | MF_CHECKED : item->mFlags & ~uint32_t(MF_CHECKED);
    return true;
}

// Both ends count, and indices outside the menu are skipped. With first 2, last 4 and index 3,
// items 2 and 4 lose the mark and 3 gets it; an index outside the range leaves the whole group
// unmarked.
void GMenu::CheckRadioItem(int index, int first, int last) {
    for (int i = first; i <= last; ++i)
        if (GMenuItem* item = ItemAt(i))
            item->mFlags = i == index ? item->mFlags | MF_CHECKED : item->mFlags & ~uint32_t(MF_CHECKED);
}

bool GMenu::SetItemData(uint32_t id, uint32_t data) {
    GMenuItem* item = OwnItem(id);
    if (item) item->mData = data;
    return item;
}

uint32_t GMenu::GetItemData(uint32_t id) const {
    const GMenuItem* item = OwnItem(id);
    return item ? item->mData : 0;
}

uint32_t GMenu::GetItemDataAt(int index) const {
    const GMenuItem* item = ItemAt(index);
    return item ? item->mData : 0;
}

bool GMenu::SetItemIcon(uint32_t id, uint32_t icon) {
    GMenuItem* item = OwnItem(id);
    if (item) item->mIcon = icon;
    return item;
}

uint32_t GMenu::GetItemIcon(uint32_t id) const {
    const GMenuItem* item = OwnItem(id);
    return item ? item->mIcon : 0;
}

bool GMenu::SetItemTip(uint32_t id, const GUIStr& tip) {
    GMenuItem* item = OwnItem(id);
    if (item) item->mTip = tip;
    return item;
}

GUIStr GMenu::GetItemTip(uint32_t id) const {
    const GMenuItem* item = OwnItem(id);
    return item ? item->mTip : GUIStr();
}

const GRect* GMenu::GetItemRect(int index) const {
    const GMenuItem* item = ItemAt(index);
    return item ? &item->mRect : nullptr;
}

// Sorted by id through a stable sort, then the container is rebuilt in that order; the
// elements change places without being freed.
void GMenu::SortItems(GMenuCompareFunc compare) {
    if (!compare) return;
    std::vector<GMenuItem*> order;
    for (int i = 0; i < GetItemCount(); ++i) order.push_back(ItemAt(i));
    std::stable_sort(order.begin(), order.end(),
                     [&](const GMenuItem* a, const GMenuItem* b) { return compare(this, a->mId, b->mId) < 0; });
    // Positions below to are already final. The index is looked up again in each round because
    // earlier moves change where the remaining elements stand.
    for (uint32_t to = 0; to < order.size(); ++to) mItems.Move(uint32_t(mItems.FindIndex(order[to])), to);
}

void GMenu::CopyStyle(const GMenu* other) {
    if (!other) return;
    mLineSpacing = other->mLineSpacing;
    mLeftMargin = other->mLeftMargin;
    mRightMargin = other->mRightMargin;
    mMenuStyle = other->mMenuStyle;
    mArrow = other->mArrow;
    mMinWidth = other->mMinWidth;
    mOverlap = other->mOverlap;
    mDelay = other->mDelay;
}

// ---- arrangement and drawing ---------------------------------------------------------------

void GMenu::Arrange() {
    GDC* dc = GetDC();
    if (!dc) return;
    int32_t y = 0, width = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        GMenuItem* item = ItemAt(i);
        dc->SelectFont(GetItemFont(dc, i));
        GRect text;
        if (item->mText.IsEmpty() || !dc->GetTextExtent(item->mText, text)) text = GRect();
        const int32_t height =
            item->mText.IsEmpty() ? 4 * dc->GetPixelSize(1) : dc->GetFontHeight() + mLineSpacing;
        // Rows are stacked by y. With a font height of 12, a spacing of 2 and a pixel size of 1, a
        // text row, an empty one and another text row start at 0, 14 and 18, and the menu is 32
        // high.
        item->mRect = GRect(text.x, y, text.width + mLeftMargin + mRightMargin, height);
        width = std::max(width, item->mRect.width);
        y += height;
    }
    if (mMinWidth) width = std::max(width, mMinWidth);
    // All rows get the full width, so the highlight and the mouse test in ItemFromPoint reach the
    // menu's right edge even beside a short text.
    for (int i = 0; i < GetItemCount(); ++i) ItemAt(i)->mRect.width = width;
    SetSize(GSize(width, y));
}

// Laid out anew before each drawing while visible, so changed texts, fonts or margins show without
// a call to Arrange by the code that changed them.
void GMenu::BeginDraw(GDC* dc) {
    if (IsVisible()) Arrange();
    GWidget::BeginDraw(dc);
}

uint32_t GMenu::GetItemFont(GDC*, int) { return GetFont(); }

GColor GMenu::GetItemColor(GDC* dc, int index) {
    const GMenuItem* item = ItemAt(index);
    GColor color;
    if (!dc || !item) return color;
    const uint32_t which = IsDisabled(item) ? CLRS_DISABLED : index == mSelection ? CLRS_SELECTED : CLRS_NORMAL;
    return dc->GetColor(color, which);
}

void GMenu::DrawItem(GDC* dc, int index, const GRect& rect, GColor color) {
    const GMenuItem* item = ItemAt(index);
    if (!item) return;
    if (!item->mText.IsEmpty()) {
        dc->DrawText(item->mText, rect.x + mLeftMargin, rect.y, color, 0);
        return;
    }
    // Empty text is what makes a dividing line; MF_SEPARATOR isn't looked at here. The two lines
    // lie 1 and 2 pixels below the top, inside the 4 pixels that Arrange reserves.
    const int32_t line = dc->GetPixelSize(1);
    GColor shadow, hilite;
    dc->GetColor(shadow, CLRS_EDGESHADOW);
    dc->GetColor(hilite, CLRS_EDGEHILITE);
    const int32_t y1 = rect.y + line, y2 = y1 + line;
    dc->DrawLine(GPoint(rect.x, y1), GPoint(rect.Right(), y1), shadow, shadow);
    dc->DrawLine(GPoint(rect.x, y2), GPoint(rect.Right(), y2), hilite, hilite);
}

void GMenu::OnDraw(GDC* dc) {
    const GRect view = dc->GetViewRect();
    dc->PushClip(GRect(view.x, view.y, mBounds.width, mBounds.height));
    dc->SelectPalette(GetPalette());
    for (int i = 0; i < GetItemCount(); ++i) {
        const GMenuItem* item = ItemAt(i);
        dc->SelectFont(GetItemFont(dc, i));
        GRect rect = item->mRect;
        rect.Offset(GPoint(view.x, view.y));
        const GColor color = GetItemColor(dc, i);
        // The highlight is drawn first, as it would otherwise cover the text and icon.
        if (i == mSelection) {
            GColor hilite;
            dc->DrawRect(rect, dc->GetColor(hilite, CLRS_HILITE), true);
        }
        DrawItem(dc, i, rect, color);
        GRect size;
        GPoint hot;
        if (item->mIcon && dc->GetShapeMetrics(item->mIcon, size, hot))
            dc->DrawShape(item->mIcon, GRect(rect.x, rect.y, size.width, size.height), GColor(0xFFFFFFFFu), 0);
        if (item->mSubmenu && mArrow.GetHandle()) {
            const GRect& arrow = mArrow.GetRect();
            const GRect place(rect.Right() - arrow.width, rect.y + (rect.height - arrow.height) / 2, arrow.width,
                              arrow.height);
            dc->DrawShape(mArrow.GetHandle(), place, GColor(0xFFFFFFFFu), 0);
        }
    }
    dc->PopClip();
}

// In the layout editor a menu shows sample items, with cascades when it is not a submenu.
void GMenu::OnBegin() {
    if (GetState() & GUI_STATE_EDIT) {
        static const char* const kSamples[] = {"test0", "test1", "test2", "test3", "test4", "test5"};
        for (const char* text : kSamples) AddItem(GUIStr(text));
        if (!ParentMenu())
            for (int i = 0; i < GetItemCount() - 3; ++i) MakeSubmenu(i);
    }
    GWidget::OnBegin();
}

// ---- pop-up runs ---------------------------------------------------------------------------

bool GMenu::DoModal() {
    const bool ok = GWidget::DoModal();
    mSelection = -1;
    Arrange();
    return ok;
}

uint32_t GMenu::Popup() {
    // The handle is kept, not a pointer, because the widget with the focus may be destroyed during
    // the run; the focus goes back only if the lookup still finds it.
    const uint32_t focus = GUI_GetFocus();
    Open();
    const uint32_t code = RunModal(nullptr);
    Close();
    if (GUI* holder = GUI_FromHandle(focus)) holder->SetFocus();
    // OnAccept exits with 2 and OnCancel with 3. The selection can be read after Close, which
    // leaves mSelection as it is in this menu and its submenus.
    return code == 2 ? GetSelectedId() : 0;
}

uint32_t GMenu::PopupAt(const GPoint& at) {
    // Place subtracts the parent's origin unless GS_ABSOLUTE is set, and it needs the size that
    // Arrange sets, so both steps come before it.
    mStyle |= GS_ABSOLUTE;
    Arrange();
    Place(at, PLACE_PUSHED);
    return Popup();
}

void GMenu::SendUpdates(GMenu* target) {
    for (int i = 0; i < GetItemCount(); ++i) target->SendEvent(MEVENT_UPDATEMENUITEM, int(GetItemId(i)), int(GetHandle()));
    for (int i = 0; i < GetItemCount(); ++i)
        if (GMenu* sub = GetSubmenu(i)) sub->SendUpdates(target);
}

void GMenu::Open() {
    if (IsOpen()) return;
    if (IsSubmenu()) {
        // The layout file is that of the menu at the top of the chain, so submenus at any depth
        // share one "__Sub__" look per class. What LoadMembers reads there replaces the settings
        // copied in MakeSubmenu.
        GMenu* top = this;
        while (GMenu* up = top->ParentMenu()) top = up;
        const GUIStr* file = top->GetChildrenFile();
        if (file && !file->IsEmpty()) {
            SetName("__Sub__");
            {
                GResourceFile layout(*file);
                const GUIStr section((std::string("__Sub__.") + GetClassName()).c_str());
                if (layout.HasSection(section)) {
                    layout.SetSection(section);
                    LoadMembers(&layout);
                }
            }
            if (GetChildrenFile()) ReloadChildren();
            SetChildrenFile("");
            SetName("");
        }
    }
    ModifyStyle(GS_TAB, 0);
    BringToTop();
    EnableAndShow(true);
    GUI_FlushInput();
    SetFocus();
    mMenuState |= MENU_OPEN;
    SendUpdates(this);
}

void GMenu::Close() {
    for (int i = 0; i < GetItemCount(); ++i)
        if (GMenu* sub = GetSubmenu(i)) sub->Close();
    // What the "__Sub__" look added at opening goes; it is made again at the next.
    if (IsOpen() && IsSubmenu())
        for (int i = int(GetChildCount()) - 1; i >= 0; --i) {
            // Walks from the last child to the first, since destroying one shortens the list.
            // Submenus are children too and are kept, as items refer to them by handle.
            GUI* child = GetChild(i, GUI_ORDER_CREATION);
            const GMenu* menu = AsMenu(child);
            if (!menu || !menu->IsSubmenu()) GUI_Destroy(child);
        }
    EnableAndShow(false);
    mMenuState &= ~uint32_t(MENU_OPEN | MENU_HOVER);
}

GMenu* GMenu::MakeSubmenu(int index) {
    GMenuItem* item = ItemAt(index);
    if (!item) return nullptr;
    // Made by class name, so a submenu has the same class as this menu.
    GUI* object = GUI_CreateByName(GetClassName(), this);
    GMenu* sub = AsMenu(object);
    if (!sub) {
        if (object) GUI_Destroy(object);
        return nullptr;
    }
    sub->CopyStyle(this);
    sub->mMenuState |= MENU_SUBMENU;
    sub->mStyle |= GS_HIDE | GS_ABSOLUTE;
    sub->SetZOrder(GetItemCount());
    // Style, state bits and the link from the item are set before Begin, so code run by it finds a
    // complete submenu.
    item->mSubmenu = sub->GetHandle();
    sub->Begin();
    return sub;
}

// A corner placement that would leave the screen returns false and moves nothing, which lets the
// caller try another; PLACE_PUSHED always returns true.
bool GMenu::Place(const GPoint& at, int placement) {
    const GRect& screen = GUI_GetViewRect();
    GRect r(at.x, at.y, mBounds.width, mBounds.height);
    if (placement == PLACE_BOTTOMLEFT || placement == PLACE_BOTTOMRIGHT) r.y -= r.height;
    if (placement == PLACE_BOTTOMRIGHT || placement == PLACE_TOPRIGHT) r.x -= r.width;
    if (placement == PLACE_PUSHED) {
        // On a screen from 0 to 640, a menu 100 wide at 600 would end at 700 and moves to 540. The
        // left edge is checked after the right one, so it stays in view when the menu is wider
        // than the screen.
        if (r.Right() > screen.Right()) r.x -= r.Right() - screen.Right();
        r.x = std::max(r.x, screen.x);
        r.y = std::max(r.y, screen.y);
        if (r.Bottom() > screen.Bottom()) r.y -= r.Bottom() - screen.Bottom();
    } else if (r.x < screen.x || r.y < screen.y || r.Right() > screen.Right() || r.Bottom() > screen.Bottom()) {
        return false;
    }
    const GPoint parentOrigin = GetParent() && !(mStyle & GS_ABSOLUTE) ? GetParent()->ClientToScreen(GPoint(0, 0))
                                                                        : GPoint(0, 0);
    SetPosition(GPoint(r.x - parentOrigin.x, r.y - parentOrigin.y));
    return true;
}

void GMenu::CloseOtherSubmenus(int keep) {
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != keep)
            if (GMenu* sub = GetSubmenu(i)) sub->Close();
}

bool GMenu::OpenSubmenu(int index) {
    const GMenuItem* item = ItemAt(index);
    GMenu* sub = GetSubmenu(index);
    if (!item || !sub || sub->IsVisible() || IsDisabled(item)) return false;
    CloseOtherSubmenus(index);
    sub->Arrange();
    const GRect rect = ClientToScreen(item->mRect);
    // For a row from 100 to 200 and an overlap of 4, a submenu on the right starts at 196 and one
    // on the left ends at 104. The order is right and down, right and up, left and down, left and
    // up; if none fits, the submenu is pushed into the screen from the right.
    const GPoint right(rect.Right() - mOverlap, rect.y), left(rect.x + mOverlap, rect.y);
    if (!sub->Place(right, PLACE_TOPLEFT) && !sub->Place(GPoint(right.x, right.y + rect.height), PLACE_BOTTOMLEFT) &&
        !sub->Place(left, PLACE_TOPRIGHT) && !sub->Place(GPoint(left.x, left.y + rect.height), PLACE_BOTTOMRIGHT))
        sub->Place(right, PLACE_PUSHED);
    // A selection left from the last opening would otherwise count in GetSelectedId.
    sub->mSelection = -1;
    sub->Open();
    return true;
}

// An index outside the menu clears the selection. No event is sent, unlike in Step and
// UpdateHover, so OnSelectionChange can call this on the parents without starting another round.
void GMenu::Select(int index) { mSelection = index >= 0 && index < GetItemCount() ? index : -1; }

// Follows the selection down while the submenu has one of its own. An item whose submenu has
// nothing selected gives its own id, and a disabled item at the end of the path gives 0.
uint32_t GMenu::GetSelectedId() const {
    const GMenu* menu = this;
    const GMenuItem* item = ItemAt(mSelection);
    while (item) {
        const GMenu* sub = menu->GetSubmenu(menu->mSelection);
        if (!sub || !sub->ItemAt(sub->mSelection)) break;
        menu = sub;
        item = sub->ItemAt(sub->mSelection);
    }
    return item && !IsDisabled(item) ? item->mId : 0;
}

// ---- keys ----------------------------------------------------------------------------------

// The nearest selectable item in the direction, wrapping; the selection stays when there is
// no other.
void GMenu::Step(int direction) {
    const int count = GetItemCount();
    if (!count) return;
    // Starting one before the first or one past the last makes the first step land on an end item.
    // Adding count keeps the remainder from going negative: from 0 upwards with 5 items, (0 - 1 +
    // 5) % 5 = 4.
    int at = mSelection < 0 ? (direction > 0 ? -1 : count) : mSelection;
    for (int n = 0; n < count; ++n) {
        at = (at + direction + count) % count;
        if (at == mSelection) break;
        // Only separators are skipped; a disabled item can be selected, and the Enter key then
        // does nothing with it.
        if (!IsSeparator(ItemAt(at))) {
            mSelection = at;
            break;
        }
    }
    PostEvent(MEVENT_SELCHANGED, int(GetItemId(mSelection)), int(GetHandle()));
}

bool GMenu::OnKeyDown(int key, uint32_t modifiers) {
    // A key press ends a pending hover, so a resting mouse doesn't open or close a submenu while
    // keys are in use.
    mMenuState &= ~uint32_t(MENU_HOVER);
    const bool plain = (modifiers & 0xFF) == 0;
    const GMenuItem* selected = ItemAt(mSelection);
    switch (key) {
        case KEY_ESCAPE:
            SendEvent(WEVENT_CANCEL, 0, 0);
            return true;
        case KEY_ENTER:
            if (plain && selected && !IsDisabled(selected)) {
                if (selected->mSubmenu)
                    OpenSubmenu(mSelection);
                else
                    PostEvent(WEVENT_ACCEPT, 0, 0);
            }
            return true;
        case KEY_UP:
            Step(-1);
            return true;
        case KEY_DOWN:
            Step(1);
            return true;
        case KEY_LEFT:
            if (plain && IsSubmenu()) {
                GMenu* parent = ParentMenu();
                Close();
                if (parent) parent->SetFocus();
            }
            return true;
        case KEY_RIGHT:
            if (!plain) return true;
            if (!selected) {
                Select(0);
            } else if (!IsDisabled(selected) && selected->mSubmenu) {
                const int index = mSelection;
                if (OpenSubmenu(index))
                    if (GMenu* sub = GetSubmenu(index)) sub->Select(0);
            }
            return true;
        default:
            return GWidget::OnKeyDown(key, modifiers);
    }
}

// ---- mouse ---------------------------------------------------------------------------------

int GMenu::ItemFromPoint() const {
    const GPoint p = ScreenToClient(GUI_GetMousePos());
    for (int i = 0; i < GetItemCount(); ++i) {
        const GMenuItem* item = ItemAt(i);
        // Over a separator the current selection is returned, so crossing it neither clears the
        // selection nor restarts the hover countdown.
        if (item->mRect.Contains(p)) return IsSeparator(item) ? mSelection : i;
    }
    return -1;
}

// Opens the hovered item's submenu, or takes the focus back from another item's.
void GMenu::ActOnHover() {
    const GMenuItem* item = ItemAt(mSelection);
    // Taking the focus makes a submenu that held it lose it, and its OnFocusLost then closes it.
    if (item && item->mSubmenu && !IsDisabled(item))
        OpenSubmenu(mSelection);
    else
        SetFocus();
    mMenuState &= ~uint32_t(MENU_HOVER);
}

// A new item under the mouse restarts the countdown and leaves the rest to OnMouseIdle; with
// force, or with mDelay 0, the item acts at once.
void GMenu::UpdateHover(bool force) {
    const int index = ItemFromPoint();
    if (index != mSelection) {
        mSelection = index;
        PostEvent(MEVENT_SELCHANGED, int(GetItemId(index)), int(GetHandle()));
        mMenuState |= MENU_HOVER;
        mHoverCountdown = GUI_SecondsToTicks(mDelay);
        if ((mMenuStyle & MS_ITEMTOOLTIPS) && ItemAt(index)) mToolTip = ItemAt(index)->mTip;
    }
    if (!force && !(mMenuState & MENU_HOVER)) return;
    if (mSelection < 0) {
        mMenuState &= ~uint32_t(MENU_HOVER);
        return;
    }
    if (!force && mDelay != 0.0f && mHoverCountdown >= 0) return;  // waits for the idle countdown
    ActOnHover();
}

bool GMenu::OnMouseIdle(uint32_t elapsed, uint32_t) {
    if (!HitTest()) {
        if (mMenuStyle & MS_ITEMTOOLTIPS) mToolTip = GUIStr();
        return true;
    }
    if (!(mMenuState & MENU_HOVER) || mSelection < 0) return true;
    if (mDelay != 0.0f && mHoverCountdown >= 0) {
        // The wait ends when the countdown falls below 0, and the next call acts. A countdown of
        // 1000 with 400 per call goes to 600, 200 and -200, and the fourth call runs ActOnHover.
        mHoverCountdown -= int32_t(elapsed);
        return true;
    }
    ActOnHover();
    return true;
}

bool GMenu::OnMouseMove(const GPoint&, uint32_t) {
    if (!HitTest()) return false;
    UpdateHover(false);
    if (mMenuStyle & MS_ITEMTOOLTIPS)
        if (GUI* tip = GUI_FromHandle(GetToolTipHandle())) tip->PostEvent(TTEVENT_RESET, 0, 0);
    return true;
}

bool GMenu::OnMouseDown(int, uint32_t modifiers) {
    const bool first = (modifiers & 0xFF) == 0;
    if (!HitTest()) {
        // A press that misses the menu cancels only when the low byte of modifiers is 0; it is
        // reported as handled either way.
        if (first) SendEvent(WEVENT_CANCEL, 0, 0);
        return true;
    }
    UpdateHover(first);
    return true;
}

bool GMenu::OnMouseUp(int, uint32_t) {
    if (!HitTest()) return true;
    UpdateHover(true);
    const GMenuItem* item = ItemAt(mSelection);
    if (item && !IsDisabled(item) && !item->mSubmenu) PostEvent(WEVENT_ACCEPT, 0, 0);
    return true;
}

// ---- accept, cancel, reports and focus -----------------------------------------------------

void GMenu::OnAccept() {
    if (IsInModalTree())
        if (GUI* modal = GUI_GetModal()) modal->PostEvent(GEVENT_EXIT, 2, int(GetHandle()));
    if (IsSubmenu()) {
        // The parent accepts in turn, so the event climbs to the top menu before this submenu
        // closes.
        if (GMenu* parent = ParentMenu()) parent->SendEvent(WEVENT_ACCEPT, 0, 0);
        Close();
    }
    GWidget::OnAccept();
}

void GMenu::OnCancel() {
    // The cancel climbs through the parent menus and each clears its own selection, so nothing of
    // the selected path above is left.
    mSelection = -1;
    if (IsInModalTree())
        if (GUI* modal = GUI_GetModal()) modal->PostEvent(GEVENT_EXIT, 3, int(GetHandle()));
    if (GMenu* parent = ParentMenu()) parent->SendEvent(WEVENT_CANCEL, 0, 0);
    if (IsSubmenu()) Close();
    GWidget::OnCancel();
}

int GMenu::EventProc(int id, int p1, int p2) {
    switch (id) {
        case MEVENT_SELCHANGED:
            if (p1 && p2) {
                // As the event climbs, p2 stays the handle of the menu where the selection
                // changed, so OnSelectionChange can tell its own changes from those passed up.
                OnSelectionChange(uint32_t(p1), AsMenu(GUI_FromHandle(uint32_t(p2))));
                if (GMenu* parent = ParentMenu()) parent->SendEvent(MEVENT_SELCHANGED, p1, p2);
            }
            return 1;
        case MEVENT_UPDATEMENUITEM:
            return 1;
        default:
            return GWidget::EventProc(id, p1, p2);
    }
}

void GMenu::OnSelectionChange(uint32_t, GMenu* menu) {
    if (menu != this || !IsSubmenu()) return;
    // Selects the items that lead to this submenu in the menus above, as the mouse may have
    // crossed other items on its way here. GetSelectedId walks down this path.
    for (GMenu* below = this; GMenu* parent = below->ParentMenu(); below = parent) parent->Select(parent->FindSubmenuItem(below));
}

void GMenu::OnFocusLost(GUI* newFocus) {
    // Focus going to a menu further down keeps this one open; focus going elsewhere, or to no
    // widget, closes it.
    if (IsSubmenu() && IsOpen() && IsVisible() && !(newFocus && IsDescendant(newFocus->GetHandle()))) Close();
    GWidget::OnFocusLost(newFocus);
}
