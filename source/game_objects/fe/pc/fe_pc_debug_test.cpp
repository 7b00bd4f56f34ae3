/*
 * Drives the PC front end's input and its debug and shape-folder functions inside a started game
 * and checks what they post, list or return. In the input tests, injected SDL and mouse state
 * passes through the message loop into the device poll, and the resulting events reach a focused
 * widget that records them as text for comparison. The folder tests write demo banks to the art
 * folder, list them through a draw context and remove them afterwards. Num Lock, the text
 * language, the command-line flags and the replay state outlive a single case, so the tests put
 * them back.
 */
#include "source/game_objects/fe/pc/fe_pc_debug.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/sys.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/include/gui/guser.h"
#include "pc/tarn/filedev.h"
#include "pc/tarn/input.h"
#include "pc/tarn/key.h"
#include "pc/tarn/mouse.h"
#include "pc/tarn/timer.h"
#include "port/win/clock.h"
#include "port/win/window.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/fedc.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/text/textsys.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/argmanager.h"
#include "port/fs/path.h"
#include "tests/support/freshdeath.h"
#include "tools/datakit/lib/guiart.h"

#include <algorithm>
#include <filesystem>

namespace fe_pc_debug_test {

// Holds the focus and writes down the key, character and scroll events it gets.
class Target : public GUI {
public:
    GUI_DECLARE_CLASS(Target, GUI)
    Target() : GUI(nullptr) {
        mBounds = GRect(0, 0, 640, 480);
        mStyle = GS_TAB;
    }
    std::vector<std::string> events;

protected:
    // Records three kinds of event and hands every event on to the base class, so the widget still
    // behaves as an ordinary GUI object. The buffer is formatted only for those three kinds, and
    // the check after them keeps any other event from storing it unset.
    int EventProc(int id, int p1, int p2) override {
        char line[48];
        if (id == GEVENT_KEYDOWN) std::snprintf(line, sizeof line, "down %02x", unsigned(p1));
        if (id == GEVENT_CHAR) std::snprintf(line, sizeof line, "char %c", char(p1));
        if (id == WEVENT_VSCROLL) std::snprintf(line, sizeof line, "scroll %d", p1);
        if (id == GEVENT_KEYDOWN || id == GEVENT_CHAR || id == WEVENT_VSCROLL) {
            events.push_back(line);
            // Grows in step with the key-down entries, so entry 0 belongs to the first key pressed
            // since the list was last cleared. Events() does not clear it.
            if (id == GEVENT_KEYDOWN) modifiers.push_back(uint32_t(p2));
        }
        return GUI::EventProc(id, p1, p2);
    }

public:
    std::vector<uint32_t> modifiers;
};

// The race interface, as far as the language keys can tell: a class of the game's name, in a
// namespace of its own so that it hides the game's class from no other test built with this one.
namespace standin {
class SimGUIInterface : public Target {
public:
    GUI_DECLARE_CLASS(SimGUIInterface, Target)
};
}  // namespace standin

// Injected keys stay down until they are released. A test that presses the same key again
// therefore releases it, runs a frame and throws that frame's events away first.
class PCInputTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        // The window's keyboard and mouse, fed with injected events.
        Dinput_UseSystemDevices();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        ASSERT_TRUE(KEYinitialized && KEYdinputhandle);
        target = new Target;
        target->Begin();
        target->SetFocus();
        // Starting up and taking the focus may already have posted events. This frame flushes
        // them, so that each test begins with empty lists.
        Frame();
        target->events.clear();
        target->modifiers.clear();
    }
    void TearDown() override {
        Win_SetKeyToggle(VK_NUMLOCK, false);
        TextSys_SetLanguage(TEXT_ENGLISH);
        // Null when an assertion in SetUp stopped it before the widget was made, since the
        // framework still runs TearDown then.
        if (target) {
            target->End();
            delete target;
        }
        PlatformEnv::TearDown();
    }
    // Presses the keys, or releases them.
    static void Keys(std::initializer_list<SDL_Scancode> keys, bool down = true) {
        for (SDL_Scancode k : keys) Win_InjectKey(k, down);
    }
    // Sends the whole string as one text event. The zeroed event and the copy limit of one less
    // than the buffer keep the text terminated; anything longer is cut.
    static void Type(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        Win_InjectEvent(e);
    }
    // One GUI frame's input, then the events it posted.
    void Frame() {
        // The messages have to be pumped before the devices are polled, otherwise this frame's
        // typed text would still be waiting in the message queue.
        Pump();
        GUI_UpdateUserObjects(target);
        GUI_ProcessEvents();
    }
    static void Pump() {
        MSG msg;
        // Runs until the queue is empty, which includes the character messages that
        // TranslateMessage adds for the key messages.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Joins the recorded events with ", " and empties the list, so a bare call serves to discard
    // them.
    std::string Events() {
        std::string s;
        for (const std::string& e : target->events) s += (s.empty() ? "" : ", ") + e;
        target->events.clear();
        return s;
    }

    // Owned by the fixture: made in SetUp, ended and deleted in TearDown.
    Target* target = nullptr;
};

