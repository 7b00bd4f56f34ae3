/*
 * Drives the capture dialog and the dead-zone dialog against scripted input devices and generated
 * layouts. The first fixture writes the wheel's definition and the device list in BeforeStart,
 * then opens capture dialogs whose Poll and OnIdle the tests call by hand. The second one adds an
 * empty dead-zone table and replaces the modal run by a function that moves sliders and returns
 * the result. Since the capture dialog compares axes with the state at its creation, a test sets
 * the start state first, then opens the dialog, then moves something.
 */
#include "source/game_objects/fe/pc/controlremap.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gscrollbar.h"
#include "port/dinput/dinput.h"
#include "source/game_objects/fe/pc/controllerscreen.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/sim/race/driverprofile.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guifrontend.h"
#include "tools/datakit/lib/guioptions.h"

namespace controlremap_test {

// Button 0 alone is defined although the device has eight, which gives the tests an input the
// hardware reports and the game does not know. Axis 1 is split at 127/128 so that one physical
// axis yields two controls.
const char kDefinitions[] =
    "[joystick 0]\n"
    "name=Turbo Wheel\n"
    "button0=kTxtNoSuchText\n"
    "axis0=0,Left,0,255,kTxtNoSuchText\n"
    "axis1=1,Left,0,127,kTxtSteerLeft\n"
    "axis2=1,Right,128,255,kTxtSteerRight\n"
    "pov0=0,right,kTxtNoSuchText\n";

// Device numbers follow the order of the scripted list below: keyboard 0, mouse 1, the two wheels
// 2 and 3.
enum { kKeyboard = 0, kWheel = 2, kSecondWheel = 3, kKeyPressed = 0x80 };

// The raw state of a scripted wheel: eight axes, four hats, 32 buttons.
struct WheelState {
    int32_t axes[8];
    int32_t hats[4];
    uint8_t buttons[32];
};
static_assert(sizeof(WheelState) == 80);

WheelState Centred() {
    WheelState s{};
    // 0x8000 is step 128 after the dialog's shift by 8, the middle of 0..255; -1 is a hat that is
    // not pushed.
    for (int32_t& a : s.axes) a = 0x8000;
    for (int32_t& h : s.hats) h = -1;
    return s;
}

// The demo data's capture dialog and the controls page, over a keyboard and two force-feedback
// wheels whose definition knows button 0, axis 0, the halves of axis 1 and the hat's right
// position.
class ControlCaptureTest : public ListsIniEnv {
protected:
    ControlCaptureTest() : ListsIniEnv("") {}
    void BeforeStart() override {
        const std::string folder = Fs_Root() + "/install/Controllers";
        Fs_MakeDirs(folder);
        WriteWholeFile(folder + "/definitions.ini", kDefinitions);
        WriteWholeFile(folder + "/defaults.ini", "");
        DinputScriptDevice keyboard, mouse, wheel;
        keyboard.instanceName = keyboard.productName = "Keyboard";
        keyboard.devType = DIDEVTYPE_KEYBOARD;
        keyboard.state.assign(256, 0);
        mouse.instanceName = mouse.productName = "Mouse";
        mouse.devType = DIDEVTYPE_MOUSE;
        wheel.instanceName = wheel.productName = "Turbo Wheel";
        wheel.devType = DIDEVTYPE_JOYSTICK | DIDEVTYPEJOYSTICK_WHEEL << 8;
        wheel.axisMask = 3;
        wheel.buttons = 8;
        wheel.povs = 1;
        wheel.forceFeedback = true;
        const WheelState centred = Centred();
        wheel.state.assign(reinterpret_cast<const uint8_t*>(&centred), reinterpret_cast<const uint8_t*>(&centred + 1));
        Dinput_SetScriptedDevices({keyboard, mouse, wheel, wheel});
    }
    void SetUp() override {
        std::vector<datakit::GuiObject> pages = datakit::GuiOptionPages();
        datakit::GuiOptionsLayouts(&pages);
        const std::pair<const char*, std::vector<datakit::GuiObject>> layouts[] = {
            {"System\\GInterface.gui", pages}, {"system\\GDialogs.gui", datakit::GuiOptionsDialogs()}};
        for (const auto& layout : layouts) {
            std::vector<datakit::BigEntry> files;
            std::string error;
            ASSERT_TRUE(datakit::GuiLayoutFiles(layout.first, layout.second, &files, &error)) << error;
            for (const datakit::BigEntry& f : files)
                Write((".\\FRONTEND\\GUI\\" + f.name).c_str(), std::string(f.data.begin(), f.data.end()));
        }
        ListsIniEnv::SetUp();
    }
    void TearDown() override {
        if (dialog) GUI_Destroy(dialog);
        ListsIniEnv::TearDown();
    }
    TZ2ControlRemapDlg* OpenDialog() {
        // Replaces the dialog of the previous case so that the start positions are taken anew; the
        // fixture keeps ownership of the returned object.
        if (dialog) GUI_Destroy(dialog);
        dialog = GUI_Create("system\\GDialogs.gui", "TZ2ControlRemap", "TZ2ControlRemapDlg", nullptr);
        return static_cast<TZ2ControlRemapDlg*>(GUI_DynamicCast(&TZ2ControlRemapDlg::ClassName, dialog));
    }
    static void Keys(const std::vector<int>& held) {
        uint8_t keys[256] = {};
        for (int k : held) keys[k] = kKeyPressed;
        Dinput_SetScriptedState(kKeyboard, keys, sizeof keys);
    }
    static void Wheel(const WheelState& s) { Dinput_SetScriptedState(kWheel, &s, sizeof s); }

