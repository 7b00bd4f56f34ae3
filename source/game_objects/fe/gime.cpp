/*
 * Connects the Windows input method to an edit field of the GUI. A message hook on the thread
 * watches the main window, turns input method and character messages into GUI events and posts
 * them to the GIME that has the focus; FilterEvent() and EventProc() then change the text. All
 * GIMEs share one hook and one input context: the first object makes them, the last one takes them
 * down. The rest draws the composing character, fetches the candidate list and serves a test
 * screen whose buttons call the same methods.
 */
#include "source/game_objects/fe/gime.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "libs/plexa/include/gui/gdc.h"
#include "port/win/sync.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/ui/patchworkfont.h"
#include "source/game_objects/ui/texfont.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// Shared by the hook, which has no object of its own, and all GIMEs. The receiver is the handle of
// the focused GIME, or 0.
GIMEState gIME = {nullptr, 0, 0, 1252, nullptr, 1, 0};

// The input method's lines name typed characters, so they go to the input channel, which is
// off unless asked for.
void Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Debug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PRINT_vprintf(PRINT_INPUT, format, args);
    va_end(args);
}

HWND MainWindow() { return getmainwindow(); }

struct MessageRow {
    UINT message;
    int event;  // 0: named in the log only
    const char* name;
};

// WM_CHAR is not listed because HandleMessage() deals with it before it looks here.
const MessageRow kMessages[] = {
    {WM_IME_CHAR, GEVENT_IME_CHAR, "WM_IME_CHAR"},
    {WM_INPUTLANGCHANGEREQUEST, GEVENT_IME_LANGCHANGEREQUEST, "WM_INPUTLANGCHANGEREQUEST"},
    {WM_INPUTLANGCHANGE, GEVENT_IME_LANGCHANGE, "WM_INPUTLANGCHANGE"},
    {WM_IME_SELECT, GEVENT_IME_SELECT, "WM_IME_SELECT"},
    {WM_IME_SETCONTEXT, GEVENT_IME_SETCONTEXT, "WM_IME_SETCONTEXT"},
    {WM_IME_STARTCOMPOSITION, GEVENT_IME_STARTCOMPOSITION, "WM_IME_STARTCOMPOSITION"},
    {WM_IME_COMPOSITION, GEVENT_IME_COMPOSITION, "WM_IME_COMPOSITION"},
    {WM_IME_ENDCOMPOSITION, GEVENT_IME_ENDCOMPOSITION, "WM_IME_ENDCOMPOSITION"},
    {WM_IME_COMPOSITIONFULL, GEVENT_IME_COMPOSITIONFULL, "WM_IME_COMPOSITIONFULL"},
    {WM_IME_NOTIFY, GEVENT_IME_NOTIFY, "WM_IME_NOTIFY"},
    {WM_IME_KEYDOWN, GEVENT_IME_KEYDOWN, "WM_IME_KEYDOWN"},
    {WM_IME_CONTROL, 0, "WM_IME_CONTROL"},
    {WM_IME_KEYUP, 0, "WM_IME_KEYUP"},
};

// The message's two parameters travel as the event's two ints; EventProc() turns them back into
// what each message means.
void PostToReceiver(int event, const MSG& msg) {
    // Refused while no GIME has the focus (handle 0).
    GUI_PostEventLocked(gIME.receiver, event, int(msg.wParam), int(msg.lParam));
}

void PostChar(const MSG& msg) {
    Debug("GIME: Posting GEVENT_WM_CHAR 0x%x\n", unsigned(msg.wParam));
    PostToReceiver(GEVENT_WM_CHAR, msg);
}

// IsDBCSLeadByte() asks the system's ANSI code page, not the one kept in gIME.
bool IsLeadByte(WPARAM c) { return IsDBCSLeadByte(BYTE(c & 0xFF)) != 0; }

// Takes the next queued character of the main window; false when there is none.
bool TakeQueuedChar(MSG* msg) { return PeekMessageA(msg, MainWindow(), WM_CHAR, WM_CHAR, PM_REMOVE) != 0; }

