/*
 * Runs the start-up of the input devices against scripted hardware and two small ini files, and
 * checks the packed bindings and log lines that result. SetUp writes both files, then a test hands
 * its sticks to StartWith, which scripts them behind a keyboard and a mouse, starts the platform
 * and returns the log. The tests read player 0's bindings through word(), and the controller list,
 * the device slots and the boxes directly.
 */
#include "source/utilities/system_init/platformtestenv_test.h"

#include <cstdio>

#include "port/fs/path.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/input/controllers.h"
#include "source/utilities/input/inputmediator.h"

namespace controllersetup_test {

// The odd entries are deliberate. Axis 1 runs from 255 down to 0, "sideways" is no known
// direction, and "Unmapped Stick" is defined here but has no section in kDefaults.
const char kDefinitions[] =
    "[joystick 0]\n"
    "name=Turbo Wheel\n"
    "button0=kTxtNoSuchText\n"
    "axis0=0,Left,0,255,kTxtNoSuchText\n"
    "axis1=1,up,255,0,kTxtNoSuchText\n"
    "pov0=0,right,kTxtNoSuchText\n"
    "pov1=0,sideways,kTxtNoSuchText\n"
    "[joystick 1]\n"
    "name=defaultwheel\n"
    "axis0=0,left,10,240,kTxtNoSuchText\n"
    "[joystick 2]\n"
    "name=defaultpad\n"
    "button0=kTxtNoSuchText\n"
    "[joystick 3]\n"
    "name=Unmapped Stick\n";

// Sections pair up with kDefinitions by name, not by number: defaultwheel is joystick 1 there and
// joystick 2 here. "pov 1" picks the definition's pov1 entry, whose own first number is the
// hardware pov, 0. "button 7" and SC_NOPE have no counterpart, to show what a failed lookup binds.
const char kDefaults[] =
    "[joystick 0]\n"
    "name=Turbo Wheel\n"
    "InputRight=axis 0\n"
    "InputGas=axis 1\n"
    "InputHorn=button 0\n"
    "InputLookLeft=pov 0\n"
    "InputLookRight=pov 1\n"
    "InputMusic=button 7\n"
    "InputReset=key SC_R\n"
    "[joystick 1]\n"
    "name=Keyboard\n"
    "InputGas=key SC_UP\n"
    "InputBrake=key SC_NOPE\n"
    "[joystick 2]\n"
    "name=defaultwheel\n"
    "InputRight=axis 0\n"
    "[joystick 3]\n"
    "name=defaultpad\n"
    "InputHorn=button 0\n";

// The low byte holds the device type and the next byte the subtype, which decides whether an
// unknown stick falls back to defaultwheel or defaultpad.
enum { kWheel = DIDEVTYPE_JOYSTICK | DIDEVTYPEJOYSTICK_WHEEL << 8, kPad = DIDEVTYPE_JOYSTICK | DIDEVTYPEJOYSTICK_GAMEPAD << 8 };

DinputScriptDevice device(const char* product, DWORD type) {
    DinputScriptDevice d;
    d.instanceName = d.productName = product;
    d.devType = type;
    // The mask drops the subtype byte, so wheels and pads alike get axes, buttons and a pov, while
    // the keyboard and the mouse keep the struct's defaults.
    if ((type & 0xFF) == DIDEVTYPE_JOYSTICK) d.axisMask = 3, d.buttons = 8, d.povs = 1;
    return d;
}

// The low byte of a binding is its kind: 1 axis, 2 button, 3 pov, 4 key. An axis has max from bit
// 8, min from bit 16, its number from bit 24 and the device from bit 28, so 0x2000FF01 is axis 0
// of device 2 with range 0 to 255. The argument is a slot, not the control number in the log:
// InputHorn is logged as control 4 but sits in slot 14.
uint32_t word(int control) {
    return gameRules()->GetPlayerSetup(0)->GetControllerSettings()->mBindings[control].mWord;
}

class ControllerSetupTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        std::string folder = Fs_Root() + "/install/Controllers";
        Fs_MakeDirs(folder);
        write(folder + "/definitions.ini", kDefinitions);
        write(folder + "/defaults.ini", kDefaults);
    }
    static void write(const std::string& path, const char* text) {
        FILE* f = std::fopen(path.c_str(), "w");
        // A failed assertion leaves just this function, which is why it returns void. GoogleTest
        // then skips the test body, because the fatal failure happened during SetUp.
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }
    // The keyboard and the mouse first, then the joysticks (device indices from 2).
    std::string StartWith(std::vector<DinputScriptDevice> sticks) {
        std::vector<DinputScriptDevice> all = {device("Keyboard", DIDEVTYPE_KEYBOARD), device("Mouse", DIDEVTYPE_MOUSE)};
        all.insert(all.end(), sticks.begin(), sticks.end());
        // The devices have to be scripted before Start(), which runs the discovery that the tests
        // look at.
        Dinput_SetScriptedDevices(all);
        std::string log = Start();
        EXPECT_EQ(GetInitError(), 0);
        return log;
    }
    static bool has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }
    static int Count(const std::string& log, const std::string& line) {
        int n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }
};

