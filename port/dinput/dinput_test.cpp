/*
 * Exercises the input-device layer against scripted devices and, in one test, the system keyboard
 * and mouse. The base fixture sets up a window, opens devices through a fresh interface each time
 * and releases them at the end; the derived fixture adds force-feedback effects on top of that.
 * Device sets and injected errors are global to the layer, so a test installs its set before it
 * opens anything, and teardown puts the system devices back. Many checks depend on the state the
 * line before left behind (acquired or not, downloaded or not), so statements within a test can't
 * be reordered freely.
 */
#include "port/dinput/dinput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/win/clock.h"
#include "port/win/window.h"
#include "tests/support/calllog.h"

namespace dinput_test {

// An interface and the device made from it, kept together so that teardown can release the device
// first and then its interface. Either may be null.
struct Opened {
    IDirectInputA* di = nullptr;
    IDirectInputDevice2A* dev = nullptr;
};

// ref is the vector that Enumerate passes in. Each instance is copied out, so the list stays
// usable after the walk, and the walk is never cut short.
BOOL Collect(const DIDEVICEINSTANCEA* inst, void* ref) {
    static_cast<std::vector<DIDEVICEINSTANCEA>*>(ref)->push_back(*inst);
    return DIENUM_CONTINUE;
}

// Every device opened through Open is owned by the fixture; a test that creates an interface
// itself hands it over by adding it to opened_.
class Dinput : public testing::Test {
protected:
    void SetUp() override {
        // Errors injected earlier would otherwise fail the first calls of this test.
        Dinput_ClearErrors();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "dinput test";
        RegisterClassA(&wc);
        // The window is there for the cooperative-level calls, which refuse an exclusive
        // foreground request without one.
        window_ = CreateWindowExA(0, "dinput test", "dinput test", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    }
    void TearDown() override {
        for (Opened& o : opened_) {
            if (o.dev) o.dev->Release();
            if (o.di) o.di->Release();
        }
        // Comes after the releases, so a reference that a test or the layer forgot to give back
        // shows up here as a count above zero.
        EXPECT_EQ(Dinput_LiveObjects(), 0);
        Dinput_ClearErrors();
        // The scripted set outlives the interfaces that saw it, so it is dropped here and not left
        // for the next test.
        Dinput_UseSystemDevices();
        DestroyWindow(window_);
        MSG m;
        // Empties the message queue, so that nothing posted for this window is met by the next
        // test.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    std::vector<DIDEVICEINSTANCEA> Enumerate(IDirectInputA* di, DWORD type = 0, DWORD flags = DIEDFL_ATTACHEDONLY) {
        std::vector<DIDEVICEINSTANCEA> list;
        EXPECT_EQ(di->EnumDevices(type, Collect, &list, flags), DI_OK);
        return list;
    }
    // Creates the device set's device `index` with a format set; acquired unless told not to.
    IDirectInputDevice2A* Open(int index, const DIDATAFORMAT* format, bool acquire = true) {
        Opened o;
        EXPECT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION_7, &o.di, nullptr), DI_OK);
        // The index counts within the full attached list, which for a scripted set is the order of
        // the script. It therefore equals the device number that error injection and the recorded
        // calls use.
        auto list = Enumerate(o.di);
        EXPECT_LT(index, int(list.size()));
        EXPECT_EQ(o.di->CreateDevice(list[size_t(index)].guidInstance, &o.dev, nullptr), DI_OK);
        EXPECT_EQ(o.dev->SetDataFormat(format), DI_OK);
        // Tests that change the cooperative level pass false, because that call is refused once
        // the device is acquired.
        if (acquire) {
            EXPECT_EQ(o.dev->Acquire(), DI_OK);
        }
        opened_.push_back(o);
        return o.dev;
    }
    static DinputScriptDevice Wheel() {
        DinputScriptDevice d;
        d.instanceName = d.productName = "Test Wheel";
        // The kind goes in the low byte and the subtype above it: 4 | (6 << 8) = 0x604.
        d.devType = DIDEVTYPE_JOYSTICK | (DIDEVTYPEJOYSTICK_WHEEL << 8);
        // 0x43 has bits 0, 1 and 6 set, counted in the script's axis order. The tests rely on Z
        // (bit 2) and slider 1 (bit 7) being absent.
        d.axisMask = 0x43;  // X, Y, slider 0
        d.buttons = 6;
        d.povs = 1;
        d.forceFeedback = true;
        return d;
    }
    // Opening a device is itself recorded, so tests clear the log right before the calls they want
    // to count.
    CallLog<DinputCall, Dinput_SetCallWatcher> calls_;
    HWND window_ = nullptr;
    std::vector<Opened> opened_;
};

