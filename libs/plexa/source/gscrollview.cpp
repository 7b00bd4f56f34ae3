// Scrolls a widget's children and keeps its scrollbars in step with them, and adds a text view
// built on the same mechanism. Layout measures the content extent, bar updates turn that extent
// and the scroll offset into range, position and arrow states, and scroll events turn a code back
// into a new offset. Offsets are zero or negative: scrolling forward moves the content up or left.
// The text view finds its text child when it begins, fits it to the view and takes one text line
// as the vertical step.
#define GUI_SOURCE "libs\\plexa\\source\\gscrollview"
#include "libs/plexa/include/gui/gscrollview.h"

#include <algorithm>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gscrollbar.h"

// The row of nulls ends the table and must stay last.
const GIONameRow GScrollView_StyleTable[] = {
    {"SVS_NOVSCROLL", "disables v scroll even if present", SVS_NOVSCROLL},
    {"SVS_NOHSCROLL", "disables h scroll even if present", SVS_NOHSCROLL},
    {nullptr, nullptr, 0},
};

namespace {
enum { KEY_HOME = 199, KEY_UP = 200, KEY_PGUP = 201, KEY_END = 207, KEY_DOWN = 208, KEY_PGDN = 209 };
const uint32_t kAlt = GMOD_LALT | GMOD_RALT;

// The new scroll offset on one axis (0 or negative), clamped so the content covers the view.
int32_t Scrolled(int32_t current, int code, int position, int32_t step, int32_t view, int32_t content) {
    // A page is the view less one step, so one line stays in sight: view 100 and step 10 give 90.
    // The step is the lower bound, which keeps the page from turning negative when the step
    // exceeds the view.
    const int32_t page = std::max(view - step, step);
    int32_t next = current;
    switch (code) {
        case SB_LINEBACK: next = current + step; break;
        case SB_LINEFORWARD: next = current - step; break;
        case SB_PAGEBACK: next = current + page; break;
        case SB_PAGEFORWARD: next = current - page; break;
        // The bar counts in steps and the offset in pixels, so position 3 with step 10 becomes
        // -30. UpdateBar does the reverse.
        case SB_THUMB: next = -(position * step); break;
        case SB_START: next = 0; break;
        case SB_END: next = view - content; break;
        default: break;
    }
    // Content shorter than the view leaves only 0.
    return std::min(std::max(next, view - content), 0);
}

// Range, thumb and arrows of one bar from the content along its axis.
void UpdateBar(GScrollBar* bar, int32_t stepSize, int32_t scroll, int32_t view, int32_t contentStart,
               int32_t contentSize) {
    // A step of 0, the default when loading, would divide by zero below, so it counts as one
    // pixel.
    const int32_t s = stepSize < 2 ? 1 : stepSize;
    const int32_t pos = -scroll / s;
    const int32_t page = view / s;
    const int32_t total = contentSize / s;
    // Nothing to scroll by whole steps, so the bar is hidden. Returning here also keeps a total of
    // 0 away from the division below.
    if (total - page <= 0) {
        bar->EnableAndShow(false);
        return;
    }
    bar->EnableAndShow(true);
    // View 100, content 250, step 10 and scroll -30 give page 10, total 25, range 0 to 15, thumb
    // fraction 0.4 and position 3. The range goes in before the position, which is held to it.
    bar->SetRange(0, total - page, float(page) / float(total));
    bar->SetPos(pos);
    // The arrows use pixels rather than steps, so each stays enabled while any content lies beyond
    // its edge.
    bar->EnablePlus(contentStart + contentSize > view);
    bar->EnableMinus(contentStart < 0);
}
}  // namespace

int GScrollView::LoadMembers(GResourceFile* file) {
    // Names and defaults here must match those in SaveMembers, or a saved view would not read back
    // the same.
    GUI_ReadSize(file, "GScrollView.mStep", mStep, GSize(0, 0));
    GUI_ReadFlags(file, "GScrollView.mScrollViewStyle", mScrollViewStyle, GScrollView_StyleTable, 0);
    return GWidget::LoadMembers(file);
}

int GScrollView::SaveMembers(GResourceFile* file) {
    GUI_WriteSize(file, "GScrollView.mStep", mStep, GSize(0, 0));
    GUI_WriteFlags(file, "GScrollView.mScrollViewStyle", mScrollViewStyle, GScrollView_StyleTable, 0);
    return GWidget::SaveMembers(file);
}

void GScrollView::DoLayout(GDC* dc) {
    // The base lays out the children first; the bounds measured below would otherwise be those of
    // the previous layout.
    GWidget::DoLayout(dc);
    const uint32_t count = GetChildCount();
    if (!count) {
        // Without children the content is the view itself, which leaves nothing to scroll.
        mContent = GetClientRect();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        GUI* c = GetChild(int(i), GUI_ORDER_CREATION);
        // Overlapping and absolute children (the bars among them) float over the content.
        GRect r;
        // A child sized to its parent counts even if it floats. Adding the scroll position gives
        // the place where the child appears now, so the content start turns negative once
        // scrolled.
        if (!c->HasStyle(GS_ABSOLUTE | GS_OVERLAP, true) || c->HasLayout(LAYOUT_SIZETOPARENT, false))
            r = c->GetBounds() + GetScrollPos();
        if (i == 0)
            mContent = r;
        else
            mContent.Union(r);
    }
}

