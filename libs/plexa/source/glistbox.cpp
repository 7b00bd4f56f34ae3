#define GUI_SOURCE "libs\\plexa\\source\\glistbox"
#include "libs/plexa/include/gui/glistbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gscrollbar.h"
#include "pc/tarn/timer.h"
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
enum {
    KEY_ESCAPE = 1,
    KEY_ENTER = 28,
    KEY_A = 30,
    KEY_SPACE = 57,
    KEY_HOME = 199,
    KEY_UP = 200,
    KEY_PAGEUP = 201,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_END = 207,
    KEY_DOWN = 208,
    KEY_PAGEDOWN = 209,
};
const uint32_t kShift = GMOD_LSHIFT | GMOD_RSHIFT;
const uint32_t kCtrl = GMOD_LCTRL | GMOD_RCTRL;
enum { SCROLL_LINEUP = 0, SCROLL_LINEDOWN = 1 };

bool FirstPress(uint32_t modifiers) { return (modifiers & GMOD_REPEAT) == 0; }
int Clamp(int value, int lo, int hi) { return value < lo ? lo : value > hi ? hi : value; }
int Cell(int row, int column) { return (row & 0xFFFF) | (column << 16); }
}  // namespace

GListBox::GListBox(GUI* parent) : GWidget(parent) {}

// A list from a layout without a row height has none: the 15 is for lists made in code.
int GListBox::LoadMembers(GResourceFile* file) {
    GUI_ReadInt(file, "GListBox.mRowHeight", mRowHeight, 0);
    GUI_ReadFlags(file, "GListBox.mListStyle", mListStyle, GListBox_StyleTable, 0);
    GUI_ReadULong(file, "GListBox.mDropRows", mDropRows, 0);
    if (GetState() & GUI_STATE_EDIT) {
        GUI_ReadString(file, "GListBox.mDEBUGList", mDEBUGList, GUIStr(""));
        if (!mDEBUGList.IsEmpty()) FillDebugList(mDEBUGList);
    }
    return GWidget::LoadMembers(file);
}

int GListBox::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "GListBox.mRowHeight", mRowHeight, 0);
    GUI_WriteFlags(file, "GListBox.mListStyle", mListStyle, GListBox_StyleTable, 0);
    GUI_WriteULong(file, "GListBox.mDropRows", mDropRows, 0);
    if (GetState() & GUI_STATE_EDIT) {
        GUIStr sample(mDEBUGList);
        sample.MakeNarrow();
        GUI_WriteString(file, "GListBox.mDEBUGList", sample.GetAnsi() ? sample.GetAnsi() : "", "");
    }
    return GWidget::SaveMembers(file);
}

GUIStr GListBox::GetHelp() const {
    GUIStr help(
        "-----------GListBox-------------\n"
        "list box base type\n"
        "     Children: \n"
        "          <COLUMN%d>  (%d) as column number 0 - max cols\n"
        "          <CHECK%d>  (opt)check object for associated column\n"
        "          <UNCHECK%d>  (opt)uncheck object for associated column\n"
        "               check objects only needed if mListStyle has LS_CHECKSELECT\n"
        "          <HEADER%d> (opt) header (button) aligns and scales to associated column\n"
        "               should be GS_OVERLAP|GS_NOTIFY|GS_NOSCROLL\n"
        "\n");
    help.Append(GWidget::GetHelp());
    return help;
}

// ---- tagged children -----------------------------------------------------------------------

GUI* GListBox::Tagged(const char* pattern, uint32_t mask, int column) const {
    if (column < 0 || column > 31 || !(mask & (1u << column))) return nullptr;
    char name[32];
    std::snprintf(name, sizeof name, pattern, column);
    return FindChild(name);
}

GUI* GListBox::GetColumn(int column) const { return Tagged("<COLUMN%d>", mColumnMask, column); }
GUI* GListBox::GetCheck(int column) const { return Tagged("<CHECK%d>", mCheckMask, column); }
GUI* GListBox::GetUncheck(int column) const { return Tagged("<UNCHECK%d>", mUncheckMask, column); }
GUI* GListBox::GetHeader(int column) const { return Tagged("<HEADER%d>", mHeaderMask, column); }

