#include "source/game_objects/fe/feformat.h"

#include <gtest/gtest.h>

#include "libs/plexa/include/gui/guistr.h"
#include "source/sim/gob_manager/leveltestkit_test.h"

namespace {

class FeFormatTest : public leveltest::LevelTest {};

TEST_F(FeFormatTest, RaceTimesInEachPattern) {
    struct Case {
        float seconds;
        int format;
        const char* text;
    };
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
    EXPECT_STREQ(FE_FormatRaceTime(&ticks, 4530.0f, 6000.0f, 3)->GetAnsi(), "1:15.50");
    gameRules()->SetData(kLanguage, 1);
    EXPECT_STREQ(FE_FormatRaceTime(&ticks, 4530.0f, 6000.0f, 3)->GetAnsi(), "1'15\"50");
    gameRules()->SetData(kLanguage, 3);
    EXPECT_STREQ(FE_FormatRaceTime(&ticks, 4530.0f, 6000.0f, 3)->GetAnsi(), "1'.15\".50");
}

TEST_F(FeFormatTest, Numbers) {
    GUIStr text;
    EXPECT_STREQ(FE_FormatInt(&text, 1234)->GetAnsi(), "1234");
    EXPECT_STREQ(FE_FormatInt(&text, -7)->GetAnsi(), "-7");
    EXPECT_EQ(FE_FormatInt(nullptr, 3), nullptr);
}

}  // namespace
