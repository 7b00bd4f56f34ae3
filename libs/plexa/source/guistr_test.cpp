/*
 * Checks GUIStr against a small text source whose language can be switched while strings are bound
 * to it. The fixture installs that source once the library is up and removes it before the library
 * stops, so the tests can bind ids 1 and 2 at will. The tests cover binding, mixed narrow and wide
 * text, edits at out-of-range positions, and formatting, and some also check block counts or
 * buffer sizes.
 */
#include "libs/plexa/include/gui/guistr.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/source/guitest.h"

namespace guistr_test {

// Two languages: ids 1 and 2 with names.
class TwoLanguages : public GTextSource {
public:
    int language = 0;
    const void* GetText(uint32_t id) override {
        if (id == 1) return language ? "Bonjour" : "Hello";
        if (id == 2) return language ? "Tour" : "Lap";
        // Ids other than 1 and 2 have no text, which is what makes id 99 a missing one.
        return nullptr;
    }
    bool IsTextWide(uint32_t) override { return false; }
    uint32_t FindTextId(const char* name) override {
        // Zero means that no text has this name, so real ids start at 1.
        return std::string(name) == "kTxtHello" ? 1 : std::string(name) == "kTxtLap" ? 2 : 0;
    }
    uint32_t GetTextLength(uint32_t id) override {
        const void* t = GetText(id);
        return t ? uint32_t(std::strlen(static_cast<const char*>(t))) : 0;
    }
    const char* GetTextName(uint32_t id) override { return id == 1 ? "kTxtHello" : id == 2 ? "kTxtLap" : nullptr; }
    int EnumTexts(GTextEnumFunc callback, void* context) override {
        for (uint32_t id = 1; id <= 2; ++id)
            if (!callback(id, context)) break;
        return 1;
    }
};

class GUIStrTest : public GuiTest {
protected:
    TwoLanguages texts;
    void SetUp() override {
        GuiTest::SetUp();
        GIO_SetTextSource(&texts);
    }
    void TearDown() override {
        // The source is a member of the fixture, so the library must let go of it before the
        // fixture is destroyed.
        GIO_SetTextSource(nullptr);
        GuiTest::TearDown();
    }
    // Empty and wide strings become marker words, so std::string is built only from narrow text
    // that exists.
    static std::string Ansi(const GUIStr& s) { return s.IsEmpty() ? "<empty>" : s.IsWide() ? "<wide>" : s.GetAnsi(); }
};

TEST_F(GUIStrTest, BoundTextFollowsTheLanguage) {
    {
        // The inner scope destroys both strings before the block count is compared with the one
        // taken at start-up.
        GUIStr s(1);
        EXPECT_TRUE(s.IsBound());
        EXPECT_EQ(Ansi(s), "Hello");
        texts.language = 1;
        EXPECT_EQ(Ansi(s), "Bonjour");
        EXPECT_EQ(s.GetLength(), 5);  // as read when it was bound
        texts.language = 0;
        // A failed rebind keeps the old binding: the text and key of id 1 are still there.
        EXPECT_FALSE(s.SetResource(99));
        EXPECT_EQ(Ansi(s), "Hello");
        EXPECT_STREQ(s.GetTextKey(), "kTxtHello");

        GUIStr named;
        EXPECT_TRUE(named.LoadText("kTxtLap"));
        EXPECT_EQ(Ansi(named), "Lap");
        // An unknown name returns false, yet the string then holds the name itself as its text and
        // key.
        EXPECT_FALSE(named.LoadText("kTxtMissing"));
        EXPECT_EQ(Ansi(named), "kTxtMissing");
        EXPECT_STREQ(named.GetTextKey(), "kTxtMissing");

        s.Append("!");  // a bound string copies its text before it changes
        EXPECT_FALSE(s.IsBound());
        EXPECT_EQ(Ansi(s), "Hello!");
    }
    EXPECT_EQ(GUI_GetNewCount(), baseline);
}

TEST_F(GUIStrTest, WidthsMixAndWiden) {
    GUIStr w(u"xy");
    w.Append("ab");
    EXPECT_TRUE(w.IsWide());
    EXPECT_EQ(std::u16string(w.GetWide()), u"xyab");
    GUIStr n("ab");
    n.Append(u"\u0101");
    EXPECT_TRUE(n.IsWide());
    EXPECT_EQ(std::u16string(n.GetWide()), u"ab\u0101");
    // U+0101 does not fit in one byte and turns into a question mark, while U+00E9 below becomes
    // the byte E9.
    EXPECT_EQ(n.ToNarrow(), "ab?");  // a copy, the string stays wide
    EXPECT_EQ(GUIStr(u"\u00E9x").ToNarrow(), "\xE9x");
    EXPECT_EQ(n.Find("ab"), -1);  // narrow text is never found in a wide string
    EXPECT_EQ(n.Find(u"b"), 1);
    // Unlike ToNarrow, this changes the string itself: one character that does not fit makes it
    // fail and leaves the string empty.
    EXPECT_FALSE(n.MakeNarrow());
    EXPECT_TRUE(n.IsEmpty());
    GUIStr e("\xE9");
    EXPECT_FALSE(e.EqualsNoCase(u"\u00E9"));  // a folded narrow byte above 127 is negative
    EXPECT_TRUE(e == GUIStr(u"\u00E9"));       // exact comparison takes it as unsigned
    EXPECT_TRUE(GUIStr("ABC").EqualsNoCase(u"abc"));
}

TEST_F(GUIStrTest, EditsAtTheEdges) {
    GUIStr abc("abcdef"), out;
    const struct {
        int index, count;
        // A count past the end is cut, so 2 and 100 give the last four characters. A negative
        // start is moved to 0 with the count kept, so -3 and 2 give "ab".
        const char* expected;
    } mids[] = {{2, 100, "cdef"}, {-3, 2, "ab"}, {6, 1, "<empty>"}, {1, 0, "<empty>"}};
    for (auto& m : mids) {
        abc.Mid(m.index, m.count, out);
        EXPECT_EQ(Ansi(out), m.expected) << m.index << "," << m.count;
    }
    GUIStr banana("banana");
    EXPECT_EQ(banana.ReverseFind('a'), 5);
    // Searching for zero finds the terminator, whose index equals the length, 6.
    EXPECT_EQ(banana.ReverseFind(0), 6);
    EXPECT_EQ(banana.GetAt(-1), 0);
    EXPECT_EQ(banana.GetAt(6), 0);

    GUIStr s("abc");
    // Inserting a string clamps the position: 10 appends to the three characters and -2 puts the
    // text in front.
    s.Insert(10, GUIStr("de"));
    EXPECT_EQ(Ansi(s), "abcde");
    s.Insert(-2, GUIStr(">"));
    EXPECT_EQ(Ansi(s), ">abcde");
    // Inserting a single character does not clamp: 10 is past the end, so nothing happens, and a
    // zero character is ignored too.
    s.Insert(10, 'x');
    s.Insert(2, '\0');
    EXPECT_EQ(Ansi(s), ">abcde");
    s.Insert(1, '_');
    EXPECT_EQ(Ansi(s), ">_abcde");

    GUIStr t("  xx  ");
    // A null set trims nothing, whereas the call without arguments trims blanks.
    t.TrimLeft(static_cast<const char*>(nullptr));
    EXPECT_EQ(Ansi(t), "  xx  ");
    t.TrimLeft();
    t.TrimRight();
    EXPECT_EQ(Ansi(t), "xx");

    GUIStr empty;
    // A default string equals null and another default string, but not a zero-length literal.
    EXPECT_FALSE(empty.Equals(""));
    EXPECT_TRUE(empty.Equals(nullptr));
    EXPECT_TRUE(empty == GUIStr());
}

TEST_F(GUIStrTest, FormatEstimatesThenFormatsInsideIt) {
    GUIStr s;
    int32_t before = GUI_GetNewCount();
    EXPECT_EQ(s.Format("%dabcdef", 5), 7);
    EXPECT_EQ(Ansi(s), "5abcdef");
    EXPECT_EQ(MEM_size(s.GetAnsi()), 39u);  // 32 for the number, 6 plain, the terminator
    // The string went from empty to owning a buffer, so text buffers are not part of this count.
    EXPECT_EQ(GUI_GetNewCount(), before);

    // An unsupported conversion clears the text left by the previous call, returns 0 and prints
    // one message.
    EXPECT_EQ(s.Format("%E", 1.0), 0);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(printed, "GUIStr: Unknown formatting\n");
    EXPECT_EQ(s.Format(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(s.Format(""), 0);

    s.Format("%I64d %hs %ls %5.2f", int64_t(1) << 40, "n", u"w", 1.5);
    EXPECT_EQ(Ansi(s), "1099511627776 n w  1.50");
    // In a wide format %s takes wide text and %S narrow, the reverse of a narrow format.
    s.Format(u"%s-%S-%c", u"\u0101", "b", u'c');
    EXPECT_EQ(std::u16string(s.GetWide()), u"\u0101-b-c");
    // Each star takes an argument of its own: 4 pads the 7 to four places, and 3 with the minus
    // sign pads "a" on the right.
    s.Format("%*d|%-*s|", 4, 7, 3, "a");
    EXPECT_EQ(Ansi(s), "   7|a  |");
    GUIStr format("<%s>");
    s.Format(format, "x");
    EXPECT_EQ(Ansi(s), "<x>");
}

TEST_F(GUIStrTest, AnUnderestimateIsCutNotOverrun) {
    // A narrow format measures %S's wide text as narrow: "wide" reads as one character.
    GUIStr s;
    // The second byte of the wide 'w' is zero, so the estimate is one character plus the
    // terminator, and the output is cut to those 2 bytes.
    int w = s.Format("%S", u"wide");
    EXPECT_EQ(w, 1);
    EXPECT_EQ(Ansi(s), "w");
    EXPECT_EQ(MEM_size(s.GetAnsi()), 2u);
}

}  // namespace guistr_test