    ScopedWorkDir dir{"controlcapture"};
    GUI* dialog = nullptr;
};

TEST_F(ControlCaptureTest, APollTakesTheFirstInputTheGameCanUse) {
    // The value is in the dialog's own units: axis cases expect the step, (0x8000 - 2560) >> 8 =
    // 118, the hat case its angle, and keys and buttons 0. The excluded keys are held all at once,
    // so a single one slipping through fails the case.
    struct Case {
        const char* what;
        std::vector<int> keys;
        void (*move)(WheelState&);
        uint32_t kind;  // of the binding taken, KIND_NONE when nothing is
        int32_t value;
        int32_t startAxis = 0x8000;  // axis 0 when the dialog began
    } cases[] = {
        {"a key", {0x1E}, nullptr, ControlBinding::KIND_KEY, 0},
        {"keys kept for the game", {14, 41, 70, 183, 197, 219, 220, 221}, nullptr, ControlBinding::KIND_NONE, 0},
        {"a known button", {}, [](WheelState& s) { s.buttons[0] = 0x80; }, ControlBinding::KIND_BUTTON, 0},
        {"an unknown button", {}, [](WheelState& s) { s.buttons[5] = 0x80; }, ControlBinding::KIND_NONE, 0},
        {"an axis moved 9 steps", {}, [](WheelState& s) { s.axes[0] += 9 * 256; }, ControlBinding::KIND_NONE, 0},
        {"an axis moved 10 steps", {}, [](WheelState& s) { s.axes[0] -= 10 * 256; }, ControlBinding::KIND_AXIS, 118},
        // An axis that began at -1 of the shifted scale counts after a single step.
        {"1 step from -1", {}, [](WheelState& s) { s.axes[0] = 0; }, ControlBinding::KIND_AXIS, 0, -1},
        {"1 step from -2", {}, [](WheelState& s) { s.axes[0] = -256; }, ControlBinding::KIND_NONE, 0, -512},
        {"a main hat position", {}, [](WheelState& s) { s.hats[0] = 9000; }, ControlBinding::KIND_POV, 9000},
        {"a diagonal hat position", {}, [](WheelState& s) { s.hats[0] = 4500; }, ControlBinding::KIND_NONE, 0},
    };
    for (const Case& c : cases) {
        Keys({});
        WheelState start = Centred();
        start.axes[0] = c.startAxis;
        // The wheel is set before OpenDialog, as the dialog records the axes when it is created.
        // Opening it after the movement would make the movement part of the start state, and no
        // axis would be found.
        Wheel(start);
        TZ2ControlRemapDlg* capture = OpenDialog();
        ASSERT_NE(capture, nullptr);
        Keys(c.keys);
        WheelState moved = start;
        if (c.move) c.move(moved);
        Wheel(moved);
        EXPECT_EQ(capture->Poll(), c.kind != ControlBinding::KIND_NONE) << c.what;
        EXPECT_EQ(capture->GetBinding().GetKind(), c.kind) << c.what;
        EXPECT_EQ(capture->GetValue(), c.value) << c.what;
        if (c.kind == ControlBinding::KIND_AXIS) {
            // The axis takes its entry's range.
            EXPECT_EQ((capture->GetBinding().mWord >> 16) & 0xFF, 0u);
            EXPECT_EQ((capture->GetBinding().mWord >> 8) & 0xFF, 255u);
        }
    }
}

TEST_F(ControlCaptureTest, AKeyHeldAtTheStartEndsTheCaptureWhenReleased) {
    // Half the 0.1 s delay: one idle call stays within it, and four of them get past it.
    const int step = GUI_SecondsToTicks(0.05f);
    Keys({0x1E});
    TZ2ControlRemapDlg* capture = OpenDialog();
    ASSERT_NE(capture, nullptr);
    capture->OnIdle(uint32_t(step));
    EXPECT_EQ(capture->GetBinding().GetKind(), ControlBinding::KIND_NONE) << "nothing is read in the first 0.1 s";
    for (int i = 0; i < 3; ++i) capture->OnIdle(uint32_t(step));
    EXPECT_FALSE(capture->IsArmed()) << "a held key keeps the dialog from arming";
    EXPECT_EQ(capture->GetBinding().GetKind(), ControlBinding::KIND_KEY);
    Keys({});
    // No idle call runs between the release and this, so the binding of the last look is still
    // there to be accepted.
    EXPECT_TRUE(capture->OnKeyUp(0x1E, 0));
    EXPECT_EQ((capture->GetBinding().mWord >> 8) & 0xFF, 0x1Eu);

    // With nothing held the first look arms it; the next input found is taken.
    capture = OpenDialog();
    for (int i = 0; i < 3; ++i) capture->OnIdle(uint32_t(step));
    EXPECT_TRUE(capture->IsArmed());
    Keys({0x2E});
    // This call only finds the key; leaving would take one more idle call, so the dialog is still
    // there to be read.
    capture->OnIdle(uint32_t(step));
    EXPECT_EQ((capture->GetBinding().mWord >> 8) & 0xFF, 0x2Eu);
}

// A global hook also sees other objects, so it must ignore all but the one named FFB. Overwriting
// the five values before leaving with 3 gives the cancelled dialog something to undo.
uint32_t CancelTheStrengths(GUI* object, int, int, int) {
    if (object->GetName() != "FFB") return 0;
    for (int i = 0; i < 5; ++i) gameRules()->SetData(kOptionsFFBStickVolume + i, 7);
    object->Exit(3);
    return 0;
}

TEST_F(ControlCaptureTest, CancellingTheForceFeedbackDialogKeepsTheFourStrengths) {
    GUI* page = GUI_Create(GUI_InterfaceFile, "Controls", "ControllerScreen", nullptr);
    ASSERT_NE(page, nullptr);
    GUI_ProcessEvents();
    EXPECT_TRUE(page->FindChild("<FFB>")->IsEnabled()) << "a force-feedback wheel is attached";
    for (int i = 0; i < 5; ++i) rules->SetData(kOptionsFFBStickVolume + i, 50 + i);
    // Has to be set before the dialog runs, since the hook is what ends it from inside
    // RunForceFeedbackDialog. It is removed right after so that later tests do not meet it.
    ASSERT_EQ(GUI_AddGlobalHook(GEVENT_IDLE, CancelTheStrengths), GUI_OK);
    static_cast<ControllerScreen*>(page)->RunForceFeedbackDialog();
    GUI_AddGlobalHook(GEVENT_IDLE, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rules->GetData(kOptionsFFBStickVolume + i), 50 + i) << i;
    EXPECT_EQ(rules->GetData(kOptionsFFBStickVolume + 4), 7) << "the fifth strength is not the dialog's";
    GUI_Destroy(page);
}

// The dead-zone dialog as the controls page runs it.
bool RunFromThePage(ControlBinding* bindings) { return RunDeadZoneDialog(bindings, ControllerSettings::kNumControls); }

ControlBinding Axis(uint32_t axis, uint32_t minimum, uint32_t maximum, uint32_t joystick = kWheel) {
    ControlBinding b;
    b.SetAxis(minimum, maximum, axis, joystick);
    return b;
}

// The dead-zone dialog over a player's bindings; its modal run is replaced by `onRun`, which
// sees the sliders and may move them.
class DeadZoneTest : public ControlCaptureTest {
protected:
    void SetUp() override {
        ControlCaptureTest::SetUp();
        // The profile is saved under this name, so the test looks for Deadzones.sav.
        std::strcpy(rules->GetPlayerSetup(0)->mName, "Deadzones");
        table = rules->GetPlayerSetup(0)->GetDeadZoneTable();
        *table = AxisDeadZoneTable();
        // The hook is a plain function pointer and its lambda can capture nothing; the static
        // pointer leads it to this test's onRun.
        gTest = this;
        DeadZoneDialog::SetRunHook([](DeadZoneDialog* d) { return gTest->onRun(d); });
    }
    void TearDown() override {
        // The hook is global and would outlive the fixture it reaches through gTest.
        DeadZoneDialog::SetRunHook(nullptr);
        ControlCaptureTest::TearDown();
    }
    // The profile as the save-data folder holds it under that name.
    static std::unique_ptr<DriverProfile> Stored(const char* file) {
        SaveDataFolder folder;
        return std::make_unique<DriverProfile>(file);
    }

