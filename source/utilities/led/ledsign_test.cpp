/*
 * Compares the exact bytes the sign writes with frames built by hand. Most tests install a
 * PortRecorder, which taps the serial layer and notes each write's bytes and virtual time; the
 * last two instead point TZ2_COM1 at a real file and at a pseudo-terminal. The tap, the
 * environment setting and gAssertExpression are shared by the whole process, so tests set and
 * clear them in a careful order.
 */
#include "source/utilities/led/ledsign.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "port/fs/path.h"
#include "port/serial/serial.h"
#include "port/win/clock.h"
#include "port/win/datetime.h"
#include "source/utilities/debug/ssassert.h"

namespace ledsign_test {

// Keeps every write to the port with the virtual time it happened at, and counts the flushes.
class PortRecorder : public SerialTap {
public:
    // There is one tap for the process, so recorders must not overlap: destroying one clears the
    // tap even if another was set since.
    PortRecorder() { Serial_SetTap(this); }
    ~PortRecorder() override { Serial_SetTap(nullptr); }
    void Written(const void* bytes, size_t count) override {
        // The count is passed on because frames begin with NULs, which would end a C string at
        // once.
        writes.push_back({std::string(static_cast<const char*>(bytes), count), Clock::NowNs()});
        all.append(static_cast<const char*>(bytes), count);
    }
    void Flushed() override { ++flushes; }

    struct Write {
        std::string bytes;
        uint64_t at;
    };
    std::vector<Write> writes;
    std::string all;
    int flushes = 0;
};

// The length 10 is given because the literal starts with NULs: five of them, SOH, the three
// characters "Z00" and STX.
std::string frame(const std::string& command) { return std::string("\0\0\0\0\0\x01Z00\x02", 10) + command + "\x04"; }

constexpr uint64_t kMs = 1000000;

// Moves the virtual clock on to the next hh:mm:00 of the local time.
void advanceTo(int hour, int minute) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    int64_t seconds = (hour * 3600 + minute * 60) - (now.wHour * 3600 + now.wMinute * 60 + now.wSecond);
    // A time already reached today, or exactly now, means tomorrow's. From 10:00:30 to 9:05 the
    // difference is 32700 - 36030 = -3330, which becomes 83070 seconds.
    if (seconds <= 0) seconds += 86400;
    // Taking off the current milliseconds lands the clock on the whole second.
    Clock::AdvanceNs(uint64_t(seconds) * 1000 * kMs - uint64_t(now.wMilliseconds) * kMs);
}

TEST(LEDSign, InitConfiguresMemoryAndClockThenClearsEveryTextFile) {
    PortRecorder port;
    LEDSign sign;
    ASSERT_TRUE(sign.Open("com1"));
    // The clock must be set before Init, which reads the local time for its "E " frame; the
    // single-digit hour and minute check the zero padding.
    advanceTo(9, 5);
    sign.Init();

    std::string expected = frame("E4") +
                           frame("E$"
                                 "AAL0200FF00BAL0200FF00CAL0200FF00DAL0200FF00EAL0200FF00FAL0200FF00GAL0200FF00"
                                 "HAL0200FF00IAL0200FF00JAL0200FF00KAL0200FF00LAL0200FF00MAL0200FF00NAL0200FF00"
                                 "OAL0200FF00PAL0200FF00QAL0200FF00RAL0200FF00SAL0200FF00TAL0200FF00UAL0200FF00"
                                 "VAL0200FF00WAL0200FF00XAL0200FF00YAL0200FF00"
                                 "1DL0750FF002DL0750FF003DL0750FF00"
                                 "4DL0728FF005DL0728FF006DL0728FF00"
                                 "7DL0707FF008DL0707FF009DL0707FF00"
                                 "ZAL0000FF00") +
                           frame("E 0905");
    for (char label = 'A'; label <= 'Z'; ++label) expected += frame(std::string("A") + label);
    EXPECT_EQ(port.all, expected);
    // One reset, one memory layout, one clock and 26 empty texts make 29 writes.
    ASSERT_EQ(port.writes.size(), 29u);
    EXPECT_EQ(port.flushes, 29);
    EXPECT_EQ(port.writes[2].at - port.writes[1].at, 100 * kMs);  // the sign's pause after its memory
}

