/*
 * Drives the text entry the way the system does: window messages are posted to a hidden window,
 * the hook turns them into GUI events as they leave the queue, and GUI passes deliver those to the
 * focused entry. The tests then read the text, the caret, the drawing calls, the shared input
 * method state and the log. A scripted input method, reset around each fixture test, stands behind
 * the Imm calls. Tests that need it install it before they make an entry, because an entry made
 * without one has no context. The last test runs on the full platform environment instead and
 * checks the screen built from layout data.
 */
#include "source/game_objects/fe/gime.h"
#include "source/game_objects/fe/feguifiles_test.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <fstream>
#include <string>
#include <vector>

#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gnames.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/game_objects/fe/fewidgettest_test.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guifrontend.h"

namespace gime_test {

// Default handling is enough here, since the hook picks messages up as they are taken off the
// queue, before any dispatch.
LRESULT PlainWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Global because the print device takes a plain function pointer, which cannot carry a test
// object.
std::string gDebugOut;
void CaptureDebug(int channel, const char* text) {
    if (channel == PRINT_INPUT) gDebugOut += text;
}

// A main window whose queue the hook watches, the scripted input method off unless a test
// switches it on (Korean layout), and a root for the widgets.
class GIMETest : public FEWidgetTest {
public:
    // Made by the first test and shared by the later ones, so the class name is registered only
    // once.
    static inline HWND window = nullptr;
    HWND savedMain = nullptr, savedRoot = nullptr;
    GUI* root = nullptr;

    void SetUp() override {
        FEWidgetTest::SetUp();
        if (!window) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = PlainWindowProc;
            wc.lpszClassName = "tz2 ime test";
            RegisterClassA(&wc);
            // Created without WS_VISIBLE, so it is not shown; the tests need its handle and its
            // queue.
            window = CreateWindowExA(0, wc.lpszClassName, wc.lpszClassName, WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                     nullptr, nullptr);
        }
        savedMain = getmainwindow();
        savedRoot = getrootwindowhandle();
        // The input method code works on the main window's context, so the test window takes that
        // role until TearDown puts the saved handles back.
        SYS_setwindowhandles(window, window);
        Imm_Reset();
        // Messages left over from an earlier test would otherwise be typed into this test's first
        // entry.
        Drain();
        // Round metrics keep the expected coordinates easy to work out: with a text origin of 5,
        // the caret behind three glyphs is at 5 + 3 * 10 = 35.
        dc->glyphWidth = 10;
        dc->fontHeight = 16;
        root = new GUI;
        root->SetBounds(GRect(0, 0, 640, 480));
    }
    void TearDown() override {
        // The root goes first, while the scripted input method and the test window are still in
        // place.
        delete root;
        Drain();
        Imm_Reset();
        SYS_setwindowhandles(savedMain, savedRoot);
        // Undoes CaptureDebugLines; it runs for every test, whether or not that test captured
        // anything.
        PRINT_setdevice(5, nullptr, nullptr);
        PRINT_enablechannel(PRINT_INPUT, 0);
        FEWidgetTest::TearDown();
    }

    // Call this before making the entry, which takes up the context and the properties it finds.
    // The low word of the layout, 0x0412, is the language id from which code page 949 follows.
    static void Korean(DWORD property = IME_PROP_UNICODE | IME_PROP_AT_CARET) {
        Imm_Install(true);
        Imm_SetKeyboardLayout(0x04120412u);
        Imm_SetProperty(property);
    }
    GIME* Make(int y = 0) {
        auto* ime = new GIME(root);
        ime->SetBounds(GRect(0, y, 300, 30));
        return ime;
    }
    // The message pump, then the GUI's passes.
    static void Pump() {
        // The message queue is emptied before the GUI passes, because taking a message off it is
        // what makes the hook post GUI events. The second pass gives events posted during the
        // first one their turn.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        GUI_ProcessEvents();
        GUI_ProcessEvents();
    }
    // Takes messages off without dispatching them and runs no GUI pass, so anything the hook posts
    // meanwhile stays in the event queue.
    static void Drain() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    static std::u16string Text(const GUI* object) {
        std::u16string s;
        const GUIStr& text = object->GetText();
        // Narrow characters are cut to 8 bits, so a byte such as 0xB0 reads as 0x00B0 even if it
        // was sign-extended. No code page conversion takes place.
        for (int i = 0; i < text.GetLength(); ++i) s.push_back(char16_t(text.GetAt(i) & (text.IsWide() ? 0xFFFF : 0xFF)));
        return s;
    }
    // Text and caret are set before the focus, so composition starts behind the text; for "ab"
    // that is caret 2. The pump lets the focus change take effect.
    void Focus(GIME* ime, const char* text) {
        ime->SetText(GUIStr(text));
        ime->SetCaret(ime->GetText().GetLength(), true);
        ime->SetFocus();
        Pump();
    }
    static void CaptureDebugLines() {
        gDebugOut.clear();
        PRINT_setdevice(5, "ime test", CaptureDebug);
        PRINT_enabledevice(5, 1);
        PRINT_enablechannel(PRINT_INPUT, 1);
    }
};