TEST_F(ControllerSetupTest, WithoutAControllerTheKeyboardMapIsUsed) {
    std::string log = StartWith({});
    EXPECT_EQ(Controllers::ControllerList::Get()->GetCount(), 0);
    EXPECT_EQ(word(2), 4u | 200u << 8);
    EXPECT_EQ(word(4), 4u | 0xFFu << 8);  // a key name the table lacks binds -1
    EXPECT_TRUE(has(log, "minimc::initProfile(): reading stored driver controller assignments\n"));
    EXPECT_TRUE(has(log, "Set control 2 'InputGas' to key 200 (SC_UP)\n")) << log;
    EXPECT_TRUE(has(log, "Set control 3 'InputBrake' to key -1 (dunno)\n")) << log;
    EXPECT_TRUE(has(log, "Control 0 '' is a NULL device\n")) << log;  // no binding: control id -1
    EXPECT_TRUE(has(log, "done.\n"));
    EXPECT_EQ(gameRules()->GetPlayerSetup(0)->GetControllerAssignments()->mCount, 0u);
    EXPECT_EQ(gameRules()->GetPlayerSetup(0)->GetDeadZoneTable()->mEntries[31].mAxis, 0xFFFFFFFFu);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ControllerSetupTest, AKnownWheelGetsItsMapOnItsDevice) {
    // Capitals and trailing blanks differ from the ini name on purpose; the match must still
    // succeed and yield "turbo wheel".
    std::string log = StartWith({device("TURBO Wheel  ", kWheel)});
    const Controllers::ControllerList::Entry* first = Controllers::ControllerList::Get()->GetEntry(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mDevice, 2);
    EXPECT_STREQ(first->mDefinition->GetName(), "turbo wheel");
    EXPECT_TRUE(CInputMediator::IsDeviceSlotEnabled(2));
    EXPECT_TRUE(boxes.empty());

    EXPECT_TRUE(has(log, "minimc::initControllers(): setting controller map to defaults for controller 'turbo wheel'.\n"));
    EXPECT_EQ(word(0), 1u | 255u << 8 | 0u << 16 | 0u << 24 | 2u << 28);
    EXPECT_TRUE(has(log, "Set control 0 'InputRight' to axis 0, min = 0, max = 255\n")) << log;
    EXPECT_EQ(word(2), 1u | 0u << 8 | 255u << 16 | 1u << 24 | 2u << 28);
    EXPECT_EQ(word(14), 2u | 0u << 8 | 2u << 28);
    EXPECT_TRUE(has(log, "Set control 4 'InputHorn' to button 0\n")) << log;
    // A pov direction takes the sixteen bits from 8 to 23, in hundredths of a degree, so right is
    // 9000. The pov number follows from bit 24.
    EXPECT_EQ(word(12), 3u | 9000u << 8 | 0u << 24 | 2u << 28);
    EXPECT_TRUE(has(log, "Set control 15 'InputLookLeft' to pov 0, dir = 9000\n")) << log;
    EXPECT_EQ(word(13), 3u | 0xFFFFu << 8 | 2u << 28);  // an unknown direction is -1
    EXPECT_TRUE(has(log, "Set control 16 'InputLookRight' to pov 0, dir = -1\n")) << log;
    EXPECT_EQ(word(15), 0u);  // button 7 is not in the definition: nothing bound
    // A key carries no device bits, even when it comes from a wheel's map.
    EXPECT_EQ(word(10), 4u | 19u << 8);

    ProfileControllerList* assigned = gameRules()->GetPlayerSetup(0)->GetControllerAssignments();
    ASSERT_EQ(assigned->mCount, 1u);
    EXPECT_STREQ(assigned->mEntries[0].mName, "turbo wheel");
    EXPECT_EQ(assigned->mEntries[0].mDevice, 2);
    EXPECT_EQ(Controllers::ControllerList::Get()->GetForceDevice(), 2);
}

