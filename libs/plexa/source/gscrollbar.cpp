// Implements two widgets made of child parts: a scroll bar that tells its parent where to scroll,
// and a slider that keeps a value of its own. Each finds or builds its parts in OnBegin and keeps
// their handles, so a missing part is simply skipped. For the scroll bar, SetRange and SetPos turn
// a range into a thumb size and offset, LayoutBar turns those into rectangles, and dragging runs
// the same path backwards. The slider derives its track and thumb in DoLayout, and its mouse code
// reads that track to turn a pointer into a value.
#define GUI_SOURCE "libs\\plexa\\source\\gscrollbar"
#include "libs/plexa/include/gui/gscrollbar.h"

#include <algorithm>
#include <cmath>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"

// SS_OWNBOUNDS, which LayoutBar tests, has no row here, so it cannot be named in a resource file.
// The null row ends the table.
const GIONameRow GScrollBar_StyleTable[] = {
    {"SS_GREYBAR", "auto creates scroll bar children", SS_GREYBAR},
    {"SS_HORZ", "horizontal scroll bar", SS_HORZ},
    {"SS_OUTSIDE", "scroll bar resides on outide of parent rect", SS_OUTSIDE},
    {nullptr, nullptr, 0},
};

const GIONameRow GSliderBar_StyleTable[] = {
    {"SBS_GREYBAR", "auto creates grey buttons", SBS_GREYBAR},
    {nullptr, nullptr, 0},
};

namespace {

// The bars work through OnNotify, so their parts carry GS_NOTIFY; GS_NOFOCUS keeps a press on a
// part from giving that part the focus.
enum : uint32_t { PART_STYLE = GS_OVERLAP | GS_NOSCROLL | GS_NOTIFY | GS_NOFOCUS };
const GColor kGrey(0xFF9F9F9Fu);

int32_t RoundToInt(float v) { return int32_t(std::lround(v)); }

// Everything is set before Begin, so the box starts with its final style, place and colour. A null
// name leaves the box unnamed. Parts belong to the parent passed in; callers keep only handles.
GImageBox* MakeBox(GUI* parent, const char* name, uint32_t style, int32_t z, uint32_t boxStyle, const GRect& bounds,
                   GColor color) {
    auto* box = new ("GImageBox") GImageBox(parent);
    if (!box) return nullptr;
    if (name) box->SetName(name);
    box->SetStyle(style);
    box->SetBounds(bounds);
    box->SetZOrder(z);
    box->mBoxStyle = boxStyle;
    box->SetColor(color);
    box->Begin();
    return box;
}

GButton* MakeButton(GUI* parent, const char* name, int32_t z, const GRect& bounds, uint32_t layout) {
    auto* button = new ("GButton") GButton(parent);
    if (!button) return nullptr;
    button->SetName(name);
    button->SetStyle(PART_STYLE);
    button->SetBounds(bounds);
    button->SetLayout(layout);
    button->SetZOrder(z);
    button->mButtonStyle = BS_GREYBUTTON | BS_REPEAT;
    button->SetColor(kGrey);
    button->Begin();
    return button;
}

// A part that could not be made gets handle 0, the same as one that was not found.
uint32_t HandleOf(GUI* object) { return object ? object->GetHandle() : 0; }

}  // namespace

// ---- GScrollBar ----------------------------------------------------------------------------

// A bar takes no focus and does not scroll with its parent's content.
GScrollBar::GScrollBar(GUI* parent) : GWidget(parent) { ModifyStyle(GS_TAB, GS_NOFOCUS | GS_NOSCROLL | GS_OVERLAP); }

int GScrollBar::LoadMembers(GResourceFile* file) {
    // The names and defaults here must match those in SaveMembers, or a saved bar would load
    // differently.
    GUI_ReadFlags(file, "GScrollBar.mScrollStyle", mScrollStyle, GScrollBar_StyleTable, 0);
    GUI_ReadInt(file, "GScrollBar.mMinThumbHeight", mMinThumbHeight, 10);
    return GWidget::LoadMembers(file);
}