    static inline DeadZoneTest* gTest;
    std::function<uint32_t(DeadZoneDialog*)> onRun;
    AxisDeadZoneTable* table = nullptr;
    ControlBinding bindings[ControllerSettings::kNumControls];
};

TEST_F(DeadZoneTest, AcceptingStoresTheSlidersInTheTableAndSavesTheProfile) {
    // 128 / 255 * 100 is 50.2, cut to the slider position 50. Accepting it untouched writes back
    // 127, as 50 / 100 * 255 is 127.5.
    table->Set(0, 0, 255, 128);
    bindings[0] = Axis(0, 0, 255);
    bindings[2] = Axis(1, 0, 127);
    bindings[4].SetKey(0x1E);
    bindings[6] = Axis(1, 128, 255);
    bindings[7] = Axis(0, 0, 255, kSecondWheel);  // another wheel of the kind: the same dead zone
    bindings[8] = Axis(3, 0, 255);                // an axis the wheel's definition lacks
    onRun = [](DeadZoneDialog* d) -> uint32_t {
        // Bindings 0, 2, 6 and 7 get sliders; the key and the undefined axis 3 do not. FindAxis
        // takes the binding's index, so FindAxis(7) is the fourth slider.
        EXPECT_EQ(d->GetSliderCount(), 4);
        EXPECT_EQ(d->FindAxis(0)->GetPos(), 50) << "a stored 128";
        EXPECT_EQ(d->FindAxis(7)->GetPos(), 50);
        EXPECT_EQ(d->FindAxis(2)->GetPos(), 0) << "no entry yet";
        EXPECT_EQ(d->FindAxis(4), nullptr);
        EXPECT_EQ(d->FindAxis(8), nullptr);
        EXPECT_TRUE(d->FindAxis(2)->IsEnabled());
        GUIStr name = d->FindAxis(2)->GetText();
        name.MakeNarrow();
        EXPECT_STREQ(name.GetAnsi(), "kTxtSteerLeft text");
        d->FindAxis(2)->SetPos(20);
        d->FindAxis(6)->SetPos(100);
        return 2;
    };
    EXPECT_TRUE(RunFromThePage(bindings));
    // The matching entry is updated (position 50 stores 127); the new ranges take the free
    // entries in order.
    EXPECT_EQ(table->mCount, 3u);
    EXPECT_EQ(table->mEntries[0].mDeadZone, 127u);
    EXPECT_EQ(table->mEntries[1].mAxis, 1u);
    EXPECT_EQ(table->mEntries[1].mMax, 127u);
    EXPECT_EQ(table->mEntries[1].mDeadZone, 51u);
    EXPECT_EQ(table->Find(1, 128, 255), &table->mEntries[2]);
    EXPECT_EQ(table->mEntries[2].mDeadZone, 255u);

    std::unique_ptr<DriverProfile> stored = Stored("Deadzones.sav");
    ASSERT_TRUE(stored->IsValid());
    const AxisDeadZoneTable& saved = stored->mBody.mDeadZones;
    EXPECT_EQ(std::memcmp(&saved, table, sizeof saved), 0) << "the saved profile holds the dead zones";
}

TEST_F(DeadZoneTest, CancellingChangesAndSavesNothing) {
    std::strcpy(rules->GetPlayerSetup(0)->mName, "Cancelled");
    table->Set(0, 0, 255, 128);
    bindings[0] = Axis(0, 0, 255);
    onRun = [](DeadZoneDialog* d) -> uint32_t {
        // An accepted 10 would be stored as 25, so the unchanged 128 below shows that the result 3
        // was honoured.
        d->FindAxis(0)->SetPos(10);
        return 3;
    };
    EXPECT_FALSE(RunFromThePage(bindings));
    EXPECT_EQ(table->Find(0, 0, 255)->mDeadZone, 128u);
    EXPECT_FALSE(Stored("Cancelled.sav")->IsValid());
}

TEST_F(DeadZoneTest, AFullTableAndTooFewSlidersLeaveTheRestUnchanged) {
    // 32 ranges already stored, none of them this wheel's.
    for (uint32_t a = 0; a < AxisDeadZoneTable::kMaxEntries; ++a) table->Set(a + 8, 0, 255, 9);
    // The stored axes are 8 to 39, so axis 1 matches none and would need a 33rd entry.
    bindings[0] = Axis(1, 0, 127);
    onRun = [](DeadZoneDialog* d) -> uint32_t {
        d->FindAxis(0)->SetPos(40);
        return 2;
    };
    // True says that the dialog was accepted and the save was called, not that every value found a
    // place.
    EXPECT_TRUE(RunFromThePage(bindings));
    EXPECT_EQ(table->Find(1, 0, 127), nullptr) << "a full table takes no new range";
    EXPECT_EQ(table->mCount, 32u);

    // A layout with a single slider: the second axis gets none and keeps its dead zone.
    datakit::GuiObject slider{"<AXIS_0>", "GSliderBar", {{"GUI.mBounds", datakit::GuiRect(0, 0, 200, 20)}}, {}, {}, {}, {}};
    datakit::GuiObject small{"Deadzone", "DeadZoneDialog", {{"GUI.mBounds", datakit::GuiRect(0, 0, 300, 100)}}, {}, {}, "SmallDeadzoneKids.gui", {slider}};
    WriteLayouts({small}, "system\\SmallDialogs.gui");
    *table = AxisDeadZoneTable();
    // 200 marks the control that gets no slider; if Run wrote a default for it, the last check
    // would fail.
    table->Set(1, 128, 255, 200);
    bindings[0] = Axis(1, 0, 127);
    bindings[1] = Axis(1, 128, 255);
    onRun = [](DeadZoneDialog* d) -> uint32_t {
        EXPECT_EQ(d->GetSliderCount(), 1);
        EXPECT_EQ(d->FindAxis(1), nullptr);
        d->FindAxis(0)->SetPos(0);
        return 2;
    };
    // Created by hand because RunDeadZoneDialog opens a fixed layout file; the test then has to
    // destroy it too.
    GUI* created = GUI_Create("system\\SmallDialogs.gui", "Deadzone", "DeadZoneDialog", nullptr);
    auto* dialog = static_cast<DeadZoneDialog*>(GUI_DynamicCast(&DeadZoneDialog::ClassName, created));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Run(bindings, ControllerSettings::kNumControls));
    GUI_Destroy(dialog);
    // Position 0 is stored as an entry of value 0; it does not leave the range out of the table.
    EXPECT_EQ(table->Find(1, 0, 127)->mDeadZone, 0u);
    EXPECT_EQ(table->Find(1, 128, 255)->mDeadZone, 200u);
}

}  // namespace controlremap_test