void GListBox::OnBegin() {
    mColumnMask = mCheckMask = mUncheckMask = mHeaderMask = 0;
    const struct {
        const char* tag;
        const char* pattern;
        uint32_t GListBox::*mask;
        bool hide;
    } kTags[] = {{"<HEADER", "<HEADER%d>", &GListBox::mHeaderMask, false},
                 {"<COLUMN", "<COLUMN%d>", &GListBox::mColumnMask, true},
                 {"<CHECK", "<CHECK%d>", &GListBox::mCheckMask, true},
                 {"<UNCHECK", "<UNCHECK%d>", &GListBox::mUncheckMask, true}};
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
        GUI* child = GetChild(int(i), GUI_ORDER_CREATION);
        const char* name = child ? child->GetName().GetAnsi() : nullptr;
        if (!name || !*name) continue;
        for (const auto& tag : kTags) {
            if (!std::strstr(name, tag.tag)) continue;
            int column = 0;
            if (std::sscanf(name, tag.pattern, &column) == 1) this->*tag.mask |= 1u << (uint32_t(column) % 32);
            if (tag.hide) child->Show(false);
        }
    }
    for (int column = 0; column < 32; ++column) {
        GUI* header = GetHeader(column);
        GUI* templ = GetColumn(column);
        if (!header || !templ) continue;
        header->mBounds.x = templ->mBounds.x;
        header->mBounds.width = templ->mBounds.width;
    }
    GWidget::OnBegin();
}

void GListBox::OnNotify(GUI* child, int id, int p1, int p2) {
    if (id == BEVENT_PRESSED && child)
        for (int column = 0; column < 32; ++column)
            if (GetHeader(column) == child) {
                PostEvent(LEVENT_HEADERSELECTED, column, p1);
                return;
            }
    GWidget::OnNotify(child, id, p1, p2);
}

int GListBox::EventProc(int id, int p1, int p2) {
    GDC* dc = reinterpret_cast<GDC*>(intptr_t(p1));
    switch (id) {
        case LEVENT_ITEMCOLOR:
            return int(GetItemColor(dc, p2 & 0xFFFF, p2 >> 16).mValue);
        case LEVENT_DRAWITEM:
            DrawItem(dc, p2 & 0xFFFF, p2 >> 16);
            return 1;
        case LEVENT_SELCHANGED:
            OnSelChanged();
            return 1;
        case WEVENT_FRAMERESIZE:
            if (!p2) break;
            SetScrollPos(GPoint(GetScrollPos().x, 0));
            return 1;
        default:
            break;
    }
    return GWidget::EventProc(id, p1, p2);
}

// ---- selection -----------------------------------------------------------------------------

void GListBox::SetCaret(int row, bool ensureVisible) {
    if (row < 0 || row >= GetCount()) return;
    mCaret = row;
    if (ensureVisible) EnsureVisible(row);
}

void GListBox::SetAnchor(int row) {
    if (row >= 0 && row < GetCount()) mAnchor = row;
}

bool GListBox::SetSel(int row, bool select) {
    // Clearing the other rows must not lose the caret when nothing changes.
    const int32_t caret = mCaret, anchor = mAnchor;
    if (!GList::SetSel(row, select)) {
        mCaret = caret;
        mAnchor = anchor;
        return false;
    }
    SetAnchor(row);
    SetCaret(row, true);
    return true;
}

int GListBox::SelectRange(int from, int to) {
    const int changed = GList::SelectRange(from, to);
    if (changed) {
        SetAnchor(from);
        SetCaret(to, true);
    }
    return changed;
}

int GListBox::SetSelState(int row, bool state) {
    const int changed = GList::SetSelState(row, state);
    if (changed) SetCaret(row, true);
    return changed;
}

void GListBox::DeselectAll() {
    GList::DeselectAll();
    mAnchor = -1;
    mCaret = -1;
}

void GListBox::ResetContent() {
    GList::ResetContent();
    SetScrollPos(GPoint(0, 0));
    mAnchor = -1;
    mCaret = -1;
}

// The rows that remain keep the view filled from the bottom.
int GListBox::DeleteRow(int row) {
    const int error = GList::DeleteRow(row);
    const int count = GetCount();
    if (!count) {
        SetScrollPos(GPoint(0, 0));
    } else if (GetRowTop(count - 1) + GetScrollPos().y + GetItemHeight(count - 1) < mBounds.height) {
        SetScrollPos(GPoint(GetScrollPos().x, -GetRowTop(std::max(0, count - GetVisibleCount()))));
    }
    return error;
}

// ---- geometry ------------------------------------------------------------------------------