// A character the input method sent itself (LPARAM 1) comes as the bytes of its code page.
void PairBytes(const MSG& msg) {
    MSG next;
    if (!IsLeadByte(msg.wParam)) {
        Debug("WM_CHAR: Waiting for leading byte to arrive......\n");
        // At most ten characters are taken, so a row of lead bytes cannot hold up the hook, and an
        // empty queue ends the search at once. These peeks run through HookProc() again, where
        // inHook keeps them from being handled twice.
        for (int removed = 1; removed <= 10; ++removed) {
            if (!TakeQueuedChar(&next)) return;
            Sleep(0);
            if (!IsLeadByte(next.wParam)) {
                if (removed < 10) PostChar(next);
                return;
            }
        }
        return;
    }
    Debug("WM_CHAR: Waiting for trailing byte to arrive......\n");
    if (!TakeQueuedChar(&next)) return;
    if (!TakeQueuedChar(&next)) return;
    PostChar(next);
}

void HandleMessage(const MSG& msg) {
    // Messages sent to the thread have no window. Without the first test they would match while
    // MainWindow() is null as well.
    if (!msg.hwnd || msg.hwnd != MainWindow()) return;
    if (msg.message == WM_CHAR) {
        // Without an input context, or for a character that does not carry the LPARAM of 1, the
        // message already holds what is to be posted.
        if (!gIME.context || msg.lParam != 1)
            PostChar(msg);
        else
            PairBytes(msg);
        return;
    }
    for (const MessageRow& row : kMessages) {
        if (row.message != msg.message) continue;
        Debug("%s\n", row.name);
        // Rows with event 0 end here after the log line.
        if (row.event) PostToReceiver(row.event, msg);
        return;
    }
}

LRESULT HookProc(int code, WPARAM wparam, LPARAM lparam) {
    // Our own peeks for the second byte come through here again: those pass.
    if (gIME.inHook) return CallNextHookEx(gIME.hook, code, wparam, lparam);
    gIME.inHook = 1;
    // Only HC_ACTION comes with a message in lparam. Whatever the code, the call is handed on to
    // the next hook, as Windows expects of a hook procedure.
    if (code == HC_ACTION && lparam) HandleMessage(*reinterpret_cast<const MSG*>(lparam));
    // Has to be cleared before leaving: while it is set, HookProc() lets each message pass unread.
    gIME.inHook = 0;
    return CallNextHookEx(gIME.hook, code, wparam, lparam);
}

// Writes the names of the set bits on one line: 0x808 gives GCS_COMPSTR and GCS_RESULTSTR.
void DebugFlags(uint32_t flags) {
    static const struct {
        uint32_t bit;
        const char* name;
    } kFlags[] = {{0x1, "GCS_COMPREADSTR"}, {0x2, "GCS_COMPREADATTR"}, {0x4, "GCS_COMPREADCLAUSE"},
                  {0x8, "GCS_COMPSTR"},     {0x10, "GCS_COMPATTR"},     {0x20, "GCS_COMPCLAUSE"},
                  {0x80, "GCS_CURSORPOS"},  {0x100, "GCS_DELTASTART"},  {0x200, "GCS_RESULTREADSTR"},
                  {0x400, "GCS_RESULTREADCLAUSE"}, {0x800, "GCS_RESULTSTR"}, {0x1000, "GCS_RESULTCLAUSE"}};
    Debug("GIME: Composition flags 0x%x:", flags);
    for (const auto& f : kFlags)
        if (flags & f.bit) Debug(" %s", f.name);
    Debug("\n");
}

}  // namespace

const GIMEState& GIME_GetState() { return gIME; }

// ---- life ---------------------------------------------------------------------------------------