int GScrollBar::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GScrollBar.mScrollStyle", mScrollStyle, GScrollBar_StyleTable, 0);
    GUI_WriteInt(file, "GScrollBar.mMinThumbHeight", mMinThumbHeight, 10);
    return GWidget::SaveMembers(file);
}

GUIStr GScrollBar::GetHelp() const {
    GUIStr help(
        "-----------GScrollBar-------------\nbase windowed object\n     Children:\n          <PGDN>\n          "
        "<PGUP>\n               page controls: GButton\n          <TAB>\n               thumb control: GImage "
        "(enabled)\n          <PLUS>\n          <MINUS>\n               line controls: GButton\n          "
        "<CORNER>\n               only needed if H and V scrolls are supplied: GImage\n     All children: "
        "GS_NOTIFY|GS_NOFOCUS\n\n");
    help.Append(GWidget::GetHelp());
    return help;
}

// Before the first layout the track is empty: the page fraction alone sizes the thumb then.
void GScrollBar::SetRange(int32_t minimum, int32_t maximum, float pageFraction) {
    mMinimum = minimum;
    // A maximum below the minimum collapses to an empty range, which keeps the clamp in SetPos
    // valid.
    mMaximum = std::max(minimum, maximum);
    const int32_t length = TrackLength();
    float fraction = pageFraction;
    // Gives the thumb a least size: on a track of 100 with a minimum thumb of 10, a page fraction
    // of 0.05 is raised to 0.1.
    if (length != 0) fraction = std::max(float(mMinThumbHeight) / float(length), pageFraction);
    mThumbFraction = std::clamp(fraction, 0.0f, 1.0f);
    // Set again after the fraction, because the old position may lie outside the new range and the
    // thumb's offset depends on its size.
    SetPos(mPos);
}

// An empty range puts the thumb at the track's start.
void GScrollBar::SetPos(int32_t position) {
    mPos = std::clamp(position, mMinimum, mMaximum);
    GUI* thumb = GetPart(TAB);
    if (thumb && thumb->HasCapture()) return;  // the drag owns the thumb
    if (mMaximum == mMinimum) {
        mThumbOffset = 0;
        return;
    }
    const float length = float(TrackLength());
    // The offset counts from the start of the track, and the thumb can travel only over what it
    // does not cover itself. With range 0 to 30, position 15, a track of 168 and a fraction of
    // 0.25, this gives 0.5 * (168 - 42) = 63.
    mThumbOffset = RoundToInt(float(mPos) / float(mMaximum - mMinimum) * (length - length * mThumbFraction));
}

void GScrollBar::EnablePlus(bool on) {
    if (GUI* plus = GetPart(PLUS)) plus->Enable(on);
}

void GScrollBar::EnableMinus(bool on) {
    if (GUI* minus = GetPart(MINUS)) minus->Enable(on);
}

void GScrollBar::MakeGreyChildren() {
    SetChildrenFile("");
    const int32_t s = GUI_PerMilleOfViewWidth(16);
    // All parts begin as squares of this size, and LayoutBar takes the bar's thickness from them,
    // so this one number sets the width of a grey bar.
    const GRect square(0, 0, s, s);
    mChildren[CORNER] = HandleOf(
        MakeBox(this, "<CORNER>", GS_DISABLE | GS_OVERLAP | GS_NOSCROLL | GS_NOFOCUS, 5, IBS_FILL, square, kGrey));
    mChildren[PGDN] = HandleOf(MakeButton(this, "<PGDN>", 4, square, 0));
    mChildren[PGUP] = HandleOf(MakeButton(this, "<PGUP>", 3, square, 0));
    mChildren[PLUS] = HandleOf(MakeButton(this, "<PLUS>", 2, square, 0));
    mChildren[MINUS] = HandleOf(MakeButton(this, "<MINUS>", 1, square, 0));
    mChildren[TAB] = HandleOf(MakeBox(this, "<TAB>", PART_STYLE, 0, IBS_BUTTON, square, kGrey));
}