int32_t GListBox::GetItemHeight(int row) const {
    if (mListStyle & LS_VARITEM)
        if (const GListItem* item = GetItem(row, 0))
            if (item->mExtra) return int32_t(item->mExtra);
    return mRowHeight;
}

int32_t GListBox::GetRowTop(int row) const {
    if (!(mListStyle & LS_VARITEM)) return mRowHeight * row;
    int32_t top = 0;
    for (int r = 0; r < row; ++r) top += GetItemHeight(r);
    return top;
}

int GListBox::GetFirstVisible() const {
    const int count = GetCount();
    const int32_t y = -GetScrollPos().y;
    int row;
    if (mListStyle & LS_VARITEM) {
        int32_t sum = 0;
        for (row = 0; row < count && sum < y; ++row) sum += GetItemHeight(row);
    } else {
        if (!mRowHeight) return -1;
        row = y / mRowHeight;
    }
    if (row > count - 1) row = count - 1;
    return row < 0 ? (count ? 0 : -1) : row;
}

int GListBox::GetVisibleCount() const {
    const int32_t height = GetClientRect().height;
    if (!(mListStyle & LS_VARITEM)) return mRowHeight && height ? height / mRowHeight : 0;
    if (!height) return 0;
    int visible = 0;
    int32_t sum = 0;
    for (int row = std::max(0, GetFirstVisible()); row < GetCount(); ++row) {
        sum += GetItemHeight(row);
        if (sum >= height) break;
        ++visible;
    }
    return visible;
}

int GListBox::GetLastVisible() const {
    const int visible = GetVisibleCount();
    if (!visible) return -1;
    const int last = GetFirstVisible() + visible - 1;
    return std::min(std::max(last, 0), GetCount() - 1);
}

void GListBox::EnsureVisible(int row) {
    const int count = GetCount();
    if (!count) return;
    row = Clamp(row, 0, count - 1);
    int first = GetFirstVisible(), last = GetLastVisible();
    GPoint scroll = GetScrollPos();
    const bool variable = mListStyle & LS_VARITEM;
    if (row < first) {
        if (variable)
            for (int r = row; r < first; ++r) scroll.y += GetItemHeight(r);
        else
            scroll.y += (first - row) * mRowHeight;
        SetScrollPos(scroll);
    } else if (row > last) {
        if (!variable) {
            scroll.y -= (row - last) * mRowHeight;
            SetScrollPos(scroll);
            return;
        }
        // A view that holds no row never reaches the row: at most one step per row.
        for (int steps = 0; row > last && steps < count; ++steps) {
            scroll = GetScrollPos();
            scroll.y -= GetItemHeight(first++);
            SetScrollPos(scroll);
            last = GetLastVisible();
        }
    }
}

int GListBox::OnVScroll(int command, int position) {
    const int first = GetFirstVisible(), last = GetLastVisible(), visible = GetVisibleCount();
    switch (command) {
        case 0:
            EnsureVisible(first - 1);
            break;
        case 1:
            EnsureVisible(last + 1);
            break;
        case 2:
            EnsureVisible(first - visible);
            break;
        case 3:
            EnsureVisible(last + visible);
            break;
        case 4:
            SetScrollPos(GPoint(GetScrollPos().x, -GetRowTop(position)));
            break;
        case 5:
            EnsureVisible(0);
            break;
        case 6:
            EnsureVisible(GetCount() - 1);
            break;
        default:
            break;
    }
    return 1;
}

void GListBox::OnUpdateScrollBar(GScrollBar* bar) {
    if (!bar->IsHorizontal()) {
        const int count = GetCount(), visible = GetVisibleCount();
        // A list that shows no row (no row height) has nothing to scroll by.
        bar->FollowRows(count && visible && count - visible > 0, count, visible, GetFirstVisible(), GetLastVisible());
    }
    GWidget::OnUpdateScrollBar(bar);
}

void GListBox::SetDropRows(int rows) {
    if ((mListStyle & LS_DROPDOWN) && rows >= 0) mDropRows = uint32_t(rows);
}

// ---- search and sample rows ----------------------------------------------------------------