GIME::GIME(GUI* parent) : GEditText(parent) {
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof(version));
    // GetVersionExA() fails unless the structure's size is filled in first.
    version.dwOSVersionInfoSize = sizeof(version);
    // Both parts are needed: Windows 98 also reports major version 4, but on another platform id,
    // while Windows 2000 is NT with version 5.
    if (GetVersionExA(&version))
        mIsNT4orLater = version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 4;
    if (mIsNT4orLater)
        Debug("GIME::isNT4orLater: %d, %d\n", int(version.dwMajorVersion), int(version.dwMinorVersion));
    // Only the first GIME sets up the shared parts. The hook covers just the calling thread, so
    // that has to be the thread that fetches the main window's messages.
    if (gIME.count == 0) {
        if (!gIME.hook) gIME.hook = SetWindowsHookExA(WH_GETMESSAGE, HookProc, nullptr, GetCurrentThreadId());
        gIME.context = ImmCreateContext();
        if (gIME.context) {
            ImmAssociateContext(MainWindow(), gIME.context);
            // Enable() attaches whatever mSavedContext holds and then clears it, so it has to be
            // set first.
            mSavedContext = gIME.context;
            Enable();
            // The input method starts closed; OnFocusSet() opens it through Activate().
            ImmSetOpenStatus(gIME.context, FALSE);
        }
    }
    // Counted even when no context could be made, so that the destructor's count comes out even.
    ++gIME.count;
    // Pad buttons type nothing here.
    SetCharSet(nullptr);
}

GIME::~GIME() {
    // Otherwise the hook would go on posting to the handle of an object that is gone.
    if (gIME.receiver == GetHandle()) gIME.receiver = 0;
    if (--gIME.count > 0) return;
    gIME.count = 0;
    // The order matters: Deactivate() reaches the context through the window, Disable() then
    // detaches it, and only after that may it be destroyed.
    Deactivate();
    Disable();
    if (gIME.hook) UnhookWindowsHookEx(gIME.hook);
    gIME.hook = nullptr;
    if (gIME.context) ImmDestroyContext(gIME.context);
    gIME.context = nullptr;
}

// ---- the input method ---------------------------------------------------------------------------

void GIME::Activate() {
    // Null while the input method is disabled, since Disable() leaves the window without a
    // context; the call then does nothing. A context obtained this way has to be given back with
    // ImmReleaseContext().
    HIMC context = ImmGetContext(MainWindow());
    if (!context) return;
    if (!ImmGetOpenStatus(context)) ImmSetOpenStatus(context, TRUE);
    // Drops a composition left over from before, in the input method and then in this object, so
    // that typing starts afresh.
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    mCompositionPos = 0;
    ClearComposition();
    ImmReleaseContext(MainWindow(), context);
    Debug("IMEManager: Activate\n");
}

void GIME::Deactivate() {
    HIMC context = ImmGetContext(MainWindow());
    if (!context) return;
    // Closes the input method only if it is open, the reverse of Activate().
    if (ImmGetOpenStatus(context)) ImmSetOpenStatus(context, FALSE);
    mCompositionPos = 0;
    ClearComposition();
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmReleaseContext(MainWindow(), context);
    Debug("IMEManager: Deactivate\n");
}

bool GIME::IsOpen() {
    HIMC context = ImmGetContext(MainWindow());
    // A window without a context counts as closed, so this is also false while the input method is
    // disabled.
    if (!context) return false;
    const bool open = ImmGetOpenStatus(context) != 0;
    ImmReleaseContext(MainWindow(), context);
    return open;
}

// Takes the context off the window and keeps it for Enable(). A second call in a row would store
// null over it, so the two have to alternate; G_EnableIMEToggle() asks IsDisabled() first.
void GIME::Disable() {
    mSavedContext = ImmAssociateContext(MainWindow(), nullptr);
    ClearComposition();
    mDisabled = 1;
    Debug("IMEManager: Disabled\n");
}

void GIME::Enable() {
    ImmAssociateContext(MainWindow(), mSavedContext);
    // The layout may have changed in the meantime, so code page and properties are read again.
    OnLanguageChange(GetKeyboardLayout(0));
    mSavedContext = nullptr;
    mDisabled = 0;
    ClearComposition();
    Debug("IMEManager: Enabled\n");
}