void GScrollBar::OnBegin() {
    // Posted rather than sent, so the parent answers after the parts below have been found and
    // laid out.
    if (GUI* parent = GetParent()) parent->PostEvent(WEVENT_UPDATESCROLLBAR, int(GetHandle()), 0);
    if (mScrollStyle & SS_GREYBAR) {
        MakeGreyChildren();
    } else {
        // Indexed by the Child values, so the order of the names must follow that enumeration.
        static const char* const kNames[CHILD_COUNT] = {"<PGUP>", "<PGDN>", "<TAB>", "<PLUS>", "<MINUS>", "<CORNER>"};
        for (int i = 0; i < CHILD_COUNT; ++i) mChildren[i] = FindChildHandle(kNames[i]);
    }
    if (mScrollStyle & SS_OUTSIDE) ModifyStyle(0, GS_OVERLAP);
    LayoutBar();
    GWidget::OnBegin();
}

GScrollBar* GScrollBar::FindSibling() const {
    GUI* parent = GetParent();
    // A bar outside the parent's rectangle shares no corner with another, so such bars neither
    // look for a partner nor count as one.
    if (!parent || (mScrollStyle & SS_OUTSIDE)) return nullptr;
    for (uint32_t i = 0; i < parent->GetChildCount(); ++i) {
        GUI* c = parent->GetChild(int(i), GUI_ORDER_CREATION);
        if (!c || c == this || !c->IsVisible() || !c->IsKindOfClass(&GScrollBar::ClassName)) continue;
        auto* bar = static_cast<GScrollBar*>(c);
        if (bar->IsHorizontal() != IsHorizontal() && !(bar->mScrollStyle & SS_OUTSIDE)) return bar;
    }
    return nullptr;
}

void GScrollBar::LayoutBar() {
    GUI* parts[CHILD_COUNT];
    for (int i = 0; i < CHILD_COUNT; ++i) parts[i] = GetPart(Child(i));
    GScrollBar* sibling = FindSibling();
    const bool horizontal = IsHorizontal();
    GRect bar = GetBounds();
    // With SS_OWNBOUNDS, or without a parent, the bar stays where it is and only its parts are
    // arranged.
    if (!(mScrollStyle & SS_OWNBOUNDS) && GetParent()) {
        const GRect p = GetParent()->GetClientRect();
        bool any = false;
        GRect both;
        // The bar is as thick as its parts together. The corner is left out, since it lies beyond
        // the end of the bar.
        for (Child c : {MINUS, PGUP, TAB, PGDN, PLUS}) {
            if (!parts[c]) continue;
            if (any)
                both.Union(parts[c]->GetBounds());
            else
                both = parts[c]->GetBounds();
            any = true;
        }
        const bool outside = (mScrollStyle & SS_OUTSIDE) != 0;
        if (horizontal) {
            bar.x = p.x;
            bar.height = any ? both.height : 0;
            bar.y = outside ? p.Bottom() : p.Bottom() - bar.height;
            // Each bar gives up the thickness of the other, which leaves the square where they
            // meet free for the corner.
            bar.width = p.width - (sibling ? sibling->GetBounds().width : 0);
        } else {
            bar.y = p.y;
            bar.width = any ? both.width : 0;
            bar.x = outside ? p.width : p.width - bar.width;
            bar.height = p.height - (sibling ? sibling->GetBounds().height : 0);
        }
    }
    // Lengths along the bar and rectangles across its full width.
    auto along = [&](const GRect& r) { return horizontal ? r.width : r.height; };
    const int32_t minusLength = parts[MINUS] ? along(parts[MINUS]->GetBounds()) : 0;
    const int32_t plusLength = parts[PLUS] ? along(parts[PLUS]->GetBounds()) : 0;
    const int32_t barLength = horizontal ? bar.width : bar.height;
    const int32_t across = horizontal ? bar.height : bar.width;
    auto place = [&](int32_t start, int32_t length) {
        return horizontal ? GRect(start, 0, length, across) : GRect(0, start, across, length);
    };
    // Must be set before TrackLength() is read. A bar of 200 with two buttons of 16 gets a track
    // that starts at 16 and is 168 long.
    mTrack = place(minusLength, barLength - minusLength - plusLength);
    const int32_t trackStart = minusLength, trackLength = TrackLength();
    // A fraction of 0, as before any range is set, makes the thumb fill the whole track. Otherwise
    // 0.25 of 168 gives 42.
    const int32_t thumbLength = mThumbFraction == 0.0f ? trackLength : RoundToInt(float(trackLength) * mThumbFraction);
    // An offset of 63 puts the thumb at 79; the furthest it may start is 16 + 168 - 42 - 1 = 141,
    // which leaves one pixel of the page area after it. When the thumb fills the track that limit
    // is 15, so the outer maximum brings it back to 16.
    const int32_t thumbStart =
        std::max(trackStart, std::min(trackStart + mThumbOffset, trackStart + trackLength - thumbLength - 1));
    if (parts[MINUS]) {
        GRect r = parts[MINUS]->GetBounds();
        (horizontal ? r.x : r.y) = horizontal ? bar.x : bar.y;
        parts[MINUS]->SetBounds(r);
    }
    if (parts[PLUS]) {
        GRect r = parts[PLUS]->GetBounds();
        (horizontal ? r.x : r.y) = barLength - plusLength;
        parts[PLUS]->SetBounds(r);
    }
    if (parts[TAB]) parts[TAB]->SetBounds(place(thumbStart, thumbLength));
    // The page areas take up the rest of the track on both sides. In the example they are 63 long
    // each, and 63 + 42 + 63 makes 168 again.
    if (parts[PGUP]) parts[PGUP]->SetBounds(place(trackStart, thumbStart - trackStart));
    if (parts[PGDN])
        parts[PGDN]->SetBounds(place(thumbStart + thumbLength, trackStart + trackLength - thumbStart - thumbLength));
    if (parts[CORNER]) {
        // Only the vertical bar shows its corner, just below its own end, so a pair of bars does
        // not draw two.
        if (!horizontal && sibling) {
            GRect r = parts[CORNER]->GetBounds();
            r.x = 0;
            r.y = bar.height;
            parts[CORNER]->SetBounds(r);
            parts[CORNER]->ModifyStyle(GS_HIDE, 0);
        } else {
            parts[CORNER]->ModifyStyle(0, GS_HIDE);
        }
    }
    SetBounds(bar);
}

