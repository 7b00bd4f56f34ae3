/*
 * Runs the prefetch cache end to end against real files in a test folder. The fixture points the
 * file system's options at a source and a cache folder, then each test writes source files, starts
 * the module and hands it names through a queue, a list file or CacheDataFile. Results are read
 * back three ways: from the index look-up, from the bytes in the cache folder, and from the text
 * printed on channel 7. Options must be set before FCACHE_init, and a test that reads cache.dat
 * shuts the module down first, because shutdown saves the index.
 */
#include "cmn/tarn/prefetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "cmn/tarn/filesysopts.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "pc/tarn/filedev.h"
#include "pc/tarn/filetestkit.h"
#include "port/win/file.h"
#include "port/win/clock.h"

namespace prefetch_test {

using filetestkit::Pattern;

// Grows over a whole test, so a search finds a message printed at any earlier point in it; SetUp
// empties it.
std::string gChannel7;
void CaptureChannel(int channel, const char* text) {
    if (channel == 7) gChannel7 += text;
}

// Source folder c:\fstest\src\, cache folder c:\fstest\cache\ (names relative to both).
struct PrefetchTest : filetestkit::FileSystemTest {
    FILESYSOPTS saved;
    void SetUp() override {
        FileSystemTest::SetUp();
        saved = gFileSysOpts;
        Options(1 << 20);
        Fs_MakeDirs(Host("src/data"));
        PRINT_setdevice(4, "capture", CaptureChannel);
        PRINT_enabledevice(4, 1);
        PRINT_enabledevice(1, 0);
        PRINT_enablechannel(7, 1);
        gChannel7.clear();
    }
    // The module stops first, while its options and folders still exist, since shutdown still has
    // an index to save. Only then do the saved options come back and the base fixture clean up.
    void TearDown() override {
        if (FCACHE_isinited()) FCACHE_shutdown();
        PRINT_enablechannel(7, 0);
        PRINT_enabledevice(4, 0);
        PRINT_enabledevice(1, 1);
        Win_SetFreeSpaceOverride(-1);
        gFileSysOpts = saved;
        FileSystemTest::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the calling test. Call it while the module is
    // stopped, as the tests here do.
    void Options(uint64_t cachesize, int64_t minfree = -1) {
        FILESYSOPTS o = {};
        o.size = sizeof(o);
        o.malloc = filetestkit::Alloc;
        o.free = filetestkit::Free;
        strcpy(o.cachepath, "c:\\fstest\\cache");
        o.cachesize = cachesize;
        strcpy(o.cachesourcepath, "c:\\fstest\\src");
        o.minfreespace = minfree;
        ASSERT_TRUE(FILESYS_setopts(&o));
    }
    // A file shorter than the header leaves every field zero instead of failing, so headersize 296
    // is the proof that a header was really read.
    FCACHEHEADER Header() {
        FCACHEHEADER h = {};
        std::string bytes = ReadWholeFile(Host("cache/cache.dat"));
        if (bytes.size() >= sizeof(h)) memcpy(&h, bytes.data(), sizeof(h));
        return h;
    }
    // An index holding an interrupted copy of name: copied bytes and their CRC.
    void WriteResumeIndex(const char* name, int32_t copied, uint16_t crc) {
        // count, bytes and crc stay 0: this index lists no file and records only the interrupted
        // copy.
        FCACHEHEADER h = {};
        h.headersize = FCACHE_HEADERSIZE;
        h.version = FCACHE_VERSION;
        h.copied = copied;
        strcpy(h.copyname, name);
        h.copycrc = crc;
        Fs_MakeDirs(Host("cache"));
        Write("cache/cache.dat", std::string(reinterpret_cast<char*>(&h), sizeof(h)));
    }
};

// Waits on the clock for the background copy, a second of virtual time at most.
bool WaitCached(const char* name) {
    bool cached = false;
    for (int ms = 0; ms < 1000; ++ms) {
        // Both conditions count, because a name can be listed while its cached flag is still
        // false.
        if (FCACHE_lookup(name, &cached, nullptr) && cached) return true;
        Clock::SleepMs(1);
    }
    return false;
}

TEST_F(PrefetchTest, QueuedFilesCopyInTheBackgroundAndTheDeviceOpensTheCopy) {
    // 3 * 8192 + 100 = 24676 bytes, so the copy takes three full chunks and a short last one.
    const std::string big = Pattern(3 * FCACHE_COPYCHUNK + 100);
    Write("src/data/a.bin", big);
    Write("src/data/b.bin", "small");
    EXPECT_FALSE(FCACHE_init());  // no index yet

    // b.bin has the lower order key and so is taken first although it stands second in the array.
    FCACHEFILE files[] = {{"data\\a.bin", 2, 150}, {"data\\b.bin", 1, 150}};
    EXPECT_EQ(FCACHE_queuefiles(files, 2), 2);
    ASSERT_TRUE(WaitCached("data\\a.bin"));
    ASSERT_TRUE(WaitCached("data\\b.bin"));
    EXPECT_EQ(ReadWholeFile(Host("cache/data/a.bin")), big);

    // The working folder has no data\a.bin: the device finds the cached copy, unless told not to.
    EXPECT_TRUE(FILEDEV_iscached(".\\DATA\\A.BIN"));
    uint32_t h = 0;
    ASSERT_EQ(FILEDEV_open("data\\a.bin", FILEDEV_READONLY, &h), 1);
    uint32_t mode = 0, size = 0;
    FILEDEV_info(h, &mode, &size);
    EXPECT_EQ(size, big.size());
    FILEDEV_close(h);
    EXPECT_EQ(FILEDEV_open("data\\a.bin", FILEDEV_READONLY | FILEDEV_NOCACHE, &h), 0);

    // Already cached files are not queued again; the index survives a restart.
    EXPECT_EQ(FCACHE_queuefiles(files, 2), 0);
    FCACHE_shutdown();
    FCACHEHEADER hd = Header();
    EXPECT_EQ(hd.headersize, 296);
    EXPECT_EQ(hd.count, 2);
    // 24676 + 5 = 24681 bytes, the sum of both files without the index itself.
    EXPECT_EQ(hd.bytes, big.size() + 5);
    EXPECT_TRUE(FCACHE_init());
    EXPECT_TRUE(FILEDEV_iscached("data\\b.bin"));
}

TEST_F(PrefetchTest, DamagedIndexStartsEmpty) {
    Write("src/data/a.bin", "abc");
    ASSERT_FALSE(FCACHE_init());
    FCACHEFILE f = {"data\\a.bin", 2, 150};
    FCACHE_queuefiles(&f, 1);
    ASSERT_TRUE(WaitCached("data\\a.bin"));
    FCACHE_shutdown();
    std::string bytes = ReadWholeFile(Host("cache/cache.dat"));
    // One header and one entry, 557 bytes in all.
    ASSERT_EQ(bytes.size(), 296u + 261u);
    // Offset 296 is the first byte after the header, so the header stays valid and only the
    // table's CRC can reject the file.
    bytes[296] ^= 1;  // the entry table no longer matches its CRC
    Write("cache/cache.dat", bytes);
    EXPECT_FALSE(FCACHE_init());
    EXPECT_FALSE(FILEDEV_iscached("data\\a.bin"));
    // The file is still in the cache folder: queuing it registers it without a copy.
    EXPECT_EQ(FCACHE_queuefiles(&f, 1), 0);
    EXPECT_NE(gChannel7.find("Already in cache, updating database.\n"), std::string::npos);
    EXPECT_TRUE(FILEDEV_iscached("data\\a.bin"));
}

TEST_F(PrefetchTest, InterruptedCopyResumesOnlyWhenTheTemporaryFileIsUnchanged) {
    const std::string source = Pattern(2 * FCACHE_COPYCHUNK + 7);
    Write("src/data/r.bin", source);
    // The first chunk already "copied", but with bytes of its own so a resume can be told
    // from a fresh copy.
    const std::string partial(FCACHE_COPYCHUNK, 'x');
    // The seed must match the module's own, or even the unchanged partial file would count as
    // altered.
    const uint16_t good = uint16_t(CRC16_calc(partial.data(), FCACHE_COPYCHUNK, FCACHE_CRCSEED));
    struct Case {
        uint16_t recorded;
        bool resumes;
    } cases[] = {{good, true}, {uint16_t(good ^ 0x55), false}};
    for (const Case& c : cases) {
        WriteResumeIndex("data\\r.bin", FCACHE_COPYCHUNK, c.recorded);
        Write("cache/C_TMP00_.DAT", partial);
        FCACHE_init();
        EXPECT_TRUE(CacheDataFile("data\\r.bin", nullptr, 0, 150));
        std::string cached = ReadWholeFile(Host("cache/data/r.bin"));
        // A resumed copy keeps the 8192 'x' bytes and appends the source from offset 8192, 8199
        // bytes more. A CRC mismatch discards them, and the result equals the source from its
        // first byte.
        EXPECT_EQ(cached, c.resumes ? partial + source.substr(FCACHE_COPYCHUNK) : source) << c.resumes;
        EXPECT_EQ(GetFileAttributesA("c:\\fstest\\cache\\C_TMP00_.DAT"), 0xFFFFFFFFu);
        FCACHE_shutdown();
        EXPECT_EQ(Header().copied, 0);
        EXPECT_EQ(Header().copyname[0], '\0');
        // Without these deletions the second case would find the first one's finished copy and
        // index instead of starting from an interrupted copy.
        DeleteFileA("c:\\fstest\\cache\\data\\r.bin");
        DeleteFileA("c:\\fstest\\cache\\cache.dat");
    }
}

TEST_F(PrefetchTest, FilesThatDoNotFitAreRefused) {
    Write("src/data/big.bin", Pattern(5000));
    Options(4000);
    FCACHE_init();
    EXPECT_FALSE(CacheDataFile("data\\big.bin", nullptr, 0, 150));
    EXPECT_NE(gChannel7.find("File is too large to fit into the cache or there is not enough space on the drive.\n"),
              std::string::npos);
    EXPECT_NE(gChannel7.find("Cache max size = 4000 bytes.  Cache current size = 0 bytes.  File size = 5000 bytes\n"),
              std::string::npos);
    EXPECT_NE(gChannel7.find("Current drive space = "), std::string::npos);
    EXPECT_NE(gChannel7.find("Failed.\n"), std::string::npos);
    // A loaded buffer that does not fit is refused as well; one that fits is written.
    std::string small = "0123456789";
    // Exactly the limit is already too much: 0 bytes held plus 4000 does not fit a cache of 4000.
    // No source file x.bin exists, so the buffer is the only data.
    EXPECT_FALSE(CacheDataFile("data\\x.bin", Pattern(4000).data(), 4000, 150));
    EXPECT_TRUE(CacheDataFile("data\\y.bin", small.data(), int32_t(small.size()), 150));
    EXPECT_EQ(ReadWholeFile(Host("cache/data/y.bin")), small);
    FCACHE_shutdown();

    // The drive must keep its minimum free space.
    Options(1 << 20, 10000);
    // With the size limit back at 1 MiB, only drive space decides: 12000 - 5000 leaves 7000, under
    // the minimum of 10000, while 20000 - 5000 leaves 15000.
    Win_SetFreeSpaceOverride(12000);
    FCACHE_init();
    EXPECT_FALSE(CacheDataFile("data\\big.bin", nullptr, 0, 150));
    Win_SetFreeSpaceOverride(20000);
    EXPECT_TRUE(CacheDataFile("data\\big.bin", nullptr, 0, 150));
}

TEST_F(PrefetchTest, ListFilesQueueOrderKeysAboveOneAndNamesStayInsideTheFolders) {
    Write("src/data/l1.bin", "1");
    Write("src/data/l2.bin", "22");
    // Two of five lines are queued, those with keys 2 and 3. Key 1 is not above one, the "..\"
    // name would leave the folders, and "nonsense" does not parse. Both line endings occur, and
    // the last line has none.
    Write("list.txt", "0,2,data\\l1.bin\r\n0,1,data\\l2.bin\n9,5,..\\outside.bin\nnonsense\n0,3,data\\l2.bin");
    FCACHE_init();
    EXPECT_EQ(FCACHE_queuelist("list.txt", 0), 2);
    ASSERT_TRUE(WaitCached("data\\l1.bin"));
    ASSERT_TRUE(WaitCached("data\\l2.bin"));
    EXPECT_FALSE(FCACHE_lookup("..\\outside.bin", nullptr, nullptr));
}

}  // namespace prefetch_test
