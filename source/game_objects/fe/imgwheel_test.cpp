/*
 * Drives the wheel and the image list through events, keys, button presses and mouse calls, and
 * checks the index, frame or selection that results. The Wheel helper builds a small widget tree
 * around an ImgWheel, while ZMImgListTest keeps one list with its two arrows for each test. Both
 * use animations registered by name in the fixture's device context, so these must exist before a
 * widget loads one. Arrow buttons are named before Begin, because that is when their handles are
 * looked up.
 */
#include "source/game_objects/fe/imgwheel.h"

#include <vector>

#include "libs/plexa/include/gui/gbutton.h"
#include "source/game_objects/fe/fewidgettest_test.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/typewriter.h"

namespace imgwheel_test {

// The widgets' own key codes sit in an unnamed namespace and cannot be shared, so these values
// must be kept equal to them.
enum {
    KEY_ESCAPE = 0x01,
    KEY_ENTER = 0x1C,
    KEY_HOME = 0xC7,
    KEY_UP = 0xC8,
    KEY_LEFT = 0xCB,
    KEY_RIGHT = 0xCD,
    KEY_END = 0xCF,
    KEY_DOWN = 0xD0,
};

// Clears the hide and disable bits and sets none.
void Shown(GUI& object) { object.ModifyStyle(GS_HIDE | GS_DISABLE, 0); }

// A wheel with its arrow buttons and, when frames is not negative, a "<Dir>" of that many frames.
class Wheel {
public:
    // Members are built in this order and destroyed in reverse, so the buttons and the wheel are
    // gone before the parents they point to.
    GUI root;
    ImgWheel wheel{&root};
    TZ2SpinButton up{&wheel}, down{&wheel};
    GAnimImage* dir = nullptr;

    explicit Wheel(int frames) {
        up.SetName("<bup>");
        down.SetName("<bdn>");
        up.m_HiLiteTime = down.m_HiLiteTime = 10;
        // With this style a button passes its press on to its parent, which is how an event sent
        // to the button reaches the wheel's OnNotify.
        up.mStyle |= GS_NOTIFY;
        down.mStyle |= GS_NOTIFY;
        if (frames >= 0) {
            dir = new GAnimImage(&wheel);
            dir->SetName("<Dir>");
            // The name must be one that SetUp registered. Counts other than 8 and 2 load the
            // one-frame animation, so a new frame count needs its own entry in both places.
            if (frames > 0) dir->mAnim.Load(GUIStr(frames == 8 ? "eight" : frames == 2 ? "two" : "one"), 0);
        }
        Shown(root);
        Shown(wheel);
    }
    // Gives -1 without an image. An image with no animation loaded gives -1 too, from the
    // animation itself.
    int Frame() const { return dir ? dir->mAnim.GetCurrentFrame() : -1; }
    // Sends the event n times and returns the index after each step, checking on the way that the
    // shown frame keeps up with the index. It therefore suits wheels that have an animation.
    std::vector<int> Steps(int event, int n) {
        std::vector<int> indexes;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(wheel.SendEvent(event, 0, 0), 1);
            indexes.push_back(wheel.GetIndex());
            EXPECT_EQ(Frame(), wheel.GetIndex());
        }
        return indexes;
    }
};

class ImgWheelTest : public FEWidgetTest {
protected:
    void SetUp() override {
        // The base set-up comes first, as the device context used below belongs to it.
        FEWidgetTest::SetUp();
        dc->AddAnim("eight", 8, 16, 16);
        dc->AddAnim("two", 2, 16, 16);
        dc->AddAnim("one", 1, 16, 16);
    }
};

