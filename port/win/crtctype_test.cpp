/*
 * Checks the character classes against a table of sample codes, one row a code, then the case
 * functions on ASCII and non-ASCII codes.
 */
#include <gtest/gtest.h>

#include "port/win/crt.h"

namespace crtctype_test {

TEST(CrtCharClasses, SingleByteKnowsTheCLocaleAndWideKnowsLettersOfMoreScripts) {
    // Columns ending in 8 hold the single-byte tests' answers, those ending in 16 the wide tests';
    // a code above 0x7F is false in both 8 columns, even when it is a letter such as 0xE9.
    struct Case {
        int c;
        bool alpha8, alpha16, digit, punct8, punct16, space16;
    } cases[] = {
        {'a', true, true, false, false, false, false},
        {'7', false, false, true, false, false, false},
        {'-', false, false, false, true, true, false},
        {' ', false, false, false, false, false, true},
        {0xE9, false, true, false, false, false, false},    // e acute
        {0xD7, false, false, false, false, true, false},    // multiplication sign
        {0xA0, false, false, false, false, false, true},    // no-break space
        {0xAC00, false, true, false, false, false, false},  // Hangul syllable
        {0x4E2D, false, true, false, false, false, false},  // CJK ideograph
        {0x3001, false, false, false, false, true, false},  // ideographic comma
        {0x3000, false, false, false, false, false, true},  // ideographic space
        {0xE000, false, false, false, false, false, false}, // private use
    };
    for (const Case& c : cases) {
        EXPECT_EQ(crt_isalpha(c.c), c.alpha8) << c.c;
        EXPECT_EQ(crt_iswalpha(c.c), c.alpha16) << c.c;
        EXPECT_EQ(crt_isdigit(c.c) || crt_iswdigit(c.c), c.digit) << c.c;
        EXPECT_EQ(crt_ispunct(c.c), c.punct8) << c.c;
        EXPECT_EQ(crt_iswpunct(c.c), c.punct16) << c.c;
        EXPECT_EQ(crt_iswspace(c.c), c.space16) << c.c;
    }
    EXPECT_EQ(crt_toupper('q'), 'Q');
    EXPECT_EQ(crt_toupper(0xE9), 0xE9);
    EXPECT_EQ(crt_tolower('Q'), 'q');
    // U+0410 is a Cyrillic capital that has a small form, but only ASCII letters change case here.
    EXPECT_EQ(crt_tolower(0x410), 0x410);
}

}  // namespace crtctype_test
