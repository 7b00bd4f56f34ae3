#include <string>
#include <vector>

#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/source/guitest.h"

namespace gedittext_test {

// Writes down the edit events and the accept and cancel requests its notifying child reports.
class Owner : public GUI {
public:
    std::string log;
    void OnNotify(GUI*, int id, int p1, int p2) override {
        if ((id >= EEVENT_SETMAXCHAR && id <= EEVENT_ENDEDIT) || id == WEVENT_ACCEPT || id == WEVENT_CANCEL) {
            if (!log.empty()) log += " ";
            log += std::to_string(id);
            if (id != EEVENT_FILTERSTRING) log += "(" + std::to_string(p1) + "," + std::to_string(p2) + ")";
        }
    }
};

// Refuses every text that holds a 'z'.
class NoZ : public GEditText {
public:
    explicit NoZ(GUI* parent) : GEditText(parent) {}
    int FilterString(const char* text) override { return text && std::string(text).find('z') != std::string::npos ? 7 : 0; }
};

enum : uint32_t { SHIFT = GMOD_LSHIFT, CTRL = GMOD_LCTRL, DOUBLE = GMOD_DOUBLECLICK };

// Glyphs 10 wide, fonts 16 high; the owner fills the view, the edit sits at its top-left with
// the margin of 5, so a character's screen x is 5 + 10 × its column.
class GEditTextTest : public GuiFrameTest {
public:
    Owner* owner = nullptr;
    GEditText* edit = nullptr;

