#define GUI_SOURCE "libs\\plexa\\source\\gtree"
#include "libs/plexa/include/gui/gtree.h"

#include <algorithm>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gscrollbar.h"

const GIONameRow GTree_StyleTable[] = {
    {"TRS_MULTISELECT", "", TRS_MULTISELECT},
    {"TRS_LINES", "", TRS_LINES},
    {"TRS_OWNERDRAW", "sends a TEVENT_DRAWITEM for hooking", TRS_OWNERDRAW},
    {"TRS_DEFICON", "default +/- icons", TRS_DEFICON},
    {nullptr, nullptr, 0},
};

namespace {
enum {
    KEY_ESCAPE = 1,
    KEY_ENTER = 28,
    KEY_UP = 200,
    KEY_PAGEUP = 201,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_DOWN = 208,
    KEY_PAGEDOWN = 209,
};
enum { BUTTON_ACCEPT = 7, BUTTON_DOWN = 3, BUTTON_UP = 4 };
const uint32_t kShift = GMOD_LSHIFT | GMOD_RSHIFT;
const uint32_t kCtrl = GMOD_LCTRL | GMOD_RCTRL;

uint32_t gLastItemId = 0;
// The sort in progress: not re-entrant.
GTreeItem::CompareFunc gSortCompare = nullptr;
const GTreeItem* gSortParent = nullptr;

int Lower(int c, bool wide) {
    if (wide) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    const signed char s = static_cast<signed char>(c);
    return s >= 'A' && s <= 'Z' ? s + 32 : s;
}
}  // namespace

GContainer& GTree_StaticInit() {
    static GContainer items;  // every live item; refers only
    return items;
}

// ---- items ---------------------------------------------------------------------------------

GTreeItem::GTreeItem(const GUIStr& text, uint32_t data) : mText(text), mData(data) {
    mId = gLastItemId += 4;
    GTree_StaticInit().Add(this, nullptr);
}

// An item deleted on its own leaves its parent's list, so the parent never holds a dead child.
GTreeItem::~GTreeItem() {
    GTree_StaticInit().Remove(this);
    DeleteChildren();
    if (mParent && mParent->mChildren.IsElement(this)) mParent->mChildren.Remove(this);
}

void GTreeItem::DeleteChild(void* child) { delete static_cast<GTreeItem*>(child); }

void GTreeItem::DeleteChildren() {
    for (uint32_t i = 0; i < mChildren.GetCount(); ++i) static_cast<GTreeItem*>(mChildren.GetAt(i))->mParent = nullptr;
    mChildren.RemoveAll();
}

GTreeItem* GTreeItem::FromID(uint32_t id) {
    if (!id) return nullptr;
    const GContainer& items = GTree_StaticInit();
    for (uint32_t i = 0; i < items.GetCount(); ++i) {
        GTreeItem* item = static_cast<GTreeItem*>(items.GetAt(i));
        if (item->mId == id) return item;
    }
    return nullptr;
}

int GTreeItem::AddChild(GTreeItem* child) { return InsertChild(child, GetChildCount()); }

int GTreeItem::InsertChild(GTreeItem* child, int index) {
    if (!child) return GUI_ERROR(GUI_NULL_POINTER);
    // A second entry would delete the child twice.
    if (mChildren.IsElement(child)) {
        GUI_FAIL("!IsElement(data)");
        return GUI_ERROR(GUI_INTERNAL_ERROR);
    }
    child->mParent = this;
    return mChildren.InsertAt(child, uint32_t(std::max(index, 0)), DeleteChild);
}

GTreeItem* GTreeItem::GetChild(int index) const {
    return index >= 0 && index < GetChildCount() ? static_cast<GTreeItem*>(mChildren.GetAt(uint32_t(index))) : nullptr;
}

void GTreeItem::DeselectDescendants() {
    for (int i = 0; i < GetChildCount(); ++i) {
        GTreeItem* child = GetChild(i);
        child->mFlags &= ~uint32_t(SELECTED);
        child->DeselectDescendants();
    }
}

void GTreeItem::SetFlag(uint32_t flag, bool on) {
    if (on) {
        mFlags |= flag;
        return;
    }
    DeselectDescendants();
    mFlags &= ~flag;
}