void GScrollBar::DoLayout(GDC* dc) {
    // Sent, not posted: whatever range or position the parent sets in reply is already used by the
    // LayoutBar call below.
    if (GUI* parent = GetParent())
        if (parent->IsVisibleInTree()) parent->SendEvent(WEVENT_UPDATESCROLLBAR, int(GetHandle()), 0);
    if (IsVisible()) LayoutBar();
    GWidget::DoLayout(dc);
}

void GScrollBar::DragThumb(GUI* thumb) {
    const int32_t length = TrackLength();
    // Travel is measured from where the drag began and added to the offset of that moment, so
    // rounding errors do not pile up from move to move.
    const GPoint pointer = ScreenToClient(GUI_GetMousePos());
    const int32_t travel = IsHorizontal() ? pointer.x - mDragStart.x : pointer.y - mDragStart.y;
    mThumbOffset = std::clamp(mDragOffset + travel, 0, length);
    const GRect t = thumb->GetBounds();
    const int32_t room = length - (IsHorizontal() ? t.width : t.height);
    // When the thumb leaves no room to travel, any offset above 0 counts as the end, which avoids
    // dividing by zero.
    float f = room > 0 ? float(mThumbOffset) / float(room) : (mThumbOffset > 0 ? 1.0f : 0.0f);
    f = std::clamp(f, 0.0f, 1.0f);
    // A vertical bar gets one more step, so the last row has a stretch of travel too: with range 0
    // to 9, f = 0.5 gives 5, and f = 1 gives 10, clamped to 9.
    const int32_t span = IsHorizontal() ? mMaximum - mMinimum : mMaximum - mMinimum + 1;
    const int32_t position = std::clamp(RoundToInt(f * float(span)), mMinimum, mMaximum);
    // The offset has already changed, so the thumb follows the pointer smoothly, while the parent
    // hears only of real changes of position.
    if (position == mPos) return;
    mPos = position;
    const int event = IsHorizontal() ? WEVENT_HSCROLL : WEVENT_VSCROLL;
    // Not checked for null here: OnNotify, the caller, goes on to a drag only when there is a
    // parent.
    GUI* parent = GetParent();
    if (position == mMinimum)
        parent->SendEvent(event, SB_START, 0);
    else if (position == mMaximum)
        parent->SendEvent(event, SB_END, 0);
    else
        parent->SendEvent(event, SB_THUMB, position);
}

