// Scroll bars and sliders, built of child objects.
//
// GScrollBar: two line buttons, two page areas, a thumb and an optional corner box. It places
// itself along the right or bottom edge of its parent, keeps a position inside a range and tells
// the parent what the user did with WEVENT_VSCROLL or WEVENT_HSCROLL and a scroll code; the
// parent answers WEVENT_UPDATESCROLLBAR by setting range and position.
//
// GSliderBar: a horizontal value slider with minus and plus buttons, a draggable thumb and an
// optional title coloured by the slider's state; every change posts SLEVENT_SLIDERCHANGED.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"

enum : uint32_t {
    SS_GREYBAR = 0x1,
    SS_HORZ = 0x2,
    SS_OUTSIDE = 0x4,
    SS_OWNBOUNDS = 0x8,  // no name in the flag table: the layout keeps the bar's own bounds
};

// Scroll codes: the first parameter of WEVENT_VSCROLL and WEVENT_HSCROLL.
enum {
    SB_LINEBACK = 0,
    SB_LINEFORWARD = 1,
    SB_PAGEBACK = 2,
    SB_PAGEFORWARD = 3,
    SB_THUMB = 4,
    SB_START = 5,
    SB_END = 6,
};

enum : uint32_t { SBS_GREYBAR = 0x1 };

extern const GIONameRow GScrollBar_StyleTable[];
extern const GIONameRow GSliderBar_StyleTable[];

class GScrollBar : public GWidget {
public:
    enum Child { PGUP, PGDN, TAB, PLUS, MINUS, CORNER, CHILD_COUNT };

    GUI_DECLARE_CLASS(GScrollBar, GWidget)
    explicit GScrollBar(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GScrollBar(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    GUIStr GetHelp() const override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    void DoLayout(GDC* dc) override;
    void OnBegin() override;
    // Mouse events over the bar itself stop here.
    bool OnMouseIdle(uint32_t, uint32_t) override { return true; }
    bool OnMouseMove(const GPoint&, uint32_t) override { return true; }
    bool OnMouseDown(int, uint32_t) override { return true; }
    bool OnMouseUp(int, uint32_t) override { return true; }

    // The thumb takes the larger of the page fraction and the smallest thumb, at most the track.
    void SetRange(int32_t minimum, int32_t maximum, float pageFraction);
    void SetPos(int32_t position);
    // A vertical bar over rows: with show, shown over `count` rows of which `visible` are in
    // view from `first` to `last`, the arrows enabled where there is more to see; else hidden.
    void FollowRows(bool show, int32_t count, int32_t visible, int32_t first, int32_t last);
    int32_t GetPos() const { return mPos; }
    int32_t GetMinimum() const { return mMinimum; }
    int32_t GetMaximum() const { return mMaximum; }
    float GetThumbFraction() const { return mThumbFraction; }
    int32_t GetThumbOffset() const { return mThumbOffset; }
    const GRect& GetTrack() const { return mTrack; }
    bool IsHorizontal() const { return mScrollStyle & SS_HORZ; }
    void SetScrollStyle(uint32_t style) { mScrollStyle = style; }
    uint32_t GetScrollStyle() const { return mScrollStyle; }
    void EnablePlus(bool on);
    void EnableMinus(bool on);
    GUI* GetPart(Child which) const { return FindChildByHandle(mChildren[which]); }

    // Places the bar along its parent's edge and its children along the track.
    void LayoutBar();

    uint32_t mScrollStyle = 0;
    int32_t mMinThumbHeight = 10;

private:
    int32_t TrackLength() const { return IsHorizontal() ? mTrack.width : mTrack.height; }
    GScrollBar* FindSibling() const;
    void MakeGreyChildren();
    void DragThumb(GUI* thumb);

    int32_t mMaximum = 0;
    int32_t mMinimum = 0;
    float mThumbFraction = 0.0f;  // 0: the whole track
    int32_t mPos = 0;
    int32_t mThumbOffset = 0;
    GRect mTrack;
    uint32_t mChildren[CHILD_COUNT] = {};
    GPoint mDragStart;
    int32_t mDragOffset = 0;
};

class GSliderBar : public GWidget {
public:
    enum Child { MINUS, PLUS, FILL, TAB, TITLE, CHILD_COUNT };

    GUI_DECLARE_CLASS(GSliderBar, GWidget)
    explicit GSliderBar(GUI* parent = nullptr) : GWidget(parent) {}
    static GUI* Create(GUI* parent) { return new GSliderBar(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    GUIStr GetHelp() const override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    void DoLayout(GDC* dc) override;
    void OnBegin() override;
    void OnFocusLost(GUI* newFocus) override;
    bool OnMouseMove(const GPoint& move, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;
    // Called for every SLEVENT_SLIDERCHANGED, before the widget's handling.
    virtual void OnSliderChanged() {}

    void SetPos(int32_t value);
    int32_t GetPos() const { return mPos; }
    int32_t GetStep() const { return mStep; }
    void SetStep(int32_t step) { mStep = step; }
    void SetRange(int32_t minimum, int32_t maximum);
    const GRect& GetTrack() const { return mTrack; }
    GUI* GetPart(Child which) const { return FindChildByHandle(mChildren[which]); }

    int32_t mStep = 0;
    int32_t mMin = 0;
    int32_t mMax = 0;
    uint32_t mSliderStyle = 0;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    void MakeGreyChildren();
    // The value under the pointer; false when the track has no width.
    bool ValueAtPointer(int32_t* value) const;

    uint32_t mChildren[CHILD_COUNT] = {};
    int32_t mPos = 0;
    GRect mTrack;
};