bool GTreeItem::IsShown() const {
    for (const GTreeItem* up = mParent; up; up = up->mParent)
        if (!up->IsExpanded()) return false;
    return true;
}

uint32_t GTreeItem::GetRootID() const {
    const GTreeItem* top = this;
    while (top->mParent) top = top->mParent;
    return top->mId;
}

GTreeItem* GTreeItem::GetNextSibling() const {
    return mParent ? mParent->GetChild(mParent->mChildren.FindIndex(this) + 1) : nullptr;
}

GTreeItem* GTreeItem::GetPrevSibling() const {
    if (!mParent) return nullptr;
    const int at = mParent->mChildren.FindIndex(this);
    return at > 0 ? mParent->GetChild(at - 1) : nullptr;
}

GTreeItem* GTreeItem::GetNextShown() const {
    if (IsExpanded() && HasChildren()) return GetChild(0);
    for (const GTreeItem* up = this; up; up = up->mParent)
        if (GTreeItem* next = up->GetNextSibling()) return next;
    return nullptr;
}

GTreeItem* GTreeItem::GetLastShown() {
    return HasChildren() && IsExpanded() ? GetChild(GetChildCount() - 1)->GetLastShown() : this;
}

GTreeItem* GTreeItem::GetPrevShown() const {
    if (GTreeItem* prev = GetPrevSibling()) return prev->GetLastShown();
    return mParent;
}

void GTreeItem::CollapseAll() {
    mFlags &= ~uint32_t(EXPANDED);
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->CollapseAll();
}

int32_t GTreeItem::CountShownDescendants() const {
    if (!IsExpanded()) return 0;
    int32_t count = 0;
    for (int i = 0; i < GetChildCount(); ++i) count += 1 + GetChild(i)->CountShownDescendants();
    return count;
}

int32_t GTreeItem::ComputeRow() const {
    int32_t row = 0;
    for (const GTreeItem* p = GetPrevShown(); p; p = p->GetPrevShown()) ++row;
    return row;
}

int32_t GTreeItem::ComputeDepth() const { return mParent ? 1 + mParent->ComputeDepth() : 0; }

void GTreeItem::UpdateLayout() {
    mShownCount = CountShownDescendants();
    mRow = ComputeRow();
    mDepth = ComputeDepth();
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->UpdateLayout();
}

GTreeItem* GTreeItem::FindData(uint32_t data) {
    if (mData == data) return this;
    for (int i = 0; i < GetChildCount(); ++i)
        if (GTreeItem* found = GetChild(i)->FindData(data)) return found;
    return nullptr;
}

void GTreeItem::Sort(CompareFunc compare, bool recursive) {
    if (compare) SortChildren(compare, recursive);
}

void GTreeItem::SortChildren(CompareFunc compare, bool recursive) {
    if (recursive)
        for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->SortChildren(compare, true);
    gSortCompare = compare;
    gSortParent = this;
    mChildren.Sort(SortCompare);
}

int GTreeItem::SortCompare(const void* a, const void* b) {
    return gSortCompare(static_cast<const GTreeItem*>(a), static_cast<const GTreeItem*>(b), gSortParent);
}

int GTreeItem::CompareText(const GTreeItem* a, const GTreeItem* b, const GTreeItem*) {
    if (!a || !b) return !a && !b ? 0 : !a ? 1 : -1;
    const bool aEmpty = a->mText.IsEmpty(), bEmpty = b->mText.IsEmpty();
    if (aEmpty || bEmpty) return aEmpty && bEmpty ? 0 : aEmpty ? 1 : -1;
    const bool aWide = a->mText.IsWide(), bWide = b->mText.IsWide();
    for (int i = 0;; ++i) {
        const bool aEnd = i >= a->mText.GetLength(), bEnd = i >= b->mText.GetLength();
        if (aEnd || bEnd) return aEnd && bEnd ? 0 : aEnd ? -1 : 1;
        const int x = Lower(a->mText.GetAt(i), aWide), y = Lower(b->mText.GetAt(i), bWide);
        if (x != y) return x < y ? -1 : 1;
    }
}

