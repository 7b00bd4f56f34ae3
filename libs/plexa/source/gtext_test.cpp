/*
 * Checks line breaking, the scratch block, shrinking and drawing against a recording drawing
 * context whose characters are 10 wide and 16 high, so the expected rectangles follow from
 * counting characters. Layout results are compared as strings built from the line walk, and
 * drawing results as the list of recorded calls. The widgets measure through whichever context is
 * current, so a test that replaces or releases the fixture's context makes it current again at its
 * end. The last fixture starts the library inside the test, to let a start fail.
 */
#include <map>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/source/guitest.h"

namespace gtext_test {

// Every glyph 10 wide, every font 16 high.
class GTextTest : public GuiDCTest {
public:
    void SetUp() override {
        GuiDCTest::SetUp();
        dc->glyphWidth = 10;
        dc->fontHeight = 16;
    }

    static std::string Narrow(const GUIStr& s) {
        std::string out;
        for (int i = 0; i < s.GetLength(); ++i) out += s.GetAt(i) == '\n' ? '|' : char(s.GetAt(i));
        return out;
    }
    // Each line as "start:text@x,y,w,h", newlines shown as '|'.
    static std::vector<std::string> Lines(GText& text) {
        std::vector<std::string> lines;
        GUIStr line;
        GRect rect;
        GTextLineIter iter;
        // The cap of 20 lines turns a walk that never ends into a failed comparison.
        for (bool more = text.GetFirstLine(&line, &rect, &iter); more && lines.size() < 20;
             more = text.GetNextLine(&line, &rect, &iter))
            lines.push_back(std::to_string(iter.start) + ":" + Narrow(line) + "@" + GDCRecorder::Rect(rect));
        return lines;
    }
    // The record without the measuring and selecting calls.
    std::string Drawn() {
        // Also empties the record, so each check sees just the calls made since the one before.
        // Anything to be asked of the full record must be asked first.
        std::string s;
        for (const std::string& c : dc->calls)
            if (c.rfind("Draw", 0) == 0 || c.rfind("PushClip", 0) == 0 || c.rfind("PopClip", 0) == 0)
                s += (s.empty() ? "" : " | ") + c;
        dc->calls.clear();
        return s;
    }
};

TEST_F(GTextTest, LinesByStyle) {
    using L = std::vector<std::string>;
    // Widths count the newline as a character, so "ab\n" is 30 wide. In "a   b" at width 30 the
    // words are "a ", " ", " " and "b": the first two fill the line exactly and the third starts
    // the next.
    struct Case {
        const char* text;
        uint32_t style;
        int32_t width, margin;
        char password;
        L lines;
    } cases[] = {
        {"ab\ncd", TS_MULTILINE, 100, 0, '*', L{"0:ab|@0,0,30,16", "3:cd@0,16,20,16"}},
        {"ab\ncd", 0, 100, 0, '*', L{"0:ab|cd@0,0,50,16"}},
        {"aaa bbb", TS_WORDWRAP, 60, 0, '*', L{"0:aaa @0,0,40,16", "4:bbb@0,16,30,16"}},
        {"aaa bbb", TS_WORDWRAP, 70, 0, '*', L{"0:aaa bbb@0,0,70,16"}},
        // The trailing blank counts in the fit test.
        {"aa bb cc", TS_WORDWRAP, 60, 0, '*', L{"0:aa bb @0,0,60,16", "6:cc@0,16,20,16"}},
        // A word wider than the area stands alone, whole.
        {"a bbbbbbbbbbbb c", TS_WORDWRAP, 60, 0, '*',
         L{"0:a @0,0,20,16", "2:bbbbbbbbbbbb @0,16,130,16", "15:c@0,32,10,16"}},
        {"a   b", TS_WORDWRAP, 30, 0, '*', L{"0:a  @0,0,30,16", "3: b@0,16,20,16"}},
        {"aa\nbb cc", TS_WORDWRAP, 100, 0, '*', L{"0:aa|@0,0,30,16", "3:bb cc@0,16,50,16"}},
        {"ab\ncd", TS_PASSWORD | TS_MULTILINE, 100, 0, '*', L{"0:*****@0,0,50,16"}},
        {"ab\ncd", TS_PASSWORD | TS_MULTILINE, 100, 0, 0, L{"0:ab|@0,0,30,16", "3:cd@0,16,20,16"}},
        {"ab", TS_RIGHT | TS_CENTER, 100, 5, '*', L{"0:ab@85,0,20,16"}},
        {"ab", TS_CENTER, 100, 5, '*', L{"0:ab@45,0,20,16"}},
        {"ab", TS_VCENTER, 100, 0, '*', L{"0:ab@0,12,20,16"}},
        {"ab", TS_VCENTER | TS_MULTILINE, 100, 0, '*', L{"0:ab@0,0,20,16"}},
        {"", TS_MULTILINE, 100, 0, '*', L{}},
    };
    for (const Case& c : cases) {
        GText text;
        // The margins are added to the bounds, so the text area is exactly the width in the row.
        // With a margin of 5, "ab" lands at 5 + 80 = 85 when right aligned and at 5 + 40 = 45 when
        // centered.
        text.mBounds = GRect(0, 0, c.width + 2 * c.margin, 40);
        text.SetText(GUIStr(c.text));
        text.mTextStyle = c.style;
        text.mMargin = c.margin;
        text.mPasswordChar = c.password;
        EXPECT_EQ(Lines(text), c.lines) << c.text << " style " << c.style << " width " << c.width;
    }
}

// The first part wraps wide text like narrow text: "ab " takes the full 30 and "cd" moves down.
TEST_F(GTextTest, WideTextWrapsAndTakesTwoBytesACharacterInTheBlock) {
    GText text;
    text.mBounds = GRect(0, 0, 30, 40);
    text.mTextStyle = TS_WORDWRAP;
    text.SetText(GUIStr(u"ab cd"));
    EXPECT_EQ(Lines(text), (std::vector<std::string>{"0:ab @0,0,30,16", "3:cd@0,16,20,16"}));

    // 17,919 wide characters and the terminator fill the block exactly; one more is refused.
    GUIStr line;
    GRect rect;
    GTextLineIter iter;
    text.SetText(GUIStr(std::u16string(17919, u'a').c_str()));
    EXPECT_TRUE(text.GetNextLine(&line, &rect, &iter));
    EXPECT_TRUE(line.IsWide());
    // The old iterator already stands past the first text, so a fresh one is needed; otherwise the
    // refusal could come from the position and not from the size.
    iter = GTextLineIter();
    text.SetText(GUIStr(std::u16string(17920, u'a').c_str()));
    EXPECT_FALSE(text.GetNextLine(&line, &rect, &iter));
    // The first line is then the empty caret line.
    ASSERT_TRUE(text.GetFirstLine(&line, &rect, &iter));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_EQ(rect, GRect(0, 0, 0, 16));
}

TEST_F(GTextTest, ScratchBlockLendsOnceAndOnlyTakesItselfBack) {
    void* block = TEXT_alloc(GTEXT_WORKSIZE);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(TEXT_alloc(1), nullptr);
    int stranger = 0;
    TEXT_free(&stranger);  // reported, and the block stays lent
    EXPECT_NE((asserts + printed).find("ERROR: TEXT_free not a memblock"), std::string::npos);
    EXPECT_EQ(TEXT_alloc(1), nullptr);
    TEXT_free(block);
    TEXT_free(block);  // a second return does not let two borrowers in later
    // The block is free at this point, so the refusal is due to the size alone.
    EXPECT_EQ(TEXT_alloc(GTEXT_WORKSIZE + 1), nullptr);
    // Succeeds only if the double return left the count at 0, since any other value refuses.
    void* again = TEXT_alloc(16);
    EXPECT_EQ(again, block);
    EXPECT_EQ(TEXT_alloc(16), nullptr);
    TEXT_free(again);

    // A wrapped text longer than the block gives no line.
    GText text;
    text.mBounds = GRect(0, 0, 100, 40);
    text.mTextStyle = TS_WORDWRAP;
    // As many characters as the block has bytes leaves no room for the terminator; one fewer,
    // below, fits exactly. The failed call consumed nothing, so the same iterator can be used
    // again.
    text.SetText(GUIStr(std::string(GTEXT_WORKSIZE, 'a').c_str()));
    GUIStr line;
    GRect rect;
    GTextLineIter iter;
    EXPECT_FALSE(text.GetNextLine(&line, &rect, &iter));
    text.SetText(GUIStr(std::string(GTEXT_WORKSIZE - 1, 'a').c_str()));
    EXPECT_TRUE(text.GetNextLine(&line, &rect, &iter));
}

// Bounds of 110 less two margins of 5 leave an area of 100, so the caret stands at 5, 5 + 50 or 5
// + 100. Its height is 0 because no font can be measured, and shrinking leaves the bounds alone.
TEST_F(GTextTest, WithoutADrawingContextOnlyTheCaretLineRemains) {
    dc->ReleaseCurrent();
    struct Case {
        uint32_t style;
        int32_t x;
    } cases[] = {{0, 5}, {TS_CENTER, 55}, {TS_RIGHT | TS_CENTER, 105}};
    for (const Case& c : cases) {
        GText text;
        text.mBounds = GRect(10, 20, 110, 40);
        text.mMargin = 5;
        text.mTextStyle = c.style | TS_MULTILINE;
        text.SetText(GUIStr("ab\ncd"));
        GUIStr line;
        GRect rect, extent;
        GTextLineIter iter;
        EXPECT_FALSE(text.GetNextLine(&line, &rect, &iter));
        EXPECT_EQ(text.GetFontHeight(), 0);
        EXPECT_FALSE(text.GetTextExtent(GUIStr("ab"), extent));
        text.OnLayout(LAYOUT_SHRINKTOFIT);
        EXPECT_EQ(text.GetBounds(), GRect(10, 20, 110, 40));
        ASSERT_TRUE(text.GetFirstLine(&line, &rect, &iter));
        EXPECT_TRUE(line.IsEmpty());
        EXPECT_EQ(rect, GRect(c.x, 0, 0, 0)) << c.style;
    }
    dc->MakeCurrent();
}

// Refuses to measure any text holding an 'x'.
class PickyRecorder : public GDCRecorder {
public:
    bool GetTextExtent(const GUIStr& text, GRect& out) override {
        if (text.Find('x') >= 0) return false;
        return GDCRecorder::GetTextExtent(text, out);
    }
};

TEST_F(GTextTest, AFailingMeasurementEndsTheLineAndNeverLoops) {
    PickyRecorder picky;
    picky.glyphWidth = 10;
    picky.fontHeight = 16;
    picky.MakeCurrent();
    GText text;
    text.mBounds = GRect(0, 0, 100, 40);
    text.mTextStyle = TS_WORDWRAP;
    text.SetText(GUIStr("aa xx bb"));
    // "xx " can't be measured, so the first line ends before it. The next call meets it as its
    // first word, gets an empty line and stops, which means "bb" is never reached.
    EXPECT_EQ(Lines(text), std::vector<std::string>{"0:aa @0,0,30,16"});
    text.mTextStyle = TS_MULTILINE;
    text.SetText(GUIStr("aa\nxx\nbb"));
    // Lines cut at newlines do not need the measurement to go on: the middle one has width 0 and
    // "bb" still follows.
    EXPECT_EQ(Lines(text), (std::vector<std::string>{"0:aa|@0,0,30,16", "3:xx|@0,16,0,16", "6:bb@0,32,20,16"}));
    // Done before picky leaves scope, so the current context is not a destroyed object.
    dc->MakeCurrent();
}

// Three lines of 16 + 2 make 54, and the widest, "bbbb\n", makes 50 + 10 = 60. Right alignment
// keeps the edge at 110 and centering keeps the middle at 60, hence x 50 and x 30. Wrapped text
// keeps its width of 100. Empty multiline text loses its width but not its height, while empty
// single-line text can't be measured and changes nothing.
TEST_F(GTextTest, ShrinkToFit) {
    struct Case {
        const char* text;
        uint32_t style;
        GRect bounds;
    } cases[] = {
        {"abc", 0, GRect(10, 20, 40, 16)},
        {"a\nbbbb\ncc", TS_MULTILINE, GRect(10, 20, 60, 54)},
        {"a\nbbbb\ncc", TS_MULTILINE | TS_RIGHT, GRect(50, 20, 60, 54)},
        {"a\nbbbb\ncc", TS_MULTILINE | TS_CENTER, GRect(30, 20, 60, 54)},
        {"aaa bbb", TS_WORDWRAP, GRect(10, 20, 100, 18)},
        {"", TS_MULTILINE, GRect(10, 20, 0, 50)},
        {"", TS_MULTILINE | TS_CENTER, GRect(60, 20, 0, 50)},
        {"", 0, GRect(10, 20, 100, 50)},
    };
    for (const Case& c : cases) {
        GText text;
        text.mBounds = GRect(10, 20, 100, 50);
        text.mMargin = 5;
        text.mLineSpacing = 2;
        text.mTextStyle = c.style;
        text.SetText(GUIStr(c.text));
        text.OnLayout(LAYOUT_SHRINKTOFIT);
        EXPECT_EQ(text.GetBounds(), c.bounds) << c.text << " style " << c.style;
    }
}

TEST_F(GTextTest, DrawsBackgroundVisibleLinesAndOutlineInsideItsClip) {
    const uint32_t palette = dc->AddPalette("text");
    dc->palettes[palette].colors[CLRS_BACKGROUND] = GColor(0xFF000040u);
    dc->palettes[palette].colors[CLRS_EDGE] = GColor(0xFF00FF00u);
    // The clip calls enter the record only with this on, and the expected string below includes
    // them.
    dc->logClips = true;
    GText text;
    text.SetPalette(palette);
    text.mBounds = GRect(0, 0, 80, 40);
    text.mTextStyle = TS_MULTILINE | TS_BACKGROUND | TS_OUTLINE | TS_CLIP;
    text.SetText(GUIStr("a\nb\nc\nd\ne\nf"));
    // The visible part is now 20 to 60 in text coordinates. Line a ends at 16 and is skipped, b at
    // 16 to 32 is partly visible and drawn at 200 - 20 + 16 = 196, and e starts at 64 and ends the
    // walk.
    text.SetScrollPos(GPoint(0, -20));  // the first line scrolled above the view
    dc->PushView(GRect(100, 200, 80, 40));
    dc->calls.clear();
    text.OnDraw(dc);
    // Asked before Drawn(), which empties the record.
    const bool measuredLast = dc->Called("GetTextExtent f");
    EXPECT_EQ(Drawn(),
              "PushClip 100,200,80,40 | DrawRect 100,200,80,40 ff000040 1 | DrawText b\n 100,196 ffffffff 0 | "
              "DrawText c\n 100,212 ffffffff 0 | DrawText d\n 100,228 ffffffff 0 | DrawRect 100,200,80,40 ff00ff00 0 | PopClip");
    EXPECT_FALSE(measuredLast);  // the line below the clip ended the pass

    // Without layout bits: one call, nothing measured.
    text.mTextStyle = 0;
    // The margin still shifts the text in the one-call path: 100 + 3 gives x 103.
    text.mMargin = 3;
    text.SetScrollPos(GPoint(0, 0));
    text.SetText(GUIStr("hi"));
    text.OnDraw(dc);
    EXPECT_FALSE(dc->Called("GetTextExtent"));
    EXPECT_EQ(Drawn(), "DrawText hi 103,200 ffffffff 0");
    text.SetText(GUIStr(""));
    // Empty text draws nothing on the layout path either.
    text.mTextStyle = TS_MULTILINE;
    text.OnDraw(dc);
    EXPECT_EQ(Drawn(), "");
    dc->PopView();
}

TEST_F(GTextTest, SimpleTextDrawsInOneCallAndShrinksToTheMeasure) {
    // Created by its class name, the way a layout names it, and then cast to the type. It has no
    // parent, so the test deletes it itself.
    auto* simple = static_cast<GSimpleText*>(GUI_DynamicCast(&GSimpleText::ClassName, GUI_CreateByName("GSimpleText", nullptr)));
    ASSERT_NE(simple, nullptr);
    EXPECT_FALSE(simple->IsEnabled());
    EXPECT_FALSE(simple->IsTabStop());
    simple->mBounds = GRect(4, 5, 70, 30);
    // Empty text gives no measurement, so the bounds stay.
    simple->OnLayout(LAYOUT_SHRINKTOFIT);
    EXPECT_EQ(simple->GetBounds(), GRect(4, 5, 70, 30));
    dc->PushView(GRect(100, 200, 70, 30));
    dc->calls.clear();
    simple->OnDraw(dc);
    EXPECT_EQ(Drawn(), "");

    simple->SetText(GUIStr("a\nb"));
    simple->OnLayout(LAYOUT_SHRINKTOFIT);
    // The newline counts as a third character of 10, and the height is one font height: the text
    // is not broken into lines.
    EXPECT_EQ(simple->GetBounds(), GRect(4, 5, 30, 16));
    simple->OnDraw(dc);
    int measures = 0;
    for (const std::string& c : dc->calls) measures += c.rfind("GetTextExtent", 0) == 0;
    // The one measurement comes from the layout; drawing adds none.
    EXPECT_EQ(measures, 1);
    EXPECT_EQ(Drawn(), "DrawText a\nb 100,200 ffffffff 0");
    dc->PopView();
    delete simple;
}

TEST_F(GTextTest, LayoutKeysAndConstruction) {
    GText text;
    EXPECT_FALSE(text.IsEnabled());
    EXPECT_FALSE(text.IsTabStop());
    EXPECT_EQ(text.mPasswordChar, '*');
    // A value other than the default, so that the check below can tell a reset from an untouched
    // member.
    text.mLineSpacing = 9;
    MapFile layout;
    layout.values = {{"GText.mTextStyle", "TS_WORDWRAP|TS_CLIP"}, {"GText.mMargin", "4"}};
    text.LoadMembers(&layout);
    EXPECT_EQ(text.mTextStyle, uint32_t(TS_WORDWRAP | TS_CLIP));
    EXPECT_TRUE(text.IsWordWrap());
    EXPECT_EQ(text.mMargin, 4);
    EXPECT_EQ(text.mLineSpacing, 0);  // a missing key takes the reader's default
}

// The library started by each test itself.
class GTextStartTest : public GuiTest {
public:
    void SetUp() override { Start(0); }
};

TEST_F(GTextStartTest, AStartTooSmallForTheScratchBlockFailsAndCanStartAgain) {
    // Half the size of the scratch block can't hold it, so TEXT_init fails and its error comes out
    // of GUI_Init.
    EXPECT_EQ(GUI_Init(&kRoutines, GTEXT_WORKSIZE / 2, nullptr, GUI_VERSION), GUI_INTERNAL_ERROR);
    EXPECT_NE((asserts + printed).find("ERROR: not enough memory allocated. Need 35840"), std::string::npos);
    // No block exists after the failed start, so even a small request is refused.
    EXPECT_EQ(TEXT_alloc(16), nullptr);
    // The failed start leaves nothing that stops a second one with enough memory.
    ASSERT_EQ(GUI_Init(&kRoutines, 1 << 20, nullptr, GUI_VERSION), GUI_OK);
    void* block = TEXT_alloc(16);
    EXPECT_NE(block, nullptr);
    TEXT_free(block);
}

}  // namespace gtext_test