int GListBox::FindString(const GUIStr& text, uint32_t flags) const {
    if (text.IsEmpty()) return -1;
    const int count = GetCount();
    const int start = (flags & FINDSTRING_FROMCARET) ? std::max(mCaret, 0) : 0;
    for (int i = 0; i < count; ++i) {
        const int row = (start + i) % count;
        const GListItem* item = GetItem(row, 0);
        if (!item || item->mText.IsEmpty()) continue;
        if ((flags & FINDSTRING_ENABLED) && (item->mFlags & GLI_NOSELECT)) continue;
        if ((flags & FINDSTRING_PREFIX) ? item->mText.CompareNoCaseN(text, text.GetLength()) : item->mText == text)
            return row;
    }
    return -1;
}

void GListBox::FillDebugList(const GUIStr& text) {
    GUIStr narrow(text);
    if (narrow.IsEmpty() || !narrow.MakeNarrow()) return;
    int count = 0;
    if (std::sscanf(narrow.GetAnsi(), "%d, ", &count) != 1 || count <= 0) return;
    // The layout text is cut to the 1,023 characters the editor's buffer holds.
    const std::string sample = std::string(narrow.GetAnsi()).substr(0, 1023);
    ResetContent();
    // The cells follow the count's comma: without one there is nothing to repeat, however large
    // the count.
    const size_t first = sample.find(',');
    if (first == std::string::npos) return;
    // The count comes from a layout: a refused row means the heap is full, and so would the rest be.
    for (int row = 0; row < count; ++row) {
        size_t comma = first;
        for (int column = 0; comma != std::string::npos; ++column) {
            const size_t next = sample.find(',', comma + 1);
            const std::string piece = sample.substr(comma + 1, next == std::string::npos ? next : next - comma - 1);
            if (SetItem(GListItem(piece.c_str()), row, column) != GUI_OK) return;
            comma = next;
        }
    }
}

// ---- drawing -------------------------------------------------------------------------------

GColor GListBox::GetItemColor(GDC* dc, int row, int) {
    uint32_t index = CLRS_NORMAL;
    if (!IsEnabled() || !IsSelectable(row))
        index = CLRS_DISABLED;
    else if (IsSelected(row) && !(mListStyle & LS_HIDECARET))
        index = row == mCaret && (HasFocus() || HasStyle(GS_NOFOCUS, false)) ? CLRS_FOCUS : CLRS_SELECTED;
    GColor color;
    if (dc) dc->GetColor(color, index);
    return color;
}

void GListBox::DrawItem(GDC* dc, int row, int column) {
    GUI* templ = GetColumn(column);
    const GListItem* item = GetItem(row, column);
    if (!templ || !item || !dc) return;
    templ->SetText(item->mText);
    dc->SelectPalette(GetPalette());
    const GColor color = (mListStyle & LS_OWNERDRAW)
                             ? GColor(uint32_t(SendEvent(LEVENT_ITEMCOLOR, int(intptr_t(dc)), Cell(row, column))))
                             : GetItemColor(dc, row, column);
    templ->SetColor(color);
    templ->Paint(dc, 0);
    templ->SetText(GUIStr(""));
}

void GListBox::DrawSelection(GDC* dc, const GRect& rect) {
    GColor color;
    dc->DrawRect(rect, dc->GetColor(color, CLRS_HILITE), true);
}

void GListBox::DrawRowDivider(GDC* dc, const GPoint& from, const GPoint& to) {
    GColor color;
    dc->GetColor(color, CLRS_DIVIDOR);
    dc->DrawLine(from, to, color, color);
}

void GListBox::DrawColumnDivider(GDC* dc, const GPoint& from, const GPoint& to) {
    GColor color;
    dc->GetColor(color, CLRS_DIVIDOR);
    dc->DrawLine(from, to, color, color);
}

void GListBox::DrawBackground(GDC* dc, const GRect& rect) {
    if (!(mListStyle & LS_STDBACKROUND)) return;
    GColor color;
    dc->DrawRect(rect, dc->GetColor(color, CLRS_BACKGROUND), true);
    dc->DrawRect(rect, dc->GetColor(color, CLRS_EDGE), false);
}

void GListBox::DrawRows(GDC* dc, int from, int to, const GPoint& origin, const GRect& clip) {
    for (int row = from; row <= to; ++row) {
        const GListItem* item = GetItem(row, 0);
        if (!item) continue;
        const GRect cell = GRect(0, GetRowTop(row), mBounds.width, GetItemHeight(row)) + origin;
        if (item->mFlags & GLI_SEPARATOR) {
            const GRect r = cell & clip;
            DrawRowDivider(dc, GPoint(r.x, r.Bottom()), GPoint(r.Right(), r.Bottom()));
        }
        if ((item->mFlags & GLI_SELECTED) && !(mListStyle & LS_HIDECARET)) DrawSelection(dc, cell & clip);
    }
}

