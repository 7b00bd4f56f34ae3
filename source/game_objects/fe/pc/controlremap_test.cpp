#include "source/game_objects/fe/pc/controlremap.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <cstring>
#include <string>
#include <vector>

#include "port/dinput/dinput.h"
#include "source/game_objects/fe/pc/controllerscreen.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guifrontend.h"
#include "tools/datakit/lib/guioptions.h"

namespace {

const char kDefinitions[] =
    "[joystick 0]\n"
    "name=Turbo Wheel\n"
    "button0=kTxtNoSuchText\n"
    "axis0=0,Left,0,255,kTxtNoSuchText\n"
    "pov0=0,right,kTxtNoSuchText\n";

enum { kKeyboard = 0, kWheel = 2, kKeyPressed = 0x80 };

// The raw state of a scripted wheel: eight axes, four hats, 32 buttons.
struct WheelState {
    int32_t axes[8];
    int32_t hats[4];
    uint8_t buttons[32];
};
static_assert(sizeof(WheelState) == 80);

WheelState Centred() {
    WheelState s{};
    for (int32_t& a : s.axes) a = 0x8000;
    for (int32_t& h : s.hats) h = -1;
    return s;
}

// The demo data's capture dialog and the controls page, over a keyboard and a force-feedback
// wheel whose definition knows button 0, axis 0 and the hat's right position.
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
        Dinput_SetScriptedDevices({keyboard, mouse, wheel});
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
    struct Case {
        const char* what;
        std::vector<int> keys;
        void (*move)(WheelState&);
        uint32_t kind;  // of the binding taken, KIND_NONE when nothing is
        int32_t value;
    } cases[] = {
        {"a key", {0x1E}, nullptr, ControlBinding::KIND_KEY, 0},
        {"keys kept for the game", {14, 41, 70, 183, 197, 219, 220, 221}, nullptr, ControlBinding::KIND_NONE, 0},
        {"a known button", {}, [](WheelState& s) { s.buttons[0] = 0x80; }, ControlBinding::KIND_BUTTON, 0},
        {"an unknown button", {}, [](WheelState& s) { s.buttons[5] = 0x80; }, ControlBinding::KIND_NONE, 0},
        {"an axis moved 9 steps", {}, [](WheelState& s) { s.axes[0] += 9 * 256; }, ControlBinding::KIND_NONE, 0},
        {"an axis moved 10 steps", {}, [](WheelState& s) { s.axes[0] -= 10 * 256; }, ControlBinding::KIND_AXIS, 118},
        {"a main hat position", {}, [](WheelState& s) { s.hats[0] = 9000; }, ControlBinding::KIND_POV, 9000},
        {"a diagonal hat position", {}, [](WheelState& s) { s.hats[0] = 4500; }, ControlBinding::KIND_NONE, 0},
    };
    for (const Case& c : cases) {
        Keys({});
        Wheel(Centred());
        TZ2ControlRemapDlg* capture = OpenDialog();
        ASSERT_NE(capture, nullptr);
        Keys(c.keys);
        WheelState moved = Centred();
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
    EXPECT_TRUE(capture->OnKeyUp(0x1E, 0));
    EXPECT_EQ((capture->GetBinding().mWord >> 8) & 0xFF, 0x1Eu);

    // With nothing held the first look arms it; the next input found is taken.
    capture = OpenDialog();
    for (int i = 0; i < 3; ++i) capture->OnIdle(uint32_t(step));
    EXPECT_TRUE(capture->IsArmed());
    Keys({0x2E});
    capture->OnIdle(uint32_t(step));
    EXPECT_EQ((capture->GetBinding().mWord >> 8) & 0xFF, 0x2Eu);
}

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
    ASSERT_EQ(GUI_AddGlobalHook(GEVENT_IDLE, CancelTheStrengths), GUI_OK);
    static_cast<ControllerScreen*>(page)->RunForceFeedbackDialog();
    GUI_AddGlobalHook(GEVENT_IDLE, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rules->GetData(kOptionsFFBStickVolume + i), 50 + i) << i;
    EXPECT_EQ(rules->GetData(kOptionsFFBStickVolume + 4), 7) << "the fifth strength is not the dialog's";
    GUI_Destroy(page);
}

}  // namespace
