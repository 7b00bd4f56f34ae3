/*
 * Tests INPUT, MOUSE and KEY against scripted DirectInput devices and injected window events. The
 * Input fixture keeps one window for the whole suite and gives each test a caught print hook, an
 * assert box that answers by itself and a log of the DirectInput calls. A test usually scripts its
 * devices or errors, opens the module, injects events and compares what getstate returns. TearDown
 * closes whatever is open and requires that no DirectInput object is left alive. Scripts and
 * injected errors have to be set before the call they are meant to affect.
 */
#include "pc/tarn/input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "pc/tarn/key.h"
#include "pc/tarn/mouse.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "pc/tarn/winmain.h"
#include "port/win/win.h"
#include "tests/support/calllog.h"

namespace input_test {

std::vector<std::string> gReports;
// Keeps each report as its own element, so tests can check their number and order.
void Capture(const char*, const char* text) { gReports.push_back(text); }

// Messages go to the handlers registered with WINDOW first; those they do not take get the default
// treatment.
LRESULT InputWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    LRESULT r = 0;
    if (WINDOW_dispatch(h, m, w, l, &r)) return r;
    return DefWindowProcA(h, m, w, l);
}

// Injected events and posted messages take effect when dispatched, so the queue is run until it is
// empty.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A main window, reports and asserts caught, no devices open before and after each test.
class Input : public testing::Test {
protected:
    static void SetUpTestSuite() {
        THREAD_init();
        // The window is made once and shared by all tests in the suite.
        if (!window) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = InputWindowProc;
            wc.lpszClassName = "tz2 input test";
            RegisterClassA(&wc);
            window = CreateWindowExA(0, wc.lpszClassName, wc.lpszClassName, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                     nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Other suites find their own window focused and main again.
    static void TearDownTestSuite() {
        WINDOW_sethandler(WM_MOUSEWHEEL, nullptr);
        closemainwindow();
        DestroyWindow(window);
        window = nullptr;
        Pump();
    }
    void SetUp() override {
        // Has to come before any INPUT_init, which asserts that there is a root window.
        setmainwindow(window, window, 1);
        SetFocus(window);
        Pump();
        gReports.clear();
        saved_ = SYS_printhook;
        SYS_printhook = Capture;
        asserts_.clear();
        // A failed assert would put up a box; its text is kept and Ignore is answered, so the code
        // under test goes on past it. The hook captures this test object, so TearDown must remove
        // it.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& b) {
            asserts_.push_back(b.text);
            return IDIGNORE;
        });
        Dinput_ClearErrors();
    }
    void TearDown() override {
        // The modules are closed before the live objects are counted, as their devices would count
        // as leaks.
        INPUT_restore();
        if (MOUSEinitialized) MOUSE_restore();
        if (KEYinitialized) KEY_restore();
        SYS_removeexitfunc(INPUT_restore);  // other suites count the exit callbacks
        SYS_removeexitfunc(MOUSE_restore);
        EXPECT_EQ(Dinput_LiveObjects(), 0);
        Dinput_ClearErrors();
        Dinput_UseSystemDevices();
        Win_SetMessageBoxHook(nullptr);
        SYS_printhook = saved_;
        // Empties the key queue, so typed keys do not reach the next test.
        while (KEY_getkey()) {
        }
        Pump();
    }
    static DinputScriptDevice Device(const char* name, DWORD type) {
        DinputScriptDevice d;
        d.instanceName = d.productName = name;
        d.devType = type;
        return d;
    }
    static DinputScriptDevice Joystick(const char* name) {
        // A wheel is subtype 6 in bits 8-15 over kind 4, which makes the type 0x604.
        DinputScriptDevice d = Device(name, DIDEVTYPE_JOYSTICK | (DIDEVTYPEJOYSTICK_WHEEL << 8));
        d.axisMask = 0x07;
        d.buttons = 10;
        d.povs = 2;
        d.forceFeedback = true;
        return d;
    }
    // Motion to (x, y); wheel by x steps; buttons where the pointer last moved to.
    static void Mouse(SDL_EventType type, int x = 0, int y = 0, uint8_t button = SDL_BUTTON_LEFT) {
        // Static, so a button event carries the position of the last motion even when that came in
        // an earlier call.
        static int lastX, lastY;
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) e.motion.x = lastX = x, e.motion.y = lastY = y;
        // A wheel event has no position; its steps come in through x.
        if (type == SDL_MOUSEWHEEL) e.wheel.y = x;
        if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP)
            e.button.button = button, e.button.x = lastX, e.button.y = lastY;
        Win_InjectEvent(e);
        Pump();
    }
    static inline HWND window;
    CallLog<DinputCall, Dinput_SetCallWatcher> calls_;
    SYS_PRINTHOOK saved_;
    std::vector<std::string> asserts_;
};