// ---- the tree ------------------------------------------------------------------------------

GTree::GTree(GUI* parent) : GWidget(parent) {}

GTree::~GTree() { mRoot.DeleteChildren(); }

int GTree::LoadMembers(GResourceFile* file) {
    GUI_ReadInt(file, "GTree.mIndent", mIndent, 0);
    GUI_ReadInt(file, "GTree.mRowHeight", mRowHeight, 0);
    GUI_ReadInt(file, "GTree.mExpandIconSize", mExpandIconSize, 0);
    GUI_ReadFlags(file, "GTree.mTreeStyle", mTreeStyle, GTree_StyleTable, 0);
    if (mTreeStyle & TRS_DEFICON) mExpandIconSize = mRowHeight * 2 / 3;
    return GWidget::LoadMembers(file);
}

int GTree::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "GTree.mIndent", mIndent, 0);
    GUI_WriteInt(file, "GTree.mRowHeight", mRowHeight, 0);
    GUI_WriteInt(file, "GTree.mExpandIconSize", mExpandIconSize, 0);
    GUI_WriteFlags(file, "GTree.mTreeStyle", mTreeStyle, GTree_StyleTable, 0);
    return GWidget::SaveMembers(file);
}

GTreeItem* GTree::GetItem(int32_t row) {
    if (row < 0) return nullptr;
    GTreeItem* item = &mRoot;
    for (int32_t i = 0; i < row && item; ++i) item = item->GetNextShown();
    return item;
}

int32_t GTree::GetRowOfID(uint32_t id) const {
    const GTreeItem* item = GTreeItem::FromID(id);
    if (!item || item->GetRootID() != mRoot.GetID() || !item->IsShown()) return -1;
    return item->GetRow();
}

void GTree::DeleteAllItems() {
    mRoot.Expand(false);
    mRoot.SetText(GUIStr());
    mRoot.DeleteChildren();
    mRoot.SetFlags(0);
}

// ---- caret, anchor and selection -----------------------------------------------------------

void GTree::SetCurSel(int32_t row, bool ensureVisible) {
    if (row < 0 || row >= GetRowCount()) return;
    mCurSel = row;
    if (ensureVisible) EnsureVisible(row);
}

void GTree::SetAnchor(int32_t row) {
    if (row >= 0 && row < GetRowCount()) mAnchor = row;
}

int GTree::SelectRow(int32_t row, bool on) {
    GTreeItem* item = GetItem(row);
    if (!item || item->IsDisabled()) return 0;
    const bool was = item->IsSelected();
    DeselectAll();
    item->Select(on);
    return was != on;
}

int GTree::SetRowSelected(int32_t row, bool on) {
    GTreeItem* item = GetItem(row);
    if (!item || item->IsDisabled() || item->IsSelected() == on) return 0;
    item->Select(on);
    return 1;
}

int GTree::SelectRange(int32_t anchor, int32_t row) {
    if (!(mTreeStyle & TRS_MULTISELECT)) return 0;
    if (anchor < 0) return SelectRow(row, true);
    const int32_t lo = std::min(anchor, row), hi = std::max(anchor, row);
    int changed = 0;
    for (int32_t r = 0; r < GetRowCount(); ++r) changed += SetRowSelected(r, r >= lo && r <= hi);
    return changed;
}

void GTree::DeselectAll() {
    for (GTreeItem* item = &mRoot; item; item = item->GetNextShown()) item->SetFlags(item->GetFlags() & ~uint32_t(GTreeItem::SELECTED));
}

bool GTree::IsRowSelected(int32_t row) {
    const GTreeItem* item = GetItem(row);
    return item && item->IsSelected();
}

int32_t GTree::GetFirstSelectedRow() {
    int32_t row = 0;
    for (GTreeItem* item = &mRoot; item; item = item->GetNextShown(), ++row)
        if (item->IsSelected()) return row;
    return -1;
}

int32_t GTree::GetNextEnabledRow(int32_t row) {
    for (int32_t r = std::max(row + 1, 0); r < GetRowCount(); ++r) {
        const GTreeItem* item = GetItem(r);
        if (item && !item->IsDisabled()) return r;
    }
    return -1;
}

