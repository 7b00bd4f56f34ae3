/*
 * Plays scripted keyboard, mouse and pad input through the devices' Update and checks which events
 * come out, and at which object. Update only posts to gEventQ; an event reaches a handler when the
 * queue is processed, and Sink or Screen then append it to gLog. Deliver does the clearing,
 * processing and filtering by id in one call. The tests move time on with Tick, so repeat delays
 * and the double-click window are checked as tick counts.
 */
#include "libs/plexa/include/gui/ginput.h"

#include <set>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/include/gui/guser.h"
#include "libs/plexa/source/guitest.h"

namespace ginput_test {

struct Event {
    uint32_t handle;
    int id, p1, p2;
};
std::vector<Event> gLog;

// Writes down every input event it receives (idle events aside).
class Sink : public GUI {
public:
    GUI_DECLARE_CLASS(Sink, GUI)
    explicit Sink(GUI* parent, const GRect& bounds = GRect(0, 0, 640, 480)) : GUI(parent) { mBounds = bounds; }
    // The answer Sink gives for ids from GEVENT_SYSBUTTONDOWN to GEVENT_MOUSEUP. Whichever value
    // it has, those events don't go on to GUI::EventProc.
    bool consume = true;

protected:
    int EventProc(int id, int p1, int p2) override {
        // Cursor requests are left out as well as idle events, so gLog keeps to what the tests
        // compare.
        if (id != GEVENT_IDLE && id != GEVENT_SETCURSOR) gLog.push_back({GetHandle(), id, p1, p2});
        // The test for input events relies on the order of the event ids: an id added between
        // these two ends is taken as input here and in Screen.
        if (id >= GEVENT_SYSBUTTONDOWN && id <= GEVENT_MOUSEUP) return consume;
        return GUI::EventProc(id, p1, p2);
    }
};

// The front end's kind of root, writing down what it receives.
class Screen : public GInterface {
public:
    GUI_DECLARE_CLASS(Screen, GInterface)

protected:
    int EventProc(int id, int p1, int p2) override {
        // Logs the input range alone, unlike Sink, and still passes the event to GInterface, so
        // the modal behaviour under test stays that of the real class.
        if (id >= GEVENT_SYSBUTTONDOWN && id <= GEVENT_MOUSEUP) gLog.push_back({GetHandle(), id, p1, p2});
        return GInterface::EventProc(id, p1, p2);
    }
};

class ScriptKeys : public GKeyboardDevice {
public:
    // Key codes held at the moment. Poll reports them as down each time; a test releases a key by
    // taking its code out of the set.
    std::set<int> down;
    uint8_t narrow = 0;
    char16_t wide = 0;
    int polls = 0, resets = 0;
    void Reset() override {
        ++resets;
        GKeyboardDevice::Reset();
    }
    bool Poll() override {
        ++polls;
        for (int k : down) SetKeyState(k, true);
        SetChar(narrow);
        SetWideChar(wide);
        // A character counts for one poll, so it is cleared once handed over. Left in place, it
        // would be given to the device again at the next update, while the codes in down are meant
        // to stay.
        narrow = 0;
        wide = 0;
        return true;
    }
};

class ScriptMouse : public GMouseDevice {
public:
    // A wheel value of 127 is the rest position. The distance from it is the number of steps: 130
    // gives three scroll events upwards, and 120 scrolls down.
    int32_t x = 0, y = 0, wheel = 127;
    bool buttons[4] = {};
    int wheelResets = 0;
    bool Poll() override {
        SetPosition(x, y, wheel);
        for (int b = 0; b < 4; ++b) SetButton(b, buttons[b]);
        return true;
    }
    // Puts the scripted wheel back at rest as well as counting the call; otherwise the same steps
    // would be read again at the next Poll.
    void ResetWheel() override {
        ++wheelResets;
        wheel = 127;
    }
};

class GuiInputTest : public GuiFrameTest {
public:
    void SetUp() override {
        GuiFrameTest::SetUp();
        // gLog is a global and outlives a test, so entries from the test before are dropped here.
        gLog.clear();
    }
    // Delivers what the devices posted; returns the events of one id.
    std::vector<Event> Deliver(int id) {
        // Clearing first limits the result to this round of processing. Events with other ids are
        // handed out in the same round and are gone from gLog at the next call, so a test that
        // needs two ids from one update has to read gLog itself.
        gLog.clear();
        gEventQ->Process();
        std::vector<Event> out;
        for (const Event& e : gLog)
            if (e.id == id) out.push_back(e);
        return out;
    }
};

TEST_F(GuiInputTest, HeldKeyRepeatsAfterTheDelayThenEveryPeriodUpTo255) {
    // The period comes first and the delay second: the first repeat is due 96 ticks after the
    // press, later ones 30 ticks apart.
    GUI_SetKeyRepeat(30, 96);
    Sink root(nullptr);
    ScriptKeys keys;
    keys.Reset();
    // Runs one frame: time, then update, then delivery. The result lists code and repeat count for
    // each key-down, the count being the low byte of p2, so "30:1 " is the first repeat of key 30.
    auto frame = [&](int ticks) {
        Tick(ticks);
        keys.Update(&root);
        std::vector<Event> out = Deliver(GEVENT_KEYDOWN);
        std::string s;
        for (const Event& e : out) s += std::to_string(e.p1) + ":" + std::to_string(e.p2 & 0xFF) + " ";
        return s;
    };
    keys.down = {30};
    EXPECT_EQ(frame(1), "30:0 ");
    // 95 ticks after the press, one short of the delay.
    EXPECT_EQ(frame(95), "");
    EXPECT_EQ(frame(1), "30:1 ");  // 96 ticks after the press
    EXPECT_EQ(frame(29), "");
    EXPECT_EQ(frame(1), "30:2 ");
    EXPECT_EQ(frame(30), "30:3 ");
    // A second key starts the delay again for both.
    keys.down = {30, 31};
    EXPECT_EQ(frame(1), "31:0 ");
    EXPECT_EQ(frame(95), "");
    // The delay starts again but the count doesn't: key 30 had reached 3 and goes on with 4, while
    // key 31 is at its first repeat.
    EXPECT_EQ(frame(1), "30:4 31:1 ");
    keys.down = {30};
    frame(1);
    std::string last;
    // 300 periods would carry the count from 4 well past 255. It stops there, the largest value
    // the low byte holds, and the repeats themselves keep coming.
    for (int i = 0; i < 300; ++i) last = frame(30);
    EXPECT_EQ(last, "30:255 ");
    // The last frame produced a repeat and no tick has passed since, so a held key counts as input
    // for the idle time.
    EXPECT_EQ(GUI_GetInputIdleTime(), 0u);
    Tick(5);
    EXPECT_EQ(GUI_GetInputIdleTime(), 5u);
    // Without a timer rate nothing repeats.
    int rate = TIMERhz;
    // Makes a repeat long overdue, so that the empty result below can come from the zero rate and
    // not from a lack of time.
    Tick(200);
    TIMERhz = 0;
    keys.Update(&root);
    // TIMERhz is a global, so it is put back straight after the one update that needs it at 0,
    // before anything is checked.
    TIMERhz = rate;
    EXPECT_TRUE(Deliver(GEVENT_KEYDOWN).empty());
}

TEST_F(GuiInputTest, CharactersAndModifiers) {
    Sink root(nullptr);
    ScriptKeys keys;
    keys.SetIndex(2);
    // The last two columns are the expected event. p2 holds the device index in its top four bits,
    // 2 << 28 being 0x20000000, and GMOD_BUTTON0 marks a character that came in wide; that bit is
    // what tells the wide 'A' from a narrow one. In the second row 0xE9 is 233, which as a signed
    // byte is 233 - 256 = -23.
    const struct {
        uint8_t narrow;
        char16_t wide;
        int p1;
        uint32_t p2;
    } cases[] = {
        {'a', 0, 'a', 0x20000000},
        {0xE9, 0, -23, 0x20000000},                  // sign-extended, as the game's handlers expect
        {0, u'\uAC00', 0xAC00, 0x20000000 | GMOD_BUTTON0},  // low byte 0: still delivered
        {0, u'\u0100', 0x100, 0x20000000 | GMOD_BUTTON0},
        {0, u'A', 'A', 0x20000000 | GMOD_BUTTON0},
    };
    for (const auto& c : cases) {
        keys.narrow = c.narrow;
        keys.wide = c.wide;
        keys.Update(&root);
        std::vector<Event> out = Deliver(GEVENT_CHAR);
        // Has to stop the test on failure, because out[0] is read next. The streamed p1 tells
        // which row failed.
        ASSERT_EQ(out.size(), 1u) << c.p1;
        EXPECT_EQ(out[0].p1, c.p1);
        EXPECT_EQ(uint32_t(out[0].p2), c.p2);
    }
    keys.down = {42, 29, 184};
    keys.Update(&root);
    // The three held keys appear as modifier bits beside the index bits, and the library-wide
    // modifiers follow the device that was updated.
    EXPECT_EQ(keys.GetModifiers(), 0x20000000u | GMOD_LSHIFT | GMOD_LCTRL | GMOD_RALT);
    EXPECT_EQ(GUI_GetModifiers(), keys.GetModifiers());
}

std::vector<std::string> gCallbackSeen;
// Returning true keeps the event from being posted, so key-downs are swallowed and other events
// pass. The noted text is id, code and repeat count: "6:30:1" is event 6 for key 30 at its first
// repeat.
bool ConsumeKeyDown(GUI*, int id, int code, uint32_t modifiers) {
    gCallbackSeen.push_back(std::to_string(id) + ":" + std::to_string(code) + ":" + std::to_string(modifiers & 0xFF));
    return id == GEVENT_KEYDOWN;
}

TEST_F(GuiInputTest, CallbackThatConsumesAKeyKeepsItHeldAndGetsItsRepeats) {
    Sink root(nullptr);
    ScriptKeys keys;
    keys.Reset();
    keys.SetCallback(ConsumeKeyDown);
    gCallbackSeen.clear();
    keys.down = {30};
    keys.Update(&root);
    Tick(48);
    keys.Update(&root);
    // Both the press and the repeat were consumed. The callback saw them all the same, which shows
    // that the device still tracks the key as held.
    EXPECT_TRUE(Deliver(GEVENT_KEYDOWN).empty());
    EXPECT_EQ(gCallbackSeen, (std::vector<std::string>{"6:30:0", "6:30:1"}));
    keys.down.clear();
    keys.Update(&root);
    EXPECT_EQ(Deliver(GEVENT_KEYUP).size(), 1u);  // the callback let the release through
}

TEST_F(GuiInputTest, KeysGoToTheFocusHolderAndSystemCopiesToTheModalObject) {
    Screen screen;
    Sink* field = new Sink(&screen);
    screen.Begin();
    // Set before DoModal, so that the field can be given the focus when the screen goes modal; the
    // assert on GUI_GetFocus confirms it.
    field->SetStyle(GS_TAB);
    ASSERT_TRUE(screen.DoModal());
    ASSERT_EQ(GUI_GetFocus(), field->GetHandle());
    ScriptKeys keys;
    keys.down = {28};
    Sink other(nullptr);
    keys.Update(&other);  // the update's target only counts when nobody holds the focus
    std::vector<Event> down = Deliver(GEVENT_KEYDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].handle, field->GetHandle());
    // Key 28 is still held and no tick has passed, so just the new key 29 is posted. Its system
    // copy goes to the modal screen although the field has the focus.
    keys.down = {29, 28};
    keys.Update(&other);
    std::vector<Event> system = Deliver(GEVENT_SYSKEYDOWN);
    ASSERT_EQ(system.size(), 1u);
    EXPECT_EQ(system[0].handle, screen.GetHandle());
    EXPECT_EQ(system[0].p1, 29);
    screen.EndModal();
    screen.End();
}