// Nine devices are scripted and one fails to open, so eight must fill slots 0 to 7 with nothing
// empty between them.
TEST_F(Input, DevicesThatFailToOpenLeaveNoGapAndAreNotKept) {
    std::vector<DinputScriptDevice> devices;
    for (int i = 0; i < 9; ++i) devices.push_back(Joystick(("stick " + std::to_string(i)).c_str()));
    devices[2] = Device("board", DIDEVTYPE_KEYBOARD);
    devices[7] = Device("rodent", DIDEVTYPE_MOUSE);
    Dinput_SetScriptedDevices(devices);
    // Calls are counted from 0, so this refuses the fifth device, "stick 4".
    Dinput_InjectError("CreateDevice", 4, DIERR_DEVICENOTREG);
    ASSERT_TRUE(INPUT_init());
    ASSERT_EQ(INPUTmaxdevices, 8);
    const char* names[8] = {"stick 0", "stick 1", "board", "stick 3", "stick 5", "stick 6", "rodent", "stick 8"};
    for (int i = 0; i < 8; ++i) {
        // "stick 5" lands in slot 4, where "stick 4" would have been; the names below prove the
        // shift.
        ASSERT_NE(INPUTdata[i].handle, nullptr) << i;
        auto* info = reinterpret_cast<INPUTINFO*>(INPUT_getstate(i, INPUT_STATE_ABOUT));
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->instancename, names[i]);
    }
    EXPECT_EQ(INPUTdata[8].handle, nullptr);
    EXPECT_EQ(INPUT_getstate(0, INPUT_STATE_NUMDEVICES), 8);
    // The count and slots are left as they are when INPUT is already open.
    EXPECT_TRUE(INPUT_init());  // already open
    INPUT_restore();
    EXPECT_EQ(Dinput_LiveObjects(), 0);

    // A device whose cooperative level is refused is let go, not left in the next slot.
    Dinput_InjectError("SetCooperativeLevel", 8, DIERR_INVALIDPARAM);
    // All nine are created this time, but the last is refused when it already sits in slot 8, so
    // that slot must be emptied again.
    ASSERT_TRUE(INPUT_init());
    EXPECT_EQ(INPUTmaxdevices, 8);
    EXPECT_EQ(INPUTdata[8].handle, nullptr);
    INPUT_restore();
    EXPECT_EQ(Dinput_LiveObjects(), 0);
}

// Of 40 devices 32 fit. Counting CreateDevice calls shows that the enumeration stops there, rather
// than opening the other eight and dropping them.
TEST_F(Input, OpensAtMost32Devices) {
    Dinput_SetScriptedDevices(std::vector<DinputScriptDevice>(40, Joystick("stick")));
    ASSERT_TRUE(INPUT_init());
    EXPECT_EQ(INPUTmaxdevices, 32);
    int created = 0;
    for (const DinputCall& c : calls_.calls()) created += c.name == "CreateDevice";
    EXPECT_EQ(created, 32);
}

