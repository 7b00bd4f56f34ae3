/*
 * Drives the name-entry widgets by calling their methods, sending key events to the edit field and
 * rendering a root, with no real input. Results are read back from getters or from the draw calls
 * that the recording dc of the base fixture collects. Wheel and highlight tests advance time by
 * hand through OnIdle, so the expected values depend on the number and size of the idles.
 */
#include "source/game_objects/fe/typewriter.h"

#include <string>
#include <vector>

#include "libs/plexa/source/guitest.h"

namespace typewriter_test {

enum { KEY_ESCAPE = 1, KEY_ENTER = 28, KEY_LEFT = 203, KEY_RIGHT = 205 };

class TypeWriterTest : public GuiFrameTest {
protected:
    // The DrawText calls of the record as "text x,y", clearing it.
    std::vector<std::string> Drawn() {
        std::vector<std::string> out;
        for (const std::string& call : dc->calls)
            if (call.rfind("DrawText ", 0) == 0) {
                // What follows "DrawText " begins with the text and then "x,y", each ended by a
                // space.
                const std::string rest = call.substr(9);
                // The cut is at the second space: "A 126,50 ..." becomes "A 126,50". A drawn text
                // with a space in it would be cut too early, so the tests draw texts without one.
                out.push_back(rest.substr(0, rest.find(' ', rest.find(' ') + 1)));
            }
        // Clearing here makes the next call report only what was drawn since this one.
        dc->calls.clear();
        return out;
    }
};

TEST_F(TypeWriterTest, ASpinButtonLightsForItsHighlightTime) {
    GUI root;
    TZ2SpinButton lit(&root), never(&root);
    lit.m_HiLiteTime = 10;
    lit.HiLite();
    // Its m_HiLiteTime is still 0, so lighting it lasts for no ticks at all.
    never.HiLite();
    EXPECT_EQ(lit.GetState(), uint32_t(BSTATE_FOCUS));
    EXPECT_EQ(never.GetState(), uint32_t(BSTATE_DISABLED));  // nothing holds the focus
    lit.OnIdle(6);
    EXPECT_EQ(lit.GetState(), uint32_t(BSTATE_FOCUS));
    // 10 - 6 leaves 4 ticks, and exactly 4 more put the light out.
    lit.OnIdle(4);
    EXPECT_EQ(lit.GetState(), uint32_t(BSTATE_DISABLED));

    GButton holder(&root);
    holder.mStyle |= GS_TAB;
    holder.SetFocus();
    ASSERT_TRUE(holder.HasFocus());
    // With a focus holder the unlit button goes from the disabled image to the normal one, state
    // 0.
    EXPECT_EQ(lit.GetState(), 0u);
    TZ2SpinButton orphan;
    // The holder still has the focus here, so only the lack of a parent can make this one
    // disabled.
    EXPECT_EQ(orphan.GetState(), uint32_t(BSTATE_DISABLED));
    holder.KillFocus();

    MapFile file;
    file.values["TZ2SpinButton.m_HiLiteTime"] = "12";
    never.LoadMembers(&file);
    EXPECT_EQ(never.m_HiLiteTime, 12);
}

TEST_F(TypeWriterTest, TheWheelWrapsAndSlidesToRest) {
    TZ2TypeWriterText wheel;
    wheel.SetText(GUIStr("ABCDE"));
    // Stepping back from index 0 wraps to the last of the five characters and leaves a slide of
    // -20, one default spacing.
    wheel.Step(-1);
    EXPECT_EQ(wheel.GetIndex(), 4);
    EXPECT_TRUE(wheel.GetCurrentChar().Equals("E"));
    wheel.Step(1);
    wheel.Step(1);
    EXPECT_EQ(wheel.GetIndex(), 1);
    EXPECT_EQ(wheel.GetSlide(), 20);  // -20 + 20 + 20
    wheel.Step(1);
    EXPECT_EQ(wheel.GetSlide(), 40);
    std::vector<int> slides;
    // Each idle halves the slide and drops the fraction, so 5 gives 2 and 1 gives 0; the seventh
    // idle shows that it then stays at rest.
    for (int i = 0; i < 7; ++i) {
        wheel.OnIdle(1);
        slides.push_back(wheel.GetSlide());
    }
    EXPECT_EQ(slides, (std::vector<int>{20, 10, 5, 2, 1, 0, 0}));
}

TEST_F(TypeWriterTest, TheWheelDrawsTheCurrentCharacterCentredAndTheRestWrapped) {
    GUI root;
    root.SetBounds(GRect(0, 0, 640, 480));
    TZ2TypeWriterText wheel(&root);
    wheel.ModifyStyle(GS_HIDE | GS_DISABLE, 0);
    wheel.SetBounds(GRect(100, 50, 100, 20));
    wheel.SetText(GUIStr("ABCDE"));
    wheel.Step(1);  // B is current
    // Five idles are just enough to bring the slide of 20 to rest: 10, 5, 2, 1, 0. Any slide left
    // would shift every x expected below.
    wheel.OnIdle(1);
    wheel.OnIdle(1);
    wheel.OnIdle(1);
    wheel.OnIdle(1);
    wheel.OnIdle(1);
    ASSERT_EQ(wheel.GetSlide(), 0);
    dc->calls.clear();
    // Places are 20 apart, so C and D follow B at 166 and 186. E is nearer going left past A, two
    // places before B: 146 - 40 = 106.
    root.Render(dc, GUI_RENDER_LAYOUT);
    // The centre is x 150; each character is 8 wide, so it starts 4 to the left of its place.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"A 126,50", "B 146,50", "C 166,50", "D 186,50", "E 106,50"}));

    wheel.SetText(GUIStr());
    root.Render(dc, GUI_RENDER_LAYOUT);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(TypeWriterTest, TheTypeWriterTypesTheWheelsCharacter) {
    GUI root;
    TZ2TypeWriter writer(&root);
    TZ2TypeWriterText wheel(&writer);
    TZ2SpinButton left(&writer), right(&writer);
    wheel.SetName("<t0>");
    wheel.SetText(GUIStr("ABCDEFG"));
    // Both arrows are TZ2SpinButton children, so their names are what tells left from right.
    left.SetName("<bL>");
    right.SetName("<bR>");
    left.m_HiLiteTime = right.m_HiLiteTime = 10;
    writer.SetText(GUIStr("old"));
    writer.Begin();
    EXPECT_TRUE(writer.GetText().IsEmpty());
    auto key = [&](int code, int repeat) { return writer.SendEvent(GEVENT_KEYDOWN, code, repeat); };
    auto text = [&] { return std::string(writer.GetText().GetAnsi() ? writer.GetText().GetAnsi() : ""); };

    EXPECT_EQ(key(KEY_RIGHT, 0), 1);
    EXPECT_EQ(key(KEY_RIGHT, 1), 1);  // repeats turn the wheel too
    EXPECT_EQ(right.GetState(), uint32_t(BSTATE_FOCUS));
    EXPECT_EQ(left.GetState(), uint32_t(BSTATE_DISABLED));
    // Two turns from A reach C. Only the first of the three Enter events types it, since a held
    // Enter must not fill the field.
    key(KEY_ENTER, 0);
    key(KEY_ENTER, 1);
    key(KEY_ENTER, 2);
    EXPECT_EQ(text(), "C");
    key(KEY_LEFT, 0);
    EXPECT_EQ(left.GetState(), uint32_t(BSTATE_FOCUS));
    key(KEY_ENTER, 0);
    EXPECT_EQ(text(), "CB");
    key(KEY_ESCAPE, 0);
    // The repeat deletes nothing; otherwise the C would be gone as well.
    key(KEY_ESCAPE, 1);
    EXPECT_EQ(text(), "C");

    // The edit field's own filter still decides.
    writer.SetFilter(FILTER_ALPHA);
    // The wheel still shows B, and with this filter set the field refuses it.
    key(KEY_ENTER, 0);
    EXPECT_EQ(text(), "C");
    writer.End();
}

TEST_F(TypeWriterTest, TheCaretIsAThickUnderlineWhileTheBlinkIsOn) {
    GUI root;
    root.SetBounds(GRect(0, 0, 640, 480));
    TZ2TypeWriter writer(&root);
    writer.ModifyStyle(GS_HIDE | GS_DISABLE, GS_TAB);
    writer.SetBounds(GRect(10, 10, 200, 20));
    writer.Begin();
    writer.SetFocus();
    ASSERT_TRUE(writer.HasFocus());
    auto underlines = [&] {
        int n = 0;
        // Counts the draws whose whole text is "__"; the comparison adds 1 or 0.
        for (const std::string& drawn : Drawn()) n += drawn.rfind("__ ", 0) == 0;
        return n;
    };
    dc->calls.clear();
    dc->caretOn = true;
    root.Render(dc, GUI_RENDER_LAYOUT);
    // One thick underline is made of two draws of "__".
    EXPECT_EQ(underlines(), 2);
    dc->caretOn = false;
    root.Render(dc, GUI_RENDER_LAYOUT);
    EXPECT_EQ(underlines(), 0);
    writer.KillFocus();
    writer.End();
}

}  // namespace typewriter_test
