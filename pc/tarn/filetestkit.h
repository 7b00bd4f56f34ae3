// Test support for the file system's tests: counting memory callbacks, a captured error report
// and a working folder on drive C:.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "cmn/tarn/print.h"
#include "pc/tarn/filesys.h"
#include "port/fs/path.h"
#include "port/win/file.h"
#include "tests/support/workdir.h"

namespace filetestkit {

struct Block {
    std::string name;
    int32_t size;
    uint32_t memtype;
};

// Guards the three containers below, as the memory and print callbacks may come from the file
// system's threads.
inline std::mutex gLock;
inline std::map<void*, Block> gLive;
inline std::vector<Block> gAllocs;  // every allocation, in order
inline std::string gPrinted;

// A size of 0 or less still gets one byte, so the block has an address of its own; the size asked
// for is what gets recorded.
inline void* Alloc(const char* name, int32_t size, uint32_t memtype) {
    void* p = std::malloc(size_t(size > 0 ? size : 1));
    std::lock_guard<std::mutex> g(gLock);
    gLive[p] = {name, size, memtype};
    gAllocs.push_back({name, size, memtype});
    return p;
}
// An unknown pointer, or one already freed, is left alone and gives false.
inline bool Free(void* p) {
    std::lock_guard<std::mutex> g(gLock);
    if (!gLive.erase(p)) return false;
    std::free(p);
    return true;
}
inline void Capture(const char*, const char* text) {
    std::lock_guard<std::mutex> g(gLock);
    gPrinted += text;
}
inline std::string Printed() {
    std::lock_guard<std::mutex> g(gLock);
    std::string s = gPrinted;
    gPrinted.clear();
    return s;
}

// The file system started in a fresh folder c:\<folder>, which is the current folder.
struct FileSystemTest : testing::Test {
    std::string folder = "fstest";
    char oldCwd[4096] = {};
    void SetUp() override {
        gLive.clear();
        gAllocs.clear();
        gPrinted.clear();
        SYS_printhook = Capture;
        ASSERT_TRUE(getcwd(oldCwd, sizeof(oldCwd)));
        // Drive C: is the folder "c" under the port's root; it is emptied so that no earlier run's
        // files remain.
        std::string host = Fs_Root() + "/c/" + folder;
        std::filesystem::remove_all(host);
        Fs_MakeDirs(host);
        ASSERT_TRUE(SetCurrentDirectoryA(("c:\\" + folder).c_str()));
        // Must come before FILESYS_init, which fails without memory callbacks.
        FILESYS_setmemcallbacks(Alloc, Free);
        ASSERT_TRUE(FILESYS_init(0, 0, 0));
    }
    void TearDown() override {
        // Shutdown frees what the system still holds, so it has to precede the leak check.
        FILESYS_shutdown();
        // The message is built when the check fails, so begin() then has an element.
        EXPECT_TRUE(gLive.empty()) << gLive.size() << " blocks not freed, first " << gLive.begin()->second.name;
        ASSERT_EQ(chdir(oldCwd), 0);
        SYS_printhook = SYS_fatalhook;
    }
    std::string Host(const std::string& name) const { return Fs_Root() + "/c/" + folder + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const { WriteWholeFile(Host(name), bytes); }
};

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is 7936 +
// 1, which is 1 in a char.
inline std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(i * 31 + i / 251);
    return s;
}

}  // namespace filetestkit
