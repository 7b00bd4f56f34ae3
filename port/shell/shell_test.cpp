/*
 * Checks the shell's window and its two sinks through FindWindowA and SendMessageA, then reads the
 * file or the socket to see what arrived. The fixture starts each test without a sink file,
 * because the file sink appends, and clears TZ2_SHELL afterwards, because the setting belongs to
 * the whole process.
 */
#include "port/shell/shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "port/win/window.h"

namespace shell_test {

class ShellTest : public testing::Test {
protected:
    void SetUp() override {
        folder = Fs_Root() + "/shelltest";
        Fs_MakeDirs(folder);
        sink = folder + "/sink.bin";
        std::remove(sink.c_str());
    }
    void TearDown() override {
        unsetenv("TZ2_SHELL");
        std::remove(sink.c_str());
    }
    static LRESULT Send(HWND shell, const std::vector<uint8_t>& record) {
        // The const_cast only satisfies lpData's type, as the shell just reads the data. copy is a
        // local, which works because the record is handled before SendMessageA returns its result.
        COPYDATASTRUCT copy{0, DWORD(record.size()), const_cast<uint8_t*>(record.data())};
        return SendMessageA(shell, WM_COPYDATA, 0, LPARAM(&copy));
    }
    std::string folder, sink;
};

TEST_F(ShellTest, TheWindowExistsOnlyWithASinkAndTheShellsNames) {
    unsetenv("TZ2_SHELL");
    EXPECT_EQ(FindWindowA("Orbimenu2_class", "Orbimenu2_window"), nullptr);
    setenv("TZ2_SHELL", "none", 1);
    EXPECT_EQ(FindWindowA("Orbimenu2_class", "Orbimenu2_window"), nullptr);
    setenv("TZ2_SHELL", ("file:" + sink).c_str(), 1);
    HWND shell = FindWindowA("Orbimenu2_class", "Orbimenu2_window");
    EXPECT_NE(shell, nullptr);
    EXPECT_EQ(FindWindowA("Orbimenu2_class", "other"), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "Orbimenu2_window"), nullptr);
    // Only WM_COPYDATA with data is the shell's business.
    EXPECT_EQ(SendMessageA(shell, 0x10, 0, 0), 0);
    EXPECT_EQ(SendMessageA(shell, WM_COPYDATA, 0, 0), 0);
    // The file sink creates its file on the first record, so a missing file shows that the refused
    // messages wrote nothing.
    std::ifstream none(sink);
    EXPECT_FALSE(none.good());
}

TEST_F(ShellTest, TheFileSinkKeepsEachRecordBehindItsLength) {
    setenv("TZ2_SHELL", ("file:" + sink).c_str(), 1);
    HWND shell = FindWindowA("Orbimenu2_class", "Orbimenu2_window");
    EXPECT_EQ(Send(shell, {1, 2, 3}), 1);
    EXPECT_EQ(Send(shell, {9}), 1);
    std::ifstream in(sink, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 4 + 3 bytes for the first record and 4 + 1 for the second make 12.
    EXPECT_EQ(bytes, std::string("\x03\0\0\0\x01\x02\x03\x01\0\0\0\x09", 12));

    std::vector<std::vector<uint8_t>> records;
    std::string error;
    ASSERT_TRUE(Shell_ReadSinkFile(sink, &records, &error)) << error;
    EXPECT_EQ(records, (std::vector<std::vector<uint8_t>>{{1, 2, 3}, {9}}));

    // A length that runs past the end is refused; the records before it are kept.
    std::ofstream(sink, std::ios::binary | std::ios::app).write("\x08\0\0\0\x01", 5);
    // The reader appends, so without this the count below would be 4.
    records.clear();
    EXPECT_FALSE(Shell_ReadSinkFile(sink, &records, &error));
    // Byte 12 is where the third length starts; after its 4 bytes, one of the 17 in the file is
    // left.
    EXPECT_EQ(error, "the record at byte 12 claims 8 bytes; only 1 follow");
    EXPECT_EQ(records.size(), 2u);
    EXPECT_FALSE(Shell_ReadSinkFile(folder + "/missing.bin", &records, &error));
}

TEST_F(ShellTest, TheSocketSinkSendsADatagramAndNeverWaitsOnAMissingReader) {
    const std::string path = folder + "/shell.sock";
    ::unlink(path.c_str());
    const int reader = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(reader, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address starts zeroed and one byte is held back, so the copied path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(reader, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    setenv("TZ2_SHELL", ("unix:" + path).c_str(), 1);
    HWND shell = FindWindowA("Orbimenu2_class", "Orbimenu2_window");
    EXPECT_EQ(Send(shell, {7, 8}), 1);
    uint8_t got[16];
    // 4 length bytes plus 2 of data. MSG_DONTWAIT makes a lost datagram fail the test instead of
    // hanging it.
    EXPECT_EQ(::recv(reader, got, sizeof got, MSG_DONTWAIT), 6);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 6), (std::vector<uint8_t>{2, 0, 0, 0, 7, 8}));
    ::close(reader);
    ::unlink(path.c_str());

    // Nobody listens: the record is dropped at once.
    EXPECT_EQ(Send(shell, {7, 8}), 0);
}

}  // namespace shell_test