TEST_F(GuiInputTest, DoubleClicksWheelAndMovement) {
    Sink root(nullptr);
    root.Render(dc, GUI_RENDER_LAYOUT);
    ScriptMouse mouse;
    mouse.Reset();
    // Each call takes one tick and one update. The presses fall on ticks 1, 23 and 25: the second
    // comes 22 ticks after the first and the third 2 ticks after the second, and both count as
    // double clicks. The last press is on tick 67, 42 ticks after the one before, and is a single
    // click again.
    auto press = [&](bool down) {
        mouse.buttons[0] = down;
        Tick(1);
        mouse.Update(&root);
    };
    press(true);
    press(false);
    Tick(20);
    press(true);
    press(false);
    press(true);
    std::vector<Event> downs = Deliver(GEVENT_MOUSEDOWN);
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].p2 & GMOD_DOUBLECLICK, 0);
    EXPECT_EQ(uint32_t(downs[1].p2) & GMOD_DOUBLECLICK, GMOD_DOUBLECLICK);
    EXPECT_EQ(uint32_t(downs[2].p2) & GMOD_DOUBLECLICK, GMOD_DOUBLECLICK);
    EXPECT_EQ(uint32_t(downs[2].p2) & GMOD_BUTTON0, GMOD_BUTTON0);
    press(false);
    Tick(40);
    press(true);
    EXPECT_EQ(Deliver(GEVENT_MOUSEDOWN)[0].p2 & GMOD_DOUBLECLICK, 0);  // too late
    press(false);

    mouse.wheel = 130;
    mouse.Update(&root);
    std::vector<Event> scrolls = Deliver(WEVENT_VSCROLL);
    ASSERT_EQ(scrolls.size(), 3u);
    EXPECT_EQ(scrolls[0].p1, 0);  // the wheel went up
    // Counts from the creation of the mouse, so the calls before this wheel update are included.
    EXPECT_EQ(mouse.wheelResets, 2);
    mouse.wheel = 120;
    mouse.Update(&root);
    EXPECT_EQ(Deliver(WEVENT_VSCROLL)[0].p1, 1);

    mouse.x = 5;
    mouse.y = -3;
    mouse.Update(&root);
    std::vector<Event> moves = Deliver(GEVENT_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    // The position is packed with y in the high 16 bits and x in the low 16: -3 is 0xFFFD and 5 is
    // 0x0005.
    EXPECT_EQ(moves[0].p1, int(0xFFFD0005u));
}