void GIME::OnLanguageChange(HKL layout) {
    // The low word of a layout handle is its language: 0x04120412 gives 0x0412, Korean, whose ANSI
    // code page comes back as the text "949".
    mLangId = uint16_t(reinterpret_cast<uintptr_t>(layout) & 0xFFFF);
    char codePage[8] = {};
    GetLocaleInfoA(mLangId, LOCALE_IDEFAULTANSICODEPAGE, codePage, sizeof(codePage));
    // If the lookup fails the buffer is still all zeros and the result is 0, which
    // MultiByteToWideChar() takes as the system's ANSI code page.
    gIME.codePage = UINT(std::atoi(codePage));
    mProperty = ImmGetProperty(layout, IGP_PROPERTY);
    // Decides for all GIMEs whether composition text is read as UTF-16 or as bytes of the code
    // page. System and input method both have to support Unicode.
    gIME.useUnicode = mIsNT4orLater && (mProperty & IME_PROP_UNICODE);
    Debug("\nIMEManager: Language Changed - LangID = %04X, CodePage = %d, UseUnicode = %d\n", unsigned(mLangId),
          int(gIME.codePage), int(gIME.useUnicode));
    Debug("IMEManager: Properties - %s%s%s%s%s\n", (mProperty & IME_PROP_AT_CARET) ? "At Caret" : "",
          (mProperty & IME_PROP_SPECIAL_UI) ? ", SpecialUI" : "",
          (mProperty & IME_PROP_CANDLIST_START_FROM_1) ? ", CandlistFrom1" : "",
          (mProperty & IME_PROP_UNICODE) ? ", Unicode" : "",
          (mProperty & IME_PROP_COMPLETE_ON_UNSELECT) ? ", Complete on Unselect" : "");
}

void GIME::ToggleEnglishHangul() {
    if (HWND window = MainWindow()) ImmSimulateHotKey(window, IME_KHOTKEY_ENGLISH);
}

void GIME::DumpConversionMode() {
    HIMC context = ImmGetContext(MainWindow());
    if (!context) return;
    // Zero beforehand, so that a failed query prints the "off" texts instead of random bits.
    DWORD conversion = 0, sentence = 0;
    ImmGetConversionStatus(context, &conversion, &sentence);
    struct Row {
        DWORD bit;
        const char* on;
        const char* off;
    };
    // A row prints one of its two texts, in table order. Bit 0x100 means no conversion, so its
    // texts are the other way round: set prints "Conversion:Off".
    static const Row kConversion[] = {
        {0x20, "CharCode:On\n", "CharCode:Off\n"},     {0x200, " EUDC:On\n", " EUDC:Off\n"},
        {0x800, " Fixed:On\n", " Fixed:Off\n"},        {0x8, " FullShape\n", " HalfShape\n"},
        {0x40, " Hanja:On\n", " Hanja:Off\n"},         {0x2, " Katakana\n", " Hiragana\n"},
        {0x1, " Native\n", " Alphanumberic\n"},        {0x100, " Conversion:Off\n", " Conversion:On\n"},
        {0x10, " Roman:On\n", " Roman:Off\n"},         {0x80, " SoftKbd:On\n", " SoftKbd:Off\n"},
        {0x400, " Symbol:On\n", " Symbol:Off\n"},
    };
    static const Row kSentence[] = {
        {0x4, "Automatic:On\n", "Automatic:Off\n"},           {0x8, " PhrasePredict:On\n", " PhrasePredict:Off\n"},
        {0x1, " PluralClause:On\n", " PluralClause:Off\n"},   {0x2, " SingleConvert:On\n", " SingleConvert:Off\n"},
        {0x10, " Conversation:On\n", " Conversation:Off\n"},
    };
    Debug("IMEManager: ConversionMode - ");
    for (const Row& r : kConversion) Debug("%s", (conversion & r.bit) ? r.on : r.off);
    Debug("\n");
    for (const Row& r : kSentence) Debug("%s", (sentence & r.bit) ? r.on : r.off);
    ImmReleaseContext(MainWindow(), context);
}

void GIME::PopulateCandidates() {
    // The list is kept as a handle and looked up on each call; when that yields no candidate list,
    // nothing is fetched.
    auto* list = static_cast<GIMECandidateList*>(GUI_DynamicCast(&GIMECandidateList::ClassName,
                                                                 GUI_FromHandle(mCandidateList)));
    if (!list) return;
    // Comes before Fetch(), which chooses between the wide and the byte functions by the list's
    // own flag.
    list->SetContext(MainWindow(), gIME.codePage, uint8_t(gIME.useUnicode));
    list->Fetch();
}

