#define GUI_SOURCE "libs\\plexa\\source\\gimagelist"
#include "libs/plexa/include/gui/gimagelist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gtimer.h"

const GIONameRow GImageList_StyleTable[] = {
    {"ILS_CLIP", "clips the image to the current rectangle and draws it to its data size", ILS_CLIP},
    {"ILS_SHAPEOFFSET", "Draws the image with the data offset", ILS_SHAPEOFFSET},
    {"ILS_SHAPESIZE", "Draws the image with the data size", ILS_SHAPESIZE},
    {"ILS_SELECTDISABLED", "Allows selection of disabled items", ILS_SELECTDISABLED},
    {nullptr, nullptr, 0},
};

namespace {
enum { KEY_HOME = 199, KEY_PGUP = 201, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_END = 207, KEY_PGDN = 209 };

// Every item of the program, sorted by id.
std::vector<GImageItem*>& Registry() {
    static std::vector<GImageItem*> items;
    return items;
}
uint32_t gLastId = 0;

bool ById(const GImageItem* item, uint32_t id) { return item->mId < id; }
void DeleteItem(void* item) { delete static_cast<GImageItem*>(item); }
}  // namespace

// ---- items ---------------------------------------------------------------------------------

GImageItem::GImageItem(int32_t frame, uint32_t data, bool enabled)
    : mEnabled(enabled), mData(data), mFrame(frame) {
    gLastId += 4;
    mId = gLastId;
    Registry().push_back(this);  // ids only grow: the registry stays sorted
}

GImageItem::~GImageItem() {
    auto& items = Registry();
    auto it = std::lower_bound(items.begin(), items.end(), mId, ById);
    if (it != items.end() && *it == this) items.erase(it);
}

GImageItem* GImageItem::FromId(uint32_t id) {
    if (!id) return nullptr;
    auto& items = Registry();
    auto it = std::lower_bound(items.begin(), items.end(), id, ById);
    return it != items.end() && (*it)->mId == id ? *it : nullptr;
}

// ---- list ----------------------------------------------------------------------------------

GImageList::GImageList(GUI* parent) : GWidget(parent) { mTimer = GUI_SetTimer(GetHandle(), 1.0f / 30.0f); }

GImageList::~GImageList() {
    if (mTimer) GUI_KillTimer(mTimer);
}

int GImageList::LoadMembers(GResourceFile* file) {
    GUI_ReadSize(file, "GImageList.mCellSize", mCellSize, GSize(0, 0));
    GUI_ReadSize(file, "GImageList.mImageSize", mImageSize, GSize(0, 0));
    GUI_ReadInt(file, "GImageList.mCenterCell", mCenterCell, 0);
    GUI_ReadFloat(file, "GImageList.mSpeed", mSpeed, 0.0f);
    GUI_ReadAnim(file, "GImageList.mAnim", mAnim);
    GUI_ReadFlags(file, "GImageList.mILStyle", mILStyle, GImageList_StyleTable, 0);
    const int result = GWidget::LoadMembers(file);
    RefreshImages();
    return result;
}

int GImageList::SaveMembers(GResourceFile* file) {
    GUI_WriteSize(file, "GImageList.mCellSize", mCellSize, GSize(0, 0));
    GUI_WriteSize(file, "GImageList.mImageSize", mImageSize, GSize(0, 0));
    GUI_WriteInt(file, "GImageList.mCenterCell", mCenterCell, 0);
    GUI_WriteFloat(file, "GImageList.mSpeed", mSpeed, 2, 0.0f);
    GUI_WriteAnim(file, "GImageList.mAnim", mAnim);
    GUI_WriteFlags(file, "GImageList.mILStyle", mILStyle, GImageList_StyleTable, 0);
    return GWidget::SaveMembers(file);
}

int GImageList::Wrap(int index) const {
    const int n = GetCount();
    if (!n) return 0;
    const int w = index % n;
    return w < 0 ? w + n : w;
}

GImageItem* GImageList::ItemAt(int index) const {
    return GetCount() ? static_cast<GImageItem*>(mItems.GetAt(uint32_t(Wrap(index)))) : nullptr;
}

uint32_t GImageList::AddItem(int32_t frame, uint32_t data, bool enabled) {
    auto* item = new GImageItem(frame, data, enabled);
    if (!item) return 0;
    if (mItems.Add(item, DeleteItem) < 0) {
        delete item;
        return 0;
    }
    RefreshImages();
    return item->mId;
}

uint32_t GImageList::AddImage(const GUIStr& frameName, uint32_t data, bool enabled) {
    GDC* dc = GetDC();
    if (!mAnim.GetHandle() || !dc) return 0;
    return AddItem(dc->FindFrame(mAnim.GetHandle(), frameName), data, enabled);
}

int GImageList::RemoveItem(uint32_t id) {
    const int index = IndexOfId(id);
    if (index < 0) return -1;
    mItems.RemoveAt(uint32_t(index));
    RefreshImages();
    return GUI_OK;
}