// Line and page presses are posted, so the parent scrolls on its next turn; drags are sent.
void GScrollBar::OnNotify(GUI* child, int id, int p1, int p2) {
    GUI* parent = GetParent();
    if (parent && child) {
        const uint32_t handle = child->GetHandle();
        const int event = IsHorizontal() ? WEVENT_HSCROLL : WEVENT_VSCROLL;
        // The test for a nonzero handle matters because a missing thumb is stored as 0.
        const bool thumb = handle == mChildren[TAB] && handle;
        if (id == BEVENT_PRESSED) {
            if (handle == mChildren[PLUS]) parent->PostEvent(event, SB_LINEFORWARD, mPos);
            if (handle == mChildren[MINUS]) parent->PostEvent(event, SB_LINEBACK, 0);
            if (handle == mChildren[PGUP]) parent->PostEvent(event, SB_PAGEBACK, mPos);
            if (handle == mChildren[PGDN]) parent->PostEvent(event, SB_PAGEFORWARD, mPos);
        } else if (thumb && id == GEVENT_MOUSEDOWN && p1 == 0 && !(uint32_t(p2) & GMOD_REPEAT)) {
            mDragStart = ScreenToClient(GUI_GetMousePos());
            // Repeated presses are filtered out above, or they would move the starting point in
            // the middle of a drag. From SetCapture on, SetPos leaves the offset alone, so updates
            // from the parent cannot pull the thumb away from the pointer.
            mDragOffset = mThumbOffset;
            child->SetCapture();
        } else if (thumb && id == GEVENT_MOUSEUP && p1 == 0) {
            child->ReleaseCapture();
        } else if (thumb && id == GEVENT_MOUSEMOVE && child->HasCapture() && (uint32_t(p2) & GMOD_BUTTON0) &&
                   TrackLength() != 0 && mMaximum > mMinimum) {
            DragThumb(child);
        }
    }
    GWidget::OnNotify(child, id, p1, p2);
}

// ---- GSliderBar ----------------------------------------------------------------------------

int GSliderBar::LoadMembers(GResourceFile* file) {
    GUI_ReadInt(file, "GSliderBar.mMin", mMin, 0);
    GUI_ReadInt(file, "GSliderBar.mMax", mMax, 0);
    GUI_ReadInt(file, "GSliderBar.mStep", mStep, 0);
    GUI_ReadFlags(file, "GSliderBar.mSliderStyle", mSliderStyle, GSliderBar_StyleTable, 0);
    return GWidget::LoadMembers(file);
}

int GSliderBar::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "GSliderBar.mMin", mMin, 0);
    GUI_WriteInt(file, "GSliderBar.mMax", mMax, 0);
    GUI_WriteInt(file, "GSliderBar.mStep", mStep, 0);
    GUI_WriteFlags(file, "GSliderBar.mSliderStyle", mSliderStyle, GSliderBar_StyleTable, 0);
    return GWidget::SaveMembers(file);
}

GUIStr GSliderBar::GetHelp() const {
    GUIStr help(
        "-----------GSliderBar-------------\nbase slider bar type\n     Children: (should have "
        "GS_NOTIFY|GS_NOFOCUS)\n          <PLUS>\n          <MINUS>\n               line control: GButton "
        "(enabled)\n          <TAB>\n               thumb control: GImage (enabled)\n          <TITLE>\n          "
        "     (opt) active title with palette change (uses mText)\n\n");
    help.Append(GWidget::GetHelp());
    return help;
}

// LoadMembers takes both limits as it finds them, so the minimum may exceed the maximum. Nested
// this way the minimum then wins, where std::clamp would have no defined result.
void GSliderBar::SetPos(int32_t value) { mPos = std::max(mMin, std::min(value, mMax)); }

