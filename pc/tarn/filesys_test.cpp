/*
 * Drives the file system through its public calls and checks order, status, results and printed
 * messages. An accepted request yields an id whose low five bits are the device and whose upper
 * bits are a sequence number; a test waits on the id, reads its result and completes it, which
 * gives the slot back. Atomic sections on device 3 hold requests pending, so that order,
 * cancelling and pool limits can be checked without races. Callbacks append to globals that SetUp
 * clears, and Printed() hands over and empties the captured text, so a check on messages covers
 * what came since the previous one.
 */
#include "pc/tarn/filesys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "cmn/tarn/file.h"
#include "pc/tarn/filedev.h"
#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/big.h"
#include "port/win/sync.h"

namespace filesys_test {

using filetestkit::FileSystemTest;
using filetestkit::Printed;

std::mutex gOrderLock;
std::vector<uint32_t> gOrder;
std::vector<int> gStatuses;
std::thread::id gCallbackThread;

// Stores the user data, not the id, so a test can name its operations by small numbers. The lock
// is needed because a callback may run on a thread other than the test's.
void Record(uint32_t, int status, uint32_t userdata) {
    std::lock_guard<std::mutex> g(gOrderLock);
    gOrder.push_back(userdata);
    gStatuses.push_back(status);
    gCallbackThread = std::this_thread::get_id();
}

struct FilesysTest : FileSystemTest {
    void SetUp() override {
        FileSystemTest::SetUp();
        gOrder.clear();
        gStatuses.clear();
    }
};

// Runs body inside an atomic section of device 3 at the given limit.
template <class F>
int Holding(int limit, F body) {
    // The callback is a plain function pointer and cannot capture, so the body travels through
    // this static. Each lambda has its own type F and so its own static. The pointer is good just
    // for the duration of the call.
    static F* current;
    current = &body;
    return FILESYS_atomic([](int, void*) { return (*current)(), 1; }, 3, limit, nullptr);
}

TEST_F(FilesysTest, OperationsRunInKeyOrderAndAtomicSectionsHoldHigherNumbers) {
    std::vector<uint32_t> ids;
    Holding(10, [&] {
        // Held back by the limit, so all are pending when the section ends.
        const int priorities[] = {100, 100, 50, 200, 100};
        for (int i = 0; i < 5; ++i) {
            uint32_t id = FILESYS_marker(3, priorities[i], uint32_t(i));
            // Inside a lambda a failed ASSERT leaves the lambda, not the test.
            ASSERT_NE(id, 0u);
            FILESYS_callbackop(id, Record);
            ids.push_back(id);
        }
        // Index 3 goes from 200, the last to run, to 0, ahead of the 50.
        FILESYS_priorityop(ids[3], 0);  // re-prioritised while pending
        EXPECT_EQ(FILESYS_status(ids[0]), FILEOP_PENDING);
    });
    for (uint32_t id : ids) {
        EXPECT_EQ(FILESYS_waitop(id), FILEOP_FINISHED);
        EXPECT_EQ(FILESYS_deviceop(id), 3);
        // A marker moves no data, so its result is 0. Completing also retires the id.
        EXPECT_EQ(FILESYS_completeop(id), 0);
    }
    // Lower numbers run first: 0 (index 3), 50 (index 2), then the three at 100 in the order they
    // were issued: 0, 1, 4.
    EXPECT_EQ(gOrder, (std::vector<uint32_t>{3, 2, 0, 1, 4}));

    // A section at 100 lets 99 through and holds 150; a nested call at a higher number fails.
    uint32_t high = 0;
    Holding(100, [&] {
        high = FILESYS_marker(3, 150, 0);
        uint32_t low = FILESYS_marker(3, 99, 0);
        EXPECT_EQ(FILESYS_waitop(low), FILEOP_FINISHED);
        FILESYS_completeop(low);
        EXPECT_EQ(FILESYS_status(high), FILEOP_PENDING);
        // 120 is above the 100 already held, so the callback is not run and the result is 0
        // instead of its 7. At 90, below, the nested section is entered.
        EXPECT_EQ(FILESYS_atomic([](int, void*) { return 7; }, 3, 120, nullptr), 0);
        EXPECT_NE(Printed().find("FILESYS_atomic - CALLED AT PRIORITY (120) LOWER THAN CURRENT DEVICE PRIORITY (100)"),
                  std::string::npos);
        EXPECT_EQ(FILESYS_atomic([](int, void*) { return 7; }, 3, 90, nullptr), 7);
    });
    // The operation at 150 can run once the section at 100 has ended.
    EXPECT_EQ(FILESYS_waitop(high), FILEOP_FINISHED);
    FILESYS_completeop(high);
    // Devices are 0 to 31, as many as the five low bits of an id can tell apart, so 32 is the
    // first number refused.
    EXPECT_EQ(FILESYS_atomic([](int, void*) { return 7; }, 32, 100, nullptr), 0);
    EXPECT_NE(Printed().find("ILLEGAL FILE DEVICE (32)"), std::string::npos);
}

TEST_F(FilesysTest, CompletionCallbacksAndCancelling) {
    uint32_t id = FILESYS_marker(5, 100, 9);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(id & 31, 5u);
    EXPECT_EQ(FILESYS_waitop(id), FILEOP_FINISHED);
    FILESYS_callbackop(id, Record);  // after completion: at once, on this thread
    ASSERT_EQ(gOrder.size(), 1u);
    EXPECT_EQ(gCallbackThread, std::this_thread::get_id());
    EXPECT_EQ(FILESYS_userdataop(id), 9u);
    FILESYS_completeop(id);
    // No message so far, and the buffer is now empty for the exact comparison below.
    EXPECT_EQ(Printed(), "");
    // A marker's own result is 0 as well, so it is the message that shows the second completion
    // was refused.
    EXPECT_EQ(FILESYS_completeop(id), 0);
    EXPECT_EQ(Printed(), "FILESYS_completeop - OPERATION NOT FOUND IN COMPLETED LIST.\n");
    EXPECT_EQ(FILESYS_status(id), FILEOP_UNKNOWN);
    // Id 0 is what a refused request returns; waiting on it comes back at once instead of
    // blocking.
    EXPECT_EQ(FILESYS_waitop(0), FILEOP_UNKNOWN);

    filetestkit::FileSystemTest::Write("ten.bin", "0123456789");
    uint32_t h = 0;
    ASSERT_TRUE(FILESYS_opensync("ten.bin", FILEDEV_READONLY, 100, &h));
    char buffer[10] = {};
    uint32_t read = 0, close = 0;
    // The limit of 10 holds both operations at 100, so the cancels surely reach them before the
    // device starts on them.
    Holding(10, [&] {
        read = FILESYS_read(h, 0, buffer, 10, 100, 1);
        close = FILESYS_close(h, 100, 2);
        FILESYS_callbackop(read, Record);
        FILESYS_cancelop(read);
        FILESYS_cancelop(close);  // closes are never cancelled
        EXPECT_EQ(FILESYS_status(read), FILEOP_CANCELLED);
        EXPECT_EQ(FILESYS_status(close), FILEOP_PENDING);
    });
    // The cancelled read still reports to its callback, with the cancelled status.
    EXPECT_EQ(gStatuses.back(), FILEOP_CANCELLED);
    EXPECT_EQ(FILESYS_completeop(read), 0);
    // The buffer was zeroed and the file starts with '0' (0x30), so a 0 here means that no byte
    // was read.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(FILESYS_waitop(close), FILEOP_FINISHED);
    EXPECT_EQ(FILESYS_completeop(close), 1);
    EXPECT_FALSE(FILESYS_closesync(h, 100));  // already closed
}

TEST_F(FilesysTest, SequenceNumbersWrapPastZero) {
    uint32_t first = FILESYS_marker(6, 100, 0);
    FILESYS_waitop(first);
    FILESYS_completeop(first);
    // A freshly started system begins each device's count at 1, so the first id on device 6 is 32
    // + 6 = 38.
    EXPECT_EQ(first, (1u << 5) | 6);
    // Sets the number the next operation on device 6 will take. After 0xFFFFFF comes 1, not 0: on
    // device 0 a sequence of 0 would give the id 0, which means refusal.
    FILESYS_testsetsequence(6, 0xFFFFFF);
    uint32_t last = FILESYS_marker(6, 100, 0);
    uint32_t wrapped = FILESYS_marker(6, 100, 0);
    EXPECT_EQ(last, (0xFFFFFFu << 5) | 6);
    EXPECT_EQ(wrapped, (1u << 5) | 6);
    for (uint32_t id : {last, wrapped}) {
        EXPECT_EQ(FILESYS_waitop(id), FILEOP_FINISHED);
        FILESYS_completeop(id);
    }
}

TEST_F(FilesysTest, RefusalsQueueNothing) {
    EXPECT_EQ(FILESYS_marker(32, 100, 0), 0u);
    EXPECT_EQ(FILESYS_marker(-1, 100, 0), 0u);
    EXPECT_EQ(FILESYS_marker(3, 256, 0), 0u);
    // The comparison is with the whole text, so it also shows that the two bad device numbers
    // above were refused without a message.
    EXPECT_EQ(Printed(), "FILE_allocateop - INVALID PRIORITY (256), MUST BE [0..255].\n");
    EXPECT_EQ(FILESYS_exists("x.bin", -1, 0), 0u);
    EXPECT_FALSE(FILESYS_opensync("x.bin", 1, 100, nullptr));
    EXPECT_NE(Printed().find("rethandle IS 0"), std::string::npos);

    // The default pool holds 64 operations; the 65th gets 0.
    std::vector<uint32_t> ids;
    // A limit of 0 holds even priority 1, so the 64 markers stay pending and keep the pool full.
    Holding(0, [&] {
        for (int i = 0; i < 64; ++i) ids.push_back(FILESYS_marker(3, 1, 0));
        EXPECT_EQ(FILESYS_marker(3, 1, 0), 0u);
    });
    EXPECT_EQ(Printed(), "FILE_allocateop - NO FREE OPS LEFT TO ALLOCATE.\n");
    for (uint32_t id : ids) {
        ASSERT_NE(id, 0u);
        FILESYS_waitop(id);
        FILESYS_completeop(id);
    }
    // With the 64 completed, a slot can be taken again. This marker is not completed, so shutdown
    // in TearDown has to deal with it.
    EXPECT_NE(FILESYS_marker(3, 1, 0), 0u);
}

std::mutex gMonitorLock;
std::vector<std::pair<int, uint32_t>> gMonitored;  // code, count (reads and writes) or argument
// For reads and writes the argument is the 32-bit address of a record whose fourth word is the
// byte count, so that record must lie in the low 4 GB. Other codes are logged with their device
// number.
void Monitor(int code, int device, uint32_t argument, uint32_t) {
    std::lock_guard<std::mutex> g(gMonitorLock);
    if (code == FILEMON_READ || code == FILEMON_WRITE)
        gMonitored.push_back({code, reinterpret_cast<const uint32_t*>(uintptr_t(argument))[3]});
    else
        gMonitored.push_back({code, uint32_t(device)});
}

TEST_F(FilesysTest, SynchronousCallsMoveRealFilesInChunks) {
    // A bare name belongs to the current drive, C:, which is 3; D: is 4; a name with an archive
    // before the bar is on device 0.
    EXPECT_EQ(FILE_device("data.bin"), 3);
    EXPECT_EQ(FILE_device("d:\\x.bin"), 4);
    EXPECT_EQ(FILE_device("arc.big|x.bin"), 0);

    const std::string data = filetestkit::Pattern(20000);
    uint32_t h = 0;
    gMonitored.clear();
    FILESYS_setmonitorex(Monitor, 0);
    ASSERT_TRUE(FILESYS_opensync("data.bin", FILEDEV_CREATE | FILEDEV_TRUNCATE, 99, &h));
    EXPECT_EQ(FILE_handledevice(h), 3);
    EXPECT_EQ(FILESYS_writesync(h, 0, data.data(), 20000, 99), 20000);
    // The monitor is taken off before the log is compared, so the later calls do not add to it.
    FILESYS_setmonitorex(nullptr, 0);
    // The 20000 bytes go out as 8192 + 8192 + 3616, and each step is followed by its own DONE.
    const std::vector<std::pair<int, uint32_t>> expected = {
        {FILEMON_OPEN, 3}, {FILEMON_DONE, 3}, {FILEMON_WRITE, 8192}, {FILEMON_DONE, 3},
        {FILEMON_WRITE, 8192}, {FILEMON_DONE, 3}, {FILEMON_WRITE, 3616}, {FILEMON_DONE, 3}};
    EXPECT_EQ(gMonitored, expected);
    EXPECT_EQ(FILESYS_sizesync(h, 99), 20000);
    ASSERT_TRUE(FILESYS_setendsync(h, 0, 99));  // ends the file at the current position
    EXPECT_EQ(FILESYS_sizesync(h, 99), 20000);
    EXPECT_TRUE(FILESYS_closesync(h, 99));

    // The file was created in lower case; names on disk are found whatever their case.
    ASSERT_TRUE(FILESYS_opensync("DATA.BIN", FILEDEV_READONLY, 99, &h));
    std::string back(20000, '\0');
    EXPECT_EQ(FILESYS_readsync(h, 0, back.data(), 20000, 99), 20000);
    EXPECT_EQ(back, data);
    char tail[10];
    // Five bytes are left from 19995 to 20000. A read that starts at the end gives 0.
    EXPECT_EQ(FILESYS_readsync(h, 19995, tail, 10, 99), 5);
    EXPECT_EQ(std::string(tail, 5), data.substr(19995));
    EXPECT_EQ(FILESYS_readsync(h, 20000, tail, 10, 99), 0);
    EXPECT_TRUE(FILESYS_closesync(h, 99));

    // Failures keep the system's error code.
    uint32_t open = FILESYS_open("missing.bin", FILEDEV_READONLY, 99, 0);
    EXPECT_EQ(FILESYS_waitop(open), FILEOP_FAILED);
    // 2 is the Windows code for a file that was not found.
    EXPECT_EQ(FILESYS_errorop(open), 2u);
    EXPECT_EQ(FILESYS_completeop(open), 0);
    EXPECT_FALSE(FILESYS_opensync("missing.bin", FILEDEV_READONLY, 99, &h));
    // The failed open overwrites the old handle with 0, so a stale one cannot be used by mistake.
    EXPECT_EQ(h, 0u);

    EXPECT_TRUE(FILESYS_existssync("data.bin", 99));
    int32_t size = 0;
    EXPECT_TRUE(FILE_sizedirect("data.bin", FILEDEV_READONLY, &size));
    EXPECT_EQ(size, 20000);
    EXPECT_TRUE(FILESYS_deletesync("data.bin", 99));
    EXPECT_FALSE(FILESYS_existssync("data.bin", 99));
    EXPECT_FALSE(FILESYS_deletesync("data.bin", 99));
    EXPECT_FALSE(FILE_sizedirect("data.bin", FILEDEV_READONLY, &size));
    // A failure writes 0 over the 20000 left from the earlier call.
    EXPECT_EQ(size, 0);
}

TEST_F(FilesysTest, OtherThreadsWaitOnTheDevice) {
    const std::string data = filetestkit::Pattern(30000);
    Write("big.bin", data);
    // Each thread fills its own element; one still null after the waits means that its load
    // failed.
    void* blocks[2] = {};
    // Threads of the port, waited on through it, so that the device's thread gets its turns.
    auto load = [](void* at) -> unsigned {
        *static_cast<void**>(at) = FILE_load("big.bin", 0);
        return 0;
    };
    HANDLE a = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, load, &blocks[0], 0, nullptr));
    HANDLE b = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, load, &blocks[1], 0, nullptr));
    // Both threads must have ended before the blocks are read.
    EXPECT_EQ(WaitForSingleObject(a, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, INFINITE), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
    for (void* p : blocks) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(memcmp(p, data.data(), data.size()), 0);
        // The blocks came from the kit's Alloc, so they go back through its Free, or TearDown
        // would report them.
        filetestkit::Free(p);
    }
}