TEST_F(Input, OpeningFailuresAreReported) {
    Dinput_SetScriptedDevices({Joystick("stick")});
    // The first call fails before DirectInput exists, the second after, when the object has to be
    // released again.
    for (const char* call : {"DirectInputCreate", "EnumDevices"}) {
        gReports.clear();
        Dinput_InjectError(call, -1, DIERR_INVALIDPARAM);
        EXPECT_FALSE(INPUT_init()) << call;
        EXPECT_EQ(INPUTdinputhandle, nullptr);
        // The detailed error text goes through PRINT_printf and does not arrive here; one general
        // line does.
        ASSERT_EQ(gReports.size(), 1u);
        EXPECT_EQ(gReports[0], "INPUT_init - Error initializing\n");
        EXPECT_EQ(Dinput_LiveObjects(), 0);
    }
}

TEST_F(Input, JoystickStateAndDescription) {
    DinputScriptDevice stick = Joystick("Wheel One");
    stick.productName = "Wheel One Product";
    DIJOYSTATE s{};
    // POV values are hundredths of a degree, so 9000 is to the right, and all bits set means
    // centred. A pressed button has its high bit set.
    s.lX = 1000, s.lY = 2000, s.rgdwPOV[0] = 9000, s.rgdwPOV[1] = 0xFFFFFFFFu, s.rgbButtons[3] = 0x80;
    stick.state.assign(reinterpret_cast<uint8_t*>(&s), reinterpret_cast<uint8_t*>(&s) + sizeof(s));
    Dinput_SetScriptedDevices({Device("board", DIDEVTYPE_KEYBOARD), stick});
    ASSERT_TRUE(INPUT_init());

    // The stick is second in the script, so its index is 1. The address is that of the type word,
    // and the 80 state bytes follow it.
    auto* typed = reinterpret_cast<const uint32_t*>(INPUT_getstate(1, INPUT_STATE_DATA));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(*typed & 0xFF, 4u);
    EXPECT_EQ((*typed >> 8) & 0xFF, 6u);
    EXPECT_EQ(std::memcmp(typed + 1, &s, sizeof(s)), 0);

    auto* info = reinterpret_cast<const INPUTINFO*>(INPUT_getstate(1, INPUT_STATE_ABOUT));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->type, 0x604u);
    EXPECT_EQ(info->flags, uint32_t(INPUT_INFO_ATTACHED | INPUT_INFO_FORCEFEEDBACK));
    // The masks follow from the script: three axes give 0x07, ten buttons 0x3FF and two POVs 0x3.
    EXPECT_EQ(info->axes, 0x07u);
    EXPECT_EQ(info->buttons, 0x3FFu);
    EXPECT_EQ(info->povs, 0x3u);
    EXPECT_STREQ(info->productname, "Wheel One Product");
    // The keyboard has no buttons or axes in the description.
    info = reinterpret_cast<const INPUTINFO*>(INPUT_getstate(0, INPUT_STATE_ABOUT));
    ASSERT_NE(info, nullptr);
    // The request for the keyboard refills the same record, so the stick's values had to be
    // checked before it.
    EXPECT_EQ(info->buttons | info->axes | info->povs, 0u);
}