void GIME::DrawDebugFont() {
    // Each step may come up empty, before the systems are up for instance, and then nothing is
    // drawn.
    FE* fe = systemManager() ? frontEnd() : nullptr;
    FEDC* dc = fe ? fe->GetDrawContext() : nullptr;
    // In the drawn screen's view, not the one the last object drawn left.
    FontsManager* fonts = dc && dc->ApplyClip() ? fontsManager() : nullptr;
    if (PatchworkFont* font = fonts ? fonts->GetPatchworkFont(4) : nullptr)
        font->DrawPages(dc->GetViewPort(), 200.0f, 140.0f, 1.0f, 0xFFFFFFFFu);
}

// Turns a code page character, one or two bytes packed in a word, into UTF-16. On code page 949,
// 0xB0A1 becomes the bytes B0 A1 and then U+AC00; 0x41 becomes 41 00 and gives "A". Two bytes are
// converted either way, so there is room for two results, of which the first counts. A failure
// gives 0, which DoComposition() ignores.
uint16_t GIME::ConvertDBCSChar(uint16_t c) {
    // Lead byte first, as the code page writes it.
    const char bytes[2] = {char(c >> 8 ? c >> 8 : c & 0xFF), char(c >> 8 ? c & 0xFF : 0)};
    char16_t wide[2] = {};
    if (MultiByteToWideChar(gIME.codePage, 0, bytes, 2, wide, 2) <= 0) return 0;
    return uint16_t(wide[0]);
}

uint16_t GIME::FirstCompositionChar() {
    HIMC context = ImmGetContext(MainWindow());
    if (!context) return 0;
    uint16_t first = 0;
    if (gIME.useUnicode) {
        char16_t text[256] = {};
        // The result is a length in bytes, so 2 means at least one UTF-16 unit. Errors are
        // negative and fail the test too.
        if (ImmGetCompositionStringW(context, GCS_COMPSTR, text, sizeof(text)) >= 2) first = uint16_t(text[0]);
    } else {
        char text[256] = {};
        const LONG bytes = ImmGetCompositionStringA(context, GCS_COMPSTR, text, sizeof(text));
        char16_t wide[256] = {};
        // An empty composition or an error leaves first at 0.
        if (bytes > 0 && MultiByteToWideChar(gIME.codePage, 0, text, int(bytes), wide, 256) > 0)
            first = uint16_t(wide[0]);
    }
    ImmReleaseContext(MainWindow(), context);
    return first;
}

// ---- events -------------------------------------------------------------------------------------

bool GIME::FilterEvent(int id, int p1, int p2) {
    switch (id) {
        case GEVENT_IME_STARTCOMPOSITION:
        case GEVENT_IME_COMPOSITION:
        case GEVENT_IME_ENDCOMPOSITION:
        case GEVENT_WM_CHAR:
            // Events are posted and handled later, so the focus may have moved on or the field may
            // be disabled by now. Such text events end here and do not reach the edit field.
            if (!IsEnabledInTree() || !HasFocus()) return true;
            break;
        default:
            break;
    }
    return GEditText::FilterEvent(id, p1, p2);
}

int GIME::EventProc(int id, int p1, int p2) {
    switch (id) {
        case GEVENT_CHAR:
            // Text comes from the input method's messages, never from the GUI keyboard.
            return 1;
        case GEVENT_IME_LANGCHANGEREQUEST:
        case GEVENT_IME_LANGCHANGE:
            // Goes through uint32_t because layout handles of input methods can have the top bit
            // set: as a negative int, 0xE0010411 would otherwise be sign-extended in a 64-bit
            // handle.
            OnLanguageChange(reinterpret_cast<HKL>(uintptr_t(uint32_t(p2))));
            break;
        case GEVENT_IME_STARTCOMPOSITION:
            StartComposition();
            break;
        case GEVENT_IME_COMPOSITION: {
            // The message carries either a UTF-16 unit or a code page character, depending on the
            // flag set in OnLanguageChange().
            const uint16_t c = gIME.useUnicode ? uint16_t(p1) : ConvertDBCSChar(uint16_t(p1));
            DoComposition(c, uint32_t(p2));
            break;
        }
        case GEVENT_IME_ENDCOMPOSITION:
            EndComposition();
            break;
        case GEVENT_IME_NOTIFY:
            OnIMENotify(uint32_t(p1), uint32_t(p2));
            break;
        case GEVENT_WM_CHAR:
            OnIMEChar(p1, uint32_t(p2));
            break;
        case GEVENT_IME_KEYDOWN:
            Debug("GIME: GEVENT_IME_KEYDOWN 0x%x\n", unsigned(p1));
            break;
        default:
            break;
    }
    // Apart from GEVENT_CHAR, events handled above go on to the base class as well.
    return GEditText::EventProc(id, p1, p2);
}

