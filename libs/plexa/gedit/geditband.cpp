// Turns mouse input into a selection, and marquee changes into new bounds for that selection. A
// left press starts mDragRect, moves stretch it, and the release gathers the named objects it
// touches into mObjectMenu, from which SelectInRect takes one handle for SelectInTree. In the
// other direction GEdit_MarqueeEvents converts the marquee's rectangle to the parent's
// coordinates, snaps it and applies it. The band works only while the marquee is off, and both
// paths measure in screen coordinates.
#define GUI_SOURCE "libs\\plexa\\gedit\\geditband.cpp"
// The layout editor's rubber band, its hit test, the grid snapping and the marquee's moves and
// sizes applied to the selection.
#include "libs/plexa/gedit/gedit.h"
#include "libs/plexa/gedit/geditor.h"
#include "libs/plexa/include/gui/gmarquee.h"
#include "libs/plexa/include/gui/gmenu.h"

namespace {

const uint32_t kLeftHeld = GMOD_BUTTON0;
const uint32_t kEitherAlt = GMOD_LALT | GMOD_RALT;

// Gives an object's client area in screen coordinates, the space in which the mouse position, the
// band and the marquee's rectangle can be compared.
GRect ScreenRectOf(const GUI* object) { return object->ClientToScreen(object->GetClientRect()); }

// Rounds toward zero, because the remainder takes the sign of the value: with step 8, 13 becomes 8
// and -13 becomes -8. A step of 0 or less leaves the value alone and avoids a division by zero.
int32_t Snap(int32_t value, int32_t step) { return step > 0 ? value - value % step : value; }

}  // namespace

// ---- rubber band ---------------------------------------------------------------------------

bool _GEditor::OnMouseDown(int button, uint32_t modifiers) {
    if (mMarquee && button == 0 && (modifiers & GMOD_REPEAT) == 0 && !IsMarqueeOn()) {
        const GPoint at = GUI_GetMousePos();
        mDragRect = GRect(at.x, at.y, 1, 1);
        mDragging = 1;
        return true;
    }
    return GWidget::OnMouseDown(button, modifiers);
}

bool _GEditor::OnMouseMove(const GPoint& move, uint32_t modifiers) {
    if (mDragging && (modifiers & kLeftHeld)) {
        const GPoint at = GUI_GetMousePos();
        // Width and height go negative when the mouse moves left of or above the starting point;
        // they are put right only on release.
        mDragRect.width = at.x - mDragRect.x;
        mDragRect.height = at.y - mDragRect.y;
    } else if (!(modifiers & kLeftHeld)) {
        // The left button is no longer held, so the drag is dropped and a later release selects
        // nothing.
        mDragging = 0;
    }
    return GWidget::OnMouseMove(move, modifiers);
}

bool _GEditor::OnMouseUp(int button, uint32_t modifiers) {
    if (button == 1 && mMarquee && !IsMarqueeOn()) {
        ObjectMenu();
        return true;
    }
    if (button == 0 && mMarquee && mDragging && !IsMarqueeOn()) {
        // The end point is read again here, so the band is right even if no move came before the
        // release. A plain click ends with a band 0 wide and 0 high.
        const GPoint at = GUI_GetMousePos();
        mDragRect.width = at.x - mDragRect.x;
        mDragRect.height = at.y - mDragRect.y;
        mDragRect.Normalize();
        SelectInRect(modifiers & kEitherAlt);
        mDragging = 0;
        return true;
    }
    return GWidget::OnMouseUp(button, modifiers);
}

bool GEdit_HitTestVisit(GUI* object, void* first, void* editor) {
    auto* window = static_cast<_GEditor*>(editor);
    if (!first || !window || !window->mObjectMenu) return false;
    // Returning here skips the children too, so nothing below an unnamed object can be hit.
    if (object->GetName().IsEmpty()) return true;
    const GRect bounds = ScreenRectOf(object);
    const GRect& band = window->mDragRect;
    const GRect overlap = bounds & band;
    // Negative extents count as 0, since two of them would multiply to a positive area, and the
    // product is 64 bits wide so that it cannot overflow. A click has no area at all, which is why
    // the band's two corners are tested as well.
    const bool hit = int64_t(overlap.width > 0 ? overlap.width : 0) * (overlap.height > 0 ? overlap.height : 0) != 0 ||
                     bounds.Contains(GPoint(band.x, band.y)) ||
                     bounds.Contains(GPoint(band.x + band.width, band.y + band.height));
    if (hit) {
        GMenu* hits = window->mObjectMenu;
        auto** firstHit = static_cast<GUI**>(first);
        // Written only while the menu is empty, so the caller's pointer keeps the first hit.
        if (!hits->GetItemCount()) *firstHit = object;
        GUIStr text(object->GetName());
        text.Append(".");
        text.Append(object->GetClassName());
        const uint32_t id = hits->AddItem(text, 0, 0);
        // The handle rides in the item's data: item ids are the menu's own.
        hits->SetItemData(id, object->GetHandle());
    }
    // Children are visited even when the parent was missed, so a child that lies outside its
    // parent's area is still found.
    object->ForEachChild(&GEdit_HitTestVisit, first, editor, &GUI::CompareZ);
    return true;
}

