// The text-entry widget: a GText that takes the focus and lets the player type, select, cut,
// copy and paste with keyboard and mouse, or enter text with pad buttons by cycling through a
// character set. Every position comes from GText's line breaker, so single-line, multi-line and
// word-wrapped text edit alike. Each step of an edit is reported to the owner through the
// EEVENT_ events, whose answers can refuse characters or whole texts.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gtext.h"

// mFilter: each flag refuses the characters it names.
enum : uint32_t {
    FILTER_ALPHA = 0x4,
    FILTER_NUMERIC = 0x8,
    FILTER_PUNCT = 0x10,
    FILTER_WHITESPACE = 0x20,
    FILTER_LEADINGWHITESPACE = 0x40,
    FILTER_HTMLTOKENS = 0x80,
    FILTER_FORFILEPATH = 0x1000,
    FILTER_FORFILEEXT = 0x2000,
    FILTER_FORFILENAME = 0x4000,
    FILTER_FORNUMBER = 0x8000,  // only digits and '-'
    FILTER_ENSUREINFONT = 0x10000,
};

// mEditStyle.
enum : uint32_t {
    ETS_FORCEUPPER = 0x1,
    ETS_FORCELOWER = 0x2,
    ETS_READONLY = 0x4,
    ETS_MULTISELECT = 0x8,
    ETS_HIDCARET = 0x10,
    ETS_NOAUTOSCROLL = 0x20,
    ETS_PALETTE = 0x40,
    ETS_WANTRETURN = 0x80,
    ETS_LIMITTOBOUNDS = 0x100,
};

struct GIONameRow;
extern const GIONameRow GEditText_FilterTable[];
extern const GIONameRow GEditText_StyleTable[];

class GEditText : public GText {
public:
    GUI_DECLARE_CLASS(GEditText, GText)
    explicit GEditText(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new ("GEditText") GEditText(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    bool OnSetCursor(GDC* dc) override;
    // After the object and its children are drawn, the scroll that keeps the caret in view is
    // worked out for the next frame.
    void EndDraw(GDC* dc) override;
    void OnDraw(GDC* dc) override;
    void OnFocusLost(GUI* newFocus) override;
    void OnFocusSet(GUI* oldFocus) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnChar(int c, uint32_t modifiers) override;
    bool OnButtonDown(int button, uint32_t modifiers) override;
    bool OnMouseMove(const GPoint& move, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;
    void OnAccept() override;
    void OnCancel() override;
    void DrawTextLine(GDC* dc, const GUIStr& line, const GRect& rect, GColor color, int start) override;

    // Non-zero refuses the character.
    virtual int FilterChar(int c, int caret);
    virtual void OnStartEdit();
    virtual void OnInvalidString(int) {}
    virtual void OnCharChanged(int) {}
    virtual void ValidateText(int accepted);
    // Non-zero refuses the text.
    virtual int FilterString(const char*) { return 0; }
    // point: the caret's top, relative to the view.
    virtual void DrawCaret(GDC* dc, const GPoint& point);

    // Caret and anchor are kept as set and clamped to the text when read; without
    // ETS_MULTISELECT the anchor is the caret, so nothing is ever selected.
    int GetCaret() const;
    int GetAnchor() const;
    void SetCaret(int index, bool collapse);
    void SetAnchor(int index);
    void MoveCaret(int count, bool collapse);

    void SelectAll();
    void SelectWord(int index);
    GUIStr GetSelectedText() const;
    void DeleteSelection();
    static bool IsInSelection(int index, int a, int b);

    bool InsertChar(int c, bool wide);
    bool ReplaceChar(int c, bool wide);
    void BackspaceChar();
    void DeleteChar();
    bool Cut();
    // True only when the clipboard took the text.
    bool Copy();
    bool Paste();

    void SetMaxChars(uint32_t count);
    void SetCharSet(const char* set);
    int NextSetChar();
    int PrevSetChar();
    int CurrentSetChar();

    // Screen coordinates: where the caret before the character stands, and which index a
    // point puts the caret at (-1 when nothing is laid out).
    GPoint CharToPoint(int index);
    int PointToChar(const GPoint& point);
    bool FitsBounds(const GUIStr& candidate);
    void RestoreText();

    uint32_t GetEditStyle() const { return mEditStyle; }
    bool IsReadOnly() const { return mEditStyle & ETS_READONLY; }
    void SetReadOnly(bool on) { mEditStyle = on ? mEditStyle | ETS_READONLY : mEditStyle & ~uint32_t(ETS_READONLY); }
    bool IsMultiSelect() const { return mEditStyle & ETS_MULTISELECT; }
    uint32_t GetFilter() const { return mFilter; }
    void SetFilter(uint32_t filter) { mFilter = filter; }

    int32_t mCaret = 0;
    int32_t mAnchor = 0;
    GUIStr mSavedText;
    uint32_t mMaxChars = 0;
    const char* mCharSet = nullptr;  // not owned
    int32_t mCharIndex = 0;
    uint32_t mFilter = 0;
    uint32_t mEditStyle = 0;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    bool HasSelection() const { return IsMultiSelect() && GetCaret() != GetAnchor(); }
    void Changed(int caret) { PostEvent(EEVENT_CHARCHANGED, caret, 0); }
    bool TypeChar(int c, uint32_t modifiers);
    bool MoveVertically(int dy, bool collapse);
    void MoveToLineEdge(int dx, bool collapse);
    void AutoScroll();
    int RejectedByFlags(int c, int caret);
};
