// Implements the base widget: focus movement by keys and buttons, scroll requests that climb
// through parents, standard children, and flags kept in layout files. Events enter through
// EventProc, which calls the matching virtual method. It then passes the event on to
// GUI::EventProc, except for scroll requests, which RouteScroll answers. The accept and cancel
// handlers are registered by name, so a layout can bind them to pass a child's decision to its
// parent.
#define GUI_SOURCE "libs\\plexa\\source\\gwidget"
#include "libs/plexa/include/gui/gwidget.h"

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gscrollbar.h"
#include "libs/plexa/include/gui/gtooltip.h"

// LoadMembers and SaveMembers share this table, so both must keep using the same names. The null
// row ends it.
const GIONameRow GWidget_StyleTable[] = {
    {"WS_STDTOOLTIP", "Tool tip child is automatically created", WS_STDTOOLTIP},
    {"WS_STDVSCROLL", "creates default grey scrollbar", WS_STDVSCROLL},
    {"WS_STDHSCROLL", "creates default grey scrollbar", WS_STDHSCROLL},
    {nullptr, nullptr, 0},
};

const GIONameRow GWidget_TabKeyTable[] = {
    {"TABKEY_TAB", "TAB key changes focus", TABKEY_TAB},
    {"TABKEY_LEFT", "LEFT key changes focus", TABKEY_LEFT},
    {"TABKEY_RIGHT", "RIGHT key changes focus", TABKEY_RIGHT},
    {"TABKEY_UP", "UP key changes focus", TABKEY_UP},
    {"TABKEY_DOWN", "DOWN key changes focus", TABKEY_DOWN},
    {nullptr, nullptr, 0},
};

namespace {
// OnKeyDown uses KEY_TAB and KEY_DOWN as the bounds of its range check, so a key outside 15 to 208
// would also need that check widened.
enum { KEY_TAB = 15, KEY_UP = 200, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208 };
const uint32_t kShift = GMOD_LSHIFT | GMOD_RSHIFT;
const uint32_t kCtrlAlt = GMOD_LCTRL | GMOD_RCTRL | GMOD_LALT | GMOD_RALT;

// The event is posted, not sent, so the parent handles it later from its own queue and not inside
// the child's call. An object without a parent drops it.
uint32_t PostToParent(GUI* object, int id, int p1, int p2) {
    if (object && object->GetParent()) object->GetParent()->PostEvent(id, p1, p2);
    return 0;
}

// The four ways a layout can pass a widget's acceptance or cancellation up.
GEventBinding gAcceptAccept = GUI_BindEvent(&GWidget::ClassName, "WEVENT_ACCEPT", WEVENT_ACCEPT,
                                            "GWidget_ACCEPT_PARENT", GWidget_ACCEPT_PARENT, 0);
// A crossed binding: the child's acceptance reaches the parent as a cancellation. gCancelAccept
// does the reverse.
GEventBinding gAcceptCancel = GUI_BindEvent(&GWidget::ClassName, "WEVENT_ACCEPT", WEVENT_ACCEPT,
                                            "GWidget_CANCEL_PARENT", GWidget_CANCEL_PARENT, 0);
GEventBinding gCancelAccept = GUI_BindEvent(&GWidget::ClassName, "WEVENT_CANCEL", WEVENT_CANCEL,
                                            "GWidget_ACCEPT_PARENT", GWidget_ACCEPT_PARENT, 0);
GEventBinding gCancelCancel = GUI_BindEvent(&GWidget::ClassName, "WEVENT_CANCEL", WEVENT_CANCEL,
                                            "GWidget_CANCEL_PARENT", GWidget_CANCEL_PARENT, 0);
}  // namespace

uint32_t GWidget_ACCEPT_PARENT(GUI* object, int, int p1, int p2) { return PostToParent(object, WEVENT_ACCEPT, p1, p2); }
uint32_t GWidget_CANCEL_PARENT(GUI* object, int, int p1, int p2) { return PostToParent(object, WEVENT_CANCEL, p1, p2); }

// Sets GS_TAB for every widget, so a derived class that must not have it has to clear the bit
// after this constructor has run.
GWidget::GWidget(GUI* parent) : GUI(parent) { mStyle |= GS_TAB; }

int GWidget::LoadMembers(GResourceFile* file) {
    // The last argument is the default and must match the one in SaveMembers, or a value saved as
    // the default could load as a different one.
    GUI_ReadFlags(file, "GWidget.mWidgetStyle", mWidgetStyle, GWidget_StyleTable, 0);
    GUI_ReadFlags(file, "GWidget.mTabKeys", mTabKeys, GWidget_TabKeyTable, TABKEY_ALL);
    return GUI::LoadMembers(file);
}

int GWidget::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GWidget.mWidgetStyle", mWidgetStyle, GWidget_StyleTable, 0);
    GUI_WriteFlags(file, "GWidget.mTabKeys", mTabKeys, GWidget_TabKeyTable, TABKEY_ALL);
    return GUI::SaveMembers(file);
}

