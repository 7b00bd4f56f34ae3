/*
 * Checks that stored cache paths gain a capital drive letter and one closing backslash, and that a
 * short block receives only its own part.
 */
#include "cmn/tarn/filesysopts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace filesysopts_test {

void* NoAlloc(const char*, int32_t, uint32_t) { return nullptr; }
bool NoFree(void*) { return false; }

TEST(FilesysOptsTest, CachePathsAreNormalisedAndShortBlocksCleared) {
    // The options are global to the process, so they are put back at the end for other tests.
    FILESYSOPTS saved = gFileSysOpts;
    FILESYSOPTS o = {};
    o.size = sizeof(o);
    o.malloc = NoAlloc;
    o.free = NoFree;
    strcpy(o.cachepath, "d:\\cache");
    o.cachesize = 1 << 20;
    strcpy(o.cachesourcepath, "e:\\data\\");
    EXPECT_TRUE(FILESYS_setopts(&o));
    EXPECT_STREQ(gFileSysOpts.cachepath, "D:\\cache\\");
    EXPECT_STREQ(gFileSysOpts.cachesourcepath, "E:\\data\\");

    // A caller with an older, shorter block reads and writes only its part.
    FILESYSOPTS small = {};
    // Stops just before cachesize, so that field must keep its 0.
    small.size = offsetof(FILESYSOPTS, cachesize);
    FILESYS_getopts(&small);
    EXPECT_EQ(small.malloc, NoAlloc);
    EXPECT_EQ(small.cachesize, 0u);
    FILESYS_getopts(&o);
    EXPECT_EQ(o.cachesize, uint64_t(1) << 20);
    gFileSysOpts = saved;
}

}  // namespace filesysopts_test