TEST_F(ImgWheelTest, TheWheelTurnsOverEveryFrameButTheLast) {
    Wheel w(8);
    w.wheel.SetIndex(3);
    w.wheel.Begin();
    EXPECT_EQ(w.wheel.GetFrameCount(), 8);
    // Begin shows frame 0 although the index is already 3, and the initial update then brings the
    // two together.
    EXPECT_EQ(w.Frame(), 0);  // the index waits for the initial update
    EXPECT_EQ(w.wheel.GetIndex(), 3);
    w.wheel.SendEvent(GEVENT_INITIALUPDATE, 0, 0);
    EXPECT_EQ(w.Frame(), 3);

    w.wheel.SetIndex(0);
    // Six steps go from 0 to 6 and the seventh wraps to 0; frame 7, the last of the eight, is
    // never shown.
    EXPECT_EQ(w.Steps(GAMEEVENT_NEXT, 7), (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
    // A game event lights the arrow for its direction, and the lit state reads as BSTATE_FOCUS.
    EXPECT_EQ(w.down.GetState(), uint32_t(BSTATE_FOCUS));
    EXPECT_NE(w.up.GetState(), uint32_t(BSTATE_FOCUS));
    EXPECT_EQ(w.Steps(GAMEEVENT_PREV, 3), (std::vector<int>{6, 5, 4}));
    EXPECT_EQ(w.up.GetState(), uint32_t(BSTATE_FOCUS));

    // Up and Down on first presses only.
    EXPECT_EQ(w.wheel.SendEvent(GEVENT_KEYDOWN, KEY_UP, 0), 1);
    EXPECT_EQ(w.wheel.GetIndex(), 3);
    w.wheel.SendEvent(GEVENT_KEYDOWN, KEY_UP, 1);
    w.wheel.SendEvent(GEVENT_KEYDOWN, KEY_DOWN, 2);
    EXPECT_EQ(w.wheel.GetIndex(), 3);
    EXPECT_EQ(w.wheel.SendEvent(GEVENT_KEYDOWN, KEY_DOWN, 0), 1);
    EXPECT_EQ(w.wheel.GetIndex(), 4);

    // The arrow buttons' presses.
    w.up.SendEvent(BEVENT_PRESSED, 0, 0);
    w.up.SendEvent(BEVENT_PRESSED, 0, 0);
    // Two presses up take the index from 4 to 2.
    EXPECT_EQ(w.wheel.GetIndex(), 2);
    w.down.SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(w.wheel.GetIndex(), 3);
    EXPECT_EQ(w.Frame(), 3);
    w.wheel.End();
}

TEST_F(ImgWheelTest, AWheelWithoutItsImageOrFramesStaysAtZero) {
    struct Case {
        int frames;  // -1: no "<Dir>"; 0: an image without an animation
        int frameAfter;
    };
    // Two frames behave like one: the last is out of reach, which leaves index 0 alone. The
    // expected frame is -1 where no animation exists and 0 where one does.
    for (const Case& c : {Case{-1, -1}, Case{0, -1}, Case{1, 0}, Case{2, 0}}) {
        Wheel w(c.frames);
        w.wheel.Begin();
        w.wheel.SendEvent(GEVENT_INITIALUPDATE, 0, 0);
        for (int event : {GAMEEVENT_PREV, GAMEEVENT_PREV, GAMEEVENT_NEXT, GAMEEVENT_PREV}) {
            // The game events count as handled even when there is no image to turn.
            EXPECT_EQ(w.wheel.SendEvent(event, 0, 0), 1);
            EXPECT_EQ(w.wheel.GetIndex(), 0) << c.frames;
        }
        w.wheel.SendEvent(GEVENT_KEYDOWN, KEY_UP, 0);
        w.up.SendEvent(BEVENT_PRESSED, 0, 0);
        EXPECT_EQ(w.wheel.GetIndex(), 0) << c.frames;
        EXPECT_EQ(w.Frame(), c.frameAfter) << c.frames;
        w.wheel.End();
    }

    // A "<Dir>" that is no animated image counts as none.
    GUI root;
    ImgWheel wheel(&root);
    // It has the right name but the wrong class, so the wheel must reject it by class.
    GWidget notAnImage(&wheel);
    notAnImage.SetName("<Dir>");
    wheel.Begin();
    wheel.SendEvent(GAMEEVENT_PREV, 0, 0);
    EXPECT_EQ(wheel.GetIndex(), 0);
    wheel.End();
}

class ZMImgListTest : public FEWidgetTest {
public:
    GUI* root = nullptr;
    ZMImgList* list = nullptr;
    GButton* left = nullptr;
    GButton* right = nullptr;

    void SetUp() override {
        FEWidgetTest::SetUp();
        dc->AddAnim("cars", 5, 32, 20);
        root = new GUI;
        Shown(*root);
        root->mBounds = GRect(0, 0, 400, 300);
        list = new ZMImgList(root);
        Shown(*list);
        // The list is 150 wide with cells of 50, so three items fit: x = 60 falls on item 1 and x
        // = 120 on item 2. With the list at the origin, screen and client points agree.
        list->mBounds = GRect(0, 0, 150, 40);
        list->mCellSize = GSize(50, 40);
        list->mAnim.Load(GUIStr("cars"), 0);
        left = new GButton(list);
        left->SetName("<btl>");
        right = new GButton(list);
        right->SetName("<btr>");
        // Must come after the arrows are named, or the list would not find them.
        root->Begin();
    }
    void TearDown() override {
        // The tree is ended before it is deleted, and the base fixture is torn down last, the
        // reverse of SetUp.
        root->End();
        delete root;
        FEWidgetTest::TearDown();
    }
    void Fill(std::vector<bool> enabled) {
        for (size_t i = 0; i < enabled.size(); ++i) list->AddItem(int32_t(i), uint32_t(i), enabled[i]);
        // Without this the enabled count would not follow the new items and the list would refuse
        // to scroll.
        list->CountItems();
    }
    int SelChanges() {
        // Counts the waiting selection events and removes them, so a second call sees only those
        // posted since.
        int n = 0, id, p1, p2;
        while (list->PeekEvent(&id, &p1, &p2, LEVENT_SELCHANGED, LEVENT_SELCHANGED, true)) ++n;
        return n;
    }
    // Takes the event route, where EventProc filters keys before OnKeyDown sees them.
    int Key(int key) { return list->SendEvent(GEVENT_KEYDOWN, key, 0); }
};

TEST_F(ZMImgListTest, NothingToScrollToKeepsTheSelection) {
    Fill({true, false, false});
    EXPECT_EQ(list->GetEnabledCount(), 1);
    for (int key : {KEY_RIGHT, KEY_LEFT, KEY_HOME, KEY_END}) EXPECT_EQ(Key(key), 0) << key;
    // Calls the handler directly, so the arrow buttons need no notify style here.
    list->OnNotify(right, BEVENT_PRESSED, 0, 0);
    list->OnNotify(left, BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(list->GetCurSel(), 0);

    // With this style disabled items can be selected too, so one enabled item is enough to scroll:
    // 0 to 1 to 2, then back to 1.
    list->mILStyle |= ILS_SELECTDISABLED;
    EXPECT_EQ(Key(KEY_RIGHT), 1);
    EXPECT_EQ(list->GetCurSel(), 1);
    list->OnNotify(right, BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(list->GetCurSel(), 2);
    list->OnNotify(left, BEVENT_PRESSED, 0, 0);
    list->OnNotify(list, BEVENT_PRESSED, 0, 0);  // not an arrow
    EXPECT_EQ(list->GetCurSel(), 1);
    for (int key : {KEY_HOME, KEY_END}) {
        EXPECT_EQ(Key(key), 0);
        EXPECT_TRUE(list->OnKeyDown(key, 0));
    }
    EXPECT_EQ(list->GetCurSel(), 1);

    // Two enabled items scroll without the style.
    list->RemoveAll();
    list->mILStyle = 0;
    Fill({true, false, true});
    EXPECT_EQ(list->GetEnabledCount(), 2);
    // Item 1 is disabled and gets skipped, so one step goes from 0 to 2.
    EXPECT_EQ(Key(KEY_RIGHT), 1);
    EXPECT_EQ(list->GetCurSel(), 2);
}

TEST_F(ZMImgListTest, EscapeAndEnterBelongToTheScreen) {
    Fill({true, true});
    for (int key : {KEY_ESCAPE, KEY_ENTER}) {
        EXPECT_TRUE(list->OnKeyDown(key, 0)) << key;
        EXPECT_TRUE(list->OnKeyUp(key, 0)) << key;
        // A repeat is not swallowed; it reaches the plain GUI handler, which declines it.
        EXPECT_FALSE(list->OnKeyUp(key, 1)) << key;
    }
    EXPECT_FALSE(list->OnKeyUp(KEY_LEFT, 0));
    EXPECT_EQ(list->GetCurSel(), 0);
}

TEST_F(ZMImgListTest, AClickSelectsAndDraggingDoesNot) {
    Fill({true, true, true});
    // Discards selection events left over from filling the list.
    SelChanges();
    GUI_SetMousePos(GPoint(120, 10));
    EXPECT_TRUE(list->OnMouseDown(0, 0));
    list->OnMouseUp(0, 0);
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(SelChanges(), 1);
    list->OnMouseDown(0, 0);  // the same item again
    list->OnMouseUp(0, 0);
    EXPECT_EQ(SelChanges(), 0);

    // The pointer is now over item 1, so any of the next calls that wrongly selected would move
    // the selection away from 2.
    GUI_SetMousePos(GPoint(60, 10));
    list->OnMouseDown(0, 1);  // a repeat
    list->OnMouseDown(1, 0);  // another button
    list->OnMouseIdle(1, GMOD_BUTTON0);
    list->OnMouseUp(0, 0);
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(SelChanges(), 0);
}

}  // namespace imgwheel_test