// Ranges and products in 64 bits: a range may span the whole of int32_t.
static int32_t ClampTo(int64_t value, int32_t minimum, int32_t maximum) {
    // The outcome always lies within 32 bits because both limits do, so the cast loses nothing.
    return int32_t(std::max<int64_t>(minimum, std::min<int64_t>(value, maximum)));
}

void GSliderBar::SetRange(int32_t minimum, int32_t maximum) {
    mMin = minimum;
    mMax = std::max(minimum, maximum);
    SetPos(mPos);
}

void GSliderBar::MakeGreyChildren() {
    SetChildrenFile("");
    const int32_t s = GUI_PerMilleOfViewWidth(16);
    const GRect k = GetClientRect();
    // The backing box has no name and no entry in mChildren, as nothing needs to find it again.
    if (GImageBox* back = MakeBox(this, nullptr, GS_DISABLE, 4, IBS_ETCHED, GRect(0, 0, s, s), kGrey)) {
        back->SetLayout(LAYOUT_SIZETOPARENT);
    }
    if (GImageBox* tab = MakeBox(this, "<TAB>", PART_STYLE, 3, IBS_BUTTON, GRect(0, 0, s / 2, k.height),
                                 GColor(0xFFAFAFAFu))) {
        tab->SetLayout(LAYOUT_SIZETOH);
        mChildren[TAB] = tab->GetHandle();
    }
    mChildren[MINUS] = HandleOf(MakeButton(this, "<MINUS>", 2, GRect(0, 0, s, k.height), LAYOUT_SIZETOH | LAYOUT_LEFT));
    mChildren[PLUS] =
        HandleOf(MakeButton(this, "<PLUS>", 1, GRect(k.width - s, 0, s, k.height), LAYOUT_SIZETOH | LAYOUT_RIGHT));
}

void GSliderBar::OnBegin() {
    if (mSliderStyle & SBS_GREYBAR) {
        MakeGreyChildren();
    } else {
        static const char* const kNames[CHILD_COUNT] = {"<MINUS>", "<PLUS>", "<FILL>", "<TAB>", "<TITLE>"};
        for (int i = 0; i < CHILD_COUNT; ++i) mChildren[i] = FindChildHandle(kNames[i]);
    }
    GWidget::OnBegin();
}

void GSliderBar::DoLayout(GDC* dc) {
    if (GUI* title = GetPart(TITLE)) {
        // The title repeats the slider's own text at every layout; its colour changes only when
        // there is a drawing context. Disabled takes precedence over focused.
        title->SetText(GetText());
        if (dc) {
            dc->SelectPalette(title->GetPalette());
            const uint32_t index = !IsEnabled() ? CLRS_DISABLED : HasFocus() ? CLRS_FOCUS : CLRS_NORMAL;
            GColor color;
            title->SetColor(dc->GetColor(color, index));
        }
    }
    GUI* minus = GetPart(MINUS);
    GUI* plus = GetPart(PLUS);
    mTrack.y = 0;
    mTrack.height = GetBounds().height;
    // The track runs from the right edge of the minus button to the left edge of the plus button,
    // or to the widget's own edges where a button is missing.
    mTrack.x = minus ? minus->GetBounds().Right() : 0;
    mTrack.width = (plus ? plus->GetBounds().x : GetBounds().width) - mTrack.x;
    if (GUI* thumb = GetPart(TAB)) {
        // The middle of the thumb marks the value. With a track at 16 and 100 wide, range 0 to 10
        // and value 3, the centre is 16 + 30 = 46, and a thumb 8 wide starts at 42. An empty range
        // keeps the centre at the track's start.
        int32_t centre = mTrack.x;
        if (mMax > mMin)
            centre = mTrack.x + int32_t((int64_t(mPos) - mMin) * mTrack.width / (int64_t(mMax) - mMin));
        GRect r = thumb->GetBounds();
        r.x = centre - r.width / 2;
        thumb->SetBounds(r);
    }
    GWidget::DoLayout(dc);
}

