/*
 * Exercises background loads and reads on a 20000-byte file with a pool of 16 request blocks. The
 * fixture starts and stops the request system around a test, and Note records the callbacks that
 * arrive. Tests that need requests to stay in flight hold the device back while they queue, poll
 * or cancel; others let the chains run and use release or polling to wait for the end. The last
 * test runs without the fixture to see the calls fail before init.
 */
#include "pc/tarn/asyncfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pc/tarn/filedev.h"
#include "pc/tarn/filetestkit.h"
#include "port/win/clock.h"

namespace asyncfile_test {

using filetestkit::FileSystemTest;
using filetestkit::Pattern;
using filetestkit::Printed;

std::atomic<uint32_t> gCalled;
std::atomic<int> gCalls;
std::thread::id gCallThread;

// May run on a device thread. The thread id is a plain variable, so it is stored before the atomic
// count: a test that has seen gCalls change can read it.
void Note(uint32_t request) {
    gCallThread = std::this_thread::get_id();
    gCalled = request;
    ++gCalls;
}

struct AsyncFileTest : FileSystemTest {
    void SetUp() override {
        FileSystemTest::SetUp();
        gCalled = 0;
        gCalls = 0;
        ASYNCFILE_init(16, 0);
        Write("big.dat", Pattern(20000));
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, so requests are gone before the base fixture takes
        // down what it set up.
        ASYNCFILE_shutdown();
        FileSystemTest::TearDown();
    }
};

// Runs body while device 'device' holds back everything above priority 'limit'.
template <class F>
int Holding(int device, int limit, F body) {
    // The lambda passed on has to become a plain function pointer and so cannot capture; it
    // reaches the body through this static, one for each type F.
    static F* current;
    current = &body;
    return FILESYS_atomic([](int, void*) { return (*current)(), 1; }, device, limit, nullptr);
}

TEST_F(AsyncFileTest, LoadReadsWholeFileInChunksIntoNewBlock) {
    uint32_t h = ASYNCFILE_load("big.dat", 7);
    ASSERT_GE(h, 256u);
    void* data = nullptr;
    int32_t count = -1;
    ASSERT_EQ(ASYNCFILE_release(h, &data, &count), 1);
    ASSERT_EQ(count, 20000);
    EXPECT_EQ(std::string(static_cast<char*>(data), 20000), Pattern(20000));
    // The block is asked for at the exact file size, with the 7 given to the load passed through
    // as its type.
    bool found = false;
    for (auto& b : filetestkit::gAllocs)
        if (b.name == "ASYNCFILEBUF") found = b.size == 20000 && b.memtype == 7;
    EXPECT_TRUE(found);
    EXPECT_TRUE(filetestkit::Free(data));  // the caller's block now
    EXPECT_EQ(ASYNCFILE_getstatus(h), -1);  // released
}

TEST_F(AsyncFileTest, LoadAtStopsAtMaximumAndReadLeavesFileOpen) {
    // 0 and -5 mean no limit and 30000 exceeds the file, so these end at 20000 bytes; the other
    // two stop at the maximum. The buffer of 30000 leaves an 'x' after the data to show an
    // overrun.
    struct Case {
        int32_t maximum;
        int32_t expect;
    } cases[] = {{10000, 10000}, {0, 20000}, {-5, 20000}, {16384, 16384}, {30000, 20000}};
    for (const Case& c : cases) {
        std::string buf(30000, 'x');
        uint32_t h = ASYNCFILE_loadat("big.dat", buf.data(), c.maximum);
        ASSERT_NE(h, 0u);
        void* data = nullptr;
        int32_t count = 0;
        ASSERT_EQ(ASYNCFILE_release(h, &data, &count), 1) << c.maximum;
        EXPECT_EQ(data, buf.data());
        EXPECT_EQ(count, c.expect) << c.maximum;
        EXPECT_EQ(buf.substr(0, size_t(c.expect)), Pattern(20000).substr(0, size_t(c.expect)));
        EXPECT_EQ(buf[size_t(c.expect)], 'x') << "wrote past the maximum";
    }

    uint32_t file = 0;
    ASSERT_TRUE(FILESYS_opensync("big.dat", FILEDEV_READONLY, 100, &file));
    std::string buf(12000, 'x');
    uint32_t h = ASYNCFILE_read(file, 5000, buf.data(), 10000);
    void* data = nullptr;
    int32_t count = 0;
    ASSERT_EQ(ASYNCFILE_release(h, &data, &count), 1);
    EXPECT_EQ(count, 10000);
    EXPECT_EQ(buf.substr(0, 10000), Pattern(20000).substr(5000, 10000));
    EXPECT_EQ(buf[10000], 'x');
    EXPECT_EQ(FILESYS_readsync(file, 0, buf.data(), 4, 100), 4);  // still open: the caller's
    EXPECT_TRUE(FILESYS_closesync(file, 100));
}

TEST_F(AsyncFileTest, MissingFileFinishesWithNothing) {
    uint32_t h = ASYNCFILE_load("none.dat", 0);
    // Preset to other values to show that release overwrites both outputs even when nothing was
    // loaded.
    void* data = &gCalled;
    int32_t count = -1;
    EXPECT_EQ(ASYNCFILE_release(h, &data, &count), 1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(AsyncFileTest, BlocksRunOutAndStaleHandlesAreRejected) {
    std::vector<uint32_t> handles;
    int device = FILE_device("big.dat");
    // The requests queue at priorities 99 and 100, above the limit of 10, so none can finish and
    // give a block back while the body runs.
    Holding(device, 10, [&] {
        for (int i = 0; i < 16; ++i) handles.push_back(ASYNCFILE_load("big.dat", 0));
        Printed();
        EXPECT_EQ(ASYNCFILE_load("big.dat", 0), 0u);
        EXPECT_EQ(ASYNCFILE_loadat("big.dat", nullptr, 0), 0u);
        EXPECT_EQ(ASYNCFILE_read(0, 0, nullptr, 0), 0u);
        EXPECT_EQ(Printed(),
                  "ASYNCFILE_load - out of async request blocks\n"
                  "ASYNCFILE_loadat - out of async request blocks\n"
                  "ASYNCFILE_read - out of async request blocks\n");
        EXPECT_EQ(ASYNCFILE_getstatus(handles[0]), 0);
    });
    // Released in order, so the blocks join the free list as 0 to 15 again.
    for (size_t i = 0; i < handles.size(); ++i) {
        uint32_t h = handles[i];
        ASSERT_NE(h, 0u);
        EXPECT_EQ(h & 0xFF, uint32_t(i));
        void* data = nullptr;
        ASSERT_EQ(ASYNCFILE_release(h, &data, nullptr), 1);
        filetestkit::Free(data);
    }
    // The freed blocks went to the tail: the next request reuses block 0 with a new serial.
    uint32_t again = ASYNCFILE_load("big.dat", 0);
    EXPECT_EQ(again & 0xFF, 0u);
    // By now 16 requests have raised the serial to 4096, so block 0 goes out as 4352 after having
    // been 256; the refused calls took no serial.
    EXPECT_NE(again, handles[0]);
    EXPECT_EQ(ASYNCFILE_getstatus(handles[0]), -1);
    EXPECT_EQ(ASYNCFILE_release(handles[0], nullptr, nullptr), -1);
    EXPECT_EQ(ASYNCFILE_cancel(handles[0]), -1);
    ASYNCFILE_setcallback(handles[0], Note);
    EXPECT_EQ(Printed(), "ASYNCFILE_setcallback - unknown request handle\n");
    EXPECT_EQ(gCalls, 0);
    void* data = nullptr;
    ASSERT_EQ(ASYNCFILE_release(again, &data, nullptr), 1);
    filetestkit::Free(data);
    EXPECT_EQ(ASYNCFILE_release(again, nullptr, nullptr), -1);  // released twice
}

TEST_F(AsyncFileTest, CallbacksRunOnceOnTheDeviceOrAtOnceWhenFinished) {
    uint32_t h = ASYNCFILE_load("big.dat", 0);
    ASYNCFILE_setcallback(h, Note);
    // Refused whether or not the load has finished by now, as the first callback stays recorded.
    ASYNCFILE_setcallback(h, Note);
    EXPECT_EQ(Printed(), "ASYNCFILE_setcallback - callback already installed\n");
    void* data = nullptr;
    ASSERT_EQ(ASYNCFILE_release(h, &data, nullptr), 1);
    filetestkit::Free(data);
    // The end clears the pending operation before calling, so the call may trail the release.
    while (gCalls == 0) Clock::Spin();
    EXPECT_EQ(gCalled, h);

    // Finished before the callback is installed: it runs at once on this thread.
    h = ASYNCFILE_load("big.dat", 0);
    while (ASYNCFILE_getstatus(h) == 0) Clock::Spin();
    ASYNCFILE_setcallback(h, Note);
    EXPECT_EQ(gCalls, 2);
    EXPECT_EQ(gCallThread, std::this_thread::get_id());
    ASSERT_EQ(ASYNCFILE_release(h, &data, nullptr), 1);
    filetestkit::Free(data);
}

TEST_F(AsyncFileTest, CancelFreesTheBlockAndReleaseFails) {
    int device = FILE_device("big.dat");
    // Cancelled while its open is held back: the chain ends on the cancelled path.
    uint32_t held = 0;
    Holding(device, 10, [&] {
        held = ASYNCFILE_load("big.dat", 0);
        EXPECT_EQ(ASYNCFILE_cancel(held), 1);
        EXPECT_EQ(ASYNCFILE_cancel(held), -1);
    });
    void* data = &gCalled;
    int32_t count = 5;
    // Gives -1 either way: the chain may have freed the block already, or release waits until it
    // does.
    EXPECT_EQ(ASYNCFILE_release(held, &data, &count), -1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(count, 0);

    // Cancelled once finished but not released: its block is freed at once.
    uint32_t h = ASYNCFILE_load("big.dat", 0);
    while (ASYNCFILE_getstatus(h) == 0) Clock::Spin();
    EXPECT_EQ(ASYNCFILE_cancel(h), 1);
    EXPECT_EQ(ASYNCFILE_getstatus(h), -1);
    EXPECT_EQ(ASYNCFILE_release(h, &data, &count), -1);
    for (auto& [p, b] : filetestkit::gLive) EXPECT_NE(b.name, "ASYNCFILEBUF");
    ASYNCFILE_setcallback(h, Note);
    EXPECT_EQ(gCalls, 0);
}

TEST_F(AsyncFileTest, FailedBlockAllocationEndsTheLoad) {
    static FILESYS_MALLOC real;
    real = gFileSysOpts.malloc;
    FILESYS_setmemcallbacks(
        [](const char* name, int32_t size, uint32_t type) -> void* {
            return std::string(name) == "ASYNCFILEBUF" ? nullptr : real(name, size, type);
        },
        filetestkit::Free);
    uint32_t h = ASYNCFILE_load("big.dat", 0);
    // The load may have failed and been freed before this line, which then prints an
    // unknown-handle message; the output is therefore searched below and not compared whole.
    ASYNCFILE_setcallback(h, Note);
    EXPECT_EQ(ASYNCFILE_release(h, nullptr, nullptr), -1);
    // Put back after the release, when the load has ended and can no longer ask for a block.
    FILESYS_setmemcallbacks(real, filetestkit::Free);
    EXPECT_EQ(gCalls, 0);
    EXPECT_NE(Printed().find("ASYNCFILE_load - unable to allocate file buffer\n"), std::string::npos);
}

TEST(AsyncFileUninitialised, EveryCallReportsIt) {
    SYS_printhook = filetestkit::Capture;
    Printed();
    EXPECT_EQ(ASYNCFILE_load("x", 0), 0u);
    // 256 is the lowest value a handle can have, so the refusal comes from the missing init and
    // not from the number.
    EXPECT_EQ(ASYNCFILE_getstatus(256), -1);
    EXPECT_EQ(ASYNCFILE_release(256, nullptr, nullptr), -1);
    EXPECT_EQ(ASYNCFILE_cancel(256), -1);
    EXPECT_EQ(Printed(),
              "ASYNCFILE_load - Not initialized with ASYNCFILE_init\n"
              "ASYNCFILE_getstatus - Not initialized with ASYNCFILE_init\n"
              "ASYNCFILE_release - Not initialized with ASYNCFILE_init\n"
              "ASYNCFILE_cancel - Not initialized with ASYNCFILE_init\n");
    // The count is checked before the allocator, so no memory callbacks are needed here.
    ASYNCFILE_init(257, 0);
    EXPECT_EQ(Printed(), "ASYNCFILE_init - too many async requests specified (max 256)\n");
    SYS_printhook = SYS_fatalhook;
}

}  // namespace asyncfile_test