// A keypad key posts its own code and the code it stands for, the lower code first. Keypad 7 (47)
// gives 08, the digit, with Num Lock on and c7, Home, with it off. Keypad 5 has no counterpart
// without Num Lock and posts 4c alone, while Enter gives 1c and 9c either way.
TEST_F(PCInputTest, KeypadKeysFollowNumLock) {
    struct Case {
        bool numLock;
        SDL_Scancode key;
        const char* events;
    } cases[] = {
        {true, SDL_SCANCODE_KP_7, "down 08, down 47"},      {false, SDL_SCANCODE_KP_7, "down 47, down c7"},
        {true, SDL_SCANCODE_KP_ENTER, "down 1c, down 9c"},  {false, SDL_SCANCODE_KP_ENTER, "down 1c, down 9c"},
        {false, SDL_SCANCODE_KP_5, "down 4c"},              {true, SDL_SCANCODE_KP_5, "down 06, down 4c"},
    };
    for (const Case& c : cases) {
        Win_SetKeyToggle(VK_NUMLOCK, c.numLock);
        Keys({c.key});
        Frame();
        EXPECT_EQ(Events(), c.events) << c.numLock << " " << c.key;
        Keys({c.key}, false);
        Frame();
        Events();
    }
}

// In German and French the right Alt key posts no key-down (b8) and leaves its bit out of the
// modifiers sent with A (1e). In English and Korean both appear, and A's event carries the bit
// although b8 is posted after it.
TEST_F(PCInputTest, RightAltIsAltGrOutsideEnglishAndKorean) {
    struct Case {
        int language;
        const char* events;
        bool rightAltBit;
    } cases[] = {{TEXT_GERMAN, "down 1e", false}, {TEXT_FRENCH, "down 1e", false},
                 {TEXT_ENGLISH, "down 1e, down b8", true}, {TEXT_KOREAN, "down 1e, down b8", true}};
    for (const Case& c : cases) {
        TextSys_SetLanguage(c.language);
        Keys({SDL_SCANCODE_A, SDL_SCANCODE_RALT});
        Frame();
        EXPECT_EQ(Events(), c.events) << c.language;
        ASSERT_FALSE(target->modifiers.empty());
        EXPECT_EQ((target->modifiers[0] & GMOD_RALT) != 0, c.rightAltBit) << c.language;
        // Without this, entry 0 in the next case would still be the first language's.
        target->modifiers.clear();
        Keys({SDL_SCANCODE_A, SDL_SCANCODE_RALT}, false);
        Frame();
        Events();
    }
}