// Checks that enumeration keeps the script's order and copies its names and type, that kind and
// force-feedback filters narrow it, and that an unknown instance can't be created.
TEST_F(Dinput, ScriptedSetIsEnumeratedInOrderAndFilteredByKind) {
    DinputScriptDevice pad;
    pad.instanceName = "Pad";
    pad.productName = "Pad Product";
    pad.devType = DIDEVTYPE_JOYSTICK | (DIDEVTYPEJOYSTICK_GAMEPAD << 8);
    DinputScriptDevice other;
    other.instanceName = other.productName = "Other";
    other.devType = DIDEVTYPE_DEVICE;
    Dinput_SetScriptedDevices({Wheel(), pad, other});
    Opened o;
    ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION_7, &o.di, nullptr), DI_OK);
    // Handed over with dev still null, so teardown releases only the interface.
    opened_.push_back(o);
    auto all = Enumerate(o.di);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].dwDevType, 0x604u);
    EXPECT_STREQ(all[1].tszInstanceName, "Pad");
    EXPECT_STREQ(all[1].tszProductName, "Pad Product");
    // The wheel and the pad match although their subtypes differ: only the low byte of the type is
    // compared. The third device is of the plain kind and drops out.
    EXPECT_EQ(Enumerate(o.di, DIDEVTYPE_JOYSTICK).size(), 2u);
    EXPECT_EQ(Enumerate(o.di, 0, DIEDFL_FORCEFEEDBACK).size(), 1u);
    // A callback that stops ends the walk.
    int seen = 0;
    // The callback counts in seen and asks to stop at 2. With three devices in the set, a walk
    // that ignored the answer would end at 3.
    o.di->EnumDevices(0, [](const DIDEVICEINSTANCEA*, void* r) -> BOOL { return ++*static_cast<int*>(r) == 2 ? DIENUM_STOP : DIENUM_CONTINUE; },
                      &seen, 0);
    EXPECT_EQ(seen, 2);
    IDirectInputDevice2A* dev = nullptr;
    DIGUID unknown{1, 2, 3, {4}};
    EXPECT_EQ(o.di->CreateDevice(unknown, &dev, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(dev, nullptr);
}

// Walks one device through its states: reads are refused before acquisition, set-up calls are
// refused during it, and both kinds of refusal have their own result code.
TEST_F(Dinput, AcquisitionRules) {
    Dinput_SetScriptedDevices({Wheel()});
    IDirectInputDevice2A* dev = Open(0, &c_dfDIJoystick, false);
    DIJOYSTATE s;
    EXPECT_EQ(dev->GetDeviceState(sizeof(s), &s), DIERR_NOTACQUIRED);
    EXPECT_EQ(dev->Poll(), DIERR_NOTACQUIRED);
    // Letting go of a device that isn't held is a success code (1), not a failure, and the same
    // holds for acquiring it twice further down.
    EXPECT_EQ(dev->Unacquire(), DI_NOEFFECT);
    // Exclusive and nonexclusive contradict each other, so asking for both is refused.
    EXPECT_EQ(dev->SetCooperativeLevel(window_, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(dev->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DIERR_INVALIDPARAM);
    EXPECT_EQ(dev->SetCooperativeLevel(window_, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    EXPECT_EQ(dev->Acquire(), DI_OK);
    EXPECT_EQ(dev->Acquire(), DI_NOEFFECT);
    // The format and the cooperative level are fixed while the device is held; a caller has to
    // unacquire first.
    EXPECT_EQ(dev->SetDataFormat(&c_dfDIJoystick), DIERR_ACQUIRED);
    EXPECT_EQ(dev->SetCooperativeLevel(window_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DIERR_ACQUIRED);
    EXPECT_EQ(dev->GetDeviceState(16, &s), DIERR_INVALIDPARAM);  // not the format's size
    ASSERT_EQ(dev->GetDeviceState(sizeof(s), &s), DI_OK);
    // No state scripted: present axes centred, POVs centred.
    EXPECT_EQ(s.lX, 32767);
    // The wheel has no Z axis, and an absent axis reads 0 and not the centre value.
    EXPECT_EQ(s.lZ, 0);
    EXPECT_EQ(s.rglSlider[0], 32767);
    EXPECT_EQ(s.rgdwPOV[0], 0xFFFFFFFFu);
    EXPECT_EQ(dev->Unacquire(), DI_OK);
    // A data format of another size is refused, and acquisition needs one.
    DIDATAFORMAT odd = c_dfDIJoystick;
    // 12 matches none of the known state sizes (16, 80, 256). The device was unacquired just
    // before, so the refusal is about the size and not about being held.
    odd.dwDataSize = 12;
    EXPECT_EQ(dev->SetDataFormat(&odd), DIERR_INVALIDPARAM);
}

// The game sets no watcher: the calls are seen only while one is set.
TEST_F(Dinput, TheWatcherSeesTheCallsWhileItIsSet) {
    Dinput_SetScriptedDevices({Wheel()});
    IDirectInputDevice2A* dev = Open(0, &c_dfDIJoystick, true);
    // Drops the calls that Open made, leaving exactly the poll and the read to be counted.
    calls_.clear();
    DIJOYSTATE s;
    dev->Poll();
    ASSERT_EQ(dev->GetDeviceState(sizeof(s), &s), DI_OK);
    ASSERT_EQ(calls_.calls().size(), 2u);
    EXPECT_EQ(calls_.calls()[0].name, "Poll");
    EXPECT_EQ(calls_.calls()[1].name, "GetDeviceState");
    EXPECT_EQ(calls_.calls()[1].arg, DWORD(sizeof(s)));
    Dinput_SetCallWatcher(nullptr);
    dev->Poll();
    // Still 2: the poll worked on the device but nobody was told of it.
    EXPECT_EQ(calls_.calls().size(), 2u);
}

// Compares what the wheel reports about itself with its script, then checks property ranges, size
// checks and which properties are locked by acquisition.
TEST_F(Dinput, ObjectsCapabilitiesAndProperties) {
    Dinput_SetScriptedDevices({Wheel()});
    IDirectInputDevice2A* dev = Open(0, &c_dfDIJoystick, false);
    DIDEVCAPS caps{};
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(dev->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwFlags & (DIDC_ATTACHED | DIDC_FORCEFEEDBACK), DWORD(DIDC_ATTACHED | DIDC_FORCEFEEDBACK));
    // One axis for each bit set in 0x43.
    EXPECT_EQ(caps.dwAxes, 3u);
    EXPECT_EQ(caps.dwButtons, 6u);
    EXPECT_EQ(caps.dwPOVs, 1u);
    // The caller's dwSize says which structure it holds, and a size that fits none is refused.
    caps.dwSize = 8;
    EXPECT_EQ(dev->GetCapabilities(&caps), DIERR_INVALIDPARAM);

    // Offsets are those of the joystick state. Six buttons occupy 48 to 53, so 54 is the first one
    // missing; 28 and 36 are the second slider and second POV, which the wheel lacks; 2 falls
    // inside the X axis, and 80 is just past the end of the state.
    struct {
        DWORD offset;
        bool exists;
    } objects[] = {{0, true}, {4, true}, {8, false}, {24, true}, {28, false}, {32, true}, {36, false},
                   {48, true}, {53, true}, {54, false}, {2, false}, {80, false}};
    for (auto& c : objects) {
        DIDEVICEOBJECTINSTANCEA obj{};
        obj.dwSize = sizeof(obj);
        EXPECT_EQ(dev->GetObjectInfo(&obj, c.offset, DIPH_BYOFFSET) == DI_OK, c.exists) << c.offset;
    }

    DIPROPDWORD p{};
    p.diph.dwSize = sizeof(p);
    p.diph.dwHeaderSize = sizeof(p.diph);
    p.diph.dwHow = DIPH_DEVICE;
    p.dwData = DIPROPAXISMODE_REL;
    EXPECT_EQ(dev->SetProperty(DIPROP_AXISMODE, &p.diph), DI_OK);
    // Overwrites the value with something that is neither mode, so the next check passes only if
    // GetProperty really wrote the answer.
    p.dwData = 7;
    EXPECT_EQ(dev->GetProperty(DIPROP_AXISMODE, &p.diph), DI_OK);
    EXPECT_EQ(p.dwData, DWORD(DIPROPAXISMODE_REL));
    // One above the nominal maximum of 10000. The device-wide gain is range-checked, unlike an
    // effect's own gain.
    p.dwData = 10001;
    EXPECT_EQ(dev->SetProperty(DIPROP_FFGAIN, &p.diph), DIERR_INVALIDPARAM);
    p.dwData = 5000;
    EXPECT_EQ(dev->SetProperty(DIPROP_FFGAIN, &p.diph), DI_OK);
    dev->Acquire();
    p.dwData = DIPROPAXISMODE_ABS;
    // Axis mode can be set only while the device is not held; it was accepted above because Open
    // was told not to acquire.
    EXPECT_EQ(dev->SetProperty(DIPROP_AXISMODE, &p.diph), DIERR_ACQUIRED);
    // The header is four DWORDs, 16 bytes, so a claimed size of 4 is refused.
    p.diph.dwHeaderSize = 4;
    EXPECT_EQ(dev->GetProperty(DIPROP_FFGAIN, &p.diph), DIERR_INVALIDPARAM);
}

TEST_F(Dinput, ForceFeedbackCommandsNeedAnExclusiveAcquiredForceDevice) {
    DinputScriptDevice plain = Wheel();
    plain.forceFeedback = false;
    Dinput_SetScriptedDevices({Wheel(), plain});
    IDirectInputDevice2A* ff = Open(0, &c_dfDIJoystick, false);
    IDirectInputDevice2A* noff = Open(1, &c_dfDIJoystick, false);
    // This device isn't acquired either, yet the answer is about the missing force feedback: that
    // check comes first.
    EXPECT_EQ(noff->SendForceFeedbackCommand(DISFFC_RESET), DIERR_UNSUPPORTED);
    ff->SetCooperativeLevel(window_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    ff->Acquire();
    EXPECT_EQ(ff->SendForceFeedbackCommand(DISFFC_STOPALL), DIERR_NOTEXCLUSIVEACQUIRED);
    // The level can't be changed on a held device, so switching from nonexclusive to exclusive
    // needs this release and a second acquisition.
    ff->Unacquire();
    ff->SetCooperativeLevel(window_, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    ff->Acquire();
    // Commands look like flags but are taken one at a time; 1 | 4 names two and is refused.
    EXPECT_EQ(ff->SendForceFeedbackCommand(DISFFC_RESET | DISFFC_PAUSE), DIERR_INVALIDPARAM);
    calls_.clear();
    EXPECT_EQ(ff->SendForceFeedbackCommand(DISFFC_PAUSE), DI_OK);
    ASSERT_EQ(calls_.calls().size(), 1u);
    EXPECT_EQ(calls_.calls()[0].name, "SendForceFeedbackCommand");
    EXPECT_EQ(calls_.calls()[0].device, 0);
    EXPECT_EQ(calls_.calls()[0].arg, DWORD(DISFFC_PAUSE));
}

TEST_F(Dinput, InjectedErrorsHitTheirDeviceForTheirCount) {
    DinputScriptDevice a = Wheel(), b = Wheel();
    // A fill of 0x11 differs from the 0x55 put in the buffer below, so a real read can be told
    // from an untouched buffer.
    a.state.assign(80, 0x11);
    Dinput_SetScriptedDevices({a, b});
    IDirectInputDevice2A* first = Open(0, &c_dfDIJoystick);
    IDirectInputDevice2A* second = Open(1, &c_dfDIJoystick);
    // Two failures for device 0 only. The read of the second device in between succeeds and
    // doesn't use up the count: device 0 fails, fails again, then reads normally.
    Dinput_InjectError("GetDeviceState", 0, DIERR_INPUTLOST, 2);
    uint8_t buf[80];
    std::memset(buf, 0x55, sizeof(buf));
    EXPECT_EQ(first->GetDeviceState(80, buf), DIERR_INPUTLOST);
    EXPECT_EQ(buf[0], 0x55);  // a failed read writes nothing
    EXPECT_EQ(second->GetDeviceState(80, buf), DI_OK);
    EXPECT_EQ(first->GetDeviceState(80, buf), DIERR_INPUTLOST);
    EXPECT_EQ(first->GetDeviceState(80, buf), DI_OK);
    EXPECT_EQ(buf[0], 0x11);
    // The scripted state changes between reads.
    uint8_t next[80] = {};
    // 48 is the offset of the first button in the joystick state, and 0x80 means it is down.
    next[48] = 0x80;
    Dinput_SetScriptedState(0, next, sizeof(next));
    first->GetDeviceState(80, buf);
    EXPECT_EQ(buf[48], 0x80);
    EXPECT_EQ(buf[0], 0);

    Dinput_InjectError("DirectInputCreate", -1, DIERR_OLDDIRECTINPUTVERSION, 1);
    // A non-null start value shows that a failed creation writes null to the caller's pointer
    // instead of leaving it alone.
    IDirectInputA* di = reinterpret_cast<IDirectInputA*>(1);
    EXPECT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION_7, &di, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(di, nullptr);
}

// Feeds events into the window layer and reads them back through the system devices, which come as
// keyboard first and mouse second.
TEST_F(Dinput, SystemKeyboardAndMouseFollowTheWindowEvents) {
    Dinput_UseSystemDevices();
    IDirectInputDevice2A* keyboard = Open(0, &c_dfDIKeyboard);
    IDirectInputDevice2A* mouse = Open(1, &c_dfDIMouse);
    DIPROPDWORD p{};
    p.diph.dwSize = sizeof(p);
    p.diph.dwHeaderSize = sizeof(p.diph);
    p.diph.dwHow = DIPH_DEVICE;
    p.dwData = DIPROPAXISMODE_REL;
    // Open left the mouse acquired, and the axis mode can't be changed in that state.
    mouse->Unacquire();
    ASSERT_EQ(mouse->SetProperty(DIPROP_AXISMODE, &p.diph), DI_OK);
    mouse->Acquire();

    Win_InjectKey(SDL_SCANCODE_A, true);
    Win_InjectKey(SDL_SCANCODE_RCTRL, true);
    uint8_t keys[256];
    ASSERT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[0x1E], 0x80);
    EXPECT_EQ(keys[0x9D], 0x80);  // extended keys have the high bit in their code
    // The left control key shares the low bits (0x9D = 0x1D | 0x80) and must stay up when only the
    // right one is pressed.
    EXPECT_EQ(keys[0x1D], 0);
    Win_InjectKey(SDL_SCANCODE_A, false);
    Win_InjectKey(SDL_SCANCODE_RCTRL, false);
    keyboard->GetDeviceState(256, keys);
    EXPECT_EQ(keys[0x1E], 0);

    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 30, e.motion.y = 40;
    Win_InjectEvent(e);
    DIMOUSESTATE m;
    mouse->GetDeviceState(sizeof(m), &m);  // settles the motion before the test
    // Events carry window positions while the device reports differences: 35 - 30 = 5 and 38 - 40
    // = -2.
    e.motion.x = 35, e.motion.y = 38;
    Win_InjectEvent(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    // One wheel step counts 120, so -2 reads as -240 on the Z axis.
    e.wheel.y = -2;
    Win_InjectEvent(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    Win_InjectEvent(e);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(m), &m), DI_OK);
    EXPECT_EQ(m.lX, 5);
    EXPECT_EQ(m.lY, -2);
    EXPECT_EQ(m.lZ, -240);
    EXPECT_EQ(m.rgbButtons[0], 0);
    EXPECT_EQ(m.rgbButtons[1], 0x80);
    // A read uses up the movement and the wheel, so a second read without new events gives zeros.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(m), &m), DI_OK);
    EXPECT_EQ(m.lX, 0);  // relative: nothing moved since
    EXPECT_EQ(m.lZ, 0);
    // The event still names the right button from above, so only its type has to change to release
    // it.
    e.type = SDL_MOUSEBUTTONUP;
    Win_InjectEvent(e);
}

// An iteration count for Start: the effect then plays until it is stopped, so a status of 0 can't
// come from time running out.
const DWORD kEndless = 0xFFFFFFFFu;

// Describes a half-second sine at three quarters gain with no envelope and no start delay. The
// description only points at the axes, direction and wave, so these must outlive each use of it.
DIEFFECT SineOn(DWORD* axes, DWORD count, LONG* direction, DIPERIODIC* wave) {
    DIEFFECT e{};
    e.dwSize = sizeof(e);
    e.dwFlags = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
    e.dwDuration = 500000;
    e.dwSamplePeriod = 2000;
    e.dwGain = 7500;
    e.dwTriggerButton = DIEB_NOTRIGGER;
    e.cAxes = count;
    e.rgdwAxes = axes;
    e.rglDirection = direction;
    e.cbTypeSpecificParams = sizeof(*wave);
    e.lpvTypeSpecificParams = wave;
    return e;
}

// Adds effects to the base fixture and owns each one a test puts in effects_.
class DinputEffects : public Dinput {
protected:
    // The scripted wheel, held exclusively as a force-feedback device is.
    IDirectInputDevice2A* Held(int index) {
        // Opened without acquiring, because the exclusive level has to be set before the device is
        // held.
        IDirectInputDevice2A* dev = Open(index, &c_dfDIJoystick, false);
        EXPECT_EQ(dev->SetCooperativeLevel(window_, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        EXPECT_EQ(dev->Acquire(), DI_OK);
        return dev;
    }
    // Makes an effect from the fixture's own axes, direction and wave, which stay valid for the
    // whole test. expect lets a caller ask for a success code other than DI_OK.
    IDirectInputEffect* Sine(IDirectInputDevice2A* dev, HRESULT expect = DI_OK) {
        DIEFFECT e = SineOn(axes_, 2, direction_, &wave_);
        IDirectInputEffect* fx = nullptr;
        EXPECT_EQ(dev->CreateEffect(GUID_Sine, &e, &fx, nullptr), expect);
        effects_.push_back(fx);
        return fx;
    }
    void TearDown() override {
        for (IDirectInputEffect* fx : effects_)
            if (fx) fx->Release();
        // Runs after the effects are released: an effect holds a reference to its device, so the
        // base's leak check would otherwise still find the device alive.
        Dinput::TearDown();
    }
    static DWORD Status(IDirectInputEffect* fx) {
        // Neither 0 nor a status flag, so a call that succeeds without writing the status can't
        // pass.
        DWORD s = 0xDEAD;
        EXPECT_EQ(fx->GetEffectStatus(&s), DI_OK);
        return s;
    }
    DWORD axes_[2] = {DIJOFS_X, DIJOFS_Y};
    // Polar direction in hundredths of a degree: 9000 is 90 degrees.
    LONG direction_[2] = {9000, 0};
    // Magnitude 5000 with a period of 100000 microseconds, which makes five cycles within the
    // 500000 of SineOn.
    DIPERIODIC wave_{5000, 0, 0, 100000};
    std::vector<IDirectInputEffect*> effects_;
};

// Follows one effect from creation through unloading, starting, running out, being read back and
// losing its device.
TEST_F(DinputEffects, EffectLivesOnTheDeviceWhileItIsHeld) {
    Dinput_SetScriptedDevices({Wheel()});
    IDirectInputDevice2A* dev = Held(0);
    calls_.clear();
    IDirectInputEffect* fx = Sine(dev);
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(calls_.calls().size(), 1u);
    const DinputCall& made = calls_.calls()[0];
    EXPECT_EQ(made.name, "CreateEffect");
    EXPECT_TRUE(made.kind == GUID_Sine);
    EXPECT_EQ(made.params.flags, DWORD(DIEFF_POLAR | DIEFF_OBJECTOFFSETS));
    EXPECT_EQ(made.params.duration, 500000u);
    EXPECT_EQ(made.params.gain, 7500u);
    EXPECT_EQ(made.params.axes, (std::vector<DWORD>{0, 4}));
    EXPECT_EQ(made.params.direction, (std::vector<LONG>{9000, 0}));
    ASSERT_EQ(made.params.typeSpecific.size(), 16u);
    EXPECT_EQ(std::memcmp(made.params.typeSpecific.data(), &wave_, 16), 0);
    EXPECT_FALSE(made.params.hasEnvelope);

    EXPECT_EQ(fx->Download(), DI_NOEFFECT);  // created on a held device: already there
    // Taken off on purpose: the Download after Start then finds nothing to do, which shows that
    // Start put the effect back by itself.
    EXPECT_EQ(fx->Unload(), DI_OK);
    EXPECT_EQ(fx->Start(1, 0), DI_OK);  // downloads on its way
    EXPECT_EQ(fx->Download(), DI_NOEFFECT);
    EXPECT_EQ(Status(fx), DWORD(DIEGES_PLAYING));
    // One iteration of half a second ends by itself on the virtual clock.
    Clock::AdvanceNs(499000000ull);
    EXPECT_EQ(Status(fx), DWORD(DIEGES_PLAYING));
    // Takes the total to 501 ms, past the 500 ms duration; at 499 ms it was still playing.
    Clock::AdvanceNs(2000000ull);
    EXPECT_EQ(Status(fx), 0u);
    EXPECT_EQ(fx->Start(kEndless, 0), DI_OK);
    EXPECT_EQ(fx->Stop(), DI_OK);
    EXPECT_EQ(Status(fx), 0u);

    DIPERIODIC back{};
    DWORD a[2] = {};
    DIEFFECT read{};
    read.dwSize = sizeof(read);
    // The caller gives the room it has for axes and type-specific data along with the buffers, and
    // only the parts named in the flags are filled.
    read.cAxes = 2;
    read.rgdwAxes = a;
    read.cbTypeSpecificParams = sizeof(back);
    read.lpvTypeSpecificParams = &back;
    EXPECT_EQ(fx->GetParameters(&read, DIEP_AXES | DIEP_GAIN | DIEP_TYPESPECIFICPARAMS), DI_OK);
    EXPECT_EQ(read.dwGain, 7500u);
    EXPECT_EQ(a[1], DWORD(DIJOFS_Y));
    EXPECT_EQ(back.dwPeriod, 100000u);

    // Letting go of the device stops and unloads its effects.
    EXPECT_EQ(fx->Start(kEndless, 0), DI_OK);
    dev->Unacquire();
    EXPECT_EQ(Status(fx), 0u);
    EXPECT_EQ(fx->Download(), DIERR_NOTEXCLUSIVEACQUIRED);
    EXPECT_EQ(fx->Start(1, 0), DIERR_NOTEXCLUSIVEACQUIRED);
    // The effect object survives losing the device but isn't loaded again by acquisition: Download
    // below returns DI_OK, not DI_NOEFFECT.
    dev->Acquire();
    EXPECT_EQ(fx->Download(), DI_OK);
}

// Alters one valid sine description at a time and checks the result, then covers springs, unknown
// kinds, a device without force feedback and one that isn't held.
TEST_F(DinputEffects, CreationChecksTheDescriptionAgainstTheDevice) {
    DinputScriptDevice plain = Wheel();
    plain.forceFeedback = false;
    Dinput_SetScriptedDevices({Wheel(), plain});
    IDirectInputDevice2A* dev = Held(0);
    IDirectInputDevice2A* noff = Held(1);
    // Each change edits a fresh description. The lambdas capture nothing, which is what lets them
    // be stored as plain function pointers.
    struct Case {
        const char* what;
        void (*change)(DIEFFECT&);
        HRESULT result;
    };
    // Static so that the lambdas can name it without a capture.
    static DWORD zAxis[2] = {DIJOFS_X, DIJOFS_Z};
    // Three conditions are 72 bytes, while a sine takes the 16 of DIPERIODIC.
    static DICONDITION three[3];
    // The button cases sit on both sides of the limit: offset 48 + 5 = 53 is the sixth and last
    // button, 54 is one too many.
    const Case cases[] = {
        {"as given", [](DIEFFECT&) {}, DI_OK},
        {"old description size", [](DIEFFECT& e) { e.dwSize = 52; }, DIERR_INVALIDPARAM},
        {"axis the wheel lacks", [](DIEFFECT& e) { e.rgdwAxes = zAxis; }, DIERR_INVALIDPARAM},
        {"no axes", [](DIEFFECT& e) { e.cAxes = 0; }, DIERR_INVALIDPARAM},
        {"objects by id", [](DIEFFECT& e) { e.dwFlags = DIEFF_POLAR | DIEFF_OBJECTIDS; }, DIERR_INVALIDPARAM},
        {"two coordinate kinds", [](DIEFFECT& e) { e.dwFlags |= DIEFF_CARTESIAN; }, DIERR_INVALIDPARAM},
        {"parameters of another kind",
         [](DIEFFECT& e) { e.cbTypeSpecificParams = sizeof(three), e.lpvTypeSpecificParams = three; },
         DIERR_INVALIDPARAM},
        {"last button triggers", [](DIEFFECT& e) { e.dwTriggerButton = DIJOFS_BUTTON0 + 5; }, DI_OK},
        {"button past the wheel's", [](DIEFFECT& e) { e.dwTriggerButton = DIJOFS_BUTTON0 + 6; }, DIERR_INVALIDPARAM},
        {"gain above nominal is kept", [](DIEFFECT& e) { e.dwGain = 15000; }, DI_OK},
    };
    for (const Case& c : cases) {
        DIEFFECT e = SineOn(axes_, 2, direction_, &wave_);
        c.change(e);
        // Starts non-null so that the check for null after a failure means something.
        IDirectInputEffect* fx = reinterpret_cast<IDirectInputEffect*>(1);
        EXPECT_EQ(dev->CreateEffect(GUID_Sine, &e, &fx, nullptr), c.result) << c.what;
        // Failure codes are the negative ones; DI_DOWNLOADSKIPPED is positive and still delivers
        // an effect.
        if (c.result < 0) {
            EXPECT_EQ(fx, nullptr) << c.what;
        }
        effects_.push_back(c.result < 0 ? nullptr : fx);
    }
    // Conditions come one for all axes or one per axis.
    DICONDITION two[2] = {};
    // Only the type-specific part is replaced: two conditions (48 bytes) match the two axes, and a
    // single one of 24 bytes is accepted further down.
    DIEFFECT spring = SineOn(axes_, 2, direction_, &wave_);
    spring.cbTypeSpecificParams = sizeof(two);
    spring.lpvTypeSpecificParams = two;
    IDirectInputEffect* fx = nullptr;
    EXPECT_EQ(dev->CreateEffect(GUID_Spring, &spring, &fx, nullptr), DI_OK);
    effects_.push_back(fx);
    spring.cbTypeSpecificParams = sizeof(DICONDITION);
    EXPECT_EQ(dev->CreateEffect(GUID_Spring, &spring, &fx, nullptr), DI_OK);
    effects_.push_back(fx);

    const DIGUID unknown{1, 2, 3, {4}};
    DIEFFECT e = SineOn(axes_, 2, direction_, &wave_);
    EXPECT_EQ(dev->CreateEffect(unknown, &e, &fx, nullptr), DIERR_DEVICENOTREG);
    // This device is held exclusively too, so the refusal can only come from its lack of force
    // feedback.
    EXPECT_EQ(noff->CreateEffect(GUID_Sine, &e, &fx, nullptr), DIERR_UNSUPPORTED);
    // A device not held exclusively makes the effect without downloading it.
    dev->Unacquire();
    Sine(dev, DI_DOWNLOADSKIPPED);
    EXPECT_NE(effects_.back(), nullptr);
}

// Two identical wheels, two effects on the first and one on the second, show which effects a
// command or an injected error reaches.
TEST_F(DinputEffects, DeviceCommandsAndChangesReachTheEffects) {
    Dinput_SetScriptedDevices({Wheel(), Wheel()});
    IDirectInputDevice2A* dev = Held(0);
    IDirectInputDevice2A* other = Held(1);
    IDirectInputEffect* a = Sine(dev);
    IDirectInputEffect* b = Sine(dev);
    IDirectInputEffect* c = Sine(other);
    for (IDirectInputEffect* fx : {a, b, c}) EXPECT_EQ(fx->Start(kEndless, 0), DI_OK);
    EXPECT_EQ(dev->SendForceFeedbackCommand(DISFFC_STOPALL), DI_OK);
    EXPECT_EQ(Status(a), 0u);
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(Status(c), DWORD(DIEGES_PLAYING));
    EXPECT_EQ(a->Download(), DI_NOEFFECT);  // stopped, still there
    EXPECT_EQ(dev->SendForceFeedbackCommand(DISFFC_RESET), DI_OK);
    // Only a is downloaded again. b stays off the device, which the DI_DOWNLOADSKIPPED check
    // further down depends on.
    EXPECT_EQ(a->Download(), DI_OK);  // a reset took it off

    // Only the named parts are taken and recorded.
    calls_.clear();
    DIEFFECT change{};
    change.dwSize = sizeof(change);
    change.dwGain = 2500;
    // Filled in but not named in the flags below: the call records a duration of 0, and the effect
    // keeps its 500000.
    change.dwDuration = 12345;
    DIENVELOPE env{sizeof(DIENVELOPE), 1000, 20000, 3000, 40000};
    change.lpEnvelope = &env;
    EXPECT_EQ(a->SetParameters(&change, DIEP_GAIN | DIEP_ENVELOPE), DI_OK);
    ASSERT_EQ(calls_.calls().size(), 1u);
    const DinputCall& set = calls_.calls()[0];
    EXPECT_EQ(set.name, "SetParameters");
    EXPECT_EQ(set.arg, DWORD(DIEP_GAIN | DIEP_ENVELOPE));
    EXPECT_EQ(set.params.gain, 2500u);
    EXPECT_EQ(set.params.duration, 0u);
    EXPECT_TRUE(set.params.hasEnvelope);
    EXPECT_EQ(set.params.envelope.dwFadeTime, 40000u);
    DIEFFECT read{};
    read.dwSize = sizeof(read);
    EXPECT_EQ(a->GetParameters(&read, DIEP_GAIN | DIEP_DURATION), DI_OK);
    EXPECT_EQ(read.dwGain, 2500u);
    EXPECT_EQ(read.dwDuration, 500000u);
    // An effect not on the device keeps its changes for the next download.
    EXPECT_EQ(b->SetParameters(&change, DIEP_GAIN), DI_DOWNLOADSKIPPED);
    change.dwSize = 52;
    EXPECT_EQ(a->SetParameters(&change, DIEP_GAIN), DIERR_INVALIDPARAM);

    // Injected failures count against the effect's device.
    Dinput_InjectError("Start", 1, DIERR_INPUTLOST, 1);
    EXPECT_EQ(a->Start(1, 0), DI_OK);
    // The start of a on device 0 left the injected failure waiting; c on device 1 takes it, and
    // its next start works again.
    EXPECT_EQ(c->Start(1, 0), DIERR_INPUTLOST);
    EXPECT_EQ(c->Start(1, 0), DI_OK);
    EXPECT_EQ(calls_.calls().back().name, "Start");
    EXPECT_EQ(calls_.calls().back().device, 1);
    EXPECT_EQ(calls_.calls().back().arg, 1u);
}

}  // namespace dinput_test
