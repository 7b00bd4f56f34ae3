/*
 * Checks the formatters against literal texts: each time pattern in each language, the limit
 * placeholders, differences, grouped integers and texts with an argument. The time tests change
 * the language in the shared game rules, which the formatter reads on every call, so a new setting
 * shows in the very next text. The last test writes its own text tables in both widths and loads
 * them, then follows the same text through the profile prompt as well.
 */
#include "source/game_objects/fe/feformat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/guistr.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/texttestkit_test.h"

namespace feformat_test {

class FeFormatTest : public leveltest::LevelTest {};

// The cases cover a rounding carry, a negative time and values at or near the limit. The string
// and the optional buffer have to agree in each.
TEST_F(FeFormatTest, RaceTimesInEachPattern) {
    struct Case {
        float seconds;
        int format;
        const char* text;
    };
    // 59.9996 carries into a full minute, and 5999 is the last whole second below the limit,
    // giving 99 minutes. Format 2 shows 75.25 without its minute, as 15.3.
    const Case cases[] = {
        {75.5f, 3, "1:15.50"},      {75.5f, 1, "1:16.00"},   {75.25f, 2, "15.3"},
        {59.9996f, 4, " 1:00.000"}, {-5.25f, 3, "0:05.25"}, {6000.0f, 3, "?:??.??"},
        {5999.0f, 0, "99:00"},      {6000.0f, 4, "??:??.???"},
    };
    for (const Case& c : cases) {
        GUIStr text;
        char buffer[32] = {};
        FE_FormatSeconds(&text, c.seconds, 6000.0f, c.format, buffer);
        EXPECT_STREQ(text.GetAnsi(), c.text) << c.seconds << " " << c.format;
        EXPECT_STREQ(buffer, c.text);
    }
    GUIStr ticks;
    // 4530 ticks at 60 a second are 75.5 seconds.
    EXPECT_STREQ(FE_FormatRaceTime(&ticks, 4530.0f, 6000.0f, 3)->GetAnsi(), "1:15.50");
    gameRules()->SetData(kLanguage, 1);
    EXPECT_STREQ(FE_FormatRaceTime(&ticks, 4530.0f, 6000.0f, 3)->GetAnsi(), "1'15\"50");
    gameRules()->SetData(kLanguage, 3);
    EXPECT_STREQ(FE_FormatRaceTime(&ticks, 4530.0f, 6000.0f, 3)->GetAnsi(), "1'.15\".50");
}

// 83.25 seconds in every language and pattern, then past a limit of 83 seconds.
TEST_F(FeFormatTest, SeparatorsOfEachLanguage) {
    // Indexed by language, then 0 for below the limit or 1 for past it, then format. The backslash
    // between two question marks keeps the compiler from reading them with the following quote as
    // a trigraph.
    const char* const expected[7][2][5] = {
        {{"1:00", "1:23.00", "23.3", "1:23.25", " 1:23.250"}, {"?:00", "?:??.00", "??.?", "?:??.??", "??:??.???"}},
        {{"1'00", "1'23\"00", "23\"3", "1'23\"25", " 1'23\"250"},
         {"?'00", "?'??\"00", "??\"?", "?'??\"??", "?\?'??\"???"}},
        {{"1:00", "1:23:00", "23:3", "1:23:25", " 1:23:250"}, {"?:00", "?:??:00", "??:?", "?:??:??", "??:??:???"}},
        {{"1'.00", "1'.23\".00", "23\".3", "1'.23\".25", " 1'.23\".250"},
         {"?'.00", "?'.??\".00", "??\".?", "?'.??\".??", "?\?'.??\".???"}},
        {{"1:00", "1:23:00", "23:3", "1:23:25", " 1:23:250"}, {"?:00", "?:??:00", "??:?", "?:??:??", "??:??:???"}},
        {{"1:00", "1:23:00", "23:3", "1:23:25", " 1:23:250"}, {"?:00", "?:??:00", "??:?", "?:??:??", "??:??:???"}},
        {{"1:00", "1:23:00", "23:3", "1:23:25", " 1:23:250"}, {"?:00", "?:??:00", "??:?", "?:??:??", "??:??:???"}},
    };
    GUIStr text;
    for (int language = 0; language < 7; ++language) {
        gameRules()->SetData(kLanguage, language);
        for (int format = 0; format < 5; ++format) {
            // 83.25 rounds to 83 in format 1 and to 83.3 in format 2, while formats 3 and 4 keep
            // the 25 hundredths.
            EXPECT_STREQ(FE_FormatSeconds(&text, 83.25f, 6000.0f, format)->GetAnsi(), expected[language][0][format])
                << language << " " << format;
            // In format 1 the time rounds to exactly 83, so this also pins that a value equal to
            // the limit gets the placeholder.
            EXPECT_STREQ(FE_FormatSeconds(&text, 83.25f, 83.0f, format)->GetAnsi(), expected[language][1][format])
                << language << " " << format;
        }
    }
    // The checks below expect the colon and point of language 0.
    gameRules()->SetData(kLanguage, 0);
    // Under a minute below zero: no sign anywhere.
    EXPECT_STREQ(FE_FormatSeconds(&text, -5.25f, 6000.0f, 1)->GetAnsi(), "0:05.00");
    EXPECT_STREQ(FE_FormatSeconds(&text, -5.25f, 6000.0f, 4)->GetAnsi(), " 0:05.250");
    // Just below the limit prints digits.
    EXPECT_STREQ(FE_FormatSeconds(&text, 5999.9f, 6000.0f, 0)->GetAnsi(), "99:00");
}

// The difference of two times is the difference of the thousandths each shows.
TEST_F(FeFormatTest, TimeDifferencesOfWhatIsShown) {
    GUIStr a, b, d;
    // 7384.3 ticks are 123.0717 seconds, shown as 123.072; the second time is 50.0008 and is shown
    // as 50.001.
    EXPECT_STREQ(FE_FormatRaceTime(&a, 7384.3f, 6000.0f, 4)->GetAnsi(), " 2:03.072");
    EXPECT_STREQ(FE_FormatRaceTime(&b, 3000.05f, 6000.0f, 4)->GetAnsi(), " 0:50.001");
    EXPECT_STREQ(FE_FormatTimeDiff(&d, 7384.3f, 3000.05f, 6000.0f)->GetAnsi(), " 1:13.071");
    EXPECT_STREQ(FE_FormatTimeDiff(&d, 3600.0f, 3600.0f, 6000.0f)->GetAnsi(), " 0:00.000");
}

TEST_F(FeFormatTest, Numbers) {
    GUIStr text;
    EXPECT_STREQ(FE_FormatInt(&text, 1234)->GetAnsi(), "1234");
    EXPECT_STREQ(FE_FormatInt(&text, -7)->GetAnsi(), "-7");
    // A null target is passed straight back and nothing is written.
    EXPECT_EQ(FE_FormatInt(nullptr, 3), nullptr);
    // The values sit on both sides of the first comma, reach the second one, and show that a
    // negative number stays ungrouped.
    const struct {
        int value;
        const char* text;
    } grouped[] = {{999, "999"}, {1000, "1,000"}, {999999, "999,999"}, {1234567, "1,234,567"}, {-1234567, "-1234567"}};
    for (const auto& g : grouped) EXPECT_STREQ(FE_FormatIntGrouped(&text, g.value)->GetAnsi(), g.text) << g.value;
}

// A text's "%s" takes its argument in the text's own width: the game reads the 16-bit tables,
// where a narrow name given to the wide format came out as garbage.
TEST_F(FeFormatTest, ANamedTextTakesItsArgumentFromEitherTable) {
    // The table has room for every text id; only the two used here are filled.
    std::vector<std::string> texts(datakit::TEXT_STRING_COUNT);
    texts[TextIds::kTxtProfCreat] = "Driver profile %s created.";
    texts[TextIds::kTxtDifficulty] = "Hard";
    for (const bool unicode : {false, true}) {
        texttest::WriteEnglishTexts(texts, unicode);
        TextSys_Load(TEXT_ENGLISH);
        // Without this check a load that picked the wrong table width would make the rest of the
        // pass meaningless.
        ASSERT_EQ(TextSys_IsUnicode(), unicode);
        GUIStr text = FE_FormatText(TextIds::kTxtProfCreat, GUIStr("Ann"));
        EXPECT_EQ(text.IsWide(), unicode);
        text.MakeNarrow();
        EXPECT_STREQ(text.GetAnsi(), "Driver profile Ann created.") << unicode;
        // Here the argument is itself a text id, so its words come from the loaded table instead
        // of a narrow literal.
        text = FE_FormatText(TextIds::kTxtProfCreat, GUIStr(int(TextIds::kTxtDifficulty)));
        text.MakeNarrow();
        EXPECT_STREQ(text.GetAnsi(), "Driver profile Hard created.") << unicode;

        std::string shown;
        ProfilePrompts prompts;
        // Records the text a box would show and answers at once, so nothing waits for a player.
        prompts.box = [&shown](int, const GUIStr& boxText, uint32_t) {
            GUIStr narrow(boxText);
            narrow.MakeNarrow();
            shown = narrow.GetAnsi() ? narrow.GetAnsi() : "";
            return 2;
        };
        Profile_SetPrompts(&prompts);
        Profile_Box(TextIds::kTxtProfCreat, "Ann", 0);
        // The prompts are a local of this loop pass, so the pointer to them is withdrawn before
        // they go out of scope.
        Profile_SetPrompts(nullptr);
        EXPECT_EQ(shown, "Driver profile Ann created.") << unicode;
        // Takes the 16-bit table out of the text folder after each pass; removing a file that is
        // not there is no error.
        std::filesystem::remove(Fs_MapPath((std::string(systemManager()->GetPathSystem()->GetPath(
                                                PathSystem::kTextFolder)) + "unicodeText.ENG").c_str()));
        TextSys_Unload();
    }
}

}  // namespace feformat_test