void GWidget::MakeStandardChildren() {
    if (mWidgetStyle & WS_STDTOOLTIP) {
        if (GUI* tip = GUI_CreateByName("GToolTip", this)) {
            // The first argument clears bits and the second sets them, so these two calls only add
            // to what the tool tip already has.
            tip->ModifyStyle(0, GS_ABSOLUTE);
            tip->ModifyLayout(0, LAYOUT_SHRINKTOFIT);
            tip->Begin();
        }
    }
    // The bars are begun by the begin broadcast that reached this widget.
    if (mWidgetStyle & WS_STDVSCROLL)
        if (auto* bar = static_cast<GScrollBar*>(GUI_CreateByName("GScrollBar", this))) bar->mScrollStyle = SS_GREYBAR;
    if (mWidgetStyle & WS_STDHSCROLL)
        if (auto* bar = static_cast<GScrollBar*>(GUI_CreateByName("GScrollBar", this)))
            bar->mScrollStyle = SS_GREYBAR | SS_HORZ;
}

void GWidget::OnBegin() {
    // The children are made here and not in the constructor because mWidgetStyle gets its value
    // later, from LoadMembers or from the owner.
    MakeStandardChildren();
    GUI::OnBegin();
}

bool GWidget::OnKeyDown(int key, uint32_t modifiers) {
    // Ctrl and Alt combinations go straight to the GUI default, as do keys outside the handled
    // range. Other modifier bits do not stop a focus key.
    if ((modifiers & kCtrlAlt) || key < KEY_TAB || key > KEY_DOWN) return GUI::OnKeyDown(key, modifiers);
    if (key == KEY_TAB && (mTabKeys & TABKEY_TAB)) {
        // Shift reverses Tab only; the arrows below have fixed directions and ignore it.
        if (modifiers & kShift)
            FocusPrev();
        else
            FocusNext();
        return true;
    }
    const struct {
        int key;
        uint32_t bit;
        bool forward;
    } kArrows[] = {{KEY_UP, TABKEY_UP, false}, {KEY_LEFT, TABKEY_LEFT, false},
                   {KEY_RIGHT, TABKEY_RIGHT, true}, {KEY_DOWN, TABKEY_DOWN, true}};
    for (const auto& arrow : kArrows) {
        // An arrow whose bit is cleared in mTabKeys matches no row, so the key falls through to
        // GUI::OnKeyDown.
        if (key != arrow.key || !(mTabKeys & arrow.bit)) continue;
        if (arrow.forward)
            FocusNext();
        else
            FocusPrev();
        return true;
    }
    return GUI::OnKeyDown(key, modifiers);
}

bool GWidget::OnButtonDown(int button, uint32_t modifiers) {
    // Buttons 1 and 2 move the focus whatever mTabKeys holds; that mask governs keys only.
    if (button == 1) {
        FocusNext();
        return true;
    }
    if (button == 2) {
        FocusPrev();
        return true;
    }
    return GUI::OnButtonDown(button, modifiers);
}

// A scroll request nobody here handles climbs to the parent, but not past a modal or popup.
int GWidget::RouteScroll(int id, int p1, int p2, int handled) {
    if (handled) return 1;
    // Either style is enough to stop the climb. The widget's own handler has already run by now,
    // so a modal widget can still scroll itself.
    if (HasStyle(GS_MODAL | GS_POPUP, true) || !GetParent()) return 0;
    // SendEvent runs the parent's EventProc, which may call RouteScroll again, so the climb is
    // recursive and its answer comes back through each level.
    return GetParent()->SendEvent(id, p1, p2);
}

int GWidget::EventProc(int id, int p1, int p2) {
    switch (id) {
        case WEVENT_UPDATESCROLLBAR:
            // The handle must name a direct child that is a GScrollBar; otherwise the cast gives
            // null and no update is made.
            if (GUI* bar = GUI_DynamicCast(&GScrollBar::ClassName, FindChildByHandle(uint32_t(p1))))
                OnUpdateScrollBar(static_cast<GScrollBar*>(bar));
            break;
        case WEVENT_HSCROLL:
            // OnHScroll runs first, as an argument, and RouteScroll then sees its result.
            // Returning here keeps scroll requests away from GUI::EventProc.
            return RouteScroll(id, p1, p2, OnHScroll(p1, p2));
        case WEVENT_VSCROLL:
            return RouteScroll(id, p1, p2, OnVScroll(p1, p2));
        case WEVENT_ACCEPT:
            OnAccept();
            break;
        case WEVENT_CANCEL:
            OnCancel();
            break;
        default:
            break;
    }
    // Accept, cancel and scroll-bar updates arrive here after their virtual method has run, and
    // the base class supplies the result.
    return GUI::EventProc(id, p1, p2);
}
