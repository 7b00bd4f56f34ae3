// Implements three controls built on the button and widget classes: one steps through a list of
// items, one shows or hides a sibling view with its check state, and one changes a number through
// two arrow children. Input arrives through the On... handlers, which change the state first and
// then tell a listener by event. The tab and spin buttons find their partners by sibling name, so
// those siblings must exist when the name is looked up. The spin button keeps a rounded position
// beside an exact one, and the two must be set together.
#define GUI_SOURCE "libs\\plexa\\source\\gtoggle"
#include "libs/plexa/include/gui/gtoggle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"

namespace {
enum { KEY_LEFT = 203, KEY_RIGHT = 205 };
enum { PAD_NEXT = 3, PAD_PREV = 4 };

// Turns a null narrow string into an empty one, so callers always get a valid pointer.
const char* Narrow(const GUIStr& text) { return text.GetAnsi() ? text.GetAnsi() : ""; }
}  // namespace

// ---- toggle button -------------------------------------------------------------------------

GUIStr GToggleButton::GetHelp() const {
    GUIStr help(
        "-----------GToggleButton-------------\ntoggles internal list and shows selection\n     Children:\n          "
        "<TAG>  to show text\n\n");
    help.Append(GButton::GetHelp());
    return help;
}

// Wraps by searching again from -1 when nothing selectable follows. With items 0, 1, 2 and item 1
// not selectable, 0 goes to 2 and 2 goes back to 0. Returns false when the search ends on the
// current item, which is how a lone selectable item reports no change.
bool GToggleButton::SelectNext() {
    const int current = GetCurSel();
    int next = GetNextSelectable(current);
    if (next < 0) next = GetNextSelectable(-1);
    return next >= 0 && next != current && SetSel(next, true);
}

bool GToggleButton::SelectPrev() {
    const int current = GetCurSel();
    // Without a selection the search starts past the end, so the last selectable item is found
    // first.
    int prev = GetPrevSelectable(current < 0 ? GetCount() : current);
    if (prev < 0) prev = GetPrevSelectable(GetCount());
    return prev >= 0 && prev != current && SetSel(prev, true);
}

void GToggleButton::OnBegin() {
    // The layout editor shows a few sample items.
    if (GUI::GetState() & GUI_STATE_EDIT) {
        for (int i = 0; i < 3; ++i) {
            char text[24];
            std::snprintf(text, sizeof(text), "option %d", i);
            AddItem(GListItem(text));
        }
    }
    GButton::OnBegin();
}

// A press announces only a real change, unlike the key and pad handlers below, which announce
// whenever the list has items.
void GToggleButton::OnPressed() {
    if (!GetCount()) return;
    if (SelectNext()) SendEvent(LEVENT_SELCHANGED, 0, 0);
}

bool GToggleButton::OnKeyDown(int key, uint32_t modifiers) {
    if (key != KEY_LEFT && key != KEY_RIGHT) return GButton::OnKeyDown(key, modifiers);
    if (key == KEY_LEFT)
        SelectPrev();
    else
        SelectNext();
    if (GetCount()) SendEvent(CEVENT_ITEMSELECTED, 0, 0);
    return true;
}

bool GToggleButton::OnButtonDown(int button, uint32_t modifiers) {
    if (button != PAD_NEXT && button != PAD_PREV) return GButton::OnButtonDown(button, modifiers);
    if (button == PAD_NEXT)
        SelectNext();
    else
        SelectPrev();
    if (GetCount()) SendEvent(CEVENT_ITEMSELECTED, 0, 0);
    return true;
}

// The tag's text and colour are refreshed at each draw, so changes of selection, focus or enabled
// state need no separate update. An empty list or no selection hides the tag.
void GToggleButton::OnDraw(GDC* dc) {
    GButton::OnDraw(dc);
    GUI* tag = FindChild("<TAG>");
    if (!tag) return;
    const int current = GetCurSel();
    if (!GetCount() || current < 0) {
        tag->Show(false);
        return;
    }
    tag->Show(true);
    dc->SelectPalette(tag->GetPalette());
    // Disabled wins over focus.
    const uint32_t index = !GButton::IsEnabled() ? CLRS_DISABLED : HasFocus() ? CLRS_FOCUS : CLRS_NORMAL;
    GColor color;
    tag->SetColor(dc->GetColor(color, index));
    tag->SetText(GetItemText(current, 0));
}

// ---- tab button ----------------------------------------------------------------------------

const GIONameRow GTabButton_StyleTable[] = {
    {"TBS_BRINGTOTOP", "brings button to top when checked", TBS_BRINGTOTOP},
    {nullptr, nullptr, 0},
};

