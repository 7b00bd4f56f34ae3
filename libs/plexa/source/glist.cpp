#define GUI_SOURCE "libs\\plexa\\source\\glist"
#include "libs/plexa/include/gui/glist.h"

GListItem& GListItem::operator=(const GUIStr& text) {
    mText = text;
    mData = 0;
    mFlags = 0;
    mText2 = GUIStr_Empty;
    mExtra = 0;
    return *this;
}

GList::~GList() {
    DeselectAll();
    mTable.Clear();
}

void GList::ResetContent() {
    DeselectAll();
    mTable.Clear();
}

int GList::ClearItem(int row, int column) {
    if (row < 0 || column < 0 || row >= GetCount() || column >= GetColumnCount()) return GUI_ERROR(GUI_OUT_OF_BOUNDS);
    return mTable.SetCell(nullptr, uint32_t(row), uint32_t(column), nullptr);
}

int GList::AddRow() {
    mTable.AddRow();
    return GetCount() - 1;
}

int GList::InsertRow(int row) {
    if (row < 0) return GUI_ERROR(GUI_OUT_OF_BOUNDS);
    return mTable.InsertRow(uint32_t(row));
}

int GList::DeleteRow(int row) {
    if (row < 0) return GUI_ERROR(GUI_OUT_OF_BOUNDS);
    return mTable.DeleteRow(uint32_t(row));
}

int GList::MoveRow(int from, int to) {
    int count = GetCount();
    if (!count) return 0;
    auto clamp = [count](int i) { return i < 0 ? 0 : i >= count ? count - 1 : i; };
    return mTable.MoveRow(uint32_t(clamp(from)), uint32_t(clamp(to)));
}

int GList::SetItem(const GListItem& item, int row, int column) {
    if (row < 0 || column < 0) return GUI_ERROR(GUI_OUT_OF_BOUNDS);
    while (column >= GetColumnCount())
        if (mTable.AddColumn(nullptr, nullptr) != GUI_OK) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    while (row >= GetCount()) {
        int before = GetCount();
        AddRow();
        if (GetCount() == before) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    }
    GListItem* copy = new ("GListItem") GListItem(item);
    if (!copy) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    int error = mTable.SetCell(copy, uint32_t(row), uint32_t(column), GUI_DeleteObject);
    if (error != GUI_OK) delete copy;
    return error;
}

int GList::AddItem(const GListItem& item) { return SetItem(item, GetCount(), 0); }

GListItem* GList::GetItem(int row, int column) const {
    if (row < 0 || column < 0) return nullptr;
    return static_cast<GListItem*>(mTable.GetCell(uint32_t(row), uint32_t(column)));
}

bool GList::SetSel(int row, bool select) {
    bool was = IsSelected(row);
    GListItem* item = GetItem(row, 0);
    if (!item || (item->mFlags & GLI_NOSELECT)) return false;
    DeselectAll();
    if (select)
        item->mFlags |= GLI_SELECTED;
    else
        item->mFlags &= ~uint32_t(GLI_SELECTED);
    return was != select;
}

int GList::SelectRange(int from, int to) {
    int count = GetCount();
    if (from < 0 || from >= count) return SetSel(to, true) ? 1 : 0;
    int low = from < to ? from : to;
    int high = from < to ? to : from;
    int changed = 0;
    for (int r = 0; r < low; ++r) changed += SetSelState(r, false);
    for (int r = high + 1; r < count; ++r) changed += SetSelState(r, false);
    if (from >= to)
        for (int r = from; r >= to; --r) changed += SetSelState(r, true);
    else
        for (int r = from; r <= to; ++r) changed += SetSelState(r, true);
    return changed;
}

int GList::SetSelState(int row, bool state) {
    GListItem* item = GetItem(row, 0);
    if (!item || (item->mFlags & GLI_NOSELECT)) return 0;
    if (bool(item->mFlags & GLI_SELECTED) == state) return 0;
    if (state)
        item->mFlags |= GLI_SELECTED;
    else
        item->mFlags &= ~uint32_t(GLI_SELECTED);
    return 1;
}