TEST_F(GIMETest, AKoreanSyllableIsComposedInPlaceOnAHighlightAndStays) {
    Korean();
    GIME* ime = Make();
    Focus(ime, "ab");
    ASSERT_TRUE(GIME::IsOpen());
    EXPECT_EQ(ime->GetLanguageId(), 0x0412);
    EXPECT_EQ(GIME_GetState().codePage, 949u);

    Imm_Compose(window, u"\u3131", false);  // the first jamo
    Pump();
    EXPECT_EQ(Text(ime), u"ab\u3131");
    Imm_Compose(window, u"\uAC00", false);  // the syllable grows in place
    Pump();
    EXPECT_EQ(Text(ime), u"ab\uAC00");
    // Two letters and one syllable: the second composition replaced the first at the same place,
    // so the caret did not move on to 4.
    EXPECT_EQ(ime->GetCaret(), 3);
    EXPECT_EQ(ime->GetCurComposition(), 0xAC00);

    // The composing character: a filled highlight the width of one glyph ending at the caret
    // (x = 5 + 3 glyphs), drawn before the text; then the two-line caret.
    dc->Take();
    root->Render(dc, GUI_RENDER_LAYOUT);
    const std::string drawn = dc->Take();
    // The left edge is the caret's 35 less one glyph of 10. The trailing space makes the height
    // match exactly 30 and not a longer number.
    const size_t hilite = drawn.find("DrawRect 25,0,10,30 ");
    ASSERT_NE(hilite, std::string::npos) << drawn;
    EXPECT_LT(hilite, drawn.find("DrawText")) << drawn;
    EXPECT_NE(drawn.find("DrawLine 35,0 35,30"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("DrawLine 36,0 36,30"), std::string::npos) << drawn;

    // The result stays, the caret behind it; the byte pairs the input method sends after it
    // (LPARAM 1) add nothing.
    Imm_Compose(window, u"\uAC01", true);
    Pump();
    EXPECT_EQ(Text(ime), u"ab\uAC01");
    EXPECT_EQ(ime->GetCaret(), 3);
    EXPECT_FALSE(ime->IsComposing());
    EXPECT_EQ(ime->GetCurComposition(), 0);
    root->Render(dc, GUI_RENDER_LAYOUT);  // no highlight once the syllable is finished
    EXPECT_EQ(dc->Take().find("DrawRect"), std::string::npos);
}

TEST_F(GIMETest, EnglishModeCharactersAreTypedNarrow) {
    Korean();
    GIME* ime = Make();
    Focus(ime, "");
    // The LPARAM has a scan code above the repeat count 1, as a real key press does, which tells
    // it apart from the input method's own byte pairs with their bare 1.
    for (char c : std::string("hi")) PostMessageA(window, WM_CHAR, WPARAM(c), 0x00230001);
    Pump();
    EXPECT_EQ(Text(ime), u"hi");
    EXPECT_FALSE(ime->GetText().IsWide());
}

TEST_F(GIMETest, MovingTheCaretCancelsTheCompositionAndTheNextCharacterIsInserted) {
    Korean();
    GIME* ime = Make();
    Focus(ime, "ab");
    Imm_Compose(window, u"\uAC00", false);
    Pump();
    ASSERT_EQ(Text(ime), u"ab\uAC00");
    // Compared as a difference, since focusing and composing may already have cancelled something.
    const int cancels = Imm_ScriptContext(window)->cancels;

    // The caret moves to the start as a click or a key moves it; a keyboard character waits.
    ime->SetCaret(0, true);
    // Both events are queued before a single pass, the caret change first, so that its handler
    // meets the character while it is still waiting and has to remove it.
    ime->PostEvent(EEVENT_CHARCHANGED, -1, 0);
    ime->PostEvent(GEVENT_CHAR, 'x', 0);
    GUI_ProcessEvents();
    EXPECT_EQ(Imm_ScriptContext(window)->cancels, cancels + 1);
    EXPECT_EQ(ime->GetCurComposition(), 0);
    int id, p1, p2;
    EXPECT_FALSE(ime->PeekEvent(&id, &p1, &p2, GEVENT_CHAR, GEVENT_CHAR, false));

    // The input method goes on composing without a new start: the character is inserted at
    // the caret, the earlier syllable stays.
    Imm_ScriptContext(window)->composition.assign(1, u'\u3134');
    PostMessageA(window, WM_IME_COMPOSITION, 0x3134, GCS_COMPSTR);
    Pump();
    // The cancel zeroed the current composition, so there is nothing to replace: the character
    // goes in at caret 0 and moves it to 1. Had the old composition still counted, an existing
    // character would have been overwritten.
    EXPECT_EQ(Text(ime), u"\u3134ab\uAC00");
    EXPECT_EQ(ime->GetCaret(), 1);
}

TEST_F(GIMETest, TheGuiKeyboardNeverTypesIntoIt) {
    // The round without an input method comes first, since only TearDown removes it again. Each
    // round destroys its entry, so the next one is made under the new conditions.
    for (bool withInputMethod : {false, true}) {
        if (withInputMethod) Korean();
        GIME* ime = Make();
        Focus(ime, "ab");
        // The event counts as handled (1) but is dropped. Typing arrives as window messages
        // through the hook, so one key press cannot enter two characters.
        EXPECT_EQ(ime->SendEvent(GEVENT_CHAR, 'x', 0), 1);
        Pump();
        EXPECT_EQ(Text(ime), u"ab") << withInputMethod;
        GUI_Destroy(ime);
    }
}

TEST_F(GIMETest, FocusBetweenTwoEntriesKeepsTheInputMethodOpenAndLeavingClosesIt) {
    Korean();
    GIME* first = Make(0);
    GIME* second = Make(40);
    auto* button = new GButton(root);
    button->SetBounds(GRect(0, 80, 100, 30));
    EXPECT_FALSE(GIME::IsOpen());  // made closed

    first->SetFocus();
    Pump();
    EXPECT_TRUE(GIME::IsOpen());
    EXPECT_EQ(GIME_GetState().receiver, first->GetHandle());

    // The first entry loses the focus to another entry here, and must neither close the input
    // method nor clear the receiver the second one sets.
    second->SetFocus();
    Pump();
    EXPECT_TRUE(GIME::IsOpen());
    EXPECT_EQ(GIME_GetState().receiver, second->GetHandle());

    button->SetFocus();
    Pump();
    EXPECT_FALSE(GIME::IsOpen());
    EXPECT_EQ(GIME_GetState().receiver, 0u);

    // No receiver: the input method's messages go nowhere.
    const uint32_t queued = gEventQ->GetQueuedCount();
    PostMessageA(window, WM_CHAR, 'z', 0x002C0001);
    // Drain and not Pump: a GUI pass would empty the event queue and hide an event posted in spite
    // of the missing receiver.
    Drain();
    EXPECT_EQ(gEventQ->GetQueuedCount(), queued);
}

TEST_F(GIMETest, DoubleByteCompositionCharactersConvertThroughTheCodePage) {
    Korean(IME_PROP_AT_CARET);  // no Unicode: characters come as code-page bytes
    GIME* ime = Make();
    Focus(ime, "");
    EXPECT_EQ(GIME_GetState().useUnicode, 0);
    struct Case {
        uint16_t in, out;
    };
    // 0xB0A1 is lead byte 0xB0 with trail byte 0xA1. 0x0041 has no lead byte and is the single
    // byte 'A'. 0xB000 is a lead byte without a trail byte, which gives 0.
    for (const Case& c : {Case{0xB0A1, 0xAC00}, Case{0xB0A2, 0xAC01}, Case{0x0041, 0x0041}, Case{0xB000, 0}})
        EXPECT_EQ(GIME::ConvertDBCSChar(c.in), c.out) << std::hex << c.in;

    Imm_Compose(window, u"\uAC00", false);  // sent as 0xB0A1
    Pump();
    EXPECT_EQ(Text(ime), u"\uAC00");

    // A character that does not convert is ignored.
    PostMessageA(window, WM_IME_COMPOSITION, 0xB000, GCS_COMPSTR);
    Pump();
    EXPECT_EQ(Text(ime), u"\uAC00");
}

TEST_F(GIMETest, WithoutAnInputMethodCharactersArrivePlain) {
    GIME* ime = Make();
    GIME* other = Make(40);
    EXPECT_EQ(GIME_GetState().context, nullptr);
    // The hook is installed even without a context, because plain characters reach the entry
    // through it too.
    ASSERT_NE(GIME_GetState().hook, nullptr);
    Focus(ime, "");
    EXPECT_FALSE(GIME::IsOpen());
    // The bare LPARAM 1 is typed here, although after a finished syllable the same value adds
    // nothing.
    for (char c : std::string("ok")) PostMessageA(window, WM_CHAR, WPARAM(c), 1);
    Pump();
    EXPECT_EQ(Text(ime), u"ok");
    other->SetFocus();
    Pump();
    EXPECT_FALSE(GIME::IsOpen());
    EXPECT_EQ(Text(other), u"");

    // Nothing to talk to: these do nothing.
    other->Activate();
    other->Deactivate();
    CaptureDebugLines();
    GIME::DumpConversionMode();
    EXPECT_EQ(gDebugOut, "");
    auto* list = new GIMECandidateList(root);
    list->SetContext(window, 949, 1);
    list->Fetch();
    EXPECT_EQ(list->GetCandidates(), nullptr);

    // The last entry takes the hook with it.
    GUI_Destroy(ime);
    GUI_Destroy(other);
    EXPECT_EQ(GIME_GetState().hook, nullptr);
    EXPECT_EQ(GIME_GetState().count, 0);
}

TEST_F(GIMETest, ConversionModesAndNotificationsAreLogged) {
    Korean();
    GIME* ime = Make();
    Focus(ime, "");
    ImmScriptContext* context = Imm_ScriptContext(window);
    // Just these two bits are set, so the log shows FullShape and Native. Hiragana and
    // "Conversion:On" appear because the katakana and no-conversion bits are clear.
    context->conversion = IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE;
    context->sentence = IME_SMODE_AUTOMATIC;
    CaptureDebugLines();
    PostMessageA(window, WM_IME_NOTIFY, IMN_SETCONVERSIONMODE, 0);
    PostMessageA(window, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 0);
    // A code the entry has no case for, which must be logged and otherwise ignored.
    PostMessageA(window, WM_IME_NOTIFY, 99, 0);
    Pump();
    EXPECT_NE(gDebugOut.find("IMEManager: ConversionMode - CharCode:Off\n EUDC:Off\n Fixed:Off\n FullShape\n"
                             " Hanja:Off\n Hiragana\n Native\n Conversion:On\n Roman:Off\n SoftKbd:Off\n"
                             " Symbol:Off\n\nAutomatic:On\n PhrasePredict:Off\n PluralClause:Off\n"
                             " SingleConvert:Off\n Conversation:Off\n"),
              std::string::npos)
        << gDebugOut;
    EXPECT_NE(gDebugOut.find("GIME: IMN_OPENCANDIDATE"), std::string::npos);
    EXPECT_NE(gDebugOut.find("GIME: UNHANDLED NOTIFICATION\n"), std::string::npos);

    // A status window closing ends the composition.
    Imm_Compose(window, u"\u3131", false);
    Pump();
    ASSERT_TRUE(ime->IsComposing());
    PostMessageA(window, WM_IME_NOTIFY, IMN_CLOSESTATUSWINDOW, 0);
    Pump();
    EXPECT_FALSE(ime->IsComposing());
}

TEST_F(GIMETest, TheCandidateListFetchesTheInputMethodsCandidates) {
    Korean();
    GIME* ime = Make();
    auto* list = new GIMECandidateList(root);
    Focus(ime, "");
    Imm_ScriptContext(window)->candidates = {u"\uAC00", u"\uAC01\uAC02"};
    // The entry keeps the list's handle, not a pointer, and PopulateCandidates uses it to reach
    // the list.
    ime->SetCandidateList(list->GetHandle());
    ime->PopulateCandidates();
    const CANDIDATELIST* got = list->GetCandidates();
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->dwCount, 2u);
    EXPECT_EQ(got->dwSize, list->GetBufferSize());
    // dwOffset counts bytes from the start of the structure, so the address is worked out on a
    // char pointer before it is read as UTF-16.
    const auto* second = reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(got) + got->dwOffset[1]);
    EXPECT_EQ(std::u16string(second), u"\uAC01\uAC02");
}