void GImageList::RemoveAll() {
    mItems.RemoveAll();
    mCurrent = 0;
    SetScrollPos(GPoint(0, 0));
}

int GImageList::IndexOfId(uint32_t id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (static_cast<GImageItem*>(mItems.GetAt(uint32_t(i)))->mId == id) return i;
    return -1;
}

uint32_t GImageList::GetItemId(int index) const {
    GImageItem* item = ItemAt(index);
    return item ? item->mId : 0;
}

uint32_t GImageList::GetItemData(uint32_t id) const {
    GImageItem* item = GImageItem::FromId(id);
    return item ? item->mData : 0;
}

void GImageList::SetItemData(uint32_t id, uint32_t data) {
    if (GImageItem* item = GImageItem::FromId(id)) item->mData = data;
}

bool GImageList::IsItemEnabled(uint32_t id) const {
    GImageItem* item = GImageItem::FromId(id);
    return item && item->mEnabled;
}

void GImageList::SetItemEnabled(uint32_t id, bool enabled) {
    if (GImageItem* item = GImageItem::FromId(id)) item->mEnabled = enabled;
}

uint32_t GImageList::GetItemShape(uint32_t id) const {
    GImageItem* item = GImageItem::FromId(id);
    return item ? item->mImage.GetHandle() : 0;
}

// ---- selection -----------------------------------------------------------------------------

bool GImageList::Selectable(int index) const {
    GImageItem* item = ItemAt(index);
    return item && (item->mEnabled || (mILStyle & ILS_SELECTDISABLED));
}

bool GImageList::SetCurSel(int index, bool scroll) {
    if (!GetCount() || !Selectable(index)) return false;
    const int old = Wrap(mCurrent);
    mCurrent = index;
    if (scroll) EnsureVisible(index);
    return Wrap(index) != old;
}

bool GImageList::SelectId(uint32_t id, bool scroll) {
    const int index = id ? IndexOfId(id) : -1;
    return index >= 0 && SetCurSel(index, scroll);
}

int GImageList::Next(int index) const {
    if (mILStyle & ILS_SELECTDISABLED) return index + 1;
    for (int i = index + 1; i <= index + GetCount(); ++i)
        if (Selectable(i)) return i;
    return index;
}

int GImageList::Prev(int index) const {
    if (mILStyle & ILS_SELECTDISABLED) return index - 1;
    for (int i = index - 1; i >= index - GetCount(); --i)
        if (Selectable(i)) return i;
    return index;
}

int32_t GImageList::Distance() const {
    const int32_t w = mCellSize.cx;
    return mCenterCell * w - (mCurrent * w + GetScrollPos().x);
}

void GImageList::JumpToSelection() {
    const int32_t d = Distance();
    if (!d) return;
    SetScrollPos(GPoint(d, 0));
    RefreshImages();
    PostEvent(ILEVENT_SELCENTERED, 0, 0);
}

// ---- geometry ------------------------------------------------------------------------------

int GImageList::VisibleCount() const {
    const int32_t w = mCellSize.cx, width = mBounds.width;
    return w && width ? width / w + 1 : 0;
}

int GImageList::FirstVisible() const {
    const int32_t w = mCellSize.cx;
    return w ? -GetScrollPos().x / w - 1 : -1;
}

int GImageList::LastVisible() const {
    const int count = VisibleCount();
    return count ? FirstVisible() + count + 1 : -1;
}

bool GImageList::IsIndexVisible(int index) const {
    const int a = Wrap(FirstVisible()), b = Wrap(LastVisible()), c = Wrap(index);
    return a <= b ? a <= c && c <= b : !(b < c && c < a);
}

int GImageList::IndexAtPoint(const GPoint& p) const {
    const int32_t w = mCellSize.cx;
    if (!w) return 0;
    const int32_t x = std::clamp(p.x, 0, mBounds.width);
    const int f = FirstVisible();
    return f + (x - (f * w + GetScrollPos().x)) / w;
}

void GImageList::EnsureVisible(int index) {
    if (!GetCount()) return;
    const int32_t w = mCellSize.cx;
    const int32_t left = index * w + GetScrollPos().x;
    if (left < 0)
        SetScrollPos(GPoint(-(index * w), 0));
    else if (left + w > mBounds.width)
        SetScrollPos(GPoint(mBounds.width - w - index * w, 0));
    RefreshImages();
}

void GImageList::RefreshImages() {
    const int n = GetCount();
    for (int i = 0; i <= n; ++i) {
        auto* item = i < n ? static_cast<GImageItem*>(mItems.GetAt(uint32_t(i))) : nullptr;
        if (!item) continue;
        if (IsIndexVisible(i) || IsIndexVisible(i - 1) || IsIndexVisible(i + 1)) {
            if (item->mImage.GetHandle() || !mAnim.GetHandle() || !GetDC()) continue;
            if (item->mFrame >= 0 && item->mFrame < mAnim.GetFrameCount())
                item->mImage.FromAnimFrame(mAnim.GetHandle(), item->mFrame);
        } else {
            item->mImage.Release();
        }
    }
}