int32_t GTree::GetPrevEnabledRow(int32_t row) {
    for (int32_t r = std::min(row - 1, GetRowCount() - 1); r >= 0; --r) {
        const GTreeItem* item = GetItem(r);
        if (item && !item->IsDisabled()) return r;
    }
    return -1;
}

// ---- scrolling -----------------------------------------------------------------------------

int32_t GTree::GetVisibleRowCount() const {
    const int32_t height = GetClientRect().height;
    return mRowHeight && height ? height / mRowHeight : 0;
}

int32_t GTree::GetTopRow() const {
    if (!mRowHeight) return -1;
    return std::clamp(-GetScrollPos().y / mRowHeight, 0, std::max(GetRowCount() - 1, 0));
}

int32_t GTree::GetBottomRow() const {
    const int32_t visible = GetVisibleRowCount();
    if (!mRowHeight || !visible) return -1;
    return std::clamp(GetTopRow() + visible - 1, 0, std::max(GetRowCount() - 1, 0));
}

void GTree::SetTopRow(int32_t row) {
    row = std::max(std::min(row, GetRowCount() - GetVisibleRowCount()), 0);
    SetScrollPos(GPoint(GetScrollPos().x, -(row * mRowHeight)));
}

void GTree::EnsureVisible(int32_t row) {
    const int32_t count = GetRowCount();
    if (count < 1) return;
    row = std::clamp(row, 0, count - 1);
    const int32_t top = GetTopRow(), bottom = GetBottomRow();
    GPoint scroll = GetScrollPos();
    if (row < top)
        scroll.y += (top - row) * mRowHeight;
    else if (row > bottom)
        scroll.y -= (row - bottom) * mRowHeight;
    SetScrollPos(scroll);
}

int GTree::OnVScroll(int command, int position) {
    const int32_t top = GetTopRow(), bottom = GetBottomRow(), visible = GetVisibleRowCount();
    switch (command) {
        case 0: EnsureVisible(top - 1); break;
        case 1: EnsureVisible(bottom + 1); break;
        case 2: EnsureVisible(top - visible); break;
        case 3: EnsureVisible(bottom + visible); break;
        case 4: SetScrollPos(GPoint(GetScrollPos().x, -(position * mRowHeight))); break;
        case 5: EnsureVisible(0); break;
        case 6: EnsureVisible(GetRowCount() - 1); break;
        default: break;
    }
    return 1;
}

void GTree::OnUpdateScrollBar(GScrollBar* bar) {
    if (!bar->IsHorizontal()) {
        const int32_t count = GetRowCount(), visible = GetVisibleRowCount();
        bar->FollowRows(count - visible > 0, count, visible, GetTopRow(), GetBottomRow());
    }
    GWidget::OnUpdateScrollBar(bar);
}

// ---- keys, buttons and mouse ---------------------------------------------------------------

void GTree::MoveStep(uint32_t modifiers) {
    if ((mTreeStyle & TRS_MULTISELECT) && (modifiers & kShift)) {
        if (SelectRange(mAnchor, mCurSel)) PostEvent(TEVENT_SELCHANGED, 0, 0);
    } else if (SelectRow(mCurSel, true)) {
        SetAnchor(mCurSel);
        PostEvent(TEVENT_SELCHANGED, 0, 0);
    }
}