TEST_F(GIMETest, TheTestScreenLabelsItsButtonsByTheInputMethodsState) {
    Korean();
    auto* screen = new GIMEDebugScreen;  // a root of its own
    auto* ime = new GIME(screen);
    ime->SetName("<IME>");
    auto* enable = new GButton(screen);
    enable->SetName("<EnableToggle>");
    auto* activate = new GButton(screen);
    activate->SetName("<ActivateToggle>");
    // The named children must exist by now: OnBegin finds the entry and the buttons by name,
    // labels the buttons and switches the input method to Hangul.
    screen->OnBegin();
    ASSERT_EQ(screen->mIME, ime);
    EXPECT_STREQ(enable->GetText().GetAnsi(), "Disable");
    EXPECT_STREQ(activate->GetText().GetAnsi(), "Activate");
    EXPECT_EQ(Imm_ScriptContext(window)->conversion & IME_CMODE_NATIVE, IME_CMODE_NATIVE);  // to Hangul

    // A label names what the next press will do, not the present state, so it reads "Deactivate"
    // once the input method is open.
    EXPECT_EQ(G_ActivateIMEToggle(activate, BEVENT_PRESSED, 0, 0), 1u);
    EXPECT_TRUE(GIME::IsOpen());
    EXPECT_STREQ(activate->GetText().GetAnsi(), "Deactivate");
    EXPECT_EQ(G_ActivateIMEToggle(activate, BEVENT_PRESSED, 0, 0), 1u);
    EXPECT_FALSE(GIME::IsOpen());
    EXPECT_STREQ(activate->GetText().GetAnsi(), "Activate");

    EXPECT_EQ(G_EnableIMEToggle(enable, BEVENT_PRESSED, 0, 0), 1u);
    EXPECT_TRUE(ime->IsDisabled());
    // Disabling detaches the context from the window, and enabling attaches the same shared
    // context again.
    EXPECT_EQ(ImmGetContext(window), nullptr);
    EXPECT_STREQ(enable->GetText().GetAnsi(), "Enable");
    EXPECT_EQ(G_EnableIMEToggle(enable, BEVENT_PRESSED, 0, 0), 1u);
    EXPECT_FALSE(ime->IsDisabled());
    EXPECT_EQ(ImmGetContext(window), GIME_GetState().context);
    EXPECT_STREQ(enable->GetText().GetAnsi(), "Disable");
    // The screen is not a child of the fixture's root, so the test has to destroy it itself.
    GUI_Destroy(screen);
}