TEST_F(GuiInputTest, MousePositionIsInViewCoordinatesAndPicksTheTarget) {
    // The device area is twice the view in both directions, so device position (220, 230) becomes
    // (110, 115) in the view. That lies inside the button, which spans 100 to 150 across and 100
    // to 120 down.
    GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 1280, 960));
    Sink root(nullptr);
    Sink* button = new Sink(&root, GRect(100, 100, 50, 20));
    root.Render(dc, GUI_RENDER_LAYOUT);
    ScriptMouse mouse;
    mouse.x = 220;
    mouse.y = 230;
    mouse.Update(&root);
    EXPECT_EQ(GUI_GetMousePos(), GPoint(110, 115));
    EXPECT_TRUE(button->HitTest());
    EXPECT_EQ(root.GetMouseTarget(), button->GetHandle());
    EXPECT_EQ(dc->cursor, uint32_t(GUI_CURSOR_ARROW));  // nobody set one
    button->SetCursor(GUI_CURSOR_GRIP);
    mouse.Update(&root);
    EXPECT_EQ(dc->cursor, uint32_t(GUI_CURSOR_GRIP));
    mouse.x = 0;
    mouse.Update(&root);
    EXPECT_FALSE(button->HitTest());
    EXPECT_EQ(root.GetMouseTarget(), root.GetHandle());
    // The mapping is library-wide, so it is set back to one to one for the tests that follow.
    GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 640, 480));
}