void GSliderBar::OnNotify(GUI* child, int id, int p1, int p2) {
    if (child && id == BEVENT_PRESSED) {
        const uint32_t handle = child->GetHandle();
        const bool minus = handle && handle == mChildren[MINUS], plus = handle && handle == mChildren[PLUS];
        if (minus || plus) {
            // At a limit the value stays, but the press is still reported.
            SetPos(ClampTo(minus ? int64_t(mPos) - mStep : int64_t(mPos) + mStep, mMin, mMax));
            // Posted to the slider itself; EventProc picks it up later and calls OnSliderChanged,
            // when mPos may already hold a newer value.
            PostEvent(SLEVENT_SLIDERCHANGED, p1, 0);
            SetFocus();
        }
    }
    GWidget::OnNotify(child, id, p1, p2);
}

bool GSliderBar::ValueAtPointer(int32_t* value) const {
    // Before the first layout the track has no width, so there is no value to give and nothing to
    // divide by.
    if (mTrack.width == 0) return false;
    // This undoes the thumb formula of DoLayout: in the same example a pointer at 47 gives 31 * 10
    // / 100 = 3. A pointer beyond either end of the track is held to the nearest limit.
    const GPoint pointer = ScreenToClient(GUI_GetMousePos());
    *value = ClampTo((int64_t(pointer.x) - mTrack.x) * (int64_t(mMax) - mMin) / mTrack.width + mMin, mMin, mMax);
    return true;
}

bool GSliderBar::OnMouseDown(int button, uint32_t modifiers) {
    if (button == 0) {
        const GPoint pointer = ScreenToClient(GUI_GetMousePos());
        // Only a fresh press inside the track starts a drag. Repeats pass this line but still
        // update the value below while the capture lasts.
        if (!(modifiers & GMOD_REPEAT) && mTrack.Contains(pointer)) SetCapture();
        int32_t value = 0;
        if (HasCapture() && ValueAtPointer(&value)) {
            SetPos(value);
            PostEvent(SLEVENT_SLIDERCHANGED, 0, 0);
            SetFocus();
            return true;
        }
    }
    return GWidget::OnMouseDown(button, modifiers);
}

bool GSliderBar::OnMouseMove(const GPoint& move, uint32_t modifiers) {
    int32_t value = 0;
    // The capture alone is not enough; the button must still be down. Every such move posts a
    // change, even if the value stays the same.
    if (HasCapture() && (modifiers & GMOD_BUTTON0) && ValueAtPointer(&value)) {
        SetPos(value);
        PostEvent(SLEVENT_SLIDERCHANGED, 0, 0);
    }
    return GWidget::OnMouseMove(move, modifiers);
}

bool GSliderBar::OnMouseUp(int button, uint32_t modifiers) {
    if (button == 0 && HasCapture()) {
        ReleaseCapture();
        return true;
    }
    return GWidget::OnMouseUp(button, modifiers);
}

void GSliderBar::OnFocusLost(GUI* newFocus) {
    // Ends a drag that is still going on, so later mouse moves no longer change the value.
    ReleaseCapture();
    GWidget::OnFocusLost(newFocus);
}

int GSliderBar::EventProc(int id, int p1, int p2) {
    if (id == SLEVENT_SLIDERCHANGED) OnSliderChanged();
    return GWidget::EventProc(id, p1, p2);
}

void GScrollBar::FollowRows(bool show, int32_t count, int32_t visible, int32_t first, int32_t last) {
    if (!show) {
        EnableAndShow(false);
        return;
    }
    EnableAndShow(true);
    // With 20 rows of which 5 are visible, the range is 0 to 15 and the thumb takes a quarter of
    // the track. If more rows fit than exist, SetRange turns the negative maximum into an empty
    // range and cuts the fraction to 1.
    SetRange(0, count - visible, float(visible) / float(count));
    SetPos(first);
    // The buttons follow the rows really shown: with rows 3 to 7 of 20 both work, while at row 0
    // the minus button is off and at row 19 the plus button is.
    EnablePlus(last < count - 1);
    EnableMinus(first >= 1);
}