// The demo data's test screen, made as the "IMEDebug" start makes it.
class GIMEDemoLayoutTest : public PlatformEnv {
protected:
    ScopedWorkDir dir{"gimelayout"};
};

TEST_F(GIMEDemoLayoutTest, TheDemoLayoutMakesTheTestScreen) {
    Clock::SetVirtual(true);
    std::string error;
    // The layout data is written before Start, so that it is in place when the interface is
    // created from it.
    ASSERT_TRUE(FETest_WriteDemoFrontEnd(&error, false)) << error;
    Start();
    ASSERT_EQ(GetInitError(), 0);
    GUI* made = GUI_CreateInterface("IME", "GIMEDebugScreen");
    // The cast gives null unless the layout really built this class, which the next check catches.
    auto* screen = static_cast<GIMEDebugScreen*>(GUI_DynamicCast(&GIMEDebugScreen::ClassName, made));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mIME, nullptr);
    EXPECT_NE(GUI_DynamicCast(&GIMECandidateList::ClassName, screen->FindChild("<IMECandidates>")), nullptr);
    GUI* enable = screen->FindChild("<EnableToggle>");
    GUI* activate = screen->FindChild("<ActivateToggle>");
    ASSERT_TRUE(enable && activate);
    EXPECT_STREQ(enable->GetText().GetAnsi(), "Disable");
    EXPECT_STREQ(activate->GetText().GetAnsi(), "Activate");  // no input method here
    // The layout, not this test, has to attach the button functions, so the hooks are checked
    // without pressing anything.
    EXPECT_TRUE(enable->HasHook(BEVENT_PRESSED, G_EnableIMEToggle));
    EXPECT_TRUE(activate->HasHook(BEVENT_PRESSED, G_ActivateIMEToggle));
    EXPECT_TRUE(screen->FindChild("<Populate>")->HasHook(BEVENT_PRESSED, G_PopulateCandidates));
    GUI_Destroy(screen);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace gime_test