void GListBox::DrawCells(GDC* dc, int from, int to) {
    for (int column = 0; column < GetColumnCount(); ++column) {
        GUI* templ = GetColumn(column);
        if (!templ) continue;
        templ->Show(true);
        const GRect bounds = templ->mBounds;
        for (int row = from; row <= to; ++row) {
            templ->mBounds = bounds + GPoint(0, GetRowTop(row));
            if (mListStyle & LS_OWNERDRAW)
                SendEvent(LEVENT_DRAWITEM, int(intptr_t(dc)), Cell(row, column));
            else
                DrawItem(dc, row, column);
        }
        templ->mBounds = bounds;
        templ->Show(false);
    }
}

void GListBox::DrawChecks(GDC* dc, int from, int to) {
    for (int column = 0; column < GetColumnCount(); ++column) {
        for (bool checked : {true, false}) {
            GUI* image = checked ? GetCheck(column) : GetUncheck(column);
            if (!image) continue;
            for (int row = from; row <= to; ++row) {
                const GListItem* cell = GetItem(row, column);
                if (!cell || bool(cell->mFlags & GLI_CHECKED) != checked) continue;
                const GPoint down(0, GetRowTop(row));
                image->Show(true);
                image->mBounds.Offset(down);
                image->Paint(dc, 0);
                image->mBounds.Offset(GPoint(-down.x, -down.y));
                image->Show(false);
            }
        }
    }
}

void GListBox::DrawDividers(GDC* dc, const GRect& clip) {
    dc->SelectPalette(GetPalette());
    const GRect& view = dc->GetViewRect();
    for (int column = 0; column < 32; ++column) {
        const GUI* templ = GetColumn(column);
        if (!templ) continue;
        const int32_t x = templ->mBounds.Right() + view.x;
        if (x <= clip.x || x >= clip.Right()) continue;
        DrawColumnDivider(dc, GPoint(x, view.y), GPoint(x, view.y + GetClientRect().height));
    }
}

void GListBox::OnDraw(GDC* dc) {
    GWidget::OnDraw(dc);
    const GRect view = dc->GetViewRect();
    const GRect clip = dc->GetClipRect() & view;
    const int from = std::max(0, GetFirstVisible() - 1);
    const int to = std::min(GetLastVisible() + 1, GetCount() - 1);
    const GPoint origin = GPoint(view.x, view.y) + GetScrollPos();
    dc->SelectPalette(GetPalette());
    DrawBackground(dc, view);
    DrawRows(dc, from, to, origin, clip);
    DrawCells(dc, from, to);
    if (mListStyle & LS_CHECKSELECT) DrawChecks(dc, from, to);
    if (mListStyle & LS_DIVIDER) DrawDividers(dc, clip);
}

void GListBox::EndDraw(GDC* dc) {
    GWidget::EndDraw(dc);
    if ((mListStyle & LS_DROPDOWN) && mDropRows)
        mBounds.height = mRowHeight * int32_t(std::min(mDropRows, uint32_t(GetCount())));
}

// ---- keys and pad buttons ------------------------------------------------------------------

void GListBox::MoveTo(int row) {
    if (row >= 0) SetCaret(row, true);
}

void GListBox::SelectAlone(int row) {
    if (SetSel(row, true)) PostEvent(LEVENT_SELCHANGED, 0, 0);
}

void GListBox::SelectCaret(uint32_t modifiers) {
    if (IsMultiSelect() && (modifiers & kShift)) {
        if (SelectRange(mAnchor, mCaret)) PostEvent(LEVENT_SELCHANGED, 0, 0);
    } else {
        SelectAlone(mCaret);
    }
}

bool GListBox::KeyUpDown(bool up) {
    const int count = GetCount();
    if (GetCurSel() < 0) {
        SelectAlone(up ? GetPrevSelectable(count) : GetNextSelectable(-1));
        return false;
    }
    if (up ? mCaret <= 0 : mCaret >= count - 1) return false;
    MoveTo(up ? GetPrevSelectable(mCaret) : GetNextSelectable(mCaret));
    return true;
}

