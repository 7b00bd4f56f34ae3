/*
 * Draws a button as focused while the mouse is over it, handing the real focus to a parent that
 * takes mouse focus, and draws an edit box's caret. The rollover mark is set by moves and presses
 * and cleared on idle.
 */
#include "source/game_objects/fe/rolloverbutton.h"

#include "libs/plexa/include/gui/gdc.h"

// ---- rollover button -----------------------------------------------------------------------

GUI* RolloverButton::MouseFocusParent() const {
    GUI* parent = GetParent();
    return parent && parent->HasStyle(GS_MOUSEFOCUS, true) ? parent : nullptr;
}

bool RolloverButton::IsMouseTarget() {
    GUI* root = GetRoot();
    return root && root->GetMouseTarget() == GetHandle();
}

bool RolloverButton::OnMouseMove(const GPoint& move, uint32_t modifiers) {
    if (HitTest()) mRolledOver = 1;
    if (GUI* parent = MouseFocusParent()) {
        parent->SetFocus();
        return true;
    }
    return GButton::OnMouseMove(move, modifiers);
}

void RolloverButton::OnIdle(uint32_t elapsed) {
    // Being under the pointer is not enough; the root must also name this button as its mouse
    // target.
    if (!HitTest() || !IsMouseTarget()) mRolledOver = 0;
    GButton::OnIdle(elapsed);
}

void RolloverButton::OnPressed() {
    GButton::OnPressed();
    mRolledOver = 1;
    if (GUI* parent = MouseFocusParent()) parent->SetFocus();
}

uint32_t RolloverButton::GetState() const {
    const uint32_t state = GButton::GetState();
    const GUI* parent = MouseFocusParent();
    if (parent && !parent->HasFocus()) return state;
    // Only the plain state 0 is raised to focus; other states pass through.
    return state == 0 && mRolledOver ? uint32_t(BSTATE_FOCUS) : state;
}

// ---- edit box ------------------------------------------------------------------------------

void TZ2EditText::DrawCaret(GDC* dc, const GPoint& point) {
    if (!dc->IsCaretOn()) return;
    const int32_t height = dc->GetFontHeight();
    if (!height) return;
    const GRect& view = dc->GetViewRect();
    const GPoint top = point + GPoint(view.x, view.y);
    const GColor color = GetColor();
    // Two lines side by side, at x and x + 1, thicken the caret.
    dc->DrawLine(top, top + GPoint(0, height), color, color);
    dc->DrawLine(top + GPoint(1, 0), top + GPoint(1, height), color, color);
}
