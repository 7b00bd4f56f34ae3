// Text entry through the system's input method, above all Korean: GIME is an edit box that also
// takes its text from the input method. A hook on the main thread's message queue turns the
// input method's window messages into GUI events for the GIME that has the focus; the syllable
// being composed stands in the text at the caret on a highlight and is replaced in place until
// the input method finishes it. The input method is opened while a GIME has the focus and
// closed when the focus leaves for anything else. GIMECandidateList fetches the input method's
// candidates; GIMEDebugScreen is the test screen of the "IMEDebug" start.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "port/win/imm.h"
#include "source/game_objects/fe/feclass.h"

// The input method's GUI events, posted by the hook with the message's WPARAM and LPARAM.
enum {
    GEVENT_IME_CHAR = 201,
    GEVENT_IME_LANGCHANGEREQUEST = 202,
    GEVENT_IME_LANGCHANGE = 203,
    GEVENT_IME_SELECT = 204,
    GEVENT_IME_SETCONTEXT = 205,
    GEVENT_IME_STARTCOMPOSITION = 206,
    GEVENT_IME_COMPOSITION = 207,
    GEVENT_IME_ENDCOMPOSITION = 208,
    GEVENT_IME_COMPOSITIONFULL = 209,
    GEVENT_IME_NOTIFY = 210,
    GEVENT_WM_CHAR = 211,
    GEVENT_IME_KEYDOWN = 212,
};

// The process-wide state every GIME shares, for tests and the debug screen.
struct GIMEState {
    HHOOK hook;           // null when no hook is installed
    int32_t count;        // live GIME objects
    uint32_t receiver;    // the focused GIME's handle, 0 when none
    UINT codePage;        // of the current keyboard language
    HIMC context;         // ours; null when none could be made or no GIME exists
    int32_t useUnicode;   // composition characters arrive as UTF-16
    int32_t inHook;       // the hook procedure is running
};
const GIMEState& GIME_GetState();

class GIME : public GEditText {
public:
    FE_DECLARE_CLASS(GIME, GEditText)
    explicit GIME(GUI* parent = nullptr);
    ~GIME() override;

    bool FilterEvent(int id, int p1, int p2) override;
    void OnFocusLost(GUI* newFocus) override;
    void OnFocusSet(GUI* oldFocus) override;
    bool OnChar(int c, uint32_t modifiers) override { return GEditText::OnChar(c, modifiers); }
    void OnCharChanged(int caret) override;
    void DrawCaret(GDC* dc, const GPoint& point) override;
    void DrawTextLine(GDC* dc, const GUIStr& line, const GRect& rect, GColor color, int start) override;

    virtual void DoComposition(uint16_t c, uint32_t flags);
    virtual void StartComposition();
    virtual void EndComposition();
    virtual int OnIMEChar(int c, uint32_t lparam);

    void Activate();
    void Deactivate();
    static bool IsOpen();
    void Disable();
    void Enable();
    bool IsDisabled() const { return mDisabled != 0; }
    void OnLanguageChange(HKL layout);
    static void ToggleEnglishHangul();
    static void DumpConversionMode();
    void SetCandidateList(uint32_t handle) { mCandidateList = handle; }
    void PopulateCandidates();
    void OnIMENotify(uint32_t code, uint32_t lparam);
    static void DrawDebugFont();
    // The double-byte character (lead byte high) in the current code page as UTF-16; 0 when it
    // does not convert.
    static uint16_t ConvertDBCSChar(uint16_t c);

    uint16_t GetLanguageId() const { return mLangId; }
    uint32_t GetProperty() const { return mProperty; }
    uint16_t GetCurComposition() const { return mCurComposition; }
    bool IsComposing() const { return mInIMEComposition != 0; }

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    void ClearComposition() {
        mCurComposition = 0;
        mInIMEComposition = 0;
    }
    // The first character of the input method's composition string; 0 when there is none.
    static uint16_t FirstCompositionChar();

    HIMC mSavedContext = nullptr;
    int32_t mCompositionPos = 0;
    uint16_t mLangId = 0;
    GUIStr mIMEString;  // kept empty
    uint32_t mProperty = 0;
    uint32_t mCandidateList = 0;
    uint16_t mCurComposition = 0;
    uint8_t mInIMEComposition = 0;
    uint8_t mIsNT4orLater = 0;
    uint8_t mDisabled = 0;
};

class GIMECandidateList : public GListBox {
public:
    FE_DECLARE_CLASS(GIMECandidateList, GListBox)
    explicit GIMECandidateList(GUI* parent = nullptr) : GListBox(parent) {}
    ~GIMECandidateList() override;

    void SetContext(HWND window, UINT codePage, uint8_t unicode) {
        mWindow = window;
        mCodePage = codePage;
        mUnicode = unicode;
    }
    // Reads the candidate list of the main window's context into the buffer.
    void Fetch();
    const CANDIDATELIST* GetCandidates() const { return mBuffer; }
    uint32_t GetBufferSize() const { return mBufferSize; }

private:
    uint32_t mIndex = 0;
    HWND mWindow = nullptr;
    UINT mCodePage = 0;
    uint8_t mUnicode = 0;
    uint32_t mBufferSize = 0;
    CANDIDATELIST* mBuffer = nullptr;
};

class GIMEDebugScreen : public GInterface {
public:
    FE_DECLARE_CLASS(GIMEDebugScreen, GInterface)
    explicit GIMEDebugScreen(GUI* parent = nullptr) : GInterface(parent) {}

    void OnBegin() override;
    void OnDraw(GDC* dc) override;

    GIME* mIME = nullptr;
};

// The test screen's buttons (BEVENT_PRESSED of GButton).
uint32_t G_EnableIMEToggle(GUI* button, int id, int p1, int p2);
uint32_t G_ActivateIMEToggle(GUI* button, int id, int p1, int p2);
uint32_t G_DumpDebugInfo(GUI* button, int id, int p1, int p2);
uint32_t G_EnglishHanjaIMEToggle(GUI* button, int id, int p1, int p2);
uint32_t G_PopulateCandidates(GUI* button, int id, int p1, int p2);