void GIME::OnFocusSet(GUI* oldFocus) {
    // From here on the hook posts to this object. Without an input context that is all that is
    // needed for plain WM_CHAR text.
    gIME.receiver = GetHandle();
    if (gIME.context) {
        Activate();
        OnLanguageChange(GetKeyboardLayout(0));
    }
    GEditText::OnFocusSet(oldFocus);
}

// When the focus goes to another GIME the receiver is left alone too; that one enters its own
// handle in OnFocusSet().
void GIME::OnFocusLost(GUI* newFocus) {
    // Between two GIMEs the input method stays open.
    if (!newFocus || !newFocus->IsKindOfClass(&GIME::ClassName)) {
        gIME.receiver = 0;
        if (gIME.context) Deactivate();
    }
    GEditText::OnFocusLost(newFocus);
}

void GIME::StartComposition() {
    mInIMEComposition = 1;
    // Zero means that no composing character stands in the text yet, so the next one is inserted.
    // The caret is noted so that DoComposition() can tell if it has moved.
    mCurComposition = 0;
    mCompositionPos = GetCaret();
}

void GIME::EndComposition() { ClearComposition(); }

// Keeps one composing character in the text and changes it in place. While a Korean syllable grows
// from U+3131 to U+AC00, the first call inserts and the next one replaces, so the text gets longer
// by one character, not two.
void GIME::DoComposition(uint16_t c, uint32_t flags) {
    DebugFlags(flags);
    // A character of 0 is one that could not be converted.
    if (!mInIMEComposition || !c) return;
    // If the caret was moved, the character before it is no longer the composing one, and
    // replacing it would destroy other text.
    if (GetCaret() != mCompositionPos) mCurComposition = 0;
    // The first character is read from the composition string itself, not from the message.
    if (!mCurComposition) c = FirstCompositionChar();
    // No flags means that the composition was cancelled.
    if (flags == 0) {
        EndComposition();
    } else {
        if (!mCurComposition)
            InsertChar(c, true);
        else
            ReplaceChar(c, true);
        // GCS_RESULTSTR marks the character as final: it stays in the text, and the next one is
        // inserted after it.
        mCurComposition = (flags & GCS_RESULTSTR) ? 0 : c;
    }
    // Taken after the change, because inserting moves the caret; the next call compares against
    // this position.
    mCompositionPos = GetCaret();
}

int GIME::OnIMEChar(int c, uint32_t lparam) {
    // During a composition DoComposition() has already put the text in, so taking the character
    // here would double it.
    if (mInIMEComposition) return 0;
    if (gIME.context) {
        // A lead byte is only half a character and is not typed on its own.
        if (IsDBCSLeadByte(BYTE(c & 0xFF))) return 0;
        mCurComposition = 0;
    }
    return OnChar(c, lparam & 0xFF) ? 1 : 0;
}

void GIME::OnCharChanged(int caret) {
    GEditText::OnCharChanged(caret);
    // Only a caret of -1 with an open input method goes on to cancel the composition.
    if (caret != -1 || !gIME.context || !IsOpen()) return;
    if (HIMC context = ImmGetContext(MainWindow())) {
        ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
        ImmReleaseContext(MainWindow(), context);
    }
    int id, p1, p2;
    // The loop needs no body: PeekEvent() takes the queued GEVENT_CHAR events out itself until
    // none is left.
    while (PeekEvent(&id, &p1, &p2, GEVENT_CHAR, GEVENT_CHAR, true)) {
    }
    mCurComposition = 0;
}