TEST(LEDSign, TextFramesCarryModeAttributesAndTheCallStringCode) {
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows: "\x1c" "1FAST" written as one would not yield 0x1C and '1'. Character sets, colours
    // and low modes are given as character codes, so '1' is 49.
    const struct {
        const char* what;
        char label;
        const char* text;
        int charSet, colour, extra, mode;
        std::string data;  // after the "A" command
    } cases[] = {
        {"plain", 'B', "Hi^there~", 0, 0, -1, 0, "BHi\x14there~"},
        {"ticker", 'C', "FAST", 0, '1', -1, 'a', "C\x1b a\x1c" "1FAST"},
        {"countdown", '0', "3", 0, '1', 0x09, 'b', "0\x1b b\x1c" "1\x09" "3"},
        {"character set", 'D', "x", '3', 0, -1, 0, "D\x1a" "3x"},
        {"mode 117", 'E', "", 0, 0, -1, 117, "E\x1b n0"},
        {"mode 120", 'E', "", 0, 0, -1, 120, "E\x1b n3"},
        {"mode 124", 'E', "", 0, 0, -1, 124, "E\x1b nB"},
        {"mode 127", 'E', "", 0, 0, -1, 127, "E\x1b nZ"},
        {"mode above 127", 'E', "", 0, 0, -1, 200, "E\x1b n"},
    };
    for (const auto& c : cases) {
        // A new recorder and sign for each case keep the bytes and the flush count from carrying
        // over.
        PortRecorder port;
        LEDSign sign;
        ASSERT_TRUE(sign.Open("com1"));
        sign.WriteTextWithMode(c.label, c.text, c.charSet, c.colour, c.extra, c.mode);
        EXPECT_EQ(port.all, frame("A" + c.data)) << c.what;
        EXPECT_EQ(port.flushes, 1) << c.what;
    }

    PortRecorder port;
    LEDSign sign;
    ASSERT_TRUE(sign.Open("com1"));
    sign.WriteText('B', "Hi^there~");
    EXPECT_EQ(port.all, frame("ABHi\x14there~"));  // the same as WriteTextWithMode with nothing set
    port.all.clear();
    sign.SetRunSequence("BCDEFGHIJK");
    EXPECT_EQ(port.all, frame("E.SLBCDEFGHIJK"));
    port.all.clear();
    sign.WriteRaw("E^1");
    // The '^' is translated here too, but the sync bytes, header and EOT are absent.
    EXPECT_EQ(port.all, "E\x14" "1");
}

TEST(LEDSign, ADotsPictureWaitsBetweenItsHeadAndItsRows) {
    PortRecorder port;
    LEDSign sign;
    ASSERT_TRUE(sign.Open("com1"));
    sign.WriteDotsPicture('4', 0x2A, "0110\r");
    ASSERT_EQ(port.writes.size(), 2u);
    // The 16 bytes are the ten of the header and "I4072A": command, label, 07 rows and width 2A.
    // No EOT follows, as the frame is still open.
    EXPECT_EQ(port.writes[0].bytes, std::string("\0\0\0\0\0\x01Z00\x02I407" "2A", 16));
    EXPECT_EQ(port.writes[1].bytes, "0110\r\x04");
    EXPECT_EQ(port.writes[1].at - port.writes[0].at, 100 * kMs);
    EXPECT_EQ(port.flushes, 2);
}

TEST(LEDSign, AnOverlongTextIsCutToTheFrame) {
    PortRecorder port;
    LEDSign sign;
    ASSERT_TRUE(sign.Open("com1"));
    std::string text(5000, 'x');
    sign.WriteText('B', text.c_str());
    // Of the 2048 bytes, ten are the header, two are "AB" and one is EOT, so 2035 of the 5000
    // characters survive.
    ASSERT_EQ(port.all.size(), size_t(LEDSign::kFrameSize));
    EXPECT_EQ(port.all.substr(0, 13), std::string("\0\0\0\0\0\x01Z00\x02" "ABx", 13));
    EXPECT_EQ(port.all.back(), '\x04');
}