bool GTree::OnKeyDown(int key, uint32_t modifiers) {
    const int32_t count = GetRowCount(), visible = GetVisibleRowCount();
    switch (key) {
        case KEY_ESCAPE:
            ReleaseCapture();
            return GWidget::OnKeyDown(key, modifiers);
        case KEY_ENTER:
            if (!(modifiers & GMOD_REPEAT)) PostEvent(WEVENT_ACCEPT, 0, 0);
            return true;
        case KEY_UP:
            if (mCurSel > 0) {
                SetCurSel(GetPrevEnabledRow(mCurSel), true);
                MoveStep(modifiers);
            }
            return true;
        case KEY_DOWN:
            if (mCurSel < count - 1) {
                SetCurSel(GetNextEnabledRow(mCurSel), true);
                MoveStep(modifiers);
            }
            return true;
        case KEY_PAGEUP:
            if (mCurSel > 0) {
                int32_t target = GetPrevEnabledRow(mCurSel - visible);
                if (target == -1) target = GetNextEnabledRow(mCurSel - visible);
                if (target < mCurSel) SetCurSel(target, true);
                MoveStep(modifiers);
            }
            return GWidget::OnKeyDown(key, modifiers);
        case KEY_PAGEDOWN:
            if (mCurSel < count - 1) {
                int32_t target = GetNextEnabledRow(mCurSel + visible);
                if (target == -1) target = GetPrevEnabledRow(mCurSel + visible);
                if (target > mCurSel) SetCurSel(target, true);
                MoveStep(modifiers);
            }
            return true;
        case KEY_LEFT:
            FocusPrev();
            return true;
        case KEY_RIGHT:
            FocusNext();
            return true;
        default:
            return GWidget::OnKeyDown(key, modifiers);
    }
}

bool GTree::OnButtonDown(int button, uint32_t modifiers) {
    switch (button) {
        case BUTTON_ACCEPT: return OnKeyDown(KEY_ENTER, modifiers);
        case BUTTON_DOWN: return OnKeyDown(KEY_DOWN, modifiers);
        case BUTTON_UP: return OnKeyDown(KEY_UP, modifiers);
        default: return GWidget::OnButtonDown(button, modifiers);
    }
}

bool GTree::OnMouseDown(int button, uint32_t modifiers) {
    if (!mRowHeight) return GWidget::OnMouseDown(button, modifiers);
    const GPoint at = ScreenToClient(GUI_GetMousePos());
    const int32_t height = GetClientRect().height;
    if (at.y >= 0 && at.y < height) {
        const int32_t row = GetTopRow() + at.y / mRowHeight;
        if ((modifiers & GMOD_DOUBLECLICK) && row == mCurSel) {
            PostEvent(WEVENT_ACCEPT, 0, 0);
            return true;
        }
        SetCapture();
        const bool multi = mTreeStyle & TRS_MULTISELECT;
        if (multi && (modifiers & kCtrl)) {
            if (!(modifiers & GMOD_REPEAT) && SetRowSelected(row, !IsRowSelected(row))) SetCurSel(row, true);
        } else if (multi && (modifiers & kShift)) {
            if (SelectRange(mAnchor, row)) SetCurSel(row, true);
        } else if (multi) {
            if (SelectRow(row, !IsRowSelected(row))) SetCurSel(row, true);
        } else if (!IsRowSelected(row) && SelectRow(row, true)) {
            SetCurSel(row, true);
        }
    } else if (HasCapture()) {
        if (at.y >= height && mCurSel < GetRowCount() - 1) EnsureVisible(GetBottomRow() + 1);
        if (at.y < 0 && mCurSel > 0) EnsureVisible(GetTopRow() - 1);
    }
    SetFocus();
    return true;
}

bool GTree::OnMouseUp(int button, uint32_t modifiers) {
    if (button == 0 && HasCapture()) {
        if (GetFirstSelectedRow() >= 0) PostEvent(TEVENT_SELCHANGED, 0, 0);
        ReleaseCapture();
    }
    return GWidget::OnMouseUp(button, modifiers);
}

void GTree::OnFocusLost(GUI* newFocus) {
    ReleaseCapture();
    GWidget::OnFocusLost(newFocus);
}

void GTree::OnAccept() {
    GTreeItem* item = GetItem(GetFirstSelectedRow());
    if (item && item->HasChildren() && !item->IsDisabled()) {
        item->Expand(!item->IsExpanded());
        UpdateLayout();
    }
    GWidget::OnAccept();
}

int GTree::EventProc(int id, int p1, int p2) {
    switch (id) {
        case TEVENT_DRAWITEM:
            DrawItem(reinterpret_cast<GDC*>(p1), reinterpret_cast<GTreeItem*>(p2));
            return 1;
        case TEVENT_SELCHANGED:
            OnSelChanged();
            return 1;
        default:
            return GWidget::EventProc(id, p1, p2);
    }
}

// ---- drawing -------------------------------------------------------------------------------