TEST_F(Input, FailedReadsKeepThePreviousState) {
    DinputScriptDevice stick = Joystick("stick");
    // Fills the 80 state bytes with one value, so a partly overwritten buffer would show.
    stick.state.assign(80, 0x22);
    Dinput_SetScriptedDevices({stick});
    ASSERT_TRUE(INPUT_init());
    auto* typed = reinterpret_cast<const uint8_t*>(INPUT_getstate(0, INPUT_STATE_DATA));
    ASSERT_EQ(typed[4], 0x22);
    std::vector<uint8_t> changed(80, 0x33);
    Dinput_SetScriptedState(0, changed.data(), changed.size());
    // The first failure is the silent one and the second is printed; both must leave the state as
    // it was.
    for (HRESULT failure : {DIERR_OTHERAPPHASPRIO, DIERR_INVALIDPARAM}) {
        // Index 0 makes the next read fail; the device's real state is already 0x33.
        Dinput_InjectError("GetDeviceState", 0, failure);
        typed = reinterpret_cast<const uint8_t*>(INPUT_getstate(0, INPUT_STATE_DATA));
        EXPECT_EQ(typed[4], 0x22);
        // Byte 83 is the last of the state: 4 for the type word plus 79.
        EXPECT_EQ(typed[83], 0x22);
    }
    // A lost device is acquired again and read at once.
    Dinput_InjectError("GetDeviceState", 0, DIERR_INPUTLOST);
    typed = reinterpret_cast<const uint8_t*>(INPUT_getstate(0, INPUT_STATE_DATA));
    // INPUT_getdevicedata acquires the device and reads again within the same call, so the new
    // bytes arrive without a second request.
    EXPECT_EQ(typed[4], 0x33);
}

TEST_F(Input, BadIndicesAndSelectors) {
    Dinput_SetScriptedDevices({Joystick("stick")});
    ASSERT_TRUE(INPUT_init());
    // The X selector belongs to MOUSE; INPUT reports it and gives 0.
    EXPECT_EQ(INPUT_getstate(0, INPUT_STATE_X), 0);
    EXPECT_EQ(gReports, std::vector<std::string>{"[INPUT] - Invalid getstate (3)\n"});
    EXPECT_FALSE(INPUT_setstate(0, INPUT_STATE_CLAMP, 1));
    EXPECT_EQ(gReports.back(), "[INPUT] - Invalid setstate (9)\n");
    // Below the table, just past the one open device, just past the table, and far outside it.
    for (int device : {-1, 1, 32, 1000}) {
        EXPECT_EQ(INPUT_getstate(device, INPUT_STATE_DATA), 0) << device;
        EXPECT_EQ(INPUT_getstate(device, INPUT_STATE_NUMDEVICES), 0) << device;
    }
    // A bad index in getstate is refused without an assert; setstate below asserts.
    EXPECT_TRUE(asserts_.empty());
    // -1 is below INPUTmaxdevices, so it passes the assert and is refused by the range check after
    // it.
    EXPECT_FALSE(INPUT_setstate(-1, INPUT_STATE_AXISMODE, INPUT_VALUE_ABSOLUTE));
    // 1 is inside the table but has no device; 32 is outside the table.
    for (int device : {1, 32}) {
        asserts_.clear();
        EXPECT_FALSE(INPUT_setstate(device, INPUT_STATE_AXISMODE, INPUT_VALUE_ABSOLUTE)) << device;
        EXPECT_FALSE(asserts_.empty()) << device;
    }
}

TEST_F(Input, AxisModeLeavesTheDeviceToBeAcquiredByTheNextRead) {
    Dinput_SetScriptedDevices({Joystick("stick")});
    ASSERT_TRUE(INPUT_init());
    EXPECT_EQ(INPUT_getstate(0, INPUT_STATE_AXISMODE), INPUT_VALUE_ABSOLUTE);
    INPUT_getstate(0, INPUT_STATE_DATA);  // acquires
    // Setting the mode unacquires the device and leaves it so.
    EXPECT_TRUE(INPUT_setstate(0, INPUT_STATE_AXISMODE, INPUT_VALUE_RELATIVE));
    EXPECT_EQ(INPUT_getstate(0, INPUT_STATE_AXISMODE), INPUT_VALUE_RELATIVE);
    // Drops the calls made so far, so that the count covers the next read alone.
    calls_.clear();
    EXPECT_NE(INPUT_getstate(0, INPUT_STATE_DATA), 0);
    int acquires = 0;
    // Acquiring a device that is already acquired succeeds with another code, so just real
    // acquisitions are counted.
    for (const DinputCall& c : calls_.calls()) acquires += c.name == "Acquire" && c.result == DI_OK;
    EXPECT_EQ(acquires, 1);
    Dinput_InjectError("SetProperty", 0, DIERR_INVALIDPARAM);
    EXPECT_FALSE(INPUT_setstate(0, INPUT_STATE_AXISMODE, INPUT_VALUE_ABSOLUTE));
    // After a refused SetProperty the device still has the mode set before.
    EXPECT_EQ(INPUT_getstate(0, INPUT_STATE_AXISMODE), INPUT_VALUE_RELATIVE);
}

