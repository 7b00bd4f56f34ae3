// The wheel's forces, the device poll and the controller model on a started platform with
// scripted devices.
#include <cstdio>
#include <cstring>

#include "port/fs/path.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/input/controllers.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/platformtestenv_test.h"
#include "tests/support/calllog.h"

namespace forcefeedback_test {

// The section numbers matter: the walk goes 0, 1 and then looks for 2, so the entry under 3 must
// never show up. In an axis line the fields are axis number, direction word, minimum, maximum and
// text name, which means that axis0 describes axis number 1, not 0. The unknown text name is
// deliberate, since one test looks for the warning it causes.
const char kDefinitions[] =
    "[joystick 0]\n"
    "name=defaultwheel\n"
    "axis0=1,Left,0,255,kTxtNoSuchText\n"
    "axis1=0,right,128,255,kTxtNoSuchText\n"
    "button0=kTxtNoSuchText\n"
    "button1=kTxtNoSuchText\n"
    "pov0=0,up,kTxtNoSuchText\n"
    "pov1=0,left,kTxtNoSuchText\n"
    "[joystick 1]\n"
    "name=defaultpad\n"
    "[joystick 3]\n"
    "name=never read\n";

const char kDefaults[] =
    "[joystick 0]\n"
    "name=defaultwheel\n"
    "InputRight=axis 1\n";

// DirectInput keeps the device type in the low byte and the subtype in the next one, hence the
// shift by 8. The wheel is device 2 because StartWith puts the keyboard and the mouse in front of
// the sticks, as devices 0 and 1.
enum { kWheel = DIDEVTYPE_JOYSTICK | DIDEVTYPEJOYSTICK_WHEEL << 8, kWheelDevice = 2 };
// These are the values of k for Effect, Gain, Period and Playing, so they must change whenever the
// creation order in the force code does.
enum { kRumble = 0, kSpring = 1, kBump = 2 };  // effects in order of creation

DinputScriptDevice Device(const char* product, DWORD type, bool force = false) {
    DinputScriptDevice d;
    d.instanceName = d.productName = product;
    d.devType = type;
    // Only the low byte is compared, so a wheel with its subtype in the second byte still counts
    // as a joystick. Axis mask 3 sets bits 0 and 1, which gives the stick two axes.
    if ((type & 0xFF) == DIDEVTYPE_JOYSTICK) d.axisMask = 3, d.buttons = 8, d.povs = 1;
    d.forceFeedback = force;
    return d;
}

class ForceFeedbackTest : public PlatformEnv {
protected:
    // The two ini files have to be on disk before a test calls StartWith, because the definitions
    // are read during the start and their warnings are part of the log it returns.
    void SetUp() override {
        PlatformEnv::SetUp();
        PCDevice_ForgetForceFeedback();
        // The effect lookups count creations from the start of the record: start it empty.
        calls_.clear();
        std::string folder = Fs_Root() + "/install/Controllers";
        Fs_MakeDirs(folder);
        Write(folder + "/definitions.ini", kDefinitions);
        Write(folder + "/defaults.ini", kDefaults);
    }
    // The cabinet state is a global that outlives the fixture, so it is zeroed here to keep one
    // test's input from reaching the next.
    void TearDown() override {
        PlatformEnv::TearDown();
        PCDevice_ForgetForceFeedback();
        std::memset(&gCabinetInputState, 0, sizeof(gCabinetInputState));
    }
    // ASSERT_NE needs a function returning void, and on failure it leaves only this helper, not
    // the SetUp that called it. Mode "w" replaces the text a previous test left in the file.
    static void Write(const std::string& path, const char* text) {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }
    // The sticks are appended after the keyboard and mouse, so the first has device number 2, the
    // second 3, and so on. The returned text is the start's debug log, which the definitions test
    // searches for warnings.
    std::string StartWith(std::vector<DinputScriptDevice> sticks) {
        std::vector<DinputScriptDevice> all = {Device("Keyboard", DIDEVTYPE_KEYBOARD), Device("Mouse", DIDEVTYPE_MOUSE)};
        all.insert(all.end(), sticks.begin(), sticks.end());
        Dinput_SetScriptedDevices(all);
        std::string log = Start();
        EXPECT_EQ(GetInitError(), 0);
        return log;
    }
    // Runs one force step and returns its debug log.
    std::string Force(float factor, int surface, float speed, float bump) {
        testing::internal::CaptureStdout();
        PCDevice_ForceFeedback(0, factor, surface, speed, bump, 0.0f);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    // The platform's number of the effect created k-th in the recorded calls.
    int Effect(int k) const {
        // The name is tested first, so k drops only on a creation. With k = 1 the first
        // CreateEffect compares 1 with 0 and leaves k at 0, and the second one matches. If too few
        // effects were created since the record was last cleared, the result is -2.
        for (const DinputCall& c : calls_.calls())
            if (c.name == "CreateEffect" && k-- == 0) return c.effect;
        return -2;
    }
    // The last gain (percent) an effect was created or changed with; -1 when none.
    int Gain(int k) const {
        // DirectInput gains run from 0 to 10000, so 2500 becomes 25 percent. A SetParameters call
        // without DIEP_GAIN says nothing about the gain and is skipped, and as the loop never
        // stops early the latest value wins.
        const int effect = Effect(k);
        int gain = -1;
        for (const DinputCall& c : calls_.calls())
            if (c.effect == effect && (c.name == "CreateEffect" || c.name == "SetParameters") && (c.arg & DIEP_GAIN))
                gain = int(c.params.gain / 100);
        return gain;
    }
    // The result is in microseconds, so 200000 is a fifth of a second. The size test keeps the
    // copy inside the recorded bytes but does not prove the type: a spring's DICONDITION is larger
    // than DIPERIODIC and would pass too, so ask only about periodic effects.
    int Period(int k) const {
        const int effect = Effect(k);
        int period = -1;
        for (const DinputCall& c : calls_.calls())
            if (c.effect == effect && c.params.typeSpecific.size() >= sizeof(DIPERIODIC) && (c.arg & DIEP_TYPESPECIFICPARAMS)) {
                DIPERIODIC p;
                std::memcpy(&p, c.params.typeSpecific.data(), sizeof(p));
                period = int(p.dwPeriod);
            }
        return period;
    }
    // Whether the effect's last start or stop was a start.
    bool Playing(int k) const {
        // An effect that was created but never started counts as not playing, and so does one that
        // was never created.
        const int effect = Effect(k);
        bool playing = false;
        for (const DinputCall& c : calls_.calls())
            if (c.effect == effect && (c.name == "Start" || c.name == "Stop")) playing = c.name == "Start";
        return playing;
    }
    // The four lookups above work from this record alone. After a clear() they see only effects
    // created later, so a test that clears it can ask for a gain only if the code under test
    // creates the effects again.
    CallLog<DinputCall, Dinput_SetCallWatcher> calls_;
};

TEST_F(ForceFeedbackTest, WheelSpringRumbleAndBump) {
    StartWith({Device("defaultwheel", kWheel, true)});
    bool enabled = false;
    ASSERT_EQ(Controllers::ControllerList::Get()->GetForceDevice(&enabled), kWheelDevice);
    ASSERT_TRUE(enabled);
    // No CarAdjust.ini is written by the fixture, so the first step logs the failed load and the
    // gains checked below come from the built-in tuning.
    std::string log = Force(1.0f, 2, 4.0f, 0.0f);
    EXPECT_NE(log.find("unable to load ini file 'CarAdjust.ini"), std::string::npos) << log;
    EXPECT_EQ(Gain(kSpring), 25);
    EXPECT_FALSE(Playing(kRumble)) << "4 mph on gravel";
    // The surface is the same as before and only the speed rises from 4 to 50, which shows that
    // the rumble waits for a minimum speed.
    Force(1.0f, 2, 50.0f, 0.0f);
    EXPECT_TRUE(Playing(kRumble));
    EXPECT_EQ(Gain(kRumble), 12);
    EXPECT_EQ(Period(kRumble), 200000);
    // A factor of 0 does not switch the spring off: it falls to a floor of 5 percent, while the
    // rumble stops.
    Force(0.0f, 2, 50.0f, 0.0f);
    EXPECT_EQ(Gain(kSpring), 5);
    EXPECT_FALSE(Playing(kRumble)) << "the spring at its minimum";
    // Twice the normal factor still gives a spring gain of 25, the same as factor 1, so the gain
    // is capped at the top.
    Force(2.0f, 7, 6.0f, 0.0f);
    EXPECT_EQ(Gain(kSpring), 25);
    EXPECT_EQ(Gain(kRumble), 25) << "wood always rumbles at the maximum";
    // The rumble is still playing from the wood step. Both calls pass speed 0, so it would have
    // stopped here if these surface numbers were handled like the others.
    Force(1.0f, 0, 0.0f, 0.0f);
    Force(1.0f, 23, 0.0f, 0.0f);
    EXPECT_TRUE(Playing(kRumble)) << "surfaces 0 and above 22 change nothing";
    Force(1.0f, 1, 50.0f, 65535.0f);
    EXPECT_FALSE(Playing(kRumble));
    EXPECT_EQ(Gain(kBump), 40);
    EXPECT_TRUE(Playing(kBump));
    Force(1.0f, 1, 50.0f, 0.0f);
    EXPECT_FALSE(Playing(kBump));
}

TEST_F(ForceFeedbackTest, ResetFollowsTheGameRules) {
    StartWith({Device("defaultwheel", kWheel, true)});
    gameRules()->SetData(kOptionsP1Vib, 0);
    // The start makes DirectInput calls of its own. Clearing them lets the next check prove that a
    // reset with the option off makes none.
    calls_.clear();
    PCDevice_ResetForceFeedback();
    EXPECT_TRUE(calls_.calls().empty());
    gameRules()->SetData(kOptionsP1Vib, 1);
    PCDevice_ResetForceFeedback();
    // The record was empty until the second reset, so finding the spring at all shows that this
    // reset created the effects itself.
    EXPECT_EQ(Gain(kSpring), 25);
    EXPECT_FALSE(Playing(kRumble));
}

TEST_F(ForceFeedbackTest, NoForcesWithoutAForceDevice) {
    StartWith({Device("defaultwheel", kWheel, false)});
    calls_.clear();
    Force(1.0f, 2, 50.0f, 100.0f);
    EXPECT_TRUE(calls_.calls().empty());
    EXPECT_EQ(PCDevice_FindForceDevice(), -1);
}

TEST_F(ForceFeedbackTest, AFailingForceStartIsTriedAgain) {
    StartWith({Device("defaultwheel", kWheel, true)});
    EXPECT_EQ(PCDevice_FindForceDevice(), kWheelDevice);
    // The injected error stays until Dinput_ClearErrors, so both steps below fail. The second
    // message is the point of the test: a failed start is attempted again on the next step instead
    // of being remembered as done.
    Dinput_InjectError("SendForceFeedbackCommand", -1, DIERR_INPUTLOST, -1);
    EXPECT_NE(Force(1.0f, 1, 0.0f, 0.0f).find("INPUT_forceinit failed on device 2.\n"), std::string::npos);
    EXPECT_NE(Force(1.0f, 1, 0.0f, 0.0f).find("INPUT_forceinit failed on device 2.\n"), std::string::npos);
    Dinput_ClearErrors();
    std::string log = Force(1.0f, 1, 0.0f, 0.0f);
    EXPECT_EQ(log.find("INPUT_forceinit failed"), std::string::npos) << log;
    EXPECT_EQ(Gain(kSpring), 25);
}

TEST_F(ForceFeedbackTest, ANewForceDeviceStartsAgain) {
    // Two identical wheels become devices 2 and 3, so only the device number can tell which one
    // received the effects.
    StartWith({Device("defaultwheel", kWheel, true), Device("defaultwheel", kWheel, true)});
    Force(1.0f, 1, 0.0f, 0.0f);
    Controllers::ControllerList::Get()->SetForceDevice(kWheelDevice + 1);
    bool enabled = false;
    EXPECT_EQ(Controllers::ControllerList::Get()->GetForceDevice(&enabled), kWheelDevice + 1);
    EXPECT_TRUE(enabled);
    // The first wheel's effects are dropped from the record so that the loop below counts only
    // what the switch to device 3 creates: one each for rumble, spring and bump.
    calls_.clear();
    std::string log = Force(1.0f, 1, 0.0f, 0.0f);
    EXPECT_NE(log.find("unable to load ini file"), std::string::npos) << "the tuning is read again";
    int created = 0;
    for (const DinputCall& c : calls_.calls())
        if (c.name == "CreateEffect") {
            EXPECT_EQ(c.device, kWheelDevice + 1);
            ++created;
        }
    EXPECT_EQ(created, 3);
}

TEST_F(ForceFeedbackTest, CabinetRecordsAndTheOption) {
    // No stick is attached, so the forces can be seen only in the cabinet records, which the
    // active flag set next makes the force step fill.
    StartWith({});
    gCabinetInputActive = 1;
    Force(0.5f, 2, 50.0f, 65535.0f);
    // The four pointers are fetched once and read again after later steps, so the test relies on
    // PCDevice_CabinetForce returning the live record at a fixed address.
    const CabinetForceRecord* spring = PCDevice_CabinetForce(kCabinetForceSpring);
    const CabinetForceRecord* second = PCDevice_CabinetForce(kCabinetForceSpring2);
    const CabinetForceRecord* rumble = PCDevice_CabinetForce(kCabinetForceRumble);
    const CabinetForceRecord* bump = PCDevice_CabinetForce(kCabinetForceBump);
    EXPECT_EQ(spring->mOn, 1);
    EXPECT_EQ(spring->mFirst, 12);
    // The second spring value is three quarters of the first: 12 gives 9 here, and 40 gives 30 at
    // the end of the test.
    EXPECT_EQ(second->mFirst, 9);
    EXPECT_EQ(rumble->mOn, 1);
    EXPECT_EQ(rumble->mFirst, 12);
    EXPECT_EQ(rumble->mSecond, 200000);
    EXPECT_EQ(bump->mOn, 1);
    EXPECT_EQ(bump->mFirst, 55);
    EXPECT_EQ(bump->mSecond, 80000);
    Force(1.0f, 1, 50.0f, 0.0f);
    EXPECT_EQ(rumble->mOn, 0);
    EXPECT_EQ(bump->mOn, 0);

    // Forgetting the force state makes the next step start over, this time with the argument
    // present. Its value of 40 then replaces the usual cap of 25, which factor 2 reaches.
    PCDevice_ForgetForceFeedback();
    ArgManager::SetFlag(ARG_FFADJUST, 1);
    ArgManager::SetValue(ARG_FFADJUST, "40");
    Force(2.0f, 1, 0.0f, 0.0f);
    EXPECT_EQ(gFFGainAdjust, 40.0f);
    EXPECT_EQ(spring->mFirst, 40);
    EXPECT_EQ(second->mFirst, 30);
}

TEST_F(ForceFeedbackTest, ThePollStoresTheEnabledDevicesStates) {
    StartWith({Device("defaultwheel", kWheel)});
    ASSERT_TRUE(CInputMediator::IsDeviceSlotEnabled(kWheelDevice));
    // The 80 bytes follow DirectInput's DIJOYSTATE: the X axis is at offset 0, the first hat at 32
    // and the buttons start at 48, one byte each with the high bit set while pressed.
    uint8_t raw[80] = {};
    const int32_t x = 200 << 8;  // axis 0 (X) at raw 200
    std::memcpy(raw, &x, 4);
    // Hats report hundredths of a degree clockwise from up, so 9000 is right.
    const int32_t hat = 9000;
    std::memcpy(raw + 32, &hat, 4);
    raw[48] = 0x80;  // button 0
    Dinput_SetScriptedState(kWheelDevice, raw, sizeof(raw));
    PCDevice_Poll();
    ControlBinding axis, button, pov;
    axis.SetAxis(0, 255, 0, kWheelDevice);
    button.SetButton(0, kWheelDevice);
    pov.SetHat(9000, 0, kWheelDevice);
    uint8_t analog;
    // The axis gives its position, 200 of 255, while a pressed button or a matching hat reads as
    // the full 255.
    EXPECT_EQ(PCDevice_ReadBinding(axis, &analog), 200);
    EXPECT_EQ(PCDevice_ReadBinding(button, &analog), 255);
    EXPECT_EQ(PCDevice_ReadBinding(pov, &analog), 255);
}

TEST_F(ForceFeedbackTest, DefinitionsAndTheAttachedList) {
    std::string log = StartWith({});
    Controllers::Definitions* defs = Controllers::Definitions::Get();
    ASSERT_EQ(defs->GetCount(), 2) << "section 2 lacks a name: the walk stops";
    EXPECT_NE(log.find("WARNING! kTxtNoSuchText is not recognized as a ktext\n"), std::string::npos);
    Controllers::JoyStick* wheel = defs->FindByName("defaultwheel");
    ASSERT_NE(wheel, nullptr);
    // List index and axis number differ: entry 0 is the line axis0, whose first field makes it
    // axis number 1. The unknown text name does not drop the entry, which still gets a text id.
    const Controllers::AxisInput* a = wheel->GetAxisList()->GetEntry(0);
    EXPECT_EQ(a->GetNumber(), 1u);
    EXPECT_EQ(a->GetDirection(), 3u);
    EXPECT_EQ(a->GetMin(), 0u);
    EXPECT_EQ(a->GetMax(), 255u);
    EXPECT_EQ(a->GetTextId(), 758u);
    EXPECT_EQ(wheel->GetButtonList()->GetCount(), 2);
    EXPECT_EQ(wheel->GetPovList()->GetCount(), 2);

    Controllers::ControllerList* list = Controllers::ControllerList::Get();
    // A name without a definition is refused and takes no place, so the three calls after it still
    // succeed. The same name may be added twice on different devices, and FindByName then gives
    // the first, device 6.
    EXPECT_FALSE(list->Add("mystery", 5));
    EXPECT_TRUE(list->Add("defaultwheel", 4));
    EXPECT_TRUE(list->Add("defaultpad", 6));
    EXPECT_TRUE(list->Add("defaultpad", 7));
    EXPECT_FALSE(list->Add("defaultwheel", 8)) << "a fourth controller";
    EXPECT_EQ(list->GetCount(), 3);
    int32_t device = -1;
    EXPECT_EQ(list->FindByName("defaultpad", &device), defs->FindByName("defaultpad"));
    EXPECT_EQ(device, 6);
    EXPECT_EQ(list->FindByDevice(4), wheel);
    EXPECT_EQ(list->FindByDevice(5), nullptr);

    ControlBinding b;
    b.SetAxis(0, 255, 1, 4);
    EXPECT_EQ(list->FindInput(b), wheel->GetAxisList()->GetEntry(0));
    // Without a value the binding's range must equal the defined one, so 0 to 254 fails against 0
    // to 255. With a value the range is ignored and the value only has to lie inside the defined
    // one, as 100 does.
    b.SetAxis(0, 254, 1, 4);
    EXPECT_EQ(list->FindInput(b), nullptr) << "the range must match";
    EXPECT_EQ(list->FindInput(b, 100), wheel->GetAxisList()->GetEntry(0)) << "a value inside it matches";
    // Axis number 0 is the line axis1, defined from 128 to 255, so 130 finds it and 100 does not.
    b.SetAxis(0, 255, 0, 4);
    EXPECT_EQ(list->FindInput(b, 130), wheel->GetAxisList()->GetEntry(1));
    EXPECT_EQ(list->FindInput(b, 100), nullptr);
    b.SetButton(1, 4);
    EXPECT_EQ(list->FindInput(b), wheel->GetButtonList()->GetEntry(1));
    b.SetButton(1, 5);
    EXPECT_EQ(list->FindInput(b), nullptr) << "no controller on device 5";
    b.SetHat(27000, 0, 4);
    EXPECT_EQ(list->FindInput(b), wheel->GetPovList()->GetEntry(1));
    // The value passed in takes the place of the binding's own: the binding says 27000 (left), but
    // 0 finds the entry for up.
    EXPECT_EQ(list->FindInput(b, 0), wheel->GetPovList()->GetEntry(0));
    // 0xFFFF is how a centred hat reads, and it matches no direction.
    b.SetHat(0xFFFF, 0, 4);
    EXPECT_EQ(list->FindInput(b), nullptr);
    // A key binding needs no attached controller, as it is looked up in the keyboard's own list.
    b.SetKey(200);
    const Controllers::Input* key = list->FindInput(b);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetNumber(), 200u);
    EXPECT_EQ(Controllers::Keyboard::Get()->GetKeyList()->GetCount(), 124);
}

// Uses plain TEST because these lookups need neither a started platform nor scripted devices.
TEST(ControllerTablesTest, NamesAndDirections) {
    EXPECT_EQ(KeyNameToScanCode("SC_UP"), 200);
    EXPECT_EQ(KeyNameToScanCode("SC_QUOTE"), 86);
    EXPECT_EQ(KeyNameToScanCode("SC_NOPE"), -1);
    EXPECT_STREQ(ScanCodeToKeyName(1), "SC_ESC");
    EXPECT_STREQ(ScanCodeToKeyName(84), "dunno");
    EXPECT_EQ(ControlNameToId("InputCallCopter"), 18);
    EXPECT_EQ(ControlIdToName(3), nullptr);
    // Diagonals have a name but direction 0, just like invalid values, so only the four main
    // directions can be turned back into a hat value. The value 100 shows that angles are not
    // rounded to the nearest direction.
    struct Hat {
        int32_t value;
        uint32_t direction;
        const char* name;
    } hats[] = {{0, 1, "up"},          {4500, 0, "right up"}, {9000, 4, "right"},    {13500, 0, "right down"},
                {18000, 2, "down"},    {22500, 0, "left down"}, {27000, 3, "left"}, {31500, 0, "left up"},
                {-1, 0, "unknown"},    {100, 0, "unknown"}};
    for (const Hat& h : hats) {
        EXPECT_EQ(Controllers::PovValueToDirection(h.value), h.direction) << h.value;
        EXPECT_STREQ(Controllers::PovValueName(h.value), h.name);
        if (h.direction) {
            EXPECT_EQ(Controllers::DirectionToPovValue(h.direction), h.value);
        }
    }
    EXPECT_EQ(Controllers::ParseDirectionWord("LEFT"), 3u);
    EXPECT_EQ(Controllers::ParseDirectionWord("sideways"), 0u);
    // Names are cut to the field and terminated.
    std::string longName(300, 'w');
    Controllers::JoyStick stick(0, longName.c_str());
    EXPECT_EQ(std::strlen(stick.GetName()), 63u);
}

}  // namespace forcefeedback_test
