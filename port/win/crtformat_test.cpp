/*
 * Checks how the narrow and wide formatters treat argument widths, null strings, padding and
 * output that does not fit. Variadic helpers turn each call into a va_list, run the formatter on a
 * buffer and return its text or length to the tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "port/win/crt.h"

namespace crtformat_test {

std::string Narrow(const char* fmt, ...) {
    char buf[128];
    va_list a;
    va_start(a, fmt);
    Crt_WinFormatV(buf, sizeof(buf), fmt, a);
    va_end(a);
    return buf;
}

std::u16string Wide(const char16_t* fmt, ...) {
    char16_t buf[128];
    va_list a;
    va_start(a, fmt);
    Crt_WinFormatWV(buf, 128, fmt, a);
    va_end(a);
    return buf;
}

TEST(CrtWinFormat, WidthRulesOfTheWindowsRuntime) {
    EXPECT_EQ(Narrow("%I64d|%I64x", int64_t(-5000000000LL), uint64_t(0x123456789ULL)), "-5000000000|123456789");
    EXPECT_EQ(Narrow("%s|%S|%hs|%ls", "ab", u"cd", "ef", u"gh"), "ab|cd|ef|gh");
    // The precision cuts abc to ab first, then the width pads it to five columns.
    EXPECT_EQ(Narrow("%c%C%5.2s|%-4s|", 'x', u'y', "abc", "z"), "xy   ab|z   |");
    EXPECT_EQ(Narrow("%S", u"\u0101"), "?");
    EXPECT_EQ(Narrow("%s %d %05.1f %%", static_cast<const char*>(nullptr), 7, 2.25), "(null) 7 002.2 %");
    // %s and %S trade meanings here: %s takes char16_t text and %S char text, while %hs and %ls
    // keep theirs.
    EXPECT_EQ(Wide(u"%s|%S|%hs|%ls|%c", u"\u0101b", "cd", "ef", u"gh", u'\u0102'), u"\u0101b|cd|ef|gh|\u0102");
    EXPECT_EQ(Wide(u"%*d|%.*s", 4, 12, 2, u"wxyz"), u"  12|wx");
}

int IntoFour(char* buf, const char* fmt, ...) {
    va_list a;
    va_start(a, fmt);
    int n = Crt_WinFormatV(buf, 4, fmt, a);
    va_end(a);
    return n;
}

TEST(CrtWinFormat, CutOutputIsTerminatedAndTheFullLengthReported) {
    char buf[4];
    EXPECT_EQ(IntoFour(buf, "%s", "abcdef"), 6);
    EXPECT_STREQ(buf, "abc");
}

}  // namespace crtformat_test