TEST_F(GuiInputTest, UserObjectsFollowTheModalObjectAndNeedTheList) {
    Screen screen;
    screen.Begin();
    ScriptKeys* keys = new ScriptKeys;
    keys->down = {30};
    GUI_AddUserObject(keys);
    Sink root(nullptr);
    ASSERT_TRUE(screen.DoModal());
    // A focus holder would get the key before the modal object does, so the focus is dropped to
    // bring out the second choice.
    DropFocus();
    EXPECT_EQ(keys->resets, 1);  // on joining the list
    EXPECT_EQ(GUI_UpdateUserObjects(&root), GUI_OK);
    std::vector<Event> down = Deliver(GEVENT_KEYDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].handle, screen.GetHandle());  // the modal interface, not the root
    screen.EndModal();
    screen.End();

    printed.clear();
    // The screen is no longer modal and no root is passed, so there is no target to update for.
    EXPECT_EQ(GUI_UpdateUserObjects(nullptr), GUI_NOT_FOUND);
    EXPECT_NE(printed.find("GUI_NOT_FOUND"), std::string::npos);

    GUI_ShutdownUserObjects();
    ScriptKeys loose;
    GUI_AddUserObject(&loose);  // no list: neither kept nor reset (and not destroyed)
    EXPECT_EQ(loose.resets, 0);
    EXPECT_EQ(GUI_GetUserObjectSwitch(), 0u);
    GUI_InitUserObjects();
    EXPECT_EQ(GUI_GetUserObjectSwitch(), 1u);
    EXPECT_EQ(GUI_UpdateUserObjects(&root), GUI_OK);
    // The new list starts without the object added while there was none, so the update doesn't
    // poll it.
    EXPECT_EQ(loose.polls, 0);
}