GTabButton::GTabButton(GUI* parent) : GButton(parent) { mButtonStyle = BS_RADIO | BS_AUTOBUTTON; }

int GTabButton::LoadMembers(GResourceFile* file) {
    GUI_ReadString(file, "GTabButton.mTabView", mTabView, GUIStr());
    // Layouts store the style under this spelling.
    GUI_ReadFlags(file, "GTabButtom.mTabButtonStyle", mTabButtonStyle, GTabButton_StyleTable, 0);
    GUI_ReadString(file, "GTabButton.mDynamicLoad", mDynamicLoad, GUIStr());
    const int result = GButton::LoadMembers(file);
    // A button naming itself as its view would hide itself when unchecked, so the name is dropped.
    // The test follows the base load and uses the name the button has by then.
    if (!mTabView.IsEmpty() && mTabView == GetName()) mTabView = GUIStr();
    return result;
}

int GTabButton::SaveMembers(GResourceFile* file) {
    GUI_WriteString(file, "GTabButton.mTabView", Narrow(mTabView), "");
    GUI_WriteFlags(file, "GTabButtom.mTabButtonStyle", mTabButtonStyle, GTabButton_StyleTable, 0);
    GUI_WriteRaw(file, "GTabButton.mDynamicLoad", Narrow(mDynamicLoad), "FILE", nullptr, "");
    return GButton::SaveMembers(file);
}

GUIStr GTabButton::GetHelp() const {
    GUIStr help(
        "-----------GTabButton-------------\ntab view button type\n     controls visibility mTabView (sibling) with "
        "current check state\n          <TAG>  to show text\n\n");
    help.Append(GButton::GetHelp());
    return help;
}

// Brings the view in line with the check state; an empty name, a missing sibling or the button
// itself is ignored.
void GTabButton::UpdateView(uint32_t check) {
    if (mTabView.IsEmpty()) return;
    GUI* view = FindSibling(mTabView);
    if (!view || view == this) return;
    // The view's children come from their file the first time the view shows.
    if (!mDynamicLoad.IsEmpty() && check && !view->GetChildCount()) {
        // The view is ended before its children load and begun again afterwards, so that the new
        // children begin with it. Clearing the file name leaves the view without a children file;
        // later checks skip this block because the view then has children.
        view->End();
        view->SetChildrenFile(Narrow(mDynamicLoad));
        view->LoadChildren(true);
        view->Begin();
        view->SetChildrenFile("");
    }
    view->EnableAndShow(check != 0);
    // Posted rather than sent, so the view hears of the change when events are next processed,
    // after it has been shown or hidden.
    view->PostEvent(TABEVENT_ACTIVATE, int(check), 0);
}

void GTabButton::OnBegin() {
    // Runs for unchecked buttons too, which hides their views at the start.
    UpdateView(GetCheck());
    if (GetCheck() && (mTabButtonStyle & TBS_BRINGTOTOP)) BringToTop();
    GButton::OnBegin();
}

void GTabButton::OnChecked(uint32_t check) {
    UpdateView(check);
    if (check && (mTabButtonStyle & TBS_BRINGTOTOP)) BringToTop();
    GButton::OnChecked(check);
}

void GTabButton::SetTabView(const char* name) {
    GUI* view = name ? FindSibling(GUIStr(name)) : nullptr;
    // An unknown name, null or the button's own name leaves the present view in place.
    if (view && view != this) mTabView = name;
    UpdateView(GetCheck());
}

// ---- spin button ---------------------------------------------------------------------------

GSpinButton::GSpinButton(GUI* parent) : GWidget(parent) { ModifyStyle(GS_TAB, GS_NOFOCUS | GS_NOTIFY); }

int GSpinButton::LoadMembers(GResourceFile* file) {
    GUIStr buddy;
    GUI_ReadInt(file, "GSpinButton.mMin", mMin, 0);
    GUI_ReadInt(file, "GSpinButton.mMax", mMax, 0);
    GUI_ReadInt(file, "GSpinButton.mAccel", mAccel, 0);
    GUI_ReadString(file, "GSpinButton.mBuddy", buddy, GUIStr());
    SetBuddy(buddy);
    const int result = GWidget::LoadMembers(file);
    // The range is applied last to mend what was read: a minimum of 10 and a maximum of 5 give a
    // maximum of 10, and a position of 0 moves up to 10.
    SetRange(mMin, mMax);
    return result;
}