void GList::DeselectAll() {
    for (int r = 0; r < GetCount(); ++r)
        if (GListItem* item = GetItem(r, 0)) item->mFlags &= ~uint32_t(GLI_SELECTED);
}

int GList::AddColumn() {
    if (mTable.AddColumn(nullptr, nullptr) != GUI_OK) return -1;
    return GetColumnCount() - 1;
}

int GList::InsertColumn(int index) {
    if (index < 0) return GUI_ERROR(GUI_OUT_OF_BOUNDS);
    return mTable.InsertColumn(nullptr, uint32_t(index), nullptr);
}

int GList::DeleteColumn(int index) {
    if (index < 0) return GUI_ERROR(GUI_OUT_OF_BOUNDS);
    return mTable.DeleteColumn(uint32_t(index));
}

bool GList::SetItemData(int row, uint32_t data) {
    GListItem* item = GetItem(row, 0);
    if (!item) return false;
    item->mData = data;
    return true;
}

uint32_t GList::GetItemData(int row, int column) const {
    GListItem* item = GetItem(row, column);
    return item ? item->mData : 0;
}

const GUIStr& GList::GetItemText(int row, int column) const {
    GListItem* item = GetItem(row, column);
    return item ? item->mText : GUIStr_Empty;
}

bool GList::IsSelectable(int row) const {
    GListItem* item = GetItem(row, 0);
    return item && !(item->mFlags & GLI_NOSELECT);
}

bool GList::IsSelected(int row) const {
    GListItem* item = GetItem(row, 0);
    return item && (item->mFlags & GLI_SELECTED);
}

int GList::GetCurSel() const {
    for (int r = 0; r < GetCount(); ++r)
        if (IsSelected(r)) return r;
    return -1;
}

int GList::GetSelCount() const {
    int n = 0;
    for (int r = 0; r < GetCount(); ++r) n += IsSelected(r);
    return n;
}

int GList::GetNextSelectable(int row) const {
    for (int r = row < -1 ? 0 : row + 1; r < GetCount(); ++r)
        if (IsSelectable(r)) return r;
    return -1;
}

int GList::GetPrevSelectable(int row) const {
    for (int r = (row > GetCount() ? GetCount() : row) - 1; r >= 0; --r)
        if (IsSelectable(r)) return r;
    return -1;
}

namespace {
GListCompareFunc gListCompare = nullptr;
void* gListArgument = nullptr;

int CompareCells(const void* a, const void* b) {
    return gListCompare(static_cast<const GListItem*>(a), static_cast<const GListItem*>(b), gListArgument);
}
}  // namespace

void GList::Sort(int column, GListCompareFunc compare, void* argument) {
    if (!compare || column < 0) return;
    gListCompare = compare;
    gListArgument = argument;
    mTable.SortRows(uint32_t(column), CompareCells);
    gListCompare = nullptr;
    gListArgument = nullptr;
}

int GList::CompareNoCase(const GListItem* a, const GListItem* b, void*) {
    if (!a || !b) return !a && !b ? 0 : !a ? 1 : -1;
    bool aEmpty = a->mText.IsEmpty(), bEmpty = b->mText.IsEmpty();
    if (aEmpty || bEmpty) return aEmpty && bEmpty ? 0 : aEmpty ? 1 : -1;
    const GUIStr& x = a->mText;
    const GUIStr& y = b->mText;
    int r = x.IsWide() ? (y.IsWide() ? GUIStr::CompareWideWideNoCase(x.GetWide(), y.GetWide())
                                     : GUIStr::CompareWideAnsiNoCase(x.GetWide(), y.GetAnsi()))
                       : (y.IsWide() ? GUIStr::CompareAnsiWideNoCase(x.GetAnsi(), y.GetWide())
                                     : GUIStr::CompareAnsiAnsiNoCase(x.GetAnsi(), y.GetAnsi()));
    return r;
}