// Zero is not in the table, and %#x prints it without a prefix, hence "UNKNOWN 0".
TEST_F(Input, ErrorStrings) {
    struct {
        uint32_t result;
        const char* text;
    } cases[] = {{0x8007000C, "DIERR_NOTACQUIRED"},  {0x80040205, "DIERR_NOTEXCLUSIVEACQUIRED"},
                 {0x8007047E, "DInput Version Mismatch"}, {1, "S_FALSE"},
                 {0xC, "effect truncated and restarted"}, {0, "UNKNOWN 0"},
                 {0x80004005, "UNKNOWN 0x80004005"}};
    for (auto& c : cases) EXPECT_STREQ(INPUT_errorstring(HRESULT(c.result)), c.text);
}

// ---- MOUSE ----------------------------------------------------------------------------------------
TEST_F(Input, MouseInWindowModeReadsTheWindowWithButtonsAs0x70) {
    MOUSE_init();
    EXPECT_EQ(MOUSE_getstate(INPUT_STATE_ACCESSMODE), INPUT_ACCESS_WINDOW);
    EXPECT_EQ(MOUSE_getstate(INPUT_STATE_AXISMODE), INPUT_VALUE_ABSOLUTE);
    EXPECT_EQ(MOUSE_getstate(INPUT_STATE_CLAMP), 1);
    MOUSE_setrange(0, 0, 0, 639, 479, 255);
    // Window messages tell how far the wheel turned, not where it stands, so z needs a known
    // start.
    MOUSE_setstate(INPUT_STATE_Z, 127);
    Mouse(SDL_MOUSEMOTION, 100, 50);
    Mouse(SDL_MOUSEBUTTONDOWN);
    Mouse(SDL_MOUSEWHEEL, 1);
    auto* s = reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x, 100);
    EXPECT_EQ(s->y, 50);
    // One wheel step is 120: 127 + 120 = 247.
    EXPECT_EQ(s->z, 247);
    EXPECT_EQ(s->buttons[0], 0x70);
    EXPECT_EQ(s->buttons[1] | s->buttons[2] | s->buttons[3], 0);
    Mouse(SDL_MOUSEWHEEL, 2);
    // Two more steps would give 247 + 240 = 487, which is clamped to the top of the range, 255.
    EXPECT_EQ(reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA))->z, 255);
    Mouse(SDL_MOUSEBUTTONUP);
    EXPECT_EQ(reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA))->buttons[0], 0);
    auto* info = reinterpret_cast<const INPUTINFO*>(MOUSE_getstate(INPUT_STATE_ABOUT));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->type & 0xFF, 2u);
    EXPECT_EQ(info->buttons, 0x7u);
    EXPECT_EQ(info->axes, 0x7u);
    int minz = -1, maxx = -1;
    // Null pointers are allowed for the bounds the caller does not want.
    MOUSE_getrange(nullptr, nullptr, &minz, &maxx, nullptr, nullptr);
    EXPECT_EQ(minz, 0);
    EXPECT_EQ(maxx, 639);
}