bool GListBox::KeyPage(bool up) {
    const int count = GetCount();
    if (up ? mCaret <= 0 : mCaret >= count - 1) return false;
    const int mark = up ? mCaret - GetVisibleCount() : mCaret + GetVisibleCount();
    int target = up ? GetPrevSelectable(mark) : GetNextSelectable(mark);
    if (target < 0) target = up ? GetNextSelectable(mark) : GetPrevSelectable(mark);
    if (up ? target < mCaret : target > mCaret) MoveTo(target);
    return true;
}

bool GListBox::KeyHome() {
    if (mCaret <= 0) return false;
    const int target = GetNextSelectable(-1);
    if (target < mCaret) MoveTo(target);
    return true;
}

bool GListBox::KeyEnd() {
    if (mCaret >= GetCount() - 1) return false;
    const int target = GetPrevSelectable(GetCount());
    if (target > mCaret) MoveTo(target);
    return true;
}

void GListBox::ToggleCheck(int row, int column) {
    GListItem* cell = GetItem(row, column);
    if (!cell || (cell->mFlags & GLI_NOSELECT)) return;
    const bool checked = !(cell->mFlags & GLI_CHECKED);
    PostEvent(LEVENT_CHECKED, Cell(row, column), checked ? 1 : 0);
    cell->mFlags ^= GLI_CHECKED;
}

bool GListBox::OnKeyDown(int key, uint32_t modifiers) {
    const bool first = FirstPress(modifiers);
    switch (key) {
        case KEY_ESCAPE:
            ReleaseCapture();
            break;
        case KEY_ENTER:
            // Held down it accepts once, but every repeat is still the list's.
            if (first && GetCurSel() >= 0) PostEvent(WEVENT_ACCEPT, 0, 0);
            return true;
        case KEY_A:
            if (!IsMultiSelect() || !first || !(modifiers & kCtrl)) break;
            if (SelectRange(0, GetCount() - 1)) PostEvent(LEVENT_SELCHANGED, 0, 0);
            return true;
        case KEY_SPACE: {
            if (!HasCheckSelect() || IsMultiSelect() || !first) break;
            const int row = GetCurSel();
            if (row >= 0)
                for (int column = 0; column < GetColumnCount(); ++column)
                    if (GetCheck(column)) ToggleCheck(row, column);
            return true;
        }
        case KEY_HOME:
            if (KeyHome()) SelectCaret(modifiers);
            return true;
        case KEY_END:
            if (KeyEnd()) SelectCaret(modifiers);
            return true;
        case KEY_UP:
        case KEY_DOWN:
            if (KeyUpDown(key == KEY_UP)) SelectCaret(modifiers);
            return true;
        case KEY_PAGEUP:
        case KEY_PAGEDOWN:
            if (KeyPage(key == KEY_PAGEUP)) SelectCaret(modifiers);
            return true;
        case KEY_LEFT:
            FocusPrev();
            return true;
        case KEY_RIGHT:
            FocusNext();
            return true;
        default:
            break;
    }
    return GWidget::OnKeyDown(key, modifiers);
}

bool GListBox::OnButtonDown(int button, uint32_t modifiers) {
    switch (button) {
        case 7:
            return OnKeyDown(KEY_ENTER, modifiers);
        case 3:
            return OnKeyDown(KEY_DOWN, modifiers);
        case 4:
            return OnKeyDown(KEY_UP, modifiers);
        default:
            return GWidget::OnButtonDown(button, modifiers);
    }
}

// Type-ahead: the characters typed within a second of each other find the first row that
// begins with them, from the current row on.
bool GListBox::OnChar(int c, uint32_t modifiers) {
    if (mListStyle & LS_WANTKEYINPUT) {
        const uint32_t now = uint32_t(TIMER_ticks());
        if (now - mTypeAheadTime > uint32_t(TIMERhz)) mTypeAhead = "";
        mTypeAheadTime = now;
        if (c) {
            if (modifiers & GMOD_BUTTON0)
                mTypeAhead.Append(char16_t(c));
            else
                mTypeAhead.Append(char(c));
        }
        if (!mTypeAhead.IsEmpty()) {
            const int row = FindString(mTypeAhead, FINDSTRING_PREFIX | FINDSTRING_FROMCARET | FINDSTRING_ENABLED);
            if (row >= 0) {
                SelectAlone(row);
                MoveTo(row);
                SetAnchor(row);
            }
        }
    }
    return GWidget::OnChar(c, modifiers);
}

// ---- mouse ---------------------------------------------------------------------------------