TEST_F(FilesysTest, MountedArchivesAnswerEntryNames) {
    std::string error;
    std::vector<datakit::BigEntry> entries = {{"a.txt", {'a', 'l', 'p', 'h', 'a'}},
                                              {"Sub\\B.txt", {'b', 'e', 't', 'a'}}};
    ASSERT_TRUE(datakit::BigWriteFile(Host("pack.big"), entries, {}, &error)) << error;
    datakit::BigOptions corrupt;
    corrupt.corrupt = datakit::BIG_CORRUPT_ENTRY_PAST_END;
    ASSERT_TRUE(datakit::BigWriteFile(Host("bad.big"), entries, corrupt, &error)) << error;

    // Starts at a value other than 0 to show that a failed mount clears it.
    int32_t bad = 5;
    EXPECT_FALSE(FILESYS_mountbigsync("bad.big", 0, 99, &bad));
    EXPECT_EQ(bad, 0);
    EXPECT_FALSE(FILESYS_mountbigsync("none.big", 0, 99, &bad));
    // Neither failed mount may leave entries that can be found.
    EXPECT_FALSE(FILE_exists("a.txt"));

    int32_t first = 0, second = 0;
    ASSERT_TRUE(FILESYS_mountbigsync("pack.big", 0, 99, &first));
    ASSERT_TRUE(FILESYS_mountbigsync("pack.big", 0, 99, &second));
    // Mount handles count down from below zero, and the same archive mounted twice gets two of
    // them.
    EXPECT_LT(first, 0);
    EXPECT_EQ(second, first - 1);

    struct Case {
        const char* name;
        uint32_t mode;
        const char* contents;  // null: the open fails
    } cases[] = {
        {"a.txt", FILEDEV_READONLY, "alpha"},
        {"SUB\\b.TXT", FILEDEV_READONLY, "beta"},
        {"pack.big|sub\\b.txt", FILEDEV_READONLY, "beta"},
        {"PACK.BIG|a.txt", FILEDEV_READONLY, nullptr},  // archive names match exactly
        {"other.big|a.txt", FILEDEV_READONLY, nullptr},
        {"a.txt", 0, nullptr},  // read-write opens never search the archives
        {"c.txt", FILEDEV_READONLY, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t h = 0;
        bool opened = FILESYS_opensync(c.name, c.mode, 99, &h);
        ASSERT_EQ(opened, c.contents != nullptr);
        if (!opened) continue;
        // Entries are served from memory, not through a handle to a file on disk.
        EXPECT_TRUE(FILE_isinmemory(h));
        char buffer[16] = {};
        // Asking for 16 bytes gives the entry's length, such as 5 for "alpha". The zeroed rest of
        // the buffer ends the string.
        EXPECT_EQ(FILESYS_readsync(h, 0, buffer, sizeof(buffer), 99), int32_t(strlen(c.contents)));
        EXPECT_STREQ(buffer, c.contents);
        // The archive is mapped for reading: a write is refused and changes nothing.
        EXPECT_EQ(FILESYS_writesync(h, 0, "XY", 2, 99), 0);
        // Cleared so that the second read has to bring the contents back itself.
        memset(buffer, 0, sizeof(buffer));
        EXPECT_EQ(FILESYS_readsync(h, 0, buffer, sizeof(buffer), 99), int32_t(strlen(c.contents)));
        EXPECT_STREQ(buffer, c.contents);
        EXPECT_TRUE(FILESYS_closesync(h, 99));
    }
    EXPECT_TRUE(FILE_exists("sub\\b.txt"));
    EXPECT_EQ(FILE_size("sub\\b.txt"), 4);

    EXPECT_TRUE(FILESYS_unmountbigsync(first, 99));
    EXPECT_FALSE(FILESYS_unmountbigsync(first, 99));
    EXPECT_TRUE(FILE_exists("a.txt"));  // the second mount still holds it
    EXPECT_TRUE(FILESYS_unmountbigsync(second, 99));
    EXPECT_FALSE(FILE_exists("a.txt"));
    // Left mounted: shutdown unmounts and frees it.
    EXPECT_TRUE(FILESYS_mountbigsync("pack.big", 0, 99, &first));
}

// Uses no fixture, because FileSystemTest::SetUp would install the callbacks and start the system.
TEST(FilesysStartTest, NeedsMemoryCallbacks) {
    SYS_printhook = filetestkit::Capture;
    filetestkit::Printed();
    // The callbacks stay null after this test; the fixture installs its own before each start.
    FILESYS_setmemcallbacks(nullptr, nullptr);
    EXPECT_FALSE(FILESYS_init(0, 0, 0));
    EXPECT_FALSE(FILESYS_isrunning());
    EXPECT_EQ(FILESYS_marker(3, 100, 0), 0u);
    EXPECT_EQ(filetestkit::Printed(),
              "FILESYS_init - must set memory callbacks with FILESYS_setopts.\n"
              "FILE_allocateop - FILE SYSTEM NOT INITIALIZED, CALL FILESYS_init().\n");
    SYS_printhook = SYS_fatalhook;
}

}  // namespace filesys_test
