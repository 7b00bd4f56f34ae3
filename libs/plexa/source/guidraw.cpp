// The layout and drawing passes over a GUI tree.
#define GUI_SOURCE "libs\\plexa\\source\\gui"
#include <algorithm>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gui.h"

namespace {
// Sizing runs before the children are laid out, placement after them.
constexpr uint32_t kSizeFlags = LAYOUT_SIZETOPARENT | LAYOUT_SIZETOVIEW | LAYOUT_SIZETOW | LAYOUT_SIZETOH;
constexpr uint32_t kPlaceFlags = 0xFE787F;

// Whether a child's bounds count towards its parent's shrink-to-fit.
bool CountsForShrink(const GUI* c) {
    if (c->HasLayout(LAYOUT_SIZETOPARENT | LAYOUT_LAST, true)) return false;
    if (c->HasStyle(GS_ABSOLUTE | GS_OVERLAP | GS_NOCLIP, true)) return false;
    return c->IsVisible() || c->HasLayout(LAYOUT_HIDDEN, false);
}
}  // namespace

GDC* GUI::GetDC() { return GUI_GetDC(); }

void GUI::Render(GDC* dc, uint32_t flags) {
    if (!dc) return;
    if (flags & GUI_RENDER_LAYOUT) DoLayout(dc);
    Paint(dc, flags);
}

void GUI::ShrinkToFit() {
    GRect used;
    bool any = false;
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
        const GUI* c = GetChild(int(i), GUI_ORDER_CREATION);
        if (!CountsForShrink(c)) continue;
        if (any) {
            used.Union(c->mBounds);
        } else {
            used = c->mBounds;
            any = true;
        }
    }
    if (!any) return;
    mBounds = GRect(mBounds.x + used.x, mBounds.y + used.y, used.width, used.height);
    if (!used.x && !used.y) return;
    // The children keep their place on the screen.
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
        GUI* c = GetChild(int(i), GUI_ORDER_CREATION);
        if (!c->HasLayout(LAYOUT_SIZETOPARENT, false)) c->mBounds.Offset(GPoint(-used.x, -used.y));
    }
}

void GUI::OnLayout(uint32_t flags) {
    if (flags & LAYOUT_SIZETOVIEW) {
        mBounds = GUI_GetViewRect();
        return;
    }
    if (flags & LAYOUT_SIZETOPARENT) {
        if (mParent) mBounds = GRect(0, 0, mParent->mBounds.width, mParent->mBounds.height);
        return;
    }
    const GRect area = mParent && !HasStyle(GS_ABSOLUTE, false) ? mParent->GetClientRect() : GUI_GetViewRect();
    GRect& b = mBounds;
    if (flags & LAYOUT_SIZETOW) b.width = area.width;
    if (flags & LAYOUT_SIZETOH) b.height = area.height;
    if ((flags & LAYOUT_SHRINKTOFIT) && GetChildCount()) ShrinkToFit();
    if (flags & LAYOUT_LEFT)
        b.x = area.x;
    else if (flags & LAYOUT_RIGHT)
        b.x = area.Right() - b.width;
    if (flags & LAYOUT_TOP)
        b.y = area.y;
    else if (flags & LAYOUT_BOTTOM)
        b.y = area.Bottom() - b.height;
    if (flags & LAYOUT_OUTER_LEFT)
        b.x = area.x - b.width;
    else if (flags & LAYOUT_OUTER_RIGHT)
        b.x = area.Right();
    if (flags & LAYOUT_OUTER_TOP)
        b.y = area.y - b.height;
    else if (flags & LAYOUT_OUTER_BOTTOM)
        b.y = area.Bottom();
    if (flags & LAYOUT_HCENTER) b.x = area.x + (area.width - b.width) / 2;
    if (flags & LAYOUT_VCENTER) b.y = area.y + (area.height - b.height) / 2;
    if (flags & LAYOUT_LIMITTOPARENT) {
        b.x = std::min(area.Right(), b.Right()) - b.width;
        b.y = std::min(area.Bottom(), b.Bottom()) - b.height;
        b.x = std::max(b.x, area.x);
        b.y = std::max(b.y, area.y);
    }
}

void GUI::DoLayout(GDC* dc) {
    if (!IsVisible() && !HasLayout(LAYOUT_HIDDEN, false)) return;
    if (mLayout & kSizeFlags) OnLayout(mLayout & kSizeFlags);
    // Children that want the parent's final bounds wait until it is placed.
    bool putAside = false;
    for (int i = int(GetChildCount()) - 1; i >= 0; --i) {
        GUI* c = GetChild(i, GUI_ORDER_CREATION);
        if (!c) continue;
        if (c->HasLayout(LAYOUT_LAST, false))
            putAside = true;
        else
            c->DoLayout(dc);
    }
    if (mLayout & kPlaceFlags) OnLayout(mLayout & kPlaceFlags);
    if (!putAside) return;
    for (int i = int(GetChildCount()) - 1; i >= 0; --i) {
        GUI* c = GetChild(i, GUI_ORDER_CREATION);
        if (c && c->HasLayout(LAYOUT_LAST, false)) c->DoLayout(dc);
    }
}

void GUI::Paint(GDC* dc, uint32_t flags) {
    if (!IsVisible()) return;
    const bool children = !(flags & GUI_RENDER_NOCHILDREN) && GetChildCount();
    BeginDraw(dc);
    // Back to front: the first of the z list ends in front.
    if (children)
        for (int i = int(GetChildCount()) - 1; i >= 0; --i) {
            GUI* c = GetChild(i, GUI_ORDER_Z);
            if (c && c->HasStyle(GS_BACKGROUND, false)) c->Paint(dc, flags);
        }
    if (!dc->IsClippedOut()) OnDraw(dc);
    if (children)
        for (int i = int(GetChildCount()) - 1; i >= 0; --i) {
            GUI* c = GetChild(i, GUI_ORDER_Z);
            if (c && !c->HasStyle(GS_BACKGROUND, false)) c->Paint(dc, flags);
        }
    EndDraw(dc);
}

void GUI::BeginDraw(GDC* dc) {
    GRect clip;
    if (HasStyle(GS_NOCLIP | GS_ABSOLUTE, true))
        clip = GUI_GetViewRect();
    else if (HasStyle(GS_OVERLAP, false) || (mParent && mParent->HasStyle(GS_DONTCLIPCHILDREN, false)))
        clip = dc->GetClipRect();
    else
        clip = dc->GetViewRect() & dc->GetClipRect();
    dc->PushClip(clip);

    GRect screen = mBounds;
    if (!HasStyle(GS_ABSOLUTE, false)) {
        if (mParent && !HasStyle(GS_NOSCROLL, false)) screen.Offset(mParent->mScroll);
        const GRect& view = dc->GetViewRect();
        screen.Offset(GPoint(view.x, view.y));
    }
    dc->PushView(screen);

    mClipRect = screen & clip;
    mExtentRect = HasStyle(GS_MODAL, false) ? GUI_GetViewRect() : mClipRect;
}

void GUI::EndDraw(GDC* dc) {
    dc->PopClip();
    dc->PopView();
    if (mParent && mExtentRect.width && mExtentRect.height) mParent->mExtentRect.Union(mExtentRect);
}