TEST_F(ControllerSetupTest, UnknownWheelAndPadGetTheDefaultsAfterOneBoxEach) {
    std::string log = StartWith({device("Mystery Wheel", kWheel), device("Mystery Pad", kPad)});
    // Before the front end's layouts are there the boxes cannot show; the log keeps what they said.
    EXPECT_EQ(Count(log, "MsgBox: no layout \"Message1b\" to show"), 2);
    EXPECT_TRUE(has(log, "mystery wheel")) << log;
    Controllers::ControllerList* list = Controllers::ControllerList::Get();
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_STREQ(list->GetEntry(0)->mDefinition->GetName(), "defaultwheel");
    EXPECT_STREQ(list->GetEntry(1)->mDefinition->GetName(), "defaultpad");
    EXPECT_EQ(list->GetEntry(1)->mDevice, 3);
    // The range 10 to 240 comes from defaultwheel, so the first controller supplies the map
    // although a pad is present too.
    EXPECT_EQ(word(0), 1u | 240u << 8 | 10u << 16 | 2u << 28);
}

TEST_F(ControllerSetupTest, AFullListStillAsksAndDevicesAbove15AreLeftOut) {
    std::vector<DinputScriptDevice> sticks(17, device("Turbo Wheel", kWheel));  // devices 2 to 18
    std::string log = StartWith(sticks);
    // Devices 2, 3 and 4 fill the list. The name is known, yet each of the eleven devices from 5
    // to 15 still raises a box.
    EXPECT_EQ(Controllers::ControllerList::Get()->GetCount(), 3);
    EXPECT_EQ(Count(log, "MsgBox: no layout"), 11);  // devices 5 to 15 find the list full
    for (int d = 2; d <= 15; ++d) EXPECT_TRUE(CInputMediator::IsDeviceSlotEnabled(d)) << d;
    // The device field of a binding has four bits, 28 to 31, so 15 is the highest number it can
    // carry.
    for (int d = 16; d <= 18; ++d) EXPECT_FALSE(CInputMediator::IsDeviceSlotEnabled(d)) << d;
    EXPECT_TRUE(has(log, "device 16 'Turbo Wheel' left out")) << log;
    EXPECT_EQ(gameRules()->GetPlayerSetup(0)->GetControllerAssignments()->mCount, 3u);
}

TEST_F(ControllerSetupTest, AFirstControllerWithoutAMapBindsNothing) {
    std::string log = StartWith({device("Unmapped Stick", kPad)});
    // The keyboard map would bind InputGas here, so a zero shows that a controller without a map
    // does not fall back to it.
    EXPECT_EQ(word(2), 0u);
    testing::internal::CaptureStdout();
    bool applied = minimc::initControllers();
    log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(applied);
    EXPECT_TRUE(has(log, "No controllers found (shoud this happen?)\n")) << log;
}

TEST_F(ControllerSetupTest, ACabinetSkipsTheDiscovery) {
    // This has to precede StartWith, since start-up decides then whether to look for controllers.
    // The wheel is a known one, so an empty list can't be blamed on a missing definition.
    QXMInputRaw_SetSimulated(true);
    std::string log = StartWith({device("Turbo Wheel", kWheel)});
    EXPECT_EQ(gCabinetInputActive, 1);
    EXPECT_EQ(Controllers::ControllerList::Get()->GetCount(), 0);
    EXPECT_FALSE(has(log, "initProfile"));
}

}  // namespace controllersetup_test