int GListBox::ItemFromMouse() const {
    if (!HitTest() || !IsEnabled() || !GetCount()) return -1;
    const int32_t y = ScreenToClient(GUI_GetMousePos()).y;
    if (mListStyle & LS_VARITEM) {
        const int32_t content = y - GetScrollPos().y;
        int32_t top = 0;
        for (int row = 0; row < GetCount(); ++row) {
            const int32_t height = GetItemHeight(row);
            if (top <= content && content < top + height) return row;
            top += height;
        }
        return -1;
    }
    if (!mRowHeight) return -1;
    return GetFirstVisible() + y / mRowHeight;
}

int GListBox::CheckColumnFromMouse() const {
    if (!HitTest() || !IsEnabled()) return -1;
    const int32_t x = GUI_GetMousePos().x;
    for (int column = 0; column < 32; ++column) {
        const GUI* check = GetCheck(column);
        if (!check) continue;
        const GRect screen = check->ClientToScreen(check->GetClientRect());
        if (screen.x <= x && x < screen.Right()) return column;
    }
    return -1;
}

bool GListBox::OnMouseDown(int button, uint32_t modifiers) {
    if (button != 0 && button != 1) return GWidget::OnMouseDown(button, modifiers);
    const bool first = FirstPress(modifiers);
    const int row = ItemFromMouse();
    if (HasCheckSelect() && row >= 0 && !HasCapture() && first) {
        const int column = CheckColumnFromMouse();
        if (column >= 0 && IsSelectable(row)) {
            ToggleCheck(row, column);
            SetFocus();
            return true;
        }
    }
    if (row >= 0) {
        // A double click accepts and leaves the release nothing to report.
        if (button == 0 && (modifiers & GMOD_DOUBLECLICK) && IsSelected(row) && !HasMenuSelect()) {
            PostEvent(WEVENT_ACCEPT, 0, 0);
            return true;
        }
        SetCapture();
        if (first) {
            if (button == 1) {
                if (IsSelected(row))
                    SetCaret(row, true);
                else
                    SetSel(row, true);
            } else if (IsMultiSelect() && (modifiers & kCtrl)) {
                SetSelState(row, !IsSelected(row));
            } else if (IsMultiSelect() && (modifiers & kShift)) {
                SelectRange(mAnchor, row);
            } else {
                SetSel(row, true);
            }
        }
    } else if (HasCapture() && !first) {
        // Held below or above the list: one row further per repeat.
        const int32_t y = ScreenToClient(GUI_GetMousePos()).y;
        if (y >= mBounds.height && mCaret < GetCount() - 1)
            SendEvent(WEVENT_VSCROLL, SCROLL_LINEDOWN, 0);
        else if (y < 0 && mCaret > 0)
            SendEvent(WEVENT_VSCROLL, SCROLL_LINEUP, 0);
    }
    SetFocus();
    return true;
}

bool GListBox::OnMouseUp(int button, uint32_t modifiers) {
    if (button != 0 && button != 1) return GWidget::OnMouseUp(button, modifiers);
    if (!HasCapture()) return true;
    if (GetCurSel() >= 0) {
        if (button == 1 || !HasMenuSelect())
            PostEvent(LEVENT_SELCHANGED, 0, 0);
        else
            PostEvent(WEVENT_ACCEPT, 0, 0);
    }
    ReleaseCapture();
    return true;
}

bool GListBox::OnMouseMove(const GPoint& move, uint32_t modifiers) {
    if (HasMenuSelect()) {
        const int row = ItemFromMouse();
        if (row >= 0 && !IsSelected(row)) SelectAlone(row);
    }
    if (mListStyle & LS_ITEMTOOLTIPS)
        if (GUI* tip = GUI_FromHandle(GetToolTipHandle())) tip->PostEvent(TTEVENT_RESET, 0, 0);
    return GWidget::OnMouseMove(move, modifiers);
}

bool GListBox::OnMouseIdle(uint32_t button, uint32_t modifiers) {
    if (mListStyle & LS_ITEMTOOLTIPS) {
        const GListItem* item = GetItem(ItemFromMouse(), 0);
        mToolTip = item ? item->mText2 : GUIStr("");
    }
    return GWidget::OnMouseIdle(button, modifiers);
}

void GListBox::OnFocusLost(GUI* newFocus) {
    ReleaseCapture();
    GWidget::OnFocusLost(newFocus);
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