void GIME::OnIMENotify(uint32_t code, uint32_t) {
    switch (code) {
        case IMN_CLOSESTATUSWINDOW:
        case IMN_OPENSTATUSWINDOW:
            ClearComposition();
            break;
        case IMN_SETCONVERSIONMODE:
            DumpConversionMode();
            break;
        case IMN_SETOPENSTATUS:
            // The notification comes for opening and closing alike, so the present state is asked
            // for.
            if (!IsOpen()) ClearComposition();
            break;
        case IMN_CHANGECANDIDATE: Debug("GIME: IMN_CHANGECANDIDATE\n"); break;
        case IMN_CLOSECANDIDATE: Debug("GIME: IMN_CLOSECANDIDATE\n"); break;
        case IMN_OPENCANDIDATE: Debug("GIME: IMN_OPENCANDIDATE\n"); break;
        case IMN_SETCANDIDATEPOS: Debug("GIME: IMN_SETCANDIDATEPOS\n"); break;
        case IMN_SETCOMPOSITIONFONT: Debug("GIME: IMN_SETCOMPOSITIONFONT\n"); break;
        case IMN_SETCOMPOSITIONWINDOW: Debug("GIME: IMN_SETCOMPOSITIONWINDOW\n"); break;
        case IMN_SETSTATUSWINDOWPOS: Debug("GIME: IMN_SETSTATUSWINDOWPOS\n"); break;
        default: Debug("GIME: UNHANDLED NOTIFICATION\n"); break;
    }
}

// ---- drawing ------------------------------------------------------------------------------------

void GIME::DrawTextLine(GDC* dc, const GUIStr& line, const GRect& rect, GColor color, int start) {
    // The composing character sits on a highlight, drawn before the line so that it stays
    // readable on top of it.
    const int caret = GetCaret();
    const bool caretShown = !(mEditStyle & ETS_HIDCARET) && HasFocus();
    // The caret stands just behind the composing character, so that character has to lie in this
    // line. A line starting at 10 with 5 characters takes carets 11 to 15; caret 10 belongs to the
    // line before.
    if (mInIMEComposition && mCurComposition && caretShown && caret > start && caret <= start + line.GetLength()) {
        const int32_t height = IsMultiLine() ? dc->GetFontHeight() : [this] {
            GRect area;
            GetTextArea(area);
            return area.height;
        }();
        const int c = GetText().GetAt(caret - 1);
        GUIStr one;
        // Built in the same width as the text itself, so that a wide character is not cut to one
        // byte before it is measured.
        if (GetText().IsWide()) {
            const char16_t text[2] = {char16_t(c), 0};
            one = text;
        } else {
            const char text[2] = {char(c), 0};
            one = text;
        }
        GRect extent;
        if (height > 0 && dc->GetTextExtent(one, extent)) {
            // This point is the right edge of the character, so the box starts one character width
            // to its left: at x = 50 and 12 wide it covers 38 to 50.
            const GPoint at = CharToPoint(caret);
            dc->SelectPalette(GetPalette());
            GColor hilite;
            dc->DrawRect(GRect(at.x - extent.width, at.y, extent.width, height), dc->GetColor(hilite, CLRS_HILITE),
                         true);
        }
    }
    GEditText::DrawTextLine(dc, line, rect, color, start);
}

void GIME::DrawCaret(GDC* dc, const GPoint& point) {
    int32_t height;
    if (IsMultiLine()) {
        height = dc->GetFontHeight();
    } else {
        GRect area;
        GetTextArea(area);
        height = area.height;
    }
    if (height == 0) return;
    const GRect& view = dc->GetViewRect();
    // The point is relative to the view, lines are drawn in screen coordinates: (5, 2) in a view
    // at (100, 50) starts at (105, 52).
    const GPoint top = point + GPoint(view.x, view.y);
    // Draws nothing in the dark half of the caret's blinking.
    if (!dc->IsCaretOn()) return;
    const GColor color = GetColor();
    dc->DrawLine(top, top + GPoint(0, height), color, color);
    // A second line one unit to the right makes the caret two wide.
    dc->DrawLine(top + GPoint(1, 0), top + GPoint(1, height), color, color);
}

// ---- candidate list -----------------------------------------------------------------------------

GIMECandidateList::~GIMECandidateList() {
    // The list owns its buffer, which Fetch() allocates with GUI_MemAlloc().
    if (mBuffer) GUI_MemFree(mBuffer);
}