// ---- time, drawing and input ---------------------------------------------------------------

void GImageList::OnTimer(uint32_t id) {
    GWidget::OnTimer(id);
    const int32_t w = mCellSize.cx;
    if (id != mTimer || !w) return;
    const int32_t d = Distance();
    if (!d) return;
    const int32_t step = int32_t(std::lround(double(w) * double(mSpeed) / 30.0));
    GPoint scroll = GetScrollPos();
    if (std::abs(d) <= std::abs(step))
        scroll.x += d;
    else
        scroll.x += d < 1 ? -std::abs(step) : std::abs(step);
    if (scroll.x == GetScrollPos().x) return;
    SetScrollPos(scroll);
    RefreshImages();
    if (!Distance()) PostEvent(ILEVENT_SELCENTERED, 0, 0);
}

GColor GImageList::GetItemColor(GDC* dc, uint32_t id) {
    GImageItem* item = GImageItem::FromId(id);
    if (!item) return GColor(0u);
    const uint32_t index = !item->mEnabled ? CLRS_DISABLED : id == GetCurSelId() ? CLRS_SELECTED : CLRS_NORMAL;
    GColor color;
    return dc->GetColor(color, index);
}

void GImageList::DrawItem(GDC* dc, uint32_t id, const GRect& r, GColor color) {
    if (uint32_t shape = GetItemShape(id)) dc->DrawShape(shape, r, color, 0);
}

void GImageList::OnDraw(GDC* dc) {
    if (!GetCount()) return;
    const GRect view = dc->GetViewRect();
    dc->PushClip(view);
    dc->SelectPalette(GetPalette());
    const int32_t w = mCellSize.cx;
    const int first = FirstVisible();
    for (int i = first; i <= first + VisibleCount(); ++i) {
        GImageItem* item = ItemAt(i);
        if (!item) continue;
        GRect r = view;
        r.x += i * w + GetScrollPos().x;
        const GColor color = GetItemColor(dc, item->mId);
        const GRect& shape = item->mImage.GetRect();
        const int32_t iw = mImageSize.cx ? mImageSize.cx : shape.width;
        const int32_t ih = mImageSize.cy ? mImageSize.cy : shape.height;
        // Centred in its cell; the rectangle keeps the view's size unless the shape's is asked for.
        r.y += (view.height - ih) / 2;
        r.x += (w - iw) / 2;
        if (mILStyle & ILS_CLIP) dc->PushClip(r & dc->GetViewRect());
        if (mILStyle & ILS_SHAPESIZE) {
            r.width = shape.width;
            r.height = shape.height;
        }
        if (mILStyle & ILS_SHAPEOFFSET) r.Offset(GPoint(shape.x, shape.y));
        DrawItem(dc, item->mId, r, color);
        if (mILStyle & ILS_CLIP) dc->PopClip();
    }
    dc->PopClip();
}

bool GImageList::OnKeyDown(int key, uint32_t modifiers) {
    int index;
    switch (key) {
        case KEY_HOME: index = Prev(1); break;
        case KEY_PGUP: index = Prev(mCurrent - VisibleCount()); break;
        case KEY_LEFT: index = Prev(mCurrent); break;
        case KEY_RIGHT: index = Next(mCurrent); break;
        case KEY_END: index = Next(GetCount() - 2); break;
        case KEY_PGDN: index = Next(mCurrent + VisibleCount()); break;
        default: return GWidget::OnKeyDown(key, modifiers);
    }
    if (SetCurSel(index, true)) PostEvent(LEVENT_SELCHANGED, 0, 0);
    return true;
}

bool GImageList::OnMouseDown(int button, uint32_t modifiers) {
    if (button == 0 && !HasCapture()) SetCapture();
    return GWidget::OnMouseDown(button, modifiers);
}

bool GImageList::OnMouseUp(int button, uint32_t modifiers) {
    if (!HasCapture()) return GWidget::OnMouseUp(button, modifiers);
    ReleaseCapture();
    return true;
}

bool GImageList::OnMouseIdle(uint32_t idle, uint32_t modifiers) {
    if (modifiers & GMOD_BUTTON0) {
        if (SetCurSel(IndexAtPoint(ScreenToClient(GUI_GetMousePos())), true)) PostEvent(LEVENT_SELCHANGED, 0, 0);
    }
    return GWidget::OnMouseIdle(idle, modifiers);
}

int GImageList::EventProc(int id, int p1, int p2) {
    if (id == ILEVENT_SELCENTERED) {
        OnSelCentered();
        return 1;
    }
    if (id == LEVENT_SELCHANGED) {
        OnSelectionChanged();
        return 1;
    }
    return GWidget::EventProc(id, p1, p2);
}

void GImageList::OnBegin() {
    GWidget::OnBegin();
    // The layout editor shows every frame, one of them disabled.
    if (!(GetState() & GUI_STATE_EDIT)) return;
    RemoveAll();
    if (!GetDC()) return;
    for (int32_t frame = 0; frame < mAnim.GetFrameCount(); ++frame) AddItem(frame, 0, frame != 2);
}
