/*
 * Drives widgets by sending events straight to them and checks where focus, scroll requests, and
 * accept or cancel events end up. Pane stands in for a widget that handles scrolling and counts
 * scroll-bar updates. Most trees are built on the stack with the parent declared first, so
 * children are destroyed before their parents. Tests of standard children use heap widgets, which
 * end with GUI_Destroy.
 */
#include <string>

#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/gscrollbar.h"
#include "libs/plexa/include/gui/gtooltip.h"
#include "libs/plexa/include/gui/gwidget.h"
#include "libs/plexa/source/guitest.h"

namespace gwidget_test {

// Counts its scroll-bar updates and may handle vertical scrolling.
class Pane : public GWidget {
public:
    GUI_DECLARE_CLASS(Pane, GWidget)
    explicit Pane(GUI* parent, int vscroll = 0) : GWidget(parent), mVScroll(vscroll) {}
    void OnUpdateScrollBar(GScrollBar*) override { ++mUpdates; }
    // A Pane built with 1 claims vertical requests; with the default 0 it lets them climb to its
    // parent.
    int OnVScroll(int, int) override { return mVScroll; }
    int mVScroll;
    int mUpdates = 0;
};

class GWidgetTest : public GuiTest {
protected:
    static uint32_t Focus() { return GUI_GetFocus(); }
    // Sends the key directly to the object, with the modifiers as the second parameter, so no
    // input device is involved.
    static int Key(GUI* object, int key, uint32_t modifiers) {
        return object->SendEvent(GEVENT_KEYDOWN, key, int(modifiers));
    }
};

TEST_F(GWidgetTest, KeysAndPadButtonsMoveTheFocusPerTabKeys) {
    GUI root;
    GWidget a(&root), b(&root), c(&root);
    a.SetTabOrder(1);
    b.SetTabOrder(2);
    c.SetTabOrder(3);
    EXPECT_TRUE(a.HasStyle(GS_TAB, false));
    a.SetFocus();
    struct Case {
        int key;
        uint32_t modifiers;
        const GWidget* focus;
    } cases[] = {
        {15, 0, &b},                 // Tab
        {208, 0, &c},                // Down
        {200, 3, &b},                // Up, on a repeat
        {15, GMOD_LSHIFT, &a},       // Shift+Tab
        {205, 0, &b},                // Right
        {203, 0, &a},                // Left
        {15, GMOD_LCTRL, &a},        // Ctrl+Tab: the GUI default
        {205, GMOD_RALT, &a},        // Alt+Right
        {30, 0, &a},                 // not a focus key
    };
    // The cases depend on their order, since each key goes to whichever widget the last one left
    // in focus. From a the focus moves to b, c, b, a, b and a, and the last three cases must leave
    // it there.
    for (const Case& k : cases) {
        Key(GUI_FromHandle(Focus()), k.key, k.modifiers);
        EXPECT_EQ(Focus(), k.focus->GetHandle()) << k.key << " " << k.modifiers;
    }

    // With the mask empty none of the five focus keys may move the focus, but the two buttons
    // below still do.
    a.mTabKeys = 0;
    for (int key : {15, 200, 203, 205, 208}) {
        Key(&a, key, 0);
        EXPECT_EQ(Focus(), a.GetHandle()) << key;
    }
    a.SendEvent(GEVENT_BUTTONDOWN, 1, 0);
    EXPECT_EQ(Focus(), b.GetHandle());
    b.SendEvent(GEVENT_BUTTONDOWN, 2, 0);
    EXPECT_EQ(Focus(), a.GetHandle());
    a.KillFocus();
}

TEST_F(GWidgetTest, ScrollRequestsClimbToTheFirstModalOrPopup) {
    GUI root;
    // The chain from the top is root, scroller, modal, inner, and only scroller answers 1 to a
    // vertical request.
    Pane scroller(&root, 1);
    GWidget modal(&scroller);
    modal.ModifyStyle(0, GS_MODAL);
    GWidget inner(&modal);
    EXPECT_EQ(inner.SendEvent(WEVENT_VSCROLL, 1, 0), 0);  // stops at the modal widget
    // Clearing the style opens the same path: the request now passes modal and reaches scroller,
    // whose 1 comes back to inner.
    modal.ModifyStyle(GS_MODAL, 0);
    EXPECT_EQ(inner.SendEvent(WEVENT_VSCROLL, 1, 0), 1);  // the scroller handles it
    EXPECT_EQ(inner.SendEvent(WEVENT_HSCROLL, 1, 0), 0);  // nobody handles it, up to the root
}

TEST_F(GWidgetTest, OnlyADirectChildScrollBarIsUpdated) {
    Pane pane(nullptr);
    GScrollBar bar(&pane);
    GWidget other(&pane);
    GScrollBar grandchild(&other);
    // This is a real scroll bar but a grandchild, and the next handle is a direct child but no
    // scroll bar. Each fails one of the two conditions in EventProc, so the count stays 0.
    pane.SendEvent(WEVENT_UPDATESCROLLBAR, int(grandchild.GetHandle()), 0);
    pane.SendEvent(WEVENT_UPDATESCROLLBAR, int(other.GetHandle()), 0);
    EXPECT_EQ(pane.mUpdates, 0);
    pane.SendEvent(WEVENT_UPDATESCROLLBAR, int(bar.GetHandle()), 0);
    EXPECT_EQ(pane.mUpdates, 1);
    // GWidget's constructor sets GS_TAB, so the scroll bar must have cleared it itself.
    EXPECT_FALSE(bar.HasStyle(GS_TAB, false));
    EXPECT_TRUE(bar.HasStyle(GS_NOFOCUS | GS_NOSCROLL | GS_OVERLAP, false));
}

TEST_F(GWidgetTest, StandardChildrenAreMadeOnBegin) {
    GWidget* widget = new GWidget;
    // The style has to be set before Begin, because that is when the children are made.
    widget->mWidgetStyle = WS_STDVSCROLL | WS_STDHSCROLL;
    widget->Begin();
    ASSERT_EQ(widget->GetChildCount(), 2u);
    // Creation order tells the bars apart: MakeStandardChildren makes the vertical one first, so
    // it is child 0.
    auto* vertical = static_cast<GScrollBar*>(GUI_DynamicCast(&GScrollBar::ClassName, widget->GetChild(0, GUI_ORDER_CREATION)));
    auto* horizontal = static_cast<GScrollBar*>(GUI_DynamicCast(&GScrollBar::ClassName, widget->GetChild(1, GUI_ORDER_CREATION)));
    ASSERT_TRUE(vertical && horizontal);
    EXPECT_EQ(vertical->mScrollStyle, uint32_t(SS_GREYBAR));
    EXPECT_EQ(horizontal->mScrollStyle, uint32_t(SS_GREYBAR | SS_HORZ));
    // MakeStandardChildren does not begin the bars itself, so this shows that the begin broadcast
    // reaches children added during OnBegin.
    EXPECT_TRUE(horizontal->GetState() & GUI_STATE_BEGUN);
    GUI_Destroy(widget);

    widget = new GWidget;
    widget->mWidgetStyle = WS_STDTOOLTIP;
    widget->Begin();
    ASSERT_EQ(widget->GetChildCount(), 1u);
    GUI* tip = GUI_DynamicCast(&GToolTip::ClassName, widget->GetChild(0, GUI_ORDER_CREATION));
    ASSERT_NE(tip, nullptr);
    // MakeStandardChildren adds only GS_ABSOLUTE; the hidden and disabled styles come from the
    // tool tip's own code.
    EXPECT_TRUE(tip->HasStyle(GS_ABSOLUTE | GS_HIDE | GS_DISABLE, false));
    EXPECT_TRUE(tip->HasLayout(LAYOUT_SHRINKTOFIT, false));
    EXPECT_TRUE(tip->GetState() & GUI_STATE_BEGUN);
    GUI_Destroy(widget);
}

TEST_F(GWidgetTest, AcceptParentHandlerPassesAcceptanceUp) {
    GUI parent;
    GWidget child(&parent);
    ASSERT_EQ(child.BindHandler("WEVENT_ACCEPT", "GWidget_ACCEPT_PARENT"), GUI_OK);
    // The child's handler runs during this call but only posts to the parent, so the event waits
    // in the parent's queue until PeekEvent fetches it. Both parameters pass through unchanged.
    child.SendEvent(WEVENT_ACCEPT, 4, 5);
    int id = 0, p1 = 0, p2 = 0;
    ASSERT_TRUE(parent.PeekEvent(&id, &p1, &p2, WEVENT_ACCEPT, WEVENT_CANCEL, true));
    EXPECT_EQ(id, int(WEVENT_ACCEPT));
    EXPECT_EQ(p1, 4);
    EXPECT_EQ(p2, 5);
    // The crossed binding: the child is sent a cancel, and the parent must find an accept.
    ASSERT_EQ(child.BindHandler("WEVENT_CANCEL", "GWidget_ACCEPT_PARENT"), GUI_OK);
    child.SendEvent(WEVENT_CANCEL, 0, 0);
    ASSERT_TRUE(parent.PeekEvent(&id, &p1, &p2, WEVENT_ACCEPT, WEVENT_CANCEL, true));
    EXPECT_EQ(id, int(WEVENT_ACCEPT));
    GUI plain;
    // The bindings are registered under GWidget's class name, so a plain GUI object cannot find
    // the handler.
    EXPECT_EQ(plain.BindHandler("WEVENT_ACCEPT", "GWidget_ACCEPT_PARENT"), GUI_NOT_FOUND);
}

TEST_F(GWidgetTest, ClassesAreRegisteredWithTheirStyles) {
    for (const char* name : {"GWidget", "GToolTip", "GImageBox", "GScrollBar"}) {
        // Created without a parent, so the test owns the object and deletes it at the end of each
        // pass.
        GUI* object = GUI_CreateByName(name, nullptr);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->GetClassName(), name);
        EXPECT_TRUE(object->IsKindOf("GWidget"));
        delete object;
    }
    GImageBox box;
    EXPECT_TRUE(box.HasStyle(GS_DISABLE, false));
    // GWidget's constructor sets GS_TAB, so an image box has to remove it again.
    EXPECT_FALSE(box.HasStyle(GS_TAB, false));
}

}  // namespace gwidget_test
