/*
 * Drives the serial ports through the Win32 file calls, with TZ2_COM1 pointing at a missing path,
 * a folder, a plain file or a pseudo-terminal. Results are checked from the far side where
 * possible: the file's bytes, the slave's termios and what the master reads. The setting belongs
 * to the whole process and a port claim lasts until its handle is closed, so each successful open
 * is paired with a CloseHandle.
 */
#include "port/serial/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "port/fs/path.h"

namespace serial_test {

// The defaults are the share and disposition that Serial_Open accepts, so a test overrides just
// the one it wants refused.
HANDLE openPort(const char* name, DWORD share = 0, DWORD disposition = OPEN_EXISTING) {
    return CreateFileA(name, GENERIC_WRITE, share, nullptr, disposition, 0, nullptr);
}

// The sign's line: 9600 baud, 7 data bits, even parity, 2 stop bits, parity checked.
BOOL setSignLine(HANDLE h, DCB* dcb) {
    // Callers pass an uninitialised DCB; reading the current state first gives the fields not set
    // below valid values.
    if (!GetCommState(h, dcb)) return FALSE;
    dcb->BaudRate = CBR_9600;
    dcb->ByteSize = 7;
    dcb->Parity = EVENPARITY;
    dcb->StopBits = TWOSTOPBITS;
    dcb->fParity = 1;
    return SetCommState(h, dcb);
}

// Binary mode and counted appends keep zero bytes; a file that cannot be opened reads as empty.
std::string readAll(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

struct SerialTest : testing::Test {
    // Runs even when an ASSERT ends a test early, so the setting cannot leak into the next one.
    void TearDown() override { unsetenv("TZ2_COM1"); }
};

TEST_F(SerialTest, APortWithoutItsSettingOrHostPathDoesNotExist) {
    unsetenv("TZ2_COM1");
    EXPECT_EQ(openPort("com1"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    setenv("TZ2_COM1", (Fs_Root() + "/no/such/folder/port").c_str(), 1);
    EXPECT_EQ(openPort("COM1"), INVALID_HANDLE_VALUE);
    setenv("TZ2_COM1", Fs_Root().c_str(), 1);  // a folder is no port
    EXPECT_EQ(openPort("com1"), INVALID_HANDLE_VALUE);
}

TEST_F(SerialTest, AFileTakesTheBytesAndThePortIsNeverShared) {
    std::string path = Fs_Root() + "/serial-file.bin";
    ::unlink(path.c_str());
    setenv("TZ2_COM1", path.c_str(), 1);

    // Both refusals come before the port is claimed, so the open below still succeeds.
    EXPECT_EQ(openPort("com1", FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(openPort("com1", 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    HANDLE h = openPort("\\\\.\\Com1");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The prefix and the letter case do not matter: both names mean port 1, which h still holds.
    EXPECT_EQ(openPort("com1"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "\0\x01Z", 3, &n, nullptr));
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(readAll(path), std::string("\0\x01Z", 3));

    h = openPort("com1");  // free again; a file keeps what it had
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteFile(h, "\x04", 1, &n, nullptr));
    CloseHandle(h);
    EXPECT_EQ(readAll(path), std::string("\0\x01Z\x04", 4));
}

TEST_F(SerialTest, ALineStateIsKeptAndAnImpossibleOneRefused) {
    std::string path = Fs_Root() + "/serial-state.bin";
    setenv("TZ2_COM1", path.c_str(), 1);
    HANDLE h = openPort("com1");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb;
    EXPECT_TRUE(setSignLine(h, &dcb));

    // Each row breaks one field: 9601 is no listed speed, 9 and 4 lie outside 5 to 8 data bits,
    // parity 5 is above SPACEPARITY (4) and stop code 3 above TWOSTOPBITS (2).
    const struct {
        DWORD baud;
        BYTE size, parity, stop;
    } refused[] = {{9601, 7, EVENPARITY, TWOSTOPBITS}, {9600, 9, EVENPARITY, TWOSTOPBITS},
                   {9600, 4, NOPARITY, ONESTOPBIT},    {9600, 8, 5, ONESTOPBIT},
                   {9600, 8, NOPARITY, 3}};
    for (const auto& c : refused) {
        DCB bad = dcb;
        bad.BaudRate = c.baud;
        bad.ByteSize = c.size;
        bad.Parity = c.parity;
        bad.StopBits = c.stop;
        EXPECT_FALSE(SetCommState(h, &bad)) << c.baud << " " << int(c.size);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    DCB back;
    ASSERT_TRUE(GetCommState(h, &back));
    EXPECT_EQ(back.ByteSize, 7);
    EXPECT_EQ(back.Parity, EVENPARITY);
    EXPECT_EQ(back.StopBits, TWOSTOPBITS);

    COMMTIMEOUTS t{1, 2, 3, 4, 5}, got{};
    EXPECT_TRUE(SetCommTimeouts(h, &t));
    EXPECT_TRUE(GetCommTimeouts(h, &got));
    EXPECT_EQ(got.WriteTotalTimeoutConstant, 5u);
    CloseHandle(h);
    // A closed or foreign handle is refused, never followed.
    EXPECT_FALSE(SetupComm(h, 1050, 1050));
    EXPECT_FALSE(GetCommState(h, &back));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SerialTest, ATerminalGetsARawLineAtTheStateSet) {
    // The master plays the far end of the wire: what the port writes to the slave is read from it.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    setenv("TZ2_COM1", ptsname(master), 1);
    HANDLE h = openPort("com1");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb;
    ASSERT_TRUE(setSignLine(h, &dcb));

    // A separate descriptor shows the line the kernel holds, not the copy kept in the port.
    int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    // A pseudo-terminal has no wire: the kernel keeps it at 8 bits without parity whatever is
    // asked, so only a real port shows 7E; the speed and stop bits are kept.
    EXPECT_TRUE((t.c_cflag & CSIZE) == CS7 || (t.c_cflag & CSIZE) == CS8);
    EXPECT_FALSE(t.c_cflag & PARODD);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    EXPECT_FALSE(t.c_lflag & ICANON);
    EXPECT_FALSE(t.c_oflag & OPOST);  // a line feed goes out as it is
    ::close(slave);

    DWORD n;
    EXPECT_TRUE(WriteFile(h, "a\nb", 3, &n, nullptr));
    char got[8] = {};
    // Output processing could turn the line feed into a carriage return and line feed, making 4
    // bytes instead of 3.
    EXPECT_EQ(::read(master, got, sizeof got), 3);
    EXPECT_EQ(std::string(got, 3), "a\nb");
    CloseHandle(h);
    ::close(master);
}

}  // namespace serial_test