TEST_F(Input, MouseThroughTheDeviceSumsAndClampsDeltas) {
    MOUSE_init();
    MOUSE_setrange(0, 0, 0, 639, 479, 255);
    // The pointer and the stored position both start at (200, 100), so the deltas below lead to
    // positions that can be foreseen.
    Mouse(SDL_MOUSEMOTION, 200, 100);
    MOUSE_setstate(INPUT_STATE_X, 200);
    MOUSE_setstate(INPUT_STATE_Y, 100);
    MOUSE_setstate(INPUT_STATE_Z, 127);
    ASSERT_TRUE(MOUSE_setstate(INPUT_STATE_ACCESSMODE, INPUT_ACCESS_EXCLUSIVE));
    EXPECT_EQ(MOUSE_getstate(INPUT_STATE_ACCESSMODE), INPUT_ACCESS_EXCLUSIVE);
    MOUSE_getstate(INPUT_STATE_DATA);  // the first read acquires and settles
    Mouse(SDL_MOUSEMOTION, 190, 120);
    Mouse(SDL_MOUSEWHEEL, 1);
    Mouse(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_RIGHT);
    auto* s = reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA));
    // Deltas are added to the position: 200 - 10 = 190 and 100 + 20 = 120, while the wheel gives
    // 127 + 120 = 247.
    EXPECT_EQ(s->x, 190);
    EXPECT_EQ(s->y, 120);
    EXPECT_EQ(s->z, 247);
    // Through the device a pressed button reads 0x80, not the 0x70 of window mode.
    EXPECT_EQ(s->buttons[1], 0x80);
    Mouse(SDL_MOUSEWHEEL, 1);
    EXPECT_EQ(reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA))->z, 255);
    Mouse(SDL_MOUSEWHEEL, -3);
    // 255 - 360 = -105 is clamped to 0, so the unclamped step below starts from 0 and ends at
    // -120.
    EXPECT_EQ(reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA))->z, 0);
    // Unclamped the wheel goes past the range; relative mode gives the deltas themselves.
    MOUSE_setstate(INPUT_STATE_CLAMP, 0);
    Mouse(SDL_MOUSEWHEEL, -1);
    EXPECT_EQ(reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA))->z, -120);
    MOUSE_setstate(INPUT_STATE_AXISMODE, INPUT_VALUE_RELATIVE);
    Mouse(SDL_MOUSEMOTION, 195, 120);
    s = reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA));
    // The pointer goes from 190 to 195, and the record holds just that difference.
    EXPECT_EQ(s->x, 5);
    EXPECT_EQ(s->y, 0);
    Mouse(SDL_MOUSEBUTTONUP, 0, 0, SDL_BUTTON_RIGHT);
    // A failed read keeps the record.
    MOUSE_setstate(INPUT_STATE_AXISMODE, INPUT_VALUE_ABSOLUTE);
    Dinput_InjectError("GetDeviceState", -1, DIERR_INVALIDPARAM);
    Mouse(SDL_MOUSEMOTION, 300, 120);
    s = reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA));
    // The 5 is left from the relative read; the motion to 300 does not show because the device
    // read fails.
    EXPECT_EQ(s->x, 5);
    ASSERT_TRUE(MOUSE_setstate(INPUT_STATE_ACCESSMODE, INPUT_ACCESS_WINDOW));
}

TEST_F(Input, MouseWithoutADeviceAndBadSelectors) {
    // With no device to create, MOUSE_init still returns, but its handle stays null and later
    // calls have to cope with that.
    Dinput_InjectError("CreateDevice", -1, DIERR_DEVICENOTREG);
    MOUSE_init();
    EXPECT_EQ(MOUSEdinputhandle, nullptr);
    EXPECT_EQ(MOUSE_getstate(INPUT_STATE_ABOUT), 0);
    // 6 is neither access mode, yet it is stored and reported as a success, with a message that
    // the change cannot be made.
    EXPECT_TRUE(MOUSE_setstate(INPUT_STATE_ACCESSMODE, 6));
    EXPECT_EQ(MOUSE_getstate(INPUT_STATE_ACCESSMODE), 6);
    EXPECT_NE(MOUSE_getstate(INPUT_STATE_DATA), 0);  // asserts, keeps the record
    EXPECT_FALSE(MOUSE_setstate(INPUT_STATE_NUMDEVICES, 0));
    EXPECT_EQ(MOUSE_getstate(INPUT_STATE_NUMDEVICES), 0);
    std::vector<std::string> expected = {
        "MOUSE_getstate(INPUT_STATE_ABOUT) - Error initializing Direct Input\n",
        "MOUSE_setstate(INPUT_STATE_ACCESSMODE) - Cannot change the access mode as Direct Input was not "
        "initialized correctly\n",
        "[MOUSE] - Invalid setstate\n", "[MOUSE] - Invalid getstate\n"};
    // The reports come in the order of the calls above, so a missing or extra one shows here.
    EXPECT_EQ(gReports, expected);
    EXPECT_EQ(asserts_.size(), 1u);
}

