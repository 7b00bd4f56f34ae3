/*
 * Drives the force-feedback calls against scripted DirectInput devices and checks three things:
 * the device calls made, the text printed and the values returned. The fixture opens INPUT on two
 * wheels and a stick for each test, and catches reports, traces, assertion boxes and device calls
 * in four separate logs. A test usually arranges its devices and effects, empties the logs with
 * Clear, makes the calls in question and compares the logs with exact lists. Failures are arranged
 * through Dinput_InjectError before the call that should meet them. Tear-down closes INPUT and
 * requires that no device or effect object is left alive, so each test also checks for leaks.
 */
#include "pc/tarn/inputforce.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "pc/tarn/input.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/winmain.h"
#include "port/win/win.h"
#include "tests/support/calllog.h"

namespace inputforce_test {

// These two logs live outside the fixture because the print hooks are plain functions with no
// object to reach. They outlast a test, so Clear has to empty them before the next one compares
// anything.
std::vector<std::string> gReports;  // SYS_printf
std::vector<std::string> gTrace;    // channel 8
void Report(const char*, const char* text) { gReports.push_back(text); }
// Text on other channels is dropped, so that the exact comparisons of gTrace see input traces and
// nothing else.
void Trace(int channel, const char* text) {
    if (channel == PRINT_INPUT) gTrace.push_back(text);
}

// Read as an unsigned 32-bit value, -1 is 0xFFFFFFFF, which is DirectInput's INFINITE duration.
// The tests therefore expect that number in the parameters sent.
const int32_t kEndless = -1;

// Empties this thread's message queue without waiting. The null window takes messages for any
// window of the thread, so it also works after the test window is destroyed.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// INPUT opened on two force-feedback wheels and a plain stick, every report caught.
class Force : public testing::Test {
protected:
    // One window serves the whole suite. It has to exist before the first SetUp, which hands it to
    // setmainwindow and gives it the focus.
    static void SetUpTestSuite() {
        THREAD_init();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "tz2 force test";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, wc.lpszClassName, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                 nullptr, nullptr, nullptr, nullptr);
    }
    // The window is given up as main window before it is destroyed, and the last Pump clears what
    // its destruction leaves in the queue.
    static void TearDownTestSuite() {
        closemainwindow();
        DestroyWindow(window);
        window = nullptr;
        Pump();
    }
    // The order matters: the print and message box hooks and the scripted devices are in place
    // before INPUT_init, so opening sees the scripted devices and its output is caught. The
    // closing Clear then drops everything that opening logged, and each test starts with empty
    // logs.
    void SetUp() override {
        setmainwindow(window, window, 1);
        SetFocus(window);
        Pump();
        PRINT_restore();
        PRINT_init();
        PRINT_enabledevice(1, 0);
        PRINT_setdevice(4, "capture", Trace);
        PRINT_enabledevice(4, 1);
        PRINT_enablechannel(PRINT_INPUT, 1);
        saved_ = SYS_printhook;
        SYS_printhook = Report;
        // Answering IDIGNORE lets the code run on after a failed assertion, so a test can check
        // both the assertion text and the value returned. The hook holds this fixture's pointer
        // and must be removed in TearDown, before the fixture is gone.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& b) {
            asserts_.push_back(b.text);
            return IDIGNORE;
        });
        Dinput_ClearErrors();
        DinputScriptDevice stick = Wheel();
        stick.productName = "stick";
        stick.forceFeedback = false;
        // The position in this list is the device number the tests use: 0 and 1 are wheels, 2 is
        // the stick without force feedback, and 3 is the first invalid number.
        Dinput_SetScriptedDevices({Wheel(), Wheel(), stick});
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(INPUT_init());
        Clear();
    }
    // INPUT is closed first, because the checks that follow are about what closing leaves behind.
    // The live objects must be counted before the scripted devices are replaced by the system's.
    // One test has already called INPUT_restore itself, so a second call has to be harmless.
    void TearDown() override {
        INPUT_restore();
        for (int d = 0; d < INPUT_MAX_DEVICES; ++d) EXPECT_EQ(INPUTdata[d].flags & INPUT_FLAG_FORCEINIT, 0u);
        SYS_removeexitfunc(INPUT_restore);
        EXPECT_EQ(Dinput_LiveObjects(), 0);  // every effect and device let go
        Dinput_ClearErrors();
        Dinput_UseSystemDevices();
        Win_SetMessageBoxHook(nullptr);
        SYS_printhook = saved_;
        PRINT_restore();
        Pump();
    }
    static DinputScriptDevice Wheel() {
        DinputScriptDevice d;
        d.instanceName = d.productName = "wheel";
        // DirectInput keeps the device type in the low byte and the subtype in the next one, hence
        // the shift by 8.
        d.devType = DIDEVTYPE_JOYSTICK | (DIDEVTYPEJOYSTICK_WHEEL << 8);
        d.axisMask = 0x07;
        d.buttons = 32;
        d.forceFeedback = true;
        return d;
    }
    // Gives a valid block from which a test changes only what it is about. Its wave fills the
    // first 16 of the 48 parameter bytes and the rest stay zero, as does the trigger repeat. Later
    // checks rest on these values: gain 50 is sent as 5000 and direction 90 as 9000.
    static INPUTEFFECT Block(int32_t kind = INPUT_EFFECT_SINE, int32_t duration = kEndless) {
        INPUTEFFECT b{};
        b.kind = kind;
        DIPERIODIC wave{5000, 0, 0, 100000};
        std::memcpy(b.params, &wave, sizeof(wave));
        b.duration = duration;
        b.gain = 50;
        b.axes = INPUT_EFFECT_AXIS_XY;
        b.trigger = -1;
        b.direction = 90;
        return b;
    }
    // Called between arranging and acting, so that an exact list holds only the calls of interest.
    // Pointers and references into the call log, such as those from Last, must be fetched again
    // afterwards.
    void Clear() {
        gReports.clear();
        gTrace.clear();
        asserts_.clear();
        calls_.clear();
    }
    // Reduces the log to names in call order, so that one list comparison catches missing,
    // additional and swapped calls alike.
    std::vector<std::string> Calls() const {
        std::vector<std::string> names;
        for (const DinputCall& c : calls_.calls()) names.push_back(c.name);
        return names;
    }
    // Searches from the newest call backwards. Null means that no such call was logged since the
    // last Clear; some tests use that as proof that nothing was sent, the others must rule it out
    // before reading the result.
    const DinputCall* Last(const char* name) const {
        const auto& calls = calls_.calls();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    static inline HWND window;
    CallLog<DinputCall, Dinput_SetCallWatcher> calls_;
    SYS_PRINTHOOK saved_;
    std::vector<std::string> asserts_;
};