int GSpinButton::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "GSpinButton.mMin", mMin, 0);
    GUI_WriteInt(file, "GSpinButton.mMax", mMax, 0);
    GUI_WriteInt(file, "GSpinButton.mAccel", mAccel, 0);
    // The buddy is held as a handle but stored by name; if it is no longer a sibling, an empty
    // name is written.
    GUI* buddy = FindSiblingByHandle(mBuddy);
    GUI_WriteString(file, "GSpinButton.mBuddy", buddy ? Narrow(buddy->GetName()) : "", "");
    return GWidget::SaveMembers(file);
}

GUIStr GSpinButton::GetHelp() const {
    GUIStr help(
        "-----------GSpinButton-------------\nspin button type\n     Children:\n          <UP>  (required) up "
        "button\n          <DOWN>  (required) down button\n\n");
    help.Append(GWidget::GetHelp());
    return help;
}

void GSpinButton::SetBuddy(const GUIStr& name) {
    GUI* buddy = name.IsEmpty() ? nullptr : FindSibling(name);
    mBuddy = buddy && buddy != this ? buddy->GetHandle() : 0;
}

// Stops any running movement and drops the fraction in mExactPos, so the next idle step starts
// from the whole value. Sends no event; callers that want one use PositionEvent.
void GSpinButton::SetPos(int32_t value) {
    mSpeed = 0.0f;
    mPos = std::clamp(value, mMin, mMax);
    mExactPos = float(mPos);
}

void GSpinButton::SetRange(int32_t minimum, int32_t maximum) {
    mMin = minimum;
    mMax = std::max(minimum, maximum);
    mPos = std::clamp(mPos, mMin, mMax);
    mExactPos = float(mPos);
}

// Tells either the buddy or, if there is none or its handle no longer resolves, the spin button
// itself. The old position comes first, then the new one.
void GSpinButton::PositionEvent(int32_t old) {
    if (old == mPos) return;
    if (GUI* buddy = mBuddy ? GUI_FromHandle(mBuddy) : nullptr)
        buddy->SendEvent(SBEVENT_POSCHANGED, old, mPos);
    else
        SendEvent(SBEVENT_POSCHANGED, old, mPos);
}

void GSpinButton::OnBegin() {
    GWidget::OnBegin();
    mUp = FindChildHandle("<UP>");
    mDown = FindChildHandle("<DOWN>");
}

void GSpinButton::OnNotify(GUI* child, int id, int p1, int p2) {
    const uint32_t handle = child ? child->GetHandle() : 0;
    // The handle must be nonzero because a missing arrow is also stored as 0 and would otherwise
    // match a null child.
    const bool up = handle && handle == mUp, down = handle && handle == mDown;
    if (id == BEVENT_PRESSED && (up || down)) {
        const int32_t old = mPos;
        SetPos(mPos + (up ? 1 : -1));
        PositionEvent(old);
    } else if (id == BEVENT_STATECHANGED && (up || down)) {
        // Holding an arrow starts at mAccel units per second, and letting go stops it. An mAccel
        // of 0 leaves only the single steps from presses.
        const float speed = float(up ? mAccel : -mAccel);
        mSpeed = (uint32_t(p1) & BSTATE_DOWN) ? speed : 0.0f;
    }
    GWidget::OnNotify(child, id, p1, p2);
}

// Moves the position while an arrow is held. With mAccel 100, one second covers about 100 from the
// starting speed plus 50 from the gain, and ends near a speed of 200.
void GSpinButton::OnIdle(uint32_t elapsed) {
    GWidget::OnIdle(elapsed);
    const int upState = mUp ? SendEventToChild(mUp, BEVENT_GETSTATE, 0, 0) : 0;
    const int downState = mDown ? SendEventToChild(mDown, BEVENT_GETSTATE, 0, 0) : 0;
    // The arrows are asked directly, so movement also ends when no state change was notified.
    if (!((upState | downState) & BSTATE_DOWN)) {
        mSpeed = 0.0f;
        return;
    }
    if (mSpeed == 0.0f) return;
    const float dt = float(GUI_TicksToSeconds(int32_t(elapsed)));
    // Fractions are kept here between frames: at speed 10 and 0.01 seconds a frame, each step is
    // 0.1 and would round away if added to mPos.
    mExactPos = std::clamp(mExactPos + dt * mSpeed, float(mMin), float(mMax));
    const int32_t old = mPos;
    mPos = int32_t(std::lround(mExactPos));
    PositionEvent(old);
    // The gain follows the sign of the speed, so moving down also gets faster.
    mSpeed += mSpeed < 0.0f ? -dt * float(mAccel) : dt * float(mAccel);
}