TEST_F(PCInputTest, OneTypedCharacterAFrameAndAResetDropsTheRest) {
    Type("abc");
    Frame();
    EXPECT_EQ(Events(), "char a");
    Frame();
    EXPECT_EQ(Events(), "char b");
    Frame();
    EXPECT_EQ(Events(), "char c");

    Type("xy");
    // Moves the text out of the message queue without polling the keyboard. Were it left there,
    // the reset would have nothing to drop and the characters would arrive in the next frame.
    Pump();
    GUI_ResetUserObjects();
    Frame();
    EXPECT_EQ(Events(), "");

    // A typed carriage return makes Enter count as down, though the key table never showed it.
    Type("\r");
    Frame();
    EXPECT_EQ(Events(), "char \r, down 1c");
}

TEST_F(PCInputTest, OneWheelNotchScrollsThreeTimesAndRestsTheWheel) {
    MOUSE_setrange(0, 0, 0, 640, 480, 255);
    // 127 is the wheel's rest value in the range 0 to 255. The first frame settles it there, so
    // that 128 afterwards counts as exactly one notch.
    MOUSE_setstate(INPUT_STATE_Z, 127);
    Frame();
    Events();
    MOUSE_setstate(INPUT_STATE_Z, 128);
    Frame();
    EXPECT_EQ(Events(), "scroll 0, scroll 0, scroll 0");
    EXPECT_EQ(reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA))->z, 127);
    // A second frame without new movement has to stay silent. If the poll left the wheel at 128,
    // the same notch would scroll again every frame.
    Frame();
    EXPECT_EQ(Events(), "");
}

// 500 ms become 64 ticks, which is 128 ticks a second: 500 * 128 / 1000 = 64.
TEST_F(PCInputTest, DoubleClickTimeInGUITicks) {
    EXPECT_EQ(GUI_GetDoubleClickTime(), 64u) << "500 ms";
    SetDoubleClickTime(0);
    // The GUI keeps its own copy of the time, so the input start-up has to run again before a
    // changed platform setting shows.
    FE_InitPCInput();
    EXPECT_EQ(GUI_GetDoubleClickTime(), 0u);
    SetDoubleClickTime(500);
}

TEST_F(PCInputTest, LanguageKeysWorkOutsideALiveRace) {
    std::vector<std::string> calls;
    CallTrace_SetHook([&](const char* name, int) {
        const std::string n = name;
        if (n == "FE::CycleLanguage" || n == "FE::RestartSpeech") calls.push_back(n);
    });
    FE* fe = frontEnd();
    // A context that draws nothing stands in for the one the front end made at its start.
    FEDC dc(nullptr);
    // The replacement context lives on this function's stack, so the front end's own pointer is
    // kept here and put back before the function ends.
    FEDC* menus = fe->mMenuDrawContext;
    fe->mMenuDrawContext = &dc;
    struct Case {
        bool race, replay;
        const char* calls;
    } cases[] = {{false, false, "FE::CycleLanguage FE::RestartSpeech "},
                 {true, false, ""},
                 {true, true, "FE::CycleLanguage FE::RestartSpeech "}};
    for (const Case& c : cases) {
        // Begun in every case but made modal only in the race cases. The first row thus shows that
        // a race interface which merely exists does not block the keys.
        standin::SimGUIInterface race;
        race.Begin();
        if (c.race) {
            ASSERT_TRUE(race.DoModal());
        }
        gameRules()->SetReplay(c.replay);
        AdvanceTicks(60);  // the front end's own limit on language changes
        // Ctrl and Alt are held together, so a single L asks for both the language change and the
        // speech restart.
        Keys({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_L});
        Frame();
        std::string seen;
        for (const std::string& s : calls) seen += s + " ";
        EXPECT_EQ(seen, c.calls) << c.race << c.replay;
        calls.clear();
        Keys({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_L}, false);
        Frame();
        if (c.race) race.EndModal();
        race.End();
        Events();
    }
    gameRules()->SetReplay(false);
    fe->mMenuDrawContext = menus;
}

// ---- debug start and shape folders ---------------------------------------------------------------

class ShapeFolderTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        paths = systemManager()->GetPathSystem();
    }
    void TearDown() override {
        // The list also holds a single file, guiart.viv, which remove_all deletes just as it does
        // a folder.
        for (const std::string& folder : made) std::filesystem::remove_all(folder);
        PlatformEnv::TearDown();
    }
    // The demo banks in the art folder's platform folders, with a folder and a text file that
    // are not banks.
    void WriteArt() {
        const std::string art = Fs_MapPath(paths->GetPath(11));
        std::vector<datakit::GuiArtBank> banks;
        std::string error;
        ASSERT_TRUE(datakit::GuiArtDemoBanks(&banks, &error)) << error;
        ASSERT_TRUE(datakit::WriteGuiArt(Fs_MapPath(".\\"), art, banks, &error)) << error;
        for (const char* p : {"pc", "ngc", "xbox"}) made.push_back(art + "/" + p);
        made.push_back(Fs_MapPath(".\\FRONTEND\\gui\\guiart.viv"));
        // A directory whose name matches "*.fsh", so a listing that went by the name alone would
        // report it as a bank.
        std::filesystem::create_directories(art + "/pc/folder.fsh");
        FILE* f = std::fopen((art + "/pc/note.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }

    // Borrowed from the system manager, which has it only once the game has started.
    PathSystem* paths = nullptr;
    std::vector<std::string> made;
};

// Case does not matter ("ngc") and an unknown word such as "PS2" falls back to "pc". With the
// editor flag set, "XBOX" moves from the GUI folder to the art folder, but the unknown word stays
// in the GUI folder.
TEST_F(ShapeFolderTest, BankPathsByPlatformWord) {
    struct Case {
        const char* platform;
        bool gedit;
        std::string path;
    };
    const std::string front = paths->GetPath(9), gui = paths->GetPath(10), art = paths->GetPath(11);
    const Case cases[] = {
        {"", false, front + "menu.fsh"},          {"PC", false, gui + "pc\\menu.fsh"},
        {"PCX", false, gui + "pc\\menu.fsh"},     {"ngc", false, gui + "ngc\\menu.fsh"},
        {"XBOX", false, gui + "xbox\\menu.fsh"},  {"PS2", false, gui + "pc\\menu.fsh"},
        {"XBOX", true, art + "xbox\\menu.fsh"},   {"PS2", true, gui + "pc\\menu.fsh"},
    };
    for (const Case& c : cases) {
        ArgManager::SetFlag(ARG_GEDIT, c.gedit ? 1 : 0);
        char out[FE_SHAPE_PATH_SIZE];
        EXPECT_EQ(FE_GetShapeFilePath(out, "menu", c.platform), c.path) << c.platform << " " << c.gedit;
    }
    ArgManager::SetFlag(ARG_GEDIT, 0);
}

TEST_F(ShapeFolderTest, BanksAndTheirShapesAreListedFromTheArtFolders) {
    WriteArt();
    char before[512] = {};
    getdirectory(before);
    FEDC dc(nullptr);
    std::vector<std::string> names;
    dc.EnumShapeFilesIndexed(
        [](const GUIStr& name, int32_t index, void* list, void*) {
            static_cast<std::vector<std::string>*>(list)->push_back(std::string(name.GetAnsi()) + " " +
                                                                    std::to_string(index));
        },
        &names, nullptr);
    // The order of a folder's files is the file system's; the index counts them per folder.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.size(), 12u);
    int indexSum = 0;
    for (std::string& n : names) {
        // Reads the index from the last character, which works only while a folder holds at most
        // ten banks.
        indexSum += n.back() - '0';
        n.resize(n.find(' '));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ngc:BANNER", "ngc:HUD", "ngc:ICONS", "ngc:MENU", "pc:BANNER", "pc:HUD",
                                               "pc:ICONS", "pc:MENU", "xbox:BANNER", "xbox:HUD", "xbox:ICONS",
                                               "xbox:MENU"}));
    // Three folders of four banks each give 3 * (0 + 1 + 2 + 3) = 18. An index running on across
    // the folders would give 66.
    EXPECT_EQ(indexSum, 18);
    char after[512] = {};
    getdirectory(after);
    EXPECT_STREQ(after, before) << "the current directory is left alone";

    std::vector<std::string> shapes;
    auto collect = [](const GUIStr& name, void* list, void*) {
        static_cast<std::vector<std::string>*>(list)->push_back(name.GetAnsi());
    };
    dc.EnumShapes("xbox:ICONS", collect, &shapes, nullptr);
    // Compared unsorted, because the entries come in the bank's own order. The short name keeps
    // its trailing space, filling four characters.
    EXPECT_EQ(shapes, (std::vector<std::string>{"star", "ring", "dot "}));
    shapes.clear();
    // Neither an unknown prefix nor a bank without a file may reach the callback.
    dc.EnumShapes("ps2:ICONS", collect, &shapes, nullptr);
    dc.EnumShapes("pc:NONE", collect, &shapes, nullptr);
    EXPECT_TRUE(shapes.empty());

    // A bank larger than the current memory class can give.
    MemClass_PushName("too small", CLASS_INIFILE);
    testing::internal::CaptureStderr();
    datakit::Bytes big;
    std::string error;
    ASSERT_TRUE(datakit::ShapeBankBuild(datakit::SingleBankSpecs({datakit::GuiSolidImage("HUGE", 256, 256, 0, 0)}),
                                        datakit::ShapeBankOptions{}, &big, &error));
    // Lands in the "pc" folder that WriteArt already listed for removal, so it needs no clean-up
    // of its own.
    ASSERT_TRUE(datakit::WriteFile(Fs_MapPath(paths->GetPath(11)) + "/pc/HUGE.fsh", big, &error));
    dc.EnumShapes("pc:HUGE", collect, &shapes, nullptr);
    const std::string printed = testing::internal::GetCapturedStderr();
    MemClass_PopName();
    EXPECT_TRUE(shapes.empty());
    EXPECT_NE(printed.find("ERROR: Insufficient memory\n"), std::string::npos) << printed;
}