using Strings = std::vector<std::string>;

// Covers a first use, a repeated one, a device without force feedback, an invalid number and a
// failed reset. Only the first, and the retry after the failure, may return true.
TEST_F(Force, InitOnlyOnceAndOnlyOnForceDevices) {
    EXPECT_TRUE(INPUT_forceinit(0));
    EXPECT_EQ(Calls().back(), "SendForceFeedbackCommand");
    ASSERT_NE(Last("SendForceFeedbackCommand"), nullptr);
    EXPECT_EQ(Last("SendForceFeedbackCommand")->arg, DWORD(DISFFC_RESET));
    EXPECT_EQ(Last("SendForceFeedbackCommand")->result, DI_OK);
    EXPECT_EQ(gTrace, (Strings{"INPUT_forcereset - Resetting device 0\n"}));
    EXPECT_EQ(INPUTdata[0].flags & INPUT_FLAG_FORCEINIT, uint32_t(INPUT_FLAG_FORCEINIT));

    Clear();
    EXPECT_FALSE(INPUT_forceinit(0));  // already: no second reset
    EXPECT_EQ(Last("SendForceFeedbackCommand"), nullptr);
    EXPECT_FALSE(INPUT_forceinit(2));  // no force feedback
    EXPECT_EQ(Last("SendForceFeedbackCommand"), nullptr);
    EXPECT_TRUE(gReports.empty() && gTrace.empty());

    // An invalid number is treated as a programming error: besides returning false it raises an
    // assertion, which the message box hook catches. A device that merely lacks force feedback is
    // refused silently.
    EXPECT_FALSE(INPUT_forceinit(3));
    EXPECT_EQ(asserts_.size(), 1u);
    ASSERT_FALSE(asserts_.empty());
    EXPECT_NE(asserts_[0].find("INPUT_isvaliddevice(device) != 0"), std::string::npos);

    // A reset that fails leaves the device out of force-feedback use.
    Clear();
    // The failure is set for device 1 and for one call. It is used up by the first attempt, so the
    // second INPUT_forceinit below succeeds, which it could not do if the failed attempt had left
    // the in-use flag set.
    Dinput_InjectError("SendForceFeedbackCommand", 1, DIERR_UNSUPPORTED, 1);
    EXPECT_FALSE(INPUT_forceinit(1));
    EXPECT_EQ(gTrace, (Strings{"INPUT_forcereset - Resetting device 1\n",
                               "INPUT_forceinit - SendForceFeedbackCommand failed, DIERR_UNSUPPORTED\n"}));
    EXPECT_EQ(INPUTdata[1].flags & INPUT_FLAG_FORCEINIT, 0u);
    EXPECT_TRUE(INPUT_forceinit(1));
}

