// A horizontal carousel of images: a circular list of items, each one frame of the list's
// animation in a cell. The list glides until the current item sits in the centre cell; only
// items at or next to the visible range hold their image.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gbitmap.h"
#include "libs/plexa/include/gui/gcontain.h"
#include "libs/plexa/include/gui/gwidget.h"

class GImageItem : public GObject {
public:
    GImageItem(int32_t frame, uint32_t data, bool enabled);
    ~GImageItem() override;
    GImageItem(const GImageItem&) = delete;
    GImageItem& operator=(const GImageItem&) = delete;

    // Ids are unique over the whole program: 4, 8, 12, ...; 0 names no item.
    static GImageItem* FromId(uint32_t id);

    uint32_t mId = 0;
    uint32_t mEnabled = 0;
    uint32_t mData = 0;
    GBitmap mImage;
    int32_t mFrame = -1;
};

enum : uint32_t {
    ILS_CLIP = 0x1,
    ILS_SHAPEOFFSET = 0x2,
    ILS_SHAPESIZE = 0x4,
    ILS_SELECTDISABLED = 0x8,
};

extern const GIONameRow GImageList_StyleTable[];

class GImageList : public GWidget {
public:
    GUI_DECLARE_CLASS(GImageList, GWidget)
    explicit GImageList(GUI* parent = nullptr);
    ~GImageList() override;
    static GUI* Create(GUI* parent) { return new GImageList(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    void OnTimer(uint32_t id) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnMouseIdle(uint32_t idle, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;

    virtual void OnSelectionChanged() {}
    virtual void OnSelCentered() {}
    virtual void DrawItem(GDC* dc, uint32_t id, const GRect& r, GColor color);
    virtual GColor GetItemColor(GDC* dc, uint32_t id);

    // The new item's id; 0 when it could not be added.
    uint32_t AddItem(int32_t frame, uint32_t data, bool enabled);
    uint32_t AddImage(const GUIStr& frameName, uint32_t data, bool enabled);
    // Negative when no item has the id.
    int RemoveItem(uint32_t id);
    void RemoveAll();
    int GetCount() const { return int(mItems.GetCount()); }
    int IndexOfId(uint32_t id) const;
    uint32_t GetItemId(int index) const;
    uint32_t GetCurSelId() const { return GetItemId(mCurrent); }
    int GetCurSel() const { return mCurrent; }
    uint32_t GetItemData(uint32_t id) const;
    void SetItemData(uint32_t id, uint32_t data);
    bool IsItemEnabled(uint32_t id) const;
    void SetItemEnabled(uint32_t id, bool enabled);
    uint32_t GetItemShape(uint32_t id) const;

    // Whether the wrapped selection changed.
    bool SetCurSel(int index, bool scroll);
    bool SelectId(uint32_t id, bool scroll);
    int Next(int index) const;
    int Prev(int index) const;
    void JumpToSelection();

    int Wrap(int index) const;
    int VisibleCount() const;
    int FirstVisible() const;
    int LastVisible() const;
    bool IsIndexVisible(int index) const;
    int IndexAtPoint(const GPoint& p) const;
    void EnsureVisible(int index);
    // Loads the images of items at or next to the visible range and releases the others.
    void RefreshImages();

    GAnim mAnim;
    GSize mCellSize;
    GSize mImageSize;
    int32_t mCenterCell = 0;
    float mSpeed = 1.0f;
    uint32_t mILStyle = 0;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    GImageItem* ItemAt(int index) const;
    bool Selectable(int index) const;
    int32_t Distance() const;

    GContainer mItems;
    int32_t mCurrent = 0;
    uint32_t mTimer = 0;
};