class ScriptPad : public GPadDevice {
public:
    std::set<int> down;
    bool Poll() override {
        for (int b : down) SetButton(b, 1);
        return true;
    }
};

TEST_F(GuiInputTest, PadPressesGoToTheModalObjectAndTheFocusHolder) {
    Screen screen;
    Sink* field = new Sink(&screen);
    field->SetStyle(GS_TAB);
    screen.Begin();
    ASSERT_TRUE(screen.DoModal());
    // Without this, events posted by Begin and DoModal would be counted among the two checked
    // below.
    gEventQ->Process();  // the begin's own events
    ScriptPad pad;
    pad.Reset();
    pad.SetIndex(1);
    pad.down = {3};
    pad.Update(&screen);
    // Deliver would keep a single id; here the order of two different ones matters, the system
    // event for the modal object coming first.
    gLog.clear();
    gEventQ->Process();
    ASSERT_EQ(gLog.size(), 2u);
    EXPECT_EQ(gLog[0].handle, screen.GetHandle());
    EXPECT_EQ(gLog[0].id, GEVENT_SYSBUTTONDOWN);
    EXPECT_EQ(gLog[1].handle, field->GetHandle());
    EXPECT_EQ(gLog[1].id, GEVENT_BUTTONDOWN);
    // Index 1 in the top four bits and nothing else: a repeat count of 0 and no modifiers.
    EXPECT_EQ(uint32_t(gLog[1].p2), 0x10000000u);
    Tick(48);
    pad.Update(&screen);
    std::vector<Event> repeats = Deliver(GEVENT_BUTTONDOWN);
    // The first press reached the screen as a system event. A repeat is posted as
    // GEVENT_BUTTONDOWN to both objects, so this id now turns up twice.
    ASSERT_EQ(repeats.size(), 2u);  // a repeat goes to both
    EXPECT_EQ(repeats[0].p2 & 0xFF, 1);
    pad.down.clear();
    pad.Update(&screen);
    EXPECT_EQ(Deliver(GEVENT_BUTTONUP).size(), 1u);
    screen.EndModal();
    screen.End();
}

}  // namespace ginput_test