// Follows one endless effect through creation, loading, playing and stopping, then sets a finite
// effect and invalid handles against it.
TEST_F(Force, EffectGoesFromCreationToPlayAndStop) {
    ASSERT_TRUE(INPUT_forceinit(0));
    Clear();
    INPUTEFFECT b = Block();
    int fx = INPUT_effectcreate(0, &b);
    EXPECT_EQ(fx, 0);
    // Created, then taken off the device until loaded.
    EXPECT_EQ(Calls(), (Strings{"CreateEffect", "Unload"}));
    // This refers into the log, so all checks on it come before the next Clear.
    const DinputCall& made = calls_.calls()[0];
    EXPECT_TRUE(made.kind == GUID_Sine);
    EXPECT_EQ(made.device, 0);
    EXPECT_EQ(made.params.flags, DWORD(DIEFF_POLAR | DIEFF_OBJECTOFFSETS));
    // The block's units are converted on creation. Duration -1 becomes 0xFFFFFFFF, gain 50 percent
    // becomes 5000 on DirectInput's scale of 10000, and trigger -1 becomes DIEB_NOTRIGGER.
    EXPECT_EQ(made.params.duration, 0xFFFFFFFFu);
    EXPECT_EQ(made.params.samplePeriod, 2000u);
    EXPECT_EQ(made.params.gain, 5000u);
    EXPECT_EQ(made.params.triggerButton, DWORD(DIEB_NOTRIGGER));
    EXPECT_EQ(made.params.axes, (std::vector<DWORD>{DIJOFS_X, DIJOFS_Y}));
    // Directions are sent in hundredths of a degree, so 90 gives 9000. In polar form the angle
    // stands in the first entry and the second is zero, although the effect has two axes.
    EXPECT_EQ(made.params.direction, (std::vector<LONG>{9000, 0}));
    // The size sent depends on the kind: a periodic effect passes the 16 bytes of DIPERIODIC, not
    // the block's whole 48.
    ASSERT_EQ(made.params.typeSpecific.size(), 16u);
    EXPECT_EQ(std::memcmp(made.params.typeSpecific.data(), b.params, 16), 0);
    EXPECT_FALSE(made.params.hasEnvelope);
    EXPECT_EQ(gTrace, (Strings{"INPUT_effectcreate - effect created\n"}));
    EXPECT_TRUE(gReports.empty());

    Clear();
    INPUT_effectload(fx);
    // A second load still calls Download, as the call list below shows. It is not an error and
    // leaves a trace instead of a report.
    INPUT_effectload(fx);
    EXPECT_EQ(gTrace, (Strings{"INPUT_effectload - already loaded\n"}));
    EXPECT_EQ(INPUT_effectisplaying(fx), 0);
    INPUT_effectplay(fx);
    ASSERT_NE(Last("Start"), nullptr);
    // One iteration is enough even for an endless effect, because its duration is already
    // infinite.
    EXPECT_EQ(Last("Start")->arg, 1u);  // one iteration
    EXPECT_EQ(INPUT_effectisplaying(fx), 1);
    INPUT_effectstop(fx);
    EXPECT_EQ(INPUT_effectisplaying(fx), 0);
    EXPECT_EQ(Calls(), (Strings{"Download", "Download", "Start", "Stop"}));

    // A finite effect never counts as playing.
    INPUTEFFECT finite = Block(INPUT_EFFECT_SINE, 200000);
    int other = INPUT_effectcreate(0, &finite);
    EXPECT_EQ(other, 1);
    // Played without a load first: IDirectInputEffect::Start downloads an effect that is not yet
    // on the device.
    INPUT_effectplay(other);
    EXPECT_EQ(INPUT_effectisplaying(other), 0);
    // Asking about a handle outside the table gives 0 and prints nothing, unlike the calls in the
    // loop below, which each report it.
    EXPECT_EQ(INPUT_effectisplaying(-1), 0);
    EXPECT_EQ(INPUT_effectisplaying(32), 0);

    Clear();
    // Three ways to be invalid: below the table, inside it but not in use (slots 0 and 1 are
    // taken), and just past its end. Three handles times five calls give the 15 reports; the text
    // is compared for the first handle only.
    for (int bad : {-1, 2, 32}) {
        INPUT_effectload(bad);
        INPUT_effectunload(bad);
        INPUT_effectplay(bad);
        INPUT_effectstop(bad);
        EXPECT_FALSE(INPUT_effectmodify(bad, INPUT_MODIFY_PLAY, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    EXPECT_TRUE(calls_.calls().empty());
    ASSERT_EQ(gReports.size(), 15u);
    EXPECT_EQ(Strings(gReports.begin(), gReports.begin() + 5),
              (Strings{"INPUT_effectload - Invalid effect handle.", "INPUT_effectunload - Invalid effect handle.",
                       "INPUT_effectplay - Invalid effect handle.", "INPUT_effectstop - Invalid effect handle.",
                       "INPUT_effectmodify - Invalid effect handle."}));
}

// An odd value in the block draws a warning but does not stop creation, and the value goes on to
// the device converted but not limited. Gain 150, for instance, is sent as 15000 and direction 400
// as 40000.
TEST_F(Force, CreationWarningsAndWhatTheEffectGets) {
    ASSERT_TRUE(INPUT_forceinit(0));
    struct Case {
        const char* what;
        std::function<void(INPUTEFFECT&)> change;
        Strings reports;
        std::function<void(const DinputEffectParams&)> check;
    };
    // Each entry changes the standard block, then gives the exact reports expected and a check on
    // the parameters that reached CreateEffect. An empty report list means that the value must
    // pass without a warning.
    const Case cases[] = {
        {"gain 150", [](INPUTEFFECT& b) { b.gain = 150; },
         {"INPUT_effectcreate - Invalid gain, 150, must be between 0 and 100 percent\n"},
         [](const DinputEffectParams& p) { EXPECT_EQ(p.gain, 15000u); }},
        {"axes 7", [](INPUTEFFECT& b) { b.axes = 7; }, {"INPUT_effectcreate - Invalid axis 0x7\n"},
         [](const DinputEffectParams& p) { EXPECT_EQ(p.axes, (std::vector<DWORD>{DIJOFS_X, DIJOFS_Y})); }},
        {"axis X", [](INPUTEFFECT& b) { b.axes = INPUT_EFFECT_AXIS_X; }, {},
         [](const DinputEffectParams& p) { EXPECT_EQ(p.axes, (std::vector<DWORD>{DIJOFS_X})); }},
        {"axis Y", [](INPUTEFFECT& b) { b.axes = INPUT_EFFECT_AXIS_Y; }, {},
         [](const DinputEffectParams& p) { EXPECT_EQ(p.axes, (std::vector<DWORD>{DIJOFS_Y})); }},
        {"trigger 31", [](INPUTEFFECT& b) { b.trigger = 31; },
         {"INPUT_effectcreate - Invalid trigger button, 31, must be between 0 and 31\n"},
         [](const DinputEffectParams& p) { EXPECT_EQ(p.triggerButton, DWORD(DIJOFS_BUTTON0 + 31)); }},
        {"trigger 0 repeating", [](INPUTEFFECT& b) { b.trigger = 0, b.repeat = 250000; }, {},
         [](const DinputEffectParams& p) {
             EXPECT_EQ(p.triggerButton, DWORD(DIJOFS_BUTTON0));
             EXPECT_EQ(p.triggerRepeatInterval, 250000u);
         }},
        {"direction 400", [](INPUTEFFECT& b) { b.direction = 400; },
         {"INPUT_effectcreate - Invalid direction, 400, must be between 0 and 360 degrees\n"},
         [](const DinputEffectParams& p) { EXPECT_EQ(p.direction[0], 40000); }},
        {"spring on two axes", [](INPUTEFFECT& b) { b.kind = INPUT_EFFECT_SPRING2, b.direction = 0; }, {},
         [](const DinputEffectParams& p) {
             // Two conditions, one per axis, at 24 bytes each. The block asked for direction 0,
             // yet 9000 is sent, so this kind sets its own direction.
             EXPECT_EQ(p.typeSpecific.size(), 48u);
             EXPECT_EQ(p.direction[0], 9000);
         }},
        {"constant", [](INPUTEFFECT& b) { b.kind = INPUT_EFFECT_CONSTANT; }, {},
         [](const DinputEffectParams& p) { EXPECT_EQ(p.typeSpecific.size(), 4u); }},
        {"friction", [](INPUTEFFECT& b) { b.kind = INPUT_EFFECT_FRICTION; }, {},
         [](const DinputEffectParams& p) { EXPECT_EQ(p.typeSpecific.size(), 24u); }},
    };
    // The effects made here are not released between cases. The ten of them fit in the table of
    // 32, and TearDown checks that closing INPUT frees them.
    for (const Case& c : cases) {
        Clear();
        INPUTEFFECT b = Block();
        c.change(b);
        int fx = INPUT_effectcreate(0, &b);
        EXPECT_GE(fx, 0) << c.what;
        EXPECT_EQ(gReports, c.reports) << c.what;
        ASSERT_NE(Last("CreateEffect"), nullptr);
        EXPECT_EQ(Last("CreateEffect")->result, DI_OK) << c.what;
        c.check(Last("CreateEffect")->params);
    }
}

// A slot is claimed from a table of fixed size, so a creation that fails must return the slot and
// release any object made. The live object count and the next handle given out show both.
TEST_F(Force, FailedCreationsGiveTheirRecordBack) {
    INPUTEFFECT b = Block();
    // Device 0 exists but is not yet in force-feedback use, while 7 is no device at all; each has
    // its own report.
    EXPECT_EQ(INPUT_effectcreate(0, &b), -1);
    EXPECT_EQ(INPUT_effectcreate(7, &b), -1);
    EXPECT_EQ(gReports, (Strings{"INPUT_effectcreate - Device not initialized with INPUT_forceinit\n",
                                 "INPUT_effectcreate - Invalid device\n"}));
    ASSERT_TRUE(INPUT_forceinit(0));
    // Taken after INPUT_forceinit, so that the count covers the open devices and a case is charged
    // only with what it leaves behind itself.
    int live = Dinput_LiveObjects();

    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t kind;
        std::string report;
    };
    // DI_NOEFFECT is a success code, so a plain FAILED test would let that case through. The case
    // that unacquires the device has to stay last, because the device remains unacquired until the
    // loop is over.
    const Case cases[] = {
        {"kind 13", [] {}, 13, "INPUT_effectcreate - bad effect type\n"},
        {"kind -1", [] {}, -1, "INPUT_effectcreate - bad effect type\n"},
        {"device full", [] { Dinput_InjectError("CreateEffect", 0, DIERR_DEVICEFULL); }, INPUT_EFFECT_SINE,
         "INPUT_effectcreate - effect not created, DIERR_DEVICEFULL\n"},
        {"bad parameters", [] { Dinput_InjectError("CreateEffect", 0, DIERR_INVALIDPARAM); }, INPUT_EFFECT_SINE,
         "INPUT_effectcreate - effect not created, DIERR_INVALIDPARAM\n"},
        {"not registered", [] { Dinput_InjectError("CreateEffect", 0, DIERR_DEVICENOTREG); }, INPUT_EFFECT_SINE,
         "INPUT_effectcreate - effect not created, DIERR_DEVICENOTREG\n"},
        {"not exclusive", [] { Dinput_InjectError("CreateEffect", 0, DI_NOEFFECT); }, INPUT_EFFECT_SINE,
         "INPUT_effectcreate - effect not created, device not acquired in exclusive mode.\n"},
        {"input lost", [] { Dinput_InjectError("CreateEffect", 0, DIERR_INPUTLOST); }, INPUT_EFFECT_SINE,
         "INPUT_effectcreate - error: DIERR_INPUTLOST\n"},
        // Made but not downloaded: the object made is let go with the record.
        {"device let go", [] { INPUTdata[0].handle->Unacquire(); }, INPUT_EFFECT_SINE,
         "INPUT_effectcreate - error: effect not loaded\n"},
    };
    for (const Case& c : cases) {
        Clear();
        c.arrange();
        b.kind = c.kind;
        EXPECT_EQ(INPUT_effectcreate(0, &b), -1) << c.what;
        EXPECT_EQ(gReports, Strings{c.report}) << c.what;
        EXPECT_EQ(Dinput_LiveObjects(), live) << c.what;
    }
    // Undoes the last case; without it the creation below would fail in the same way.
    INPUTdata[0].handle->Acquire();
    b.kind = INPUT_EFFECT_SINE;
    EXPECT_EQ(INPUT_effectcreate(0, &b), 0);  // the first record is still free

    // The table holds 32 effects, over every device.
    ASSERT_TRUE(INPUT_forceinit(1));
    // Slot 0 was taken just above, so this fills 1 to 31 in order. Alternating between the two
    // devices shows that the numbering and the limit are shared, not kept per device.
    for (int n = 1; n < INPUT_MAX_EFFECTS; ++n) EXPECT_EQ(INPUT_effectcreate(n % 2, &b), n);
    Clear();
    EXPECT_EQ(INPUT_effectcreate(1, &b), -1);
    EXPECT_EQ(gReports, (Strings{"INPUT_effectcreate - Reached hardcoded limit of 32 effects."}));
    // The limit is found before the device is asked, so no object is made that would have to be
    // released.
    EXPECT_EQ(Last("CreateEffect"), nullptr);
}

// INPUT_effectmodify compares the given values with those the effect already has and sends the
// parts that differ. Its mode then decides separately about playing or stopping, and the return
// value speaks of the sending alone.
TEST_F(Force, ModifySendsOnlyWhatChanged) {
    ASSERT_TRUE(INPUT_forceinit(0));
    INPUTEFFECT endless = Block();
    INPUTEFFECT finite = Block(INPUT_EFFECT_SINE, 300000);
    int fx = INPUT_effectcreate(0, &endless);
    int shortfx = INPUT_effectcreate(0, &finite);
    INPUT_effectload(fx);
    INPUT_effectplay(fx);
    ASSERT_EQ(INPUT_effectisplaying(fx), 1);

    // Nothing new for an endless effect already playing: no call at all.
    Clear();
    // These equal what Block put in, and the parameters are the block's own bytes. Non-null
    // pointers alone therefore do not count as a change.
    int32_t sameGain = 50, sameDirection = 90;
    EXPECT_FALSE(INPUT_effectmodify(fx, INPUT_MODIFY_PLAY, endless.params, nullptr, &sameGain, nullptr,
                                    &sameDirection, nullptr));
    EXPECT_TRUE(calls_.calls().empty());
    // Mode 2 without a change does nothing either; mode 3 stops; mode 1 starts again.
    EXPECT_FALSE(INPUT_effectmodify(fx, INPUT_MODIFY_PLAYCHANGED, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // False here does not mean that nothing happened: the effect is stopped, and started again by
    // the next call, but no parameters were sent.
    EXPECT_FALSE(INPUT_effectmodify(fx, INPUT_MODIFY_STOP, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(INPUT_effectisplaying(fx), 0);
    EXPECT_FALSE(INPUT_effectmodify(fx, INPUT_MODIFY_PLAY, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(Calls(), (Strings{"Stop", "Start"}));

    // A changed gain on a finite effect in mode 2: the gain alone is sent, then it starts.
    Clear();
    int32_t gain = 80;
    EXPECT_TRUE(INPUT_effectmodify(shortfx, INPUT_MODIFY_PLAYCHANGED, nullptr, nullptr, &gain, nullptr, nullptr, nullptr));
    EXPECT_EQ(Calls(), (Strings{"SetParameters", "Start"}));
    // The flags name the gain and nothing else, so the device is not given the unchanged parts
    // again. Starting is a call of its own.
    EXPECT_EQ(calls_.calls()[0].arg, DWORD(DIEP_GAIN));
    EXPECT_EQ(calls_.calls()[0].params.gain, 8000u);

    // Durations above 1.5 s come back lowered.
    Clear();
    // 2000000 microseconds is 2 s, over the limit of 1.5 s, so both the caller's variable and the
    // device get 1500000.
    int32_t duration = 2000000;
    EXPECT_TRUE(INPUT_effectmodify(shortfx, INPUT_MODIFY_STOP, nullptr, &duration, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(duration, 1500000);
    EXPECT_EQ(Calls(), (Strings{"SetParameters", "Stop"}));
    EXPECT_EQ(calls_.calls()[0].arg, DWORD(DIEP_DURATION));
    EXPECT_EQ(calls_.calls()[0].params.duration, 1500000u);
    Clear();
    // The variable now holds 1500000, which is what the effect already has, so nothing is sent.
    // Mode 0 is none of the three modes and serves here to ask for the change alone.
    EXPECT_FALSE(INPUT_effectmodify(shortfx, 0, nullptr, &duration, nullptr, nullptr, nullptr, nullptr));
    int32_t endlessDuration = kEndless;
    // As a signed number -1 lies below the limit, so endless is not lowered and goes out as
    // 0xFFFFFFFF.
    EXPECT_TRUE(INPUT_effectmodify(shortfx, 0, nullptr, &endlessDuration, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(endlessDuration, kEndless);
    EXPECT_EQ(calls_.calls().back().params.duration, 0xFFFFFFFFu);

    // New parameters, a direction, an envelope, and a trigger (always sent), each with its part.
    Clear();
    DIPERIODIC wave{9000, 0, 0, 50000};
    uint8_t params[48] = {};
    std::memcpy(params, &wave, sizeof(wave));
    int32_t direction = 180, trigger = 3;
    INPUTENVELOPE envelope{1000, 20000, 3000, 40000};
    EXPECT_TRUE(INPUT_effectmodify(fx, 0, params, nullptr, nullptr, &trigger, &direction, &envelope));
    const DinputCall* set = Last("SetParameters");
    ASSERT_NE(set, nullptr);
    // Four values given, four flags set: each part has its own DIEP_ bit, and gain and duration,
    // passed as null, have none.
    EXPECT_EQ(set->arg, DWORD(DIEP_TYPESPECIFICPARAMS | DIEP_TRIGGERBUTTON | DIEP_DIRECTION | DIEP_ENVELOPE));
    EXPECT_EQ(std::memcmp(set->params.typeSpecific.data(), &wave, sizeof(wave)), 0);
    EXPECT_EQ(set->params.triggerButton, DWORD(DIJOFS_BUTTON0 + 3));
    EXPECT_EQ(set->params.direction, (std::vector<LONG>{18000, 0}));
    ASSERT_TRUE(set->params.hasEnvelope);
    EXPECT_EQ(set->params.envelope.dwAttackLevel, 1000u);
    EXPECT_EQ(set->params.envelope.dwFadeTime, 40000u);
    Clear();
    // The same values again: parameters, direction and envelope are recognised as unchanged. The
    // trigger is sent regardless, so a call that passes a trigger returns true even when it
    // repeats the old one.
    EXPECT_TRUE(INPUT_effectmodify(fx, 0, params, nullptr, nullptr, &trigger, &direction, &envelope));
    EXPECT_EQ(Last("SetParameters")->arg, DWORD(DIEP_TRIGGERBUTTON));
    EXPECT_TRUE(gReports.empty());

    // Out-of-range values warn and are still sent.
    Clear();
    // Each value lies just outside its range. The reports come in the order in which the values
    // are checked, direction before gain before trigger, which is not the order of the arguments.
    int32_t badGain = -5, badTrigger = 31, badDirection = 361;
    EXPECT_TRUE(INPUT_effectmodify(fx, 0, nullptr, nullptr, &badGain, &badTrigger, &badDirection, nullptr));
    EXPECT_EQ(gReports,
              (Strings{"INPUT_effectcreate - Invalid direction, 361, must be between 0 and 360 degrees\n",
                       "INPUT_effectcreate - Invalid gain, -5, must be between 0 and 100 percent\n",
                       "INPUT_effectcreate - Invalid trigger button, 31, must be between -1 and 30\n"}));
}

// Some failures of SetParameters are reported and others only traced, and each case expects text
// in exactly one of the two logs. The failure does not end the call: the stop asked for still
// follows.
TEST_F(Force, ModifyFailuresAreReportedByKind) {
    ASSERT_TRUE(INPUT_forceinit(0));
    INPUTEFFECT b = Block();
    int fx = INPUT_effectcreate(0, &b);
    struct Case {
        HRESULT result;
        std::string report, trace;
    };
    // DIERR_GENERIC has the value 0x80004005 and stands for codes without a name of their own in
    // the message, which are printed as UNKNOWN with the number.
    const Case cases[] = {
        {DIERR_INPUTLOST, "INPUT_effectmodify - DIERR_INPUTLOST", ""},
        {DIERR_INCOMPLETEEFFECT, "INPUT_effectmodify - DIERR_INCOMPLETEEFFECT effect(0)\n", ""},
        {DIERR_EFFECTPLAYING, "", "INPUT_effectmodify - DIERR_EFFECTPLAYING effect(0)\n"},
        {DIERR_NOTINITIALIZED, "INPUT_effectmodify - DIERR_NOTINITIALIZED effect(0)\n", ""},
        {DIERR_INVALIDPARAM, "INPUT_effectmodify - DIERR_INVALIDPARAM effect(0)\n", ""},
        {DIERR_GENERIC, "", "INPUT_effectmodify - Problem modifying parameters of effect(0) : UNKNOWN 0x80004005\n"},
    };
    int32_t gain = 10;
    for (const Case& c : cases) {
        Clear();
        Dinput_InjectError("SetParameters", 0, c.result);
        // The gain must differ in each case, running from 11 to 16. A repeated value would not be
        // sent, and the injected failure would never be met.
        ++gain;
        // True although SetParameters fails: the result says that changes were sent, not that the
        // device took them.
        EXPECT_TRUE(INPUT_effectmodify(fx, INPUT_MODIFY_STOP, nullptr, nullptr, &gain, nullptr, nullptr, nullptr));
        EXPECT_EQ(gReports, c.report.empty() ? Strings{} : Strings{c.report}) << c.result;
        EXPECT_EQ(gTrace, c.trace.empty() ? Strings{} : Strings{c.trace}) << c.result;
        EXPECT_EQ(Calls(), (Strings{"SetParameters", "Stop"}));
    }
}

TEST_F(Force, StopAllClearsEveryPlayingFlag) {
    ASSERT_TRUE(INPUT_forceinit(0));
    ASSERT_TRUE(INPUT_forceinit(1));
    INPUTEFFECT b = Block();
    int a = INPUT_effectcreate(0, &b), c = INPUT_effectcreate(1, &b);
    // The second pass makes the command fail. The flags are cleared all the same, and the failure
    // is only traced.
    for (HRESULT result : {DI_OK, DIERR_UNSUPPORTED}) {
        INPUT_effectplay(a);
        INPUT_effectplay(c);
        ASSERT_EQ(INPUT_effectisplaying(a) + INPUT_effectisplaying(c), 2);
        Clear();
        if (result != DI_OK) Dinput_InjectError("SendForceFeedbackCommand", 0, result);
        INPUT_forcestopalleffects(0);
        EXPECT_EQ(INPUT_effectisplaying(a), 0);
        EXPECT_EQ(INPUT_effectisplaying(c), 0);  // another device's too
        EXPECT_EQ(Last("SendForceFeedbackCommand")->arg, DWORD(DISFFC_STOPALL));
        EXPECT_EQ(gTrace, result == DI_OK ? Strings{}
                                          : Strings{"INPUT_forcestopalleffects - Error sending forcefeedback "
                                                    "command, DIERR_UNSUPPORTED\n"});
    }
}

// Resetting a device releases the effects made on it and frees their slots, while another device's
// effects must live on.
TEST_F(Force, ResetReleasesTheDevicesEffects) {
    ASSERT_TRUE(INPUT_forceinit(0));
    ASSERT_TRUE(INPUT_forceinit(1));
    int before = Dinput_LiveObjects();
    INPUTEFFECT b = Block();
    int a = INPUT_effectcreate(0, &b), a2 = INPUT_effectcreate(0, &b), keep = INPUT_effectcreate(1, &b);
    EXPECT_EQ(Dinput_LiveObjects(), before + 3);
    Clear();
    EXPECT_TRUE(INPUT_forcereset(0));
    // Of the three effects, the two on device 0 are gone and the one on device 1 remains.
    EXPECT_EQ(Dinput_LiveObjects(), before + 1);
    // The old handles are now refused, which gives exactly two reports for three calls; the third
    // effect still plays.
    INPUT_effectplay(a);
    INPUT_effectplay(a2);
    INPUT_effectplay(keep);
    EXPECT_EQ(gReports, (Strings{"INPUT_effectplay - Invalid effect handle.", "INPUT_effectplay - Invalid effect handle."}));
    EXPECT_EQ(INPUT_effectisplaying(keep), 1);
    // The lowest free slot is given out first, so the new effect gets the number of the first one
    // released. A handle kept across a reset can thus come to mean a different effect.
    EXPECT_EQ(INPUT_effectcreate(0, &b), a);  // its records are free again

    // Restoring a device resets it and takes it out of use; without INPUT nothing is touched.
    Clear();
    INPUT_forcerestore(1);
    EXPECT_EQ(INPUTdata[1].flags & INPUT_FLAG_FORCEINIT, 0u);
    EXPECT_EQ(gTrace, (Strings{"INPUT_forcereset - Resetting device 1\n"}));
    INPUT_forcerestore(5);
    EXPECT_EQ(gReports, (Strings{"INPUT_forcerestore - Invalid device\n"}));
    // Closes INPUT early, so that the next call meets a library that is not running. The logs are
    // not cleared in between, which is why its report is the second one.
    INPUT_restore();
    INPUT_forcerestore(0);
    EXPECT_EQ(gReports[1], "INPUT_forcerestore - INPUT library not initialized, call INPUT_init.\n");
}

// Runs each device command through the same three refusals, then checks what the accepted ones
// send.
TEST_F(Force, DeviceCommandsCheckTheirDevice) {
    struct Command {
        const char* name;
        // A plain function pointer suffices: the lambdas below capture nothing and only supply the
        // second argument that two of the commands need.
        void (*run)(int device);
    };
    const Command commands[] = {
        {"INPUT_forcepause", INPUT_forcepause},
        {"INPUT_forceunpause", INPUT_forceunpause},
        {"INPUT_forceenable", INPUT_forceenable},
        {"INPUT_forcedisable", INPUT_forcedisable},
        {"INPUT_forcestopalleffects", INPUT_forcestopalleffects},
        {"INPUT_forceautocenter", [](int d) { INPUT_forceautocenter(d, 1); }},
        {"INPUT_forcesetgain", [](int d) { INPUT_forcesetgain(d, 50); }},
    };
    // Only device 1 is put into use. That leaves 0 as a valid device not in use, with -1 and 3 on
    // either side of the range.
    ASSERT_TRUE(INPUT_forceinit(1));
    for (const Command& c : commands) {
        Clear();
        c.run(-1);
        c.run(3);
        c.run(0);
        std::string name = c.name;
        EXPECT_EQ(gReports, (Strings{name + " - Invalid device\n", name + " - Invalid device\n",
                                     name + " - Device not initialized with INPUT_forceinit\n"}));
        EXPECT_TRUE(calls_.calls().empty()) << name;
        Clear();
        c.run(1);
        EXPECT_TRUE(gReports.empty()) << name << ": " << (gReports.empty() ? "" : gReports[0]);
    }

    const std::pair<void (*)(int), DWORD> sent[] = {
        {INPUT_forcepause, DISFFC_PAUSE},
        {INPUT_forceunpause, DISFFC_CONTINUE},
        {INPUT_forceenable, DISFFC_SETACTUATORSON},
        {INPUT_forcedisable, DISFFC_SETACTUATORSOFF},
    };
    for (const auto& [run, command] : sent) {
        Clear();
        run(1);
        EXPECT_EQ(Calls(), Strings{"SendForceFeedbackCommand"});
        EXPECT_EQ(calls_.calls()[0].arg, command);
    }
    Clear();
    // The failure is set for two calls, one for each of the commands below.
    Dinput_InjectError("SendForceFeedbackCommand", 1, DIERR_UNSUPPORTED, 2);
    INPUT_forcepause(1);
    INPUT_forceenable(1);
    EXPECT_EQ(gReports, (Strings{"INPUT_forcepause - SendForceFeedbackCommand failed DIERR_UNSUPPORTED\n",
                                 "INPUT_forceenable - SendForceFeedbackCommand failed, DIERR_UNSUPPORTED\n"}));

    Clear();
    INPUT_forceautocenter(1, 0);
    ASSERT_EQ(Calls(), Strings{"SetProperty"});
    EXPECT_EQ(calls_.calls()[0].arg, DWORD(DIPROP_AUTOCENTER));
    EXPECT_EQ(calls_.calls()[0].value, DWORD(DIPROPAUTOCENTER_OFF));
    Dinput_InjectError("SetProperty", 1, DIERR_UNSUPPORTED);
    // Any nonzero value means on, so 5 is sent as DIPROPAUTOCENTER_ON. The value is logged even
    // though the call fails.
    INPUT_forceautocenter(1, 5);
    EXPECT_EQ(calls_.calls().back().value, DWORD(DIPROPAUTOCENTER_ON));
    EXPECT_EQ(gReports, (Strings{"INPUT_forceautocenter - SetProperty failed, DIERR_UNSUPPORTED\n"}));
}

// The device gain is limited to 0 to 100 percent before it is multiplied by 100, unlike an
// effect's gain, which is only warned about. So 150 gives 10000, -3 gives 0 and 42 gives 4200.
TEST_F(Force, GainSetsTheDeviceAroundReloadedEffects) {
    ASSERT_TRUE(INPUT_forceinit(0));
    ASSERT_TRUE(INPUT_forceinit(1));
    INPUTEFFECT b = Block();
    int a = INPUT_effectcreate(0, &b), c = INPUT_effectcreate(1, &b);
    // Only the first effect is loaded, yet both are unloaded and downloaded below, so afterwards
    // the second is on its device too.
    INPUT_effectload(a);
    const std::pair<int, DWORD> gains[] = {{150, 10000}, {-3, 0}, {42, 4200}};
    for (const auto& [percent, gain] : gains) {
        Clear();
        INPUT_forcesetgain(0, percent);
        // Every effect of every device goes off and on again around the change.
        EXPECT_EQ(Calls(), (Strings{"Unload", "Unload", "SetProperty", "Download", "Download"}));
        // The effects come back in the order in which they were taken off.
        EXPECT_EQ(calls_.calls()[0].effect, calls_.calls()[3].effect);
        EXPECT_EQ(calls_.calls()[2].arg, DWORD(DIPROP_FFGAIN));
        EXPECT_EQ(calls_.calls()[2].value, gain);
        EXPECT_EQ(gTrace, Strings{"gain reset to " + std::to_string(gain) + "\n"});
    }
    Clear();
    Dinput_InjectError("SetProperty", 0, DIERR_INVALIDPARAM);
    INPUT_forcesetgain(0, 10);
    EXPECT_EQ(gReports, (Strings{"BUG: Couldn't set GAIN on device 0, DIERR_INVALIDPARAM"}));
    EXPECT_GE(c, 0);
}

// Commands, downloads and starts get one more try after acquiring the device again; the
// other calls report at once.
TEST_F(Force, LostDevicesAreAcquiredAgainOnce) {
    ASSERT_TRUE(INPUT_forceinit(0));
    INPUTEFFECT b = Block();
    int fx = INPUT_effectcreate(0, &b);
    struct Wrapped {
        const char* call;
        std::function<void()> run;
        std::string failure;  // reported or traced when the second try is not made
    };
    // For each call that is tried again, the way to cause it and the start of its failure text.
    // The error name is left off here because it is added in the comparison below.
    const Wrapped wrapped[] = {
        {"SendForceFeedbackCommand", [] { INPUT_forceunpause(0); },
         "INPUT_forceunpause - SendForceFeedbackCommand failed, "},
        {"Download", [fx] { INPUT_effectload(fx); }, "INPUT_effectload - not loaded, "},
        {"Start", [fx] { INPUT_effectplay(fx); }, "INPUT_effectplay - Error "},
    };
    for (const Wrapped& w : wrapped) {
        for (HRESULT lost : {DIERR_NOTACQUIRED, DIERR_INPUTLOST, DIERR_NOTEXCLUSIVEACQUIRED}) {
            // Starts each round with the effect off the device. Otherwise a download would find it
            // already loaded and leave a trace, where the check expects none. Clear follows so
            // that this Unload is not in the list.
            INPUT_effectunload(fx);
            Clear();
            // The failure applies to one call, so the second try succeeds and the caller notices
            // nothing.
            Dinput_InjectError(w.call, 0, lost);
            w.run();
            EXPECT_EQ(Calls(), (Strings{w.call, "Acquire", w.call})) << w.call << " " << lost;
            EXPECT_EQ(calls_.calls().back().result, DI_OK) << w.call;
            EXPECT_TRUE(gReports.empty() && gTrace.empty()) << w.call;
        }
        // The acquisition fails too: no second try.
        INPUT_effectunload(fx);
        Clear();
        Dinput_InjectError(w.call, 0, DIERR_INPUTLOST);
        Dinput_InjectError("Acquire", 0, DIERR_OTHERAPPHASPRIO);
        w.run();
        EXPECT_EQ(Calls(), (Strings{w.call, "Acquire"})) << w.call;
        // Some of these failures are reported and others traced, so both logs are joined before
        // comparing. The text must name the first error, DIERR_INPUTLOST, and not the one from the
        // failed Acquire.
        Strings all = gReports;
        all.insert(all.end(), gTrace.begin(), gTrace.end());
        EXPECT_EQ(all, Strings{w.failure + "DIERR_INPUTLOST\n"}) << w.call;
    }

    // Stops, unloads and changes are not tried again.
    Clear();
    Dinput_InjectError("Stop", 0, DIERR_INPUTLOST);
    INPUT_effectstop(fx);
    Dinput_InjectError("Unload", 0, DIERR_NOTACQUIRED);
    INPUT_effectunload(fx);
    EXPECT_EQ(Calls(), (Strings{"Stop", "Unload"}));
    EXPECT_EQ(gTrace, (Strings{"INPUT_effectstop - Error stopping effect DIERR_INPUTLOST\n",
                               "INPUT_effectunload - Error DIERR_NOTACQUIRED\n"}));

    // The autocentre property is the other way round: let go of the device and set it again.
    Clear();
    // DirectInput refuses this property with DIERR_ACQUIRED while the device is acquired, so
    // acquiring it again would not help here.
    Dinput_InjectError("SetProperty", 0, DIERR_ACQUIRED);
    INPUT_forceautocenter(0, 1);
    EXPECT_EQ(Calls(), (Strings{"SetProperty", "Unacquire", "SetProperty"}));
    EXPECT_TRUE(gReports.empty());
}

}  // namespace inputforce_test