void _GEditor::SelectInRect(uint32_t modifiers) {
    if (!mObjectMenu) return;
    GUI* start = GUI_FromHandle(mSelection);
    // Without Alt, or with a selection that no longer exists, the search covers the whole screen;
    // with Alt it stays below the selection.
    if (!start || !modifiers) start = mScreen;
    if (!start) return;
    // The start object is never tested itself. It is the result when nothing is hit, so a click on
    // empty space selects the screen.
    GUI* first = start;
    mObjectMenu->RemoveAll();
    start->ForEachChild(&GEdit_HitTestVisit, &first, this, &GUI::CompareZ);
    uint32_t chosen = first->GetHandle();
    if (mObjectMenu->GetItemCount() > 1) {
        const uint32_t item = mObjectMenu->PopupAt(GUI_GetMousePos());
        // Nothing was picked from the menu, so the selection stays as it was.
        if (!item) return;
        chosen = mObjectMenu->GetItemData(item);
    }
    if (!chosen) return;
    SelectInTree(chosen);
}

// ---- grid ----------------------------------------------------------------------------------

GPoint _GEditor::SnapPoint(const GPoint& p) const { return GPoint(Snap(p.x, mGrid.cx), Snap(p.y, mGrid.cy)); }

GSize _GEditor::SnapSize(const GSize& s) const { return GSize(Snap(s.cx, mGrid.cx), Snap(s.cy, mGrid.cy)); }

// ---- marquee -------------------------------------------------------------------------------

bool GEdit_CopyBoundsVisit(GUI* object, void* target, void*) {
    auto* source = static_cast<GUI*>(target);
    if (GEdit_IsSameLayoutObject(object, source)) object->SetBounds(source->GetBounds());
    // Walks the whole tree below, because copies of the same layout object can stand under
    // different parents.
    object->ForEachChild(&GEdit_CopyBoundsVisit, target, nullptr, nullptr);
    return true;
}

uint32_t GEdit_MarqueeEvents(GUI* object, int id, int p1, int p2) {
    if (!gEditor) return 0;
    auto* marquee = static_cast<GMarquee*>(GUI_DynamicCast(&GMarquee::ClassName, object));
    GUI* selection = GUI_FromHandle(gEditor->GetSelection());
    switch (id) {
    case GEVENT_BEGIN:
        // The handler adds itself for the other events, so only GEVENT_BEGIN has to lead here from
        // outside.
        for (int event : {int(GEVENT_MOUSEUP), int(WEVENT_ACCEPT), int(MQEVENT_SIZED), int(MQEVENT_MOVED)})
            object->AddHook(event, &GEdit_MarqueeEvents);
        return 0;
    case GEVENT_MOUSEUP:
        if (p1 == 1 && (uint32_t(p2) & GMOD_REPEAT) == 0) {
            gEditor->UpdateMarquee();
            return 1;
        }
        gEditor->SaveObject(gEditor->GetSelection());
        return 0;
    case WEVENT_ACCEPT:
        gEditor->SaveObject(gEditor->GetSelection());
        return 0;
    case MQEVENT_SIZED:
    case MQEVENT_MOVED: {
        if (!selection || !marquee) return 0;
        GRect r = marquee->GetRect();
        // The parent decides this object's bounds, so the marquee is put back over it and nothing
        // is applied.
        if (selection->HasLayout(LAYOUT_SIZETOPARENT, true)) {
            marquee->SetRect(ScreenRectOf(selection));
            return 0;
        }
        if (id == MQEVENT_SIZED && selection->HasLayout(LAYOUT_SHRINKTOFIT, true)) {
            marquee->SetRect(r);
            gEditor->RefreshProperties();
            return 0;
        }
        GUI* parent = selection->GetParent();
        if (!parent) return 0;
        gEditor->NoteEdited(selection);
        // Bounds are relative to the parent unless the object is absolute, in which case the
        // marquee's screen coordinates are used as they are.
        if (!selection->HasStyle(GS_ABSOLUTE, true)) r = parent->ScreenToClient(r);
        if (id == MQEVENT_SIZED) {
            selection->SetSize(gEditor->SnapSize(GSize(r.width, r.height)));
            // The position is touched only if the sizing changed it. Otherwise dragging the right
            // or bottom edge would also pull an object that stands off the grid onto it.
            if (r.x != selection->GetBounds().x || r.y != selection->GetBounds().y)
                selection->SetPosition(gEditor->SnapPoint(GPoint(r.x, r.y)));
        } else {
            selection->SetPosition(gEditor->SnapPoint(GPoint(r.x, r.y)));
            // A move reaches the copies at once; a new size reaches them when the release saves
            // the object.
            if (GUI* screen = gEditor->GetScreen()) screen->ForEachChild(&GEdit_CopyBoundsVisit, selection, nullptr, nullptr);
        }
        gEditor->RefreshProperties();
        return 0;
    }
    default:
        return 0;
    }
}