TEST(LEDSign, AClosedSignWritesNothingAndNullTextsAssert) {
    // With neither a setting nor a tap there is no port to open, so this must come before the
    // recorder is made.
    unsetenv("TZ2_COM1");
    LEDSign sign;
    EXPECT_FALSE(sign.Open("com1"));  // no port: no setting
    EXPECT_FALSE(sign.IsOpen());

    PortRecorder port;  // a port would now open, but the sign holds no handle
    sign.Init();
    // Init asserts when the sign is closed; the calls that follow have valid arguments and simply
    // return.
    EXPECT_STREQ(gAssertExpression, "m_fileHandle != 0");
    sign.SetRunSequence("BC");
    sign.WriteText('B', "x");
    sign.WriteTextWithMode('B', "x", 0, '1', -1, 'a');
    sign.WriteDotsPicture('1', 7, "1");
    sign.WriteRaw("x");
    sign.Close();
    sign.Close();
    EXPECT_TRUE(port.all.empty());
    EXPECT_EQ(port.flushes, 0);

    // The sign is opened so that the null check, rather than the closed check, is what stops each
    // call.
    ASSERT_TRUE(sign.Open("com1"));
    const struct {
        const char* expression;
        void (*call)(LEDSign&);
    } nulls[] = {
        {"runOrder != NULL", [](LEDSign& s) { s.SetRunSequence(nullptr); }},
        {"display != NULL", [](LEDSign& s) { s.WriteText('B', nullptr); }},
        {"image != NULL", [](LEDSign& s) { s.WriteDotsPicture('1', 7, nullptr); }},
        {"display != NULL", [](LEDSign& s) { s.WriteRaw(nullptr); }},
    };
    for (const auto& c : nulls) {
        // Cleared each time, or a case expecting the same expression could pass on the one left by
        // an earlier case.
        gAssertExpression = nullptr;
        c.call(sign);
        EXPECT_STREQ(gAssertExpression, c.expression);
    }
    EXPECT_TRUE(port.all.empty());
}

// Leaves the frames in $TZ2_ROOT/led-frames.bin, where a hex dump shows them.
TEST(LEDSign, FramesReachAFileNamedByTheSetting) {
    std::string path = Fs_Root() + "/led-frames.bin";
    ::unlink(path.c_str());
    setenv("TZ2_COM1", path.c_str(), 1);
    {
        // The inner scope closes the port before the file is read back.
        LEDSign sign;
        ASSERT_TRUE(sign.Open("com1"));
        sign.WriteTextWithMode('0', "GO!", 0, '1', 0x09, 'c');
        sign.SetRunSequence("BCDEFGHIJK");
    }  // the destructor closes the port
    unsetenv("TZ2_COM1");
    std::string got;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // The two frames take 22 and 25 bytes, so a single read of 256 holds them both.
        char buf[256];
        got.append(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
    }
    EXPECT_EQ(got, frame("A0\x1b c\x1c" "1\x09GO!") + frame("E.SLBCDEFGHIJK"));
}

TEST(LEDSign, OpenSetsTheTerminalTo9600WithTwoStopBits) {
    // The master end of a pseudo-terminal stands in for the sign, while Open is given the slave
    // end's name as its port.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    setenv("TZ2_COM1", ptsname(master), 1);
    LEDSign sign;
    ASSERT_TRUE(sign.Open("com1"));
    unsetenv("TZ2_COM1");

    // The settings belong to the terminal rather than to one descriptor, so a second open of the
    // slave sees what Open configured.
    int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    ::close(slave);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & (PARODD | CRTSCTS));
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    EXPECT_TRUE(t.c_iflag & INPCK);

    // The newline shows that output is raw: a terminal translating its output would turn "\n" into
    // "\r\n".
    sign.WriteText('B', "a\nb");
    char got[32];
    ssize_t n = ::read(master, got, sizeof got);
    EXPECT_EQ(std::string(got, size_t(n > 0 ? n : 0)), frame("ABa\nb"));
    sign.Close();
    ::close(master);
}

}  // namespace ledsign_test