TEST_F(ShapeFolderTest, TheStringSelfTestPasses) {
    FE_TestGUIStr();
    // The self-test returns nothing and shows a failure as a message box, so no boxes means it
    // passed. The message is evaluated only on failure, which keeps front() from being called on
    // an empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The debug tools take the program over until they close, and then the game ends through its
// ordinary shutdown. Each runs in a child, where the first GUI pass inside the tool closes it as
// its user would.
using DebugStartDeathTest = PlatformEnv;

// Does nothing to the modal state while no modal object is up, so it can be queued before the tool
// opens.
void CloseTheTool(uint32_t) {
    if (FE* fe = frontEnd()) fe->ClearHistory();
    if (GUI* modal = GUI_GetModal()) modal->Exit(1, 0);
}

TEST_F(DebugStartDeathTest, TheEditorAndTheInputMethodScreenEndTheGameWhenTheyClose) {
    FreshProcessDeathTests fresh;
    const struct {
        bool gedit, ime;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        // The child exits with 0 when the start-up call reports that a tool has closed and with 3
        // when it does not. The flags and the task are set in the child alone, so the parent's own
        // call below still runs without a tool.
        EXPECT_EXIT(
            {
                Start();
                ArgManager::SetFlag(ARG_GEDIT, c.gedit ? 1 : 0);
                ArgManager::SetFlag(ARG_IMEDEBUG, c.ime ? 1 : 0);
                GUI_AddTask(CloseTheTool);
                const bool ended = FE_StartDebugTools();
                std::_Exit(ended ? 0 : 3);
            },
            testing::ExitedWithCode(0), "");
    }
    // Without a tool the menus go on.
    Start();
    EXPECT_FALSE(FE_StartDebugTools());
}

}  // namespace fe_pc_debug_test