    void SetUp() override {
        GuiFrameTest::SetUp();
        dc->glyphWidth = 10;
        dc->fontHeight = 16;
        GUI_EnableClipboard(true);
        owner = new Owner;
        owner->mBounds = GRect(0, 0, 640, 480);
        edit = Make<GEditText>();
    }
    void TearDown() override {
        GUI_SetMousePos(GPoint(0, 0));
        GUI_EnableClipboard(true);  // the library's default, which the next test expects
        delete owner;
        GuiFrameTest::TearDown();
    }
    template <class T>
    T* Make() {
        auto* made = new T(owner);
        made->mBounds = GRect(0, 0, 200, 40);
        made->ModifyStyle(0, GS_NOTIFY);
        return made;
    }
    // text with the style, focused, the owner's record cleared.
    void Edit(const char* text, uint32_t textStyle, uint32_t editStyle) {
        edit->SetText(GUIStr(text));
        edit->mTextStyle = textStyle;
        edit->mEditStyle = editStyle;
        edit->SetFocus();
        GUI_ProcessEvents();
        owner->log.clear();
    }
    std::string Log() {
        GUI_ProcessEvents();
        GUI_ProcessEvents();  // what the first pass posted
        std::string s = owner->log;
        owner->log.clear();
        return s;
    }
    std::string Text() const { return GDCRecorder::Text(edit->GetText()); }
    void Click(int x, int y, uint32_t flags = 0) {
        GUI_SetMousePos(GPoint(x, y));
        edit->OnMouseDown(0, flags);
        edit->OnMouseUp(0, 0);
    }
};

TEST_F(GEditTextTest, ConstructionRegistrationAndMembers) {
    GUI* made = GUI_CreateByName("GEditText", owner);
    auto* typed = static_cast<GEditText*>(GUI_DynamicCast(&GEditText::ClassName, made));
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(typed->IsKindOf("GText"));
    EXPECT_TRUE(typed->IsEnabled());
    EXPECT_EQ(typed->mMargin, 5);
    EXPECT_FALSE(typed->HasLayout(LAYOUT_SHRINKTOFIT, false));
    EXPECT_EQ(typed->CurrentSetChar(), 'A');
    EXPECT_EQ(typed->PrevSetChar(), ' ');  // the 63rd, last character of the default set
    EXPECT_EQ(GDCRecorder::Text(GIO_FlagsToText(GEditText_StyleTable, ETS_MULTISELECT | ETS_WANTRETURN)),
              "ETS_MULTISELECT|ETS_WANTRETURN");
}

TEST_F(GEditTextTest, MaximumLengthAndCase) {
    Edit("abc", 0, 0);
    edit->mMaxChars = 3;
    EXPECT_FALSE(edit->OnChar('d', 0));
    EXPECT_EQ(Text(), "abc");
    edit->mMaxChars = 0;
    EXPECT_TRUE(edit->OnChar('d', 0));
    EXPECT_EQ(Text(), "abcd");
    edit->SetText(GUIStr("abcde"));
    edit->SetMaxChars(3);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(edit->SendEvent(EEVENT_SETMAXCHAR, 2, 0), 1);
    EXPECT_EQ(Text(), "ab");

    edit->mMaxChars = 0;
    edit->mEditStyle = ETS_FORCEUPPER | ETS_FORCELOWER;
    edit->OnChar('Q', 0);
    edit->mEditStyle = ETS_FORCEUPPER;
    edit->OnChar('q', 0);
    edit->OnChar(0xE9, 0);  // only ASCII letters change case
    EXPECT_EQ(edit->GetText().GetAt(2) & 0xFF, 'q');
    EXPECT_EQ(edit->GetText().GetAt(3) & 0xFF, 'Q');
    EXPECT_EQ(edit->GetText().GetAt(4) & 0xFF, 0xE9);

    // A selection deleted before a refused insertion stays deleted.
    Edit("abcde", 0, ETS_MULTISELECT);
    edit->SetCaret(1, true);
    edit->SetCaret(3, false);
    edit->mMaxChars = 3;
    EXPECT_FALSE(edit->InsertChar('x', false));
    EXPECT_EQ(Text(), "ade");
}

TEST_F(GEditTextTest, CharacterFilters) {
    struct Case {
        uint32_t filter, textStyle, editStyle;
        int c, caret;
        bool accepted;
    } cases[] = {
        {FILTER_LEADINGWHITESPACE, 0, 0, ' ', 0, false},
        {FILTER_LEADINGWHITESPACE, 0, 0, ' ', 1, true},
        {FILTER_FORNUMBER, 0, 0, '5', 0, true},
        {FILTER_FORNUMBER, 0, 0, '-', 0, true},
        {FILTER_FORNUMBER, 0, 0, 'a', 0, false},
        {FILTER_FORNUMBER, 0, 0, ' ', 1, false},
        {FILTER_FORNUMBER, 0, 0, '.', 0, false},
        {0, 0, 0, '\t', 0, false},
        {0, 0, 0, 1, 0, false},
        {0, 0, 0, '\n', 0, false},
        {0, TS_MULTILINE, 0, '\n', 0, false},
        {0, 0, ETS_WANTRETURN, '\n', 0, false},
        {0, TS_MULTILINE, ETS_WANTRETURN, '\n', 0, true},
        {0, 0, 0, 0xAC00, 0, true},  // a Hangul syllable
        {FILTER_ALPHA, 0, 0, 'a', 0, false},
        {FILTER_ALPHA, 0, 0, 0xE9, 0, false},
        {FILTER_ALPHA, 0, 0, 0xAC00, 0, false},
        {FILTER_ALPHA, 0, 0, '1', 0, true},
        {FILTER_NUMERIC | FILTER_PUNCT, 0, 0, '7', 0, false},
        {FILTER_NUMERIC | FILTER_PUNCT, 0, 0, '!', 0, false},
        {FILTER_NUMERIC | FILTER_PUNCT, 0, 0, 'x', 0, true},
        {FILTER_HTMLTOKENS, 0, 0, '<', 3, false},
        {FILTER_FORFILEPATH, 0, 0, '\\', 2, true},
        {FILTER_FORFILEEXT, 0, 0, '\\', 2, false},
        {FILTER_FORFILENAME, 0, 0, '.', 2, false},
        {FILTER_FORFILENAME, 0, 0, '*', 2, false},
        {FILTER_FORFILENAME, 0, 0, 'n', 2, true},
        {FILTER_ENSUREINFONT, 0, 0, 'n', 0, true},
    };
    for (const Case& c : cases) {
        edit->mFilter = c.filter;
        edit->mTextStyle = c.textStyle;
        edit->mEditStyle = c.editStyle;
        EXPECT_EQ(edit->SendEvent(EEVENT_FILTERCHAR, c.c, c.caret) == 0, c.accepted)
            << "filter " << c.filter << " char " << c.c << " at " << c.caret;
    }
}

TEST_F(GEditTextTest, LimitToBoundsCountsAFinalNewlineAsALine) {
    edit->mBounds = GRect(0, 0, 50, 40);  // a text area of 40 × 40
    Edit("abc", 0, ETS_LIMITTOBOUNDS);
    EXPECT_TRUE(edit->OnChar('d', 0));
    EXPECT_FALSE(edit->OnChar('e', 0));
    EXPECT_EQ(Text(), "abcd");

    Edit("a\nb", TS_MULTILINE, ETS_LIMITTOBOUNDS | ETS_WANTRETURN);
    edit->SetCaret(3, true);
    EXPECT_TRUE(edit->OnKeyDown(28, 0));  // consumed though refused: a third line would not fit
    EXPECT_EQ(Text(), "a\nb");
    EXPECT_TRUE(edit->OnChar('c', 0));
    EXPECT_EQ(Text(), "a\nbc");
}

TEST_F(GEditTextTest, EditEventsFromFocusToEnd) {
    delete edit;
    edit = Make<NoZ>();
    edit->SetText(GUIStr("ab"));
    edit->SetFocus();
    EXPECT_EQ(Log(), "59(0,0)");
    edit->OnChar('z', 0);
    EXPECT_EQ(Log(), "62(122,2) 61(3,0)");
    edit->PostEvent(WEVENT_ACCEPT, 0, 0);
    EXPECT_EQ(Log(), "63 64(0,1) 40(0,0) 60(0,7)");
    owner->SetFocus();
    EXPECT_EQ(Log(), "63 64(0,0) 60(0,7)");

    // Escape brings back the text of the focus gain.
    edit->SetFocus();
    edit->OnChar('q', 0);
    EXPECT_EQ(Text(), "abzq");
    EXPECT_FALSE(edit->OnKeyDown(1, 0));
    Log();
    EXPECT_EQ(Text(), "abz");

    // Read-only: no end of edit.
    edit->SetReadOnly(true);
    owner->SetFocus();
    EXPECT_EQ(Log(), "");
}

TEST_F(GEditTextTest, FocusSelectsAllOfASingleLineAndPutsAMultiLineCaretFirst) {
    Edit("hello", 0, ETS_MULTISELECT);
    EXPECT_EQ(edit->GetCaret(), 5);
    EXPECT_EQ(edit->GetAnchor(), 0);
    owner->SetFocus();
    Edit("hello", 0, 0);
    EXPECT_EQ(edit->GetCaret(), 5);
    EXPECT_EQ(edit->GetAnchor(), 5);
    owner->SetFocus();
    Edit("ab\ncd", TS_MULTILINE, ETS_MULTISELECT);
    EXPECT_EQ(edit->GetCaret(), 0);
    EXPECT_EQ(edit->GetAnchor(), 0);
}

TEST_F(GEditTextTest, CaretKeys) {
    Edit("ab\ncd", TS_MULTILINE, 0);
    struct Step {
        int key;
        uint32_t modifiers;
        int from, to;
    } steps[] = {
        {199, 0, 4, 3},      // Home: start of the line
        {207, 0, 4, 5},      // End: the end of the text
        {207, 0, 1, 2},      // End on the first line: before its newline
        {199, 0, 1, 0},      {199, CTRL, 4, 0}, {207, CTRL, 1, 5},
        {200, 0, 4, 1},      // Up keeps the column
        {208, 0, 1, 4},      {200, 0, 1, 1},    // Up on the first line: consumed, no move
        {208, 0, 4, 5},      // Down on the last line: the end      {203, 0, 0, 0},    {205, 0, 5, 5},
        {203, SHIFT, 2, 1},  // no selection without ETS_MULTISELECT
    };
    for (const Step& s : steps) {
        edit->SetCaret(s.from, true);
        EXPECT_TRUE(edit->OnKeyDown(s.key, s.modifiers)) << s.key;
        EXPECT_EQ(edit->GetCaret(), s.to) << "key " << s.key << " from " << s.from;
        EXPECT_EQ(edit->GetAnchor(), s.to);
    }
    // PageDown steps by the bounds' whole lines: 40 high holds two.
    Edit("ab\ncd\nef\ngh", TS_MULTILINE, 0);
    edit->SetCaret(1, true);
    EXPECT_TRUE(edit->OnKeyDown(209, 0));
    EXPECT_EQ(edit->GetCaret(), 7);
    EXPECT_TRUE(edit->OnKeyDown(201, 0));
    EXPECT_EQ(edit->GetCaret(), 1);
    // Single line: Up goes on to the widget.
    Edit("ab", 0, 0);
    EXPECT_FALSE(edit->OnKeyDown(200, GMOD_LALT));
}

TEST_F(GEditTextTest, EnterBackspaceDeleteAndClipboardKeys) {
    Edit("ab", 0, 0);
    EXPECT_FALSE(edit->OnKeyDown(28, 0));
    EXPECT_FALSE(edit->OnKeyDown(28, 1));  // held: no second accept
    EXPECT_EQ(Log(), "63 64(0,1) 40(0,0)");
    edit->SetCaret(0, true);
    EXPECT_TRUE(edit->OnKeyDown(14, 0));  // Backspace at 0
    edit->SetCaret(2, true);
    EXPECT_TRUE(edit->OnKeyDown(211, 0));  // Delete at the end
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(Log(), "61(0,0) 61(2,0)");
    // Without ETS_MULTISELECT Ctrl+A and Ctrl+C do nothing and go on.
    EXPECT_FALSE(edit->OnKeyDown(30, CTRL));
    EXPECT_FALSE(edit->OnKeyDown(46, CTRL));
    EXPECT_TRUE(edit->GetSelectedText().IsEmpty());

    Edit("hello", 0, ETS_MULTISELECT);
    edit->SetCaret(0, true);
    EXPECT_TRUE(edit->OnKeyDown(30, CTRL));
    EXPECT_EQ(GDCRecorder::Text(edit->GetSelectedText()), "hello");
    EXPECT_TRUE(edit->OnKeyDown(46, CTRL));
    EXPECT_TRUE(edit->OnKeyDown(45, CTRL));
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(edit->OnKeyDown(47, CTRL));
    EXPECT_TRUE(edit->OnKeyDown(47, CTRL | 1));
    EXPECT_EQ(Text(), "hellohello");
    // Shift extends a selection.
    edit->SetCaret(1, true);
    edit->OnKeyDown(205, SHIFT);
    edit->OnKeyDown(205, SHIFT);
    EXPECT_EQ(GDCRecorder::Text(edit->GetSelectedText()), "el");
    EXPECT_TRUE(edit->OnKeyDown(211, 0));
    EXPECT_EQ(Text(), "hlohello");

    // The clipboard switched off: copy reports failure, cut keeps the text, paste does nothing.
    GUI_EnableClipboard(false);
    EXPECT_TRUE(edit->OnKeyDown(30, CTRL));
    EXPECT_FALSE(edit->Copy());
    EXPECT_FALSE(edit->OnKeyDown(46, CTRL));
    EXPECT_FALSE(edit->Cut());
    EXPECT_FALSE(edit->Paste());
    EXPECT_EQ(Text(), "hlohello");
}

TEST_F(GEditTextTest, PadButtonsCycleTheSet) {
    Edit("", 0, 0);
    edit->SetCharSet("ABC");
    EXPECT_TRUE(edit->OnButtonDown(3, 0));
    EXPECT_TRUE(edit->OnButtonDown(5, 0));
    EXPECT_EQ(Text(), "B");
    EXPECT_TRUE(edit->OnButtonDown(6, 0));
    EXPECT_TRUE(edit->OnButtonDown(6, 0));
    EXPECT_EQ(Text(), "C");
    EXPECT_TRUE(edit->OnButtonDown(3, 0));
    EXPECT_EQ(Text(), "CC");
    EXPECT_TRUE(edit->OnButtonDown(4, 0));
    EXPECT_EQ(Text(), "C");
    Log();
    edit->OnButtonDown(7, 0);
    edit->OnButtonDown(7, 1);
    edit->OnButtonDown(8, 0);
    EXPECT_EQ(Log(), "63 64(0,1) 40(0,0) 41(0,0)");
    EXPECT_EQ(Text(), "");  // cancelled back to the text of the focus gain

    // A refused replacement still moves the set.
    Edit("A", 0, 0);
    edit->SetCharSet("ABC");
    edit->mMaxChars = 1;
    EXPECT_FALSE(edit->OnButtonDown(5, 0));
    EXPECT_EQ(Text(), "A");
    EXPECT_EQ(edit->CurrentSetChar(), 'B');
}

TEST_F(GEditTextTest, MousePlacesSelectsAndDrags) {
    Edit("hello world", 0, ETS_MULTISELECT);
    Click(30, 5);  // on the first 'l'
    EXPECT_EQ(edit->GetCaret(), 3);
    EXPECT_EQ(edit->GetAnchor(), 3);
    Click(30, 5, DOUBLE);  // at the caret: the word and its blank
    EXPECT_EQ(GDCRecorder::Text(edit->GetSelectedText()), "hello ");
    Click(20, 5, DOUBLE);  // inside a partial selection: everything
    EXPECT_EQ(GDCRecorder::Text(edit->GetSelectedText()), "hello world");
    Click(190, 5);  // right of the last line's end
    EXPECT_EQ(edit->GetCaret(), 11);
    Click(2, 5);
    EXPECT_EQ(edit->GetCaret(), 0);
    Click(50, 5);
    Click(50, 5, DOUBLE);  // the caret before the blank: the word before with the blank
    EXPECT_EQ(GDCRecorder::Text(edit->GetSelectedText()), "hello ");
    Click(30, 5);
    Click(100, 5, SHIFT);  // Shift extends
    EXPECT_EQ(GDCRecorder::Text(edit->GetSelectedText()), "lo worl");

    // A drag extends from the press.
    GUI_SetMousePos(GPoint(12, 5));
    edit->OnMouseDown(0, 0);
    GUI_SetMousePos(GPoint(42, 5));
    EXPECT_TRUE(edit->OnMouseMove(GPoint(30, 0), 0));
    edit->OnMouseUp(0, 0);
    EXPECT_EQ(edit->GetAnchor(), 1);
    EXPECT_EQ(edit->GetCaret(), 4);
    EXPECT_FALSE(edit->HasCapture());

    Edit("ab\ncd", TS_MULTILINE, 0);
    Click(150, 5);
    EXPECT_EQ(edit->GetCaret(), 2);  // before the first line's newline
    Click(150, 20);
    EXPECT_EQ(edit->GetCaret(), 5);
    Click(150, 39);  // below the last line
    EXPECT_EQ(edit->GetCaret(), 5);
    Click(6, 20);
    EXPECT_EQ(edit->GetCaret(), 4);  // on 'c': after it

    // Cursor 4 over the edit.
    edit->mClipRect = GRect(0, 0, 200, 40);
    GUI_SetMousePos(GPoint(10, 10));
    EXPECT_TRUE(edit->OnSetCursor(dc));
    EXPECT_EQ(dc->cursor, 4u);
}

TEST_F(GEditTextTest, DrawsHighlightAndCaretAndScrollsTheCaretIntoView) {
    const uint32_t palette = dc->AddPalette("edit");
    dc->palettes[palette].colors[CLRS_HILITE] = GColor(0xFF0000FFu);
    dc->palettes[palette].colors[CLRS_CARET] = GColor(0xFFFF0000u);
    edit->SetPalette(palette);
    edit->mBounds = GRect(10, 10, 60, 20);  // text area x 15..65
    Edit("abcdef", TS_CLIP, ETS_MULTISELECT);
    edit->SetCaret(1, true);
    edit->SetCaret(3, false);
    dc->caretOn = true;
    auto frame = [&] {
        dc->calls.clear();
        owner->Render(dc, GUI_RENDER_LAYOUT);
        std::string s;
        for (const std::string& c : dc->calls)
            if (c.rfind("DrawRect", 0) == 0 || c.rfind("DrawLine", 0) == 0 || c.rfind("DrawText", 0) == 0)
                s += (s.empty() ? "" : " | ") + c;
        return s;
    };
    EXPECT_EQ(frame(), "DrawRect 25,10,20,20 ff0000ff 1 | DrawText abcdef 15,10 ffffffff 0 | "
                       "DrawLine 45,10 45,26 ffff0000 ffff0000");
    dc->caretOn = false;
    EXPECT_EQ(frame(), "DrawRect 25,10,20,20 ff0000ff 1 | DrawText abcdef 15,10 ffffffff 0");
    EXPECT_EQ(edit->GetScrollPos(), GPoint(0, 0));

    // The caret 30 right of the area: the next frame draws the text 30 further left.
    edit->SetText(GUIStr("abcdefgh"));
    edit->SetCaret(8, true);
    frame();
    EXPECT_EQ(edit->GetScrollPos(), GPoint(-30, 0));
    EXPECT_NE(frame().find("DrawText abcdefgh -15,10"), std::string::npos);
    owner->SetFocus();
    frame();
    EXPECT_EQ(edit->GetScrollPos(), GPoint(0, 0));

    // A selected newline alone is still marked 3 wide.
    edit->mBounds = GRect(10, 10, 200, 40);
    Edit("ab\ncd", TS_MULTILINE, ETS_MULTISELECT);
    edit->SetCaret(2, true);
    edit->SetCaret(3, false);
    EXPECT_NE(frame().find("DrawRect 35,10,3,16 ff0000ff 1"), std::string::npos);
}

TEST_F(GEditTextTest, WithoutADrawingContext) {
    Edit("ab", 0, ETS_MULTISELECT | ETS_LIMITTOBOUNDS);
    edit->SetCaret(2, true);
    dc->ReleaseCurrent();
    EXPECT_EQ(edit->PointToChar(GPoint(10, 5)), -1);
    EXPECT_FALSE(edit->FitsBounds(GUIStr("a")));
    EXPECT_FALSE(edit->OnChar('c', 0));
    GUI_SetClipboard(GUIStr("x"));
    EXPECT_FALSE(edit->Paste());
    edit->mFilter = FILTER_ENSUREINFONT;
    EXPECT_NE(edit->FilterChar('a', 0), 0);
    EXPECT_EQ(edit->CharToPoint(1), GPoint(5, 0));
    edit->SetCaret(2, true);
    EXPECT_EQ(Text(), "ab");
    Click(10, 5);
    EXPECT_EQ(edit->GetCaret(), 2);
    EXPECT_EQ(Text(), "ab");
    dc->MakeCurrent();
}

TEST_F(GEditTextTest, PaletteColoursFollowTheState) {
    const uint32_t palette = dc->AddPalette("edit");
    for (uint32_t i = 0; i < 12; ++i) dc->palettes[palette].colors[i] = GColor(0xFF000000u + i);
    edit->SetPalette(palette);
    edit->SetText(GUIStr("ab"));
    edit->mEditStyle = ETS_PALETTE;
    auto drawn = [&] {
        dc->calls.clear();
        owner->Render(dc, GUI_RENDER_LAYOUT);
        for (const std::string& c : dc->calls)
            if (c.rfind("DrawText", 0) == 0) return c.substr(c.size() - 4, 2);
        return std::string();
    };
    EXPECT_EQ(drawn(), "00");  // CLRS_NORMAL
    edit->SetFocus();
    EXPECT_EQ(drawn(), "01");  // CLRS_FOCUS
    edit->Enable(false);
    EXPECT_EQ(drawn(), "02");  // CLRS_DISABLED
}

}  // namespace gedittext_test