// ---- KEY ------------------------------------------------------------------------------------------
TEST_F(Input, ScanCodesToKeyCodes) {
    // Tables of 256 bytes indexed by scan code, with 0x80 for a held key: 0x36 is right Shift,
    // 0x1D left Ctrl, 0xB8 right Alt and 0x9D right Ctrl.
    uint8_t none[256] = {}, shift[256] = {}, ctrl[256] = {}, alt[256] = {}, rctrl[256] = {};
    shift[0x36] = 0x80;
    ctrl[0x1D] = 0x80;
    alt[0xB8] = 0x80;
    rctrl[0x9D] = 0x80;
    // Keys with a character give that character, others a code in the high byte: F1, scan 0x3B,
    // gives 0x3B00 alone and 0x5400 with Shift. Caps Lock raises letters but not digits, and with
    // Shift held the letter stays a capital. Modifier keys and scan codes out of range give 0.
    struct {
        const uint8_t* table;
        int capslock;
        int scan;
        uint16_t code;
    } cases[] = {
        {none, 0, 0x3B, 0x3B00}, {shift, 0, 0x3B, 0x5400}, {ctrl, 0, 0x3B, 0x5E00}, {alt, 0, 0x3B, 0x7800},
        {none, 0, 0x57, 0x8700}, {none, 1, 0x57, 0x8900}, {alt, 0, 0x44, 0x8100},  {none, 0, 0x1E, 'a'},
        {none, 1, 0x1E, 'A'},    {shift, 1, 0x1E, 'A'},   {shift, 0, 0x1E, 'A'},   {rctrl, 0, 0x1E, 0x01},
        {alt, 0, 0x10, 0x1000},  {ctrl, 0, 0x0D, 0x3300}, {none, 1, 0x02, '1'},    {none, 0, 0x3A, 0},
        {none, 0, 0x5F, 0},      {none, 0, 0x60, 0},      {none, 0, -1, 0},        {none, 0, 0xB8, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(KEY_scantokey(c.table, c.capslock, c.scan), c.code) << std::hex << c.scan << " caps " << c.capslock;

    // The way back drops the modifiers: 0x3B00 and 0x5400 both lead to scan 0x3B, and '!' to the
    // key of '1'. A code wider than 16 bits gives 0.
    struct {
        int code;
        int scan;
    } back[] = {{0x0D, 0x1C}, {0x3B00, 0x3B}, {0x8700, 0x57}, {0x1000, 0x10}, {'A', 0x1E}, {'!', 0x02},
                {0x1B, 0x01}, {0x5400, 0x3B}, {0x7F00, 0x42}, {0x12345, 0}};
    for (auto& b : back) EXPECT_EQ(KEY_keytoscan(b.code), b.scan) << std::hex << b.code;
}

TEST_F(Input, TranslateReadsTheKeyboardAndTogglesCapsLock) {
    KEY_init();
    ASSERT_NE(KEYdinputhandle, nullptr);
    EXPECT_EQ(KEY_translate(0x1E), 'a');
    // 0x3A is Caps Lock: it gives no key of its own but flips the state that the next calls use.
    EXPECT_EQ(KEY_translate(0x3A), 0);
    EXPECT_EQ(KEY_translate(0x1E), 'A');
    EXPECT_EQ(KEY_translate(0x02), '1');
    Win_InjectKey(SDL_SCANCODE_LSHIFT, true);
    // Caps Lock and Shift are both on here and do not cancel each other out.
    EXPECT_EQ(KEY_translate(0x1E), 'A');
    EXPECT_EQ(KEY_translate(0x02), '!');
    EXPECT_EQ(KEY_translate(0x3A), 0);
    // Caps Lock is off again; the capital now comes from Shift alone.
    EXPECT_EQ(KEY_translate(0x1E), 'A');
    Win_InjectKey(SDL_SCANCODE_LSHIFT, false);
    EXPECT_EQ(KEY_translate(0x1E), 'a');
    auto* table = reinterpret_cast<const uint8_t*>(KEY_getstate(INPUT_STATE_DATA));
    ASSERT_NE(table, nullptr);
    Win_InjectKey(SDL_SCANCODE_RALT, true);
    // Called for its effect: it refreshes the table in place, so the address taken earlier shows
    // the new key.
    KEY_getstate(INPUT_STATE_DATA);
    EXPECT_EQ(table[0xB8], 0x80);
    EXPECT_EQ(KEY_translate(0x3B), 0x7800);
    Win_InjectKey(SDL_SCANCODE_RALT, false);
    auto* info = reinterpret_cast<const INPUTINFO*>(KEY_getstate(INPUT_STATE_ABOUT));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->type & 0xFF, 3u);
    EXPECT_TRUE(asserts_.empty());
    EXPECT_EQ(KEY_getstate(INPUT_STATE_X), 0);
    // Unlike INPUT, KEY answers a selector it does not know with an assert.
    EXPECT_EQ(asserts_.size(), 1u);
}

TEST_F(Input, KeySourcesWaitAndFlush) {
    KEY_init();
    // Bits 16-23 of the last argument are the scan code, 0x10 for Q, and the low word is the
    // repeat count.
    PostMessageA(window, WM_CHAR, 'q', (0x10 << 16) | 1);
    Pump();
    // Peeking leaves the key in the queue, so the wait after it gets the same key at once.
    EXPECT_EQ(KEY_peek(), uint32_t('q'));
    EXPECT_EQ(KEY_wait(0), uint32_t('q'));
    ASSERT_EQ(TIMER_init(100), 100);
    int32_t start = TIMER_ticks();
    // At 100 ticks a second this waits 50 ms and gives 0 for no key. The bounds below allow one
    // tick of delay.
    EXPECT_EQ(KEY_wait(5), 0u);
    EXPECT_GE(TIMER_ticks() - start, 5);
    EXPECT_LE(TIMER_ticks() - start, 6);
    TIMER_restore();
    for (char c : {'x', 'y'}) PostMessageA(window, WM_CHAR, WPARAM(c), 1);
    Pump();
    KEY_flush();
    EXPECT_EQ(KEY_get(), 0u);

    // After restore the console is the source: a non-blocking read of standard input.
    KEY_restore();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int saved = dup(0);
    // The pipe takes the place of standard input, so the test can decide what the console holds.
    dup2(fds[0], 0);
    // The write end is open, so the empty pipe means "nothing yet" and not end of file; a blocking
    // read would hang here.
    EXPECT_EQ(KEY_get(), 0u);  // nothing waiting: no block
    ASSERT_EQ(write(fds[1], "zw", 2), 2);
    EXPECT_EQ(KEY_get(), uint32_t('z'));
    // Both calls draw on the same input: one takes 'z', the other the 'w' after it.
    EXPECT_EQ(KEY_getconsolekey(), uint32_t('w'));
    EXPECT_EQ(KEY_get(), 0u);
    // Puts the real standard input back before the pipe is closed.
    dup2(saved, 0);
    close(saved);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace input_test