void GIMECandidateList::Fetch() {
    HIMC context = ImmGetContext(MainWindow());
    if (!context) return;
    // Asked without a buffer, the function only returns the bytes needed; the second call below
    // fills them in.
    const DWORD size = mUnicode ? ImmGetCandidateListW(context, mIndex, nullptr, 0)
                                : ImmGetCandidateListA(context, mIndex, nullptr, 0);
    // The buffer only ever grows: a shorter list reuses it.
    if (size && (!mBuffer || size > mBufferSize)) {
        if (mBuffer) GUI_MemFree(mBuffer);
        mBuffer = static_cast<CANDIDATELIST*>(GUI_MemAlloc("GIMECandidateList", size, 0));
        // A size of 0 after a failed allocation makes the next call try again.
        mBufferSize = mBuffer ? size : 0;
    }
    if (size && mBuffer) {
        if (mUnicode)
            ImmGetCandidateListW(context, mIndex, mBuffer, mBufferSize);
        else
            ImmGetCandidateListA(context, mIndex, mBuffer, mBufferSize);
    }
    ImmReleaseContext(mWindow, context);
}

// ---- the test screen ----------------------------------------------------------------------------

namespace {

// Finds the field by its name and checks its class; null when the screen has no such child or it
// is something else.
GIME* FindIME(GUI* screen) {
    return screen ? static_cast<GIME*>(GUI_DynamicCast(&GIME::ClassName, screen->FindChild("<IME>"))) : nullptr;
}

}  // namespace

void GIMEDebugScreen::OnBegin() {
    mIME = FindIME(this);
    ShowCursor(TRUE);
    GUI* enable = FindChild("<EnableToggle>");
    // The button names what a press will do, not the present state, so it reads "Enable" while the
    // input method is disabled.
    if (mIME && enable) enable->SetText(GUIStr(mIME->IsDisabled() ? "Enable" : "Disable"));
    if (GUI* activate = FindChild("<ActivateToggle>")) {
        // Done before IsOpen() is asked, so that the label is chosen after the switch.
        GIME::ToggleEnglishHangul();
        activate->SetText(GUIStr(GIME::IsOpen() ? "Deactivate" : "Activate"));
    }
    GInterface::OnBegin();
}

void GIMEDebugScreen::OnDraw(GDC* dc) {
    // Drawn before the base class, so the screen's own objects come out on top of the font pages.
    if (mIME) GIME::DrawDebugFont();
    GInterface::OnDraw(dc);
}

// Like the other button handlers here, it looks for the field among the children of the button's
// parent and returns 0 when there is none, 1 when it has acted.
uint32_t G_EnableIMEToggle(GUI* button, int, int, int) {
    GIME* ime = FindIME(button->GetParent());
    if (!ime) return 0;
    if (!ime->IsDisabled()) {
        ime->Disable();
        button->SetText(GUIStr("Enable"));
    } else {
        ime->Enable();
        button->SetText(GUIStr("Disable"));
    }
    return 1;
}

uint32_t G_ActivateIMEToggle(GUI* button, int, int, int) {
    GIME* ime = FindIME(button->GetParent());
    if (!ime) return 0;
    // Asks the window's real state instead of reading the label, since the input method can also
    // be opened or closed from outside this screen.
    if (GIME::IsOpen()) {
        ime->Deactivate();
        button->SetText(GUIStr("Activate"));
    } else {
        ime->Activate();
        button->SetText(GUIStr("Deactivate"));
    }
    return 1;
}

uint32_t G_DumpDebugInfo(GUI* button, int, int, int) {
    if (!FindIME(button->GetParent())) return 0;
    GIME::DumpConversionMode();
    return 1;
}

uint32_t G_EnglishHanjaIMEToggle(GUI* button, int, int, int) {
    if (!FindIME(button->GetParent())) return 0;
    GIME::ToggleEnglishHangul();
    return 1;
}

uint32_t G_PopulateCandidates(GUI* button, int, int, int) {
    GUI* screen = button->GetParent();
    GIME* ime = FindIME(screen);
    if (!ime) return 0;
    GUI* list = GUI_DynamicCast(&GIMECandidateList::ClassName, screen->FindChild("<IMECandidates>"));
    // The list has to be entered before PopulateCandidates() looks it up. If the screen has none,
    // handle 0 replaces any earlier one.
    ime->SetCandidateList(list ? list->GetHandle() : 0);
    ime->PopulateCandidates();
    return 1;
}