// Depends on the content extent from the last DoLayout. A direction switched off by style hides
// its bar whatever the content size.
void GScrollView::OnUpdateScrollBar(GScrollBar* bar) {
    const GRect client = GetClientRect();
    if (bar->IsHorizontal()) {
        if (mScrollViewStyle & SVS_NOHSCROLL)
            bar->EnableAndShow(false);
        else
            UpdateBar(bar, mStep.cx, GetScrollPos().x, client.width, mContent.x, mContent.width);
    } else {
        if (mScrollViewStyle & SVS_NOVSCROLL)
            bar->EnableAndShow(false);
        else
            UpdateBar(bar, mStep.cy, GetScrollPos().y, client.height, mContent.y, mContent.height);
    }
    GWidget::OnUpdateScrollBar(bar);
}

int GScrollView::OnVScroll(int code, int position) {
    // Returning 0 leaves the event unhandled when this direction is off; otherwise 1 is returned
    // even if clamping left the offset unchanged.
    if (mScrollViewStyle & SVS_NOVSCROLL) return 0;
    GPoint p = GetScrollPos();
    p.y = Scrolled(p.y, code, position, mStep.cy, mBounds.height, mContent.height);
    SetScrollPos(p);
    return 1;
}

int GScrollView::OnHScroll(int code, int position) {
    if (mScrollViewStyle & SVS_NOHSCROLL) return 0;
    GPoint p = GetScrollPos();
    p.x = Scrolled(p.x, code, position, mStep.cx, mBounds.width, mContent.width);
    SetScrollPos(p);
    return 1;
}

bool GScrollView::OnKeyDown(int key, uint32_t modifiers) {
    // Combinations with either Alt key are left to the base class.
    if (!(modifiers & kAlt)) {
        static const struct {
            int key;
            int code;
        } kKeys[] = {{KEY_HOME, SB_START},    {KEY_UP, SB_LINEBACK},      {KEY_PGUP, SB_PAGEBACK},
                     {KEY_END, SB_END},       {KEY_DOWN, SB_LINEFORWARD}, {KEY_PGDN, SB_PAGEFORWARD}};
        for (const auto& k : kKeys) {
            if (k.key != key) continue;
            // Goes through the queue as a vertical scroll event. The position can be 0 because
            // only SB_THUMB reads it, and no key maps to that code.
            PostEvent(WEVENT_VSCROLL, k.code, 0);
            return true;
        }
    }
    return GWidget::OnKeyDown(key, modifiers);
}

// Returns the first bar of the given direction in creation order, or null if there is none.
// Children of other classes fail the cast and are passed over.
GScrollBar* GScrollView::FirstBar(bool horizontal) const {
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
        GUI* c = GUI_DynamicCast(&GScrollBar::ClassName, GetChild(int(i), GUI_ORDER_CREATION));
        if (c && static_cast<GScrollBar*>(c)->IsHorizontal() == horizontal) return static_cast<GScrollBar*>(c);
    }
    return nullptr;
}

int32_t GScrollView::GetVScrollWidth() const {
    if (mScrollViewStyle & SVS_NOVSCROLL) return 0;
    const GScrollBar* bar = FirstBar(false);
    // An outside bar lies beside the view and takes no width from it, so it counts as 0, as does
    // having no bar.
    return bar && !(bar->GetScrollStyle() & SS_OUTSIDE) ? bar->GetBounds().width : 0;
}

int32_t GScrollView::GetHScrollHeight() const {
    if (mScrollViewStyle & SVS_NOHSCROLL) return 0;
    const GScrollBar* bar = FirstBar(true);
    return bar && !(bar->GetScrollStyle() & SS_OUTSIDE) ? bar->GetBounds().height : 0;
}

// ---- text view -----------------------------------------------------------------------------

namespace {
void FitText(GUI* text) {
    // The order matters: shrinking works on the bounds that sizing to the parent leaves.
    text->OnLayout(LAYOUT_SIZETOPARENT);
    text->OnLayout(LAYOUT_SHRINKTOFIT);
}
}  // namespace

const GUIStr& GTextView::GetText() const {
    // Static because the function returns a reference, which must stay valid after the call when
    // there is no text child.
    static const GUIStr kEmpty;
    GUI* text = FindChildByHandle(mTextChild);
    return text ? text->GetText() : kEmpty;
}

void GTextView::SetText(const GUIStr& value) {
    GUI* text = FindChildByHandle(mTextChild);
    // Without a text child nothing happens, and equal text skips the refit and keeps the scroll
    // offset.
    if (!text || text->GetText() == value) return;
    const GRect before = text->GetBounds();
    text->SetText(value);
    FitText(text);
    // The old offset may not suit a different extent, so the view returns to the top. New text
    // that fits the same bounds keeps its place.
    if (text->GetBounds() != before) SetScrollPos(GPoint(0, 0));
}

void GTextView::OnBegin() {
    GScrollView::OnBegin();
    GUI* text = FindChild("<TEXT>");
    if (!text) return;
    mTextChild = text->GetHandle();
    // The qualified call reads the view's own text. Plain GetText() would look up the child
    // through the handle just stored and copy its text onto itself.
    text->SetText(GUI::GetText());
    FitText(text);
    if (GDC* dc = GetDC()) {
        const uint32_t old = dc->SelectFont(text->GetFont());
        GRect line;
        // One line step then moves by the height of one text line. If there is no device context
        // or measuring fails, the loaded step stays.
        if (dc->GetTextExtent(GUIStr("W"), line)) mStep.cy = line.height;
        // The context's earlier font is put back so that later drawing is not affected.
        dc->SelectFont(old);
    }
}