GPoint GTree::TextOrigin(GDC* dc, const GTreeItem* item) const {
    const GRect& view = dc->GetViewRect();
    return GPoint(view.x + (item->GetDepth() + 1) * mIndent + GetScrollPos().x,
                  view.y + item->GetRow() * mRowHeight + GetScrollPos().y);
}

void GTree::OnDraw(GDC* dc) {
    dc->SelectPalette(GetPalette());
    dc->PushClip(dc->GetClipRect() & dc->GetViewRect());
    const int32_t top = GetTopRow();
    for (int32_t row = std::max(top, 0); row < GetRowCount(); ++row) {
        GTreeItem* item = GetItem(row);
        if (!item) break;
        if (mTreeStyle & TRS_OWNERDRAW)
            SendEvent(TEVENT_DRAWITEM, int(reinterpret_cast<intptr_t>(dc)), int(reinterpret_cast<intptr_t>(item)));
        else
            DrawItem(dc, item);
    }
    const int32_t bottom = GetBottomRow();
    for (int32_t row = std::max(top, 0); row <= bottom; ++row) {
        GTreeItem* item = GetItem(row);
        if (!item || !item->HasChildren() || !item->GetParent()) continue;
        const GPoint at = TextOrigin(dc, item);
        DrawExpandIcon(dc, item, GPoint(at.x - mIndent, at.y + mRowHeight / 2));
    }
    dc->PopClip();
    GWidget::OnDraw(dc);
}

void GTree::DrawItem(GDC* dc, GTreeItem* item) {
    if (!dc || !item) return;
    const GPoint at = TextOrigin(dc, item);
    const GTreeItem* link = item->GetPrevSibling();
    if (!link) link = item->GetParent();
    if (link && (mTreeStyle & TRS_LINES)) {
        GColor line;
        dc->GetColor(line, CLRS_DIVIDOR);
        const int32_t ym = at.y + mRowHeight / 2;
        dc->DrawLine(GPoint(at.x - mIndent, ym), GPoint(at.x, ym), line, line);
        dc->DrawLine(GPoint(at.x - mIndent, ym), GPoint(at.x - mIndent, ym - mRowHeight * (item->GetRow() - link->GetRow())),
                     line, line);
    }
    const GRect client = GetClientRect();
    const int32_t rowTop = item->GetRow() * mRowHeight + GetScrollPos().y;
    const int32_t indent = (item->GetDepth() + 1) * mIndent;
    if (rowTop + mRowHeight < 0 || rowTop > client.height || indent + GetScrollPos().x > client.width) return;
    GColor color;
    if (item->IsDisabled() || !IsEnabled()) {
        dc->GetColor(color, CLRS_DISABLED);
    } else if (item->IsSelected()) {
        DrawSelection(dc, GRect(at.x, at.y, client.width - indent, mRowHeight));
        dc->GetColor(color, CLRS_SELECTED);
    } else {
        dc->GetColor(color, CLRS_NORMAL);
    }
    dc->DrawText(item->GetText(), at.x, at.y, color, 0);
}

void GTree::DrawSelection(GDC* dc, const GRect& rect) {
    GColor color;
    dc->DrawRect(rect, dc->GetColor(color, CLRS_HILITE), true);
}

void GTree::DrawExpandIcon(GDC* dc, GTreeItem* item, const GPoint& c) {
    if (!(mTreeStyle & TRS_DEFICON)) return;
    const int32_t s = mExpandIconSize, bar = s / 3;
    const GRect box(c.x - s / 2, c.y - s / 2, s, s);
    GColor fill, ink, edge;
    dc->DrawRect(box, dc->GetColor(fill, CLRS_BACKGROUND), true);
    dc->GetColor(ink, item->IsDisabled() ? CLRS_DISABLED : CLRS_NORMAL);
    dc->DrawLine(GPoint(c.x - bar, c.y), GPoint(c.x + bar, c.y), ink, ink);
    if (!item->IsExpanded()) dc->DrawLine(GPoint(c.x, c.y - bar), GPoint(c.x, c.y + bar), ink, ink);
    dc->DrawRect(box, dc->GetColor(edge, CLRS_EDGE), false);
}
