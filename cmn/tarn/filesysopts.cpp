// Holds the one global option block and copies it in and out by the caller's size field, so
// callers built with a shorter structure still work. Setting options also brings the two cache
// paths into the form "X:\...\".
#define TARN_ASSERT_FILE "cmn\\filesysopts"
#include "cmn/tarn/filesysopts.h"

#include <cctype>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/sys.h"

FILESYSOPTS gFileSysOpts = {int32_t(sizeof(FILESYSOPTS)), nullptr, nullptr, {}, 0, {}, 0};

namespace {
// Upper-cases the first letter and appends the closing backslash when it fits.
int normalise(char* path) {
    path[0] = char(toupper(uint8_t(path[0])));
    int len = int(strnlen(path, 259));
    path[len] = '\0';
    // Byte 259 is kept for the terminator, so a path already 259 characters long gets no
    // backslash.
    if (len > 0 && path[len - 1] != '\\' && len < 259) {
        path[len++] = '\\';
        path[len] = '\0';
    }
    return len;
}
}  // namespace

bool FILESYS_setopts(const FILESYSOPTS* pfso) {
    TARN_ASSERT(0 < pfso->size && pfso->size <= (int)sizeof(FILESYSOPTS));
    if (pfso->size <= 0 || pfso->size > int(sizeof(FILESYSOPTS))) return false;
    // Clearing first keeps settings from an earlier call out of the fields a shorter block does
    // not reach.
    if (pfso->size < int(sizeof(FILESYSOPTS))) memset(&gFileSysOpts, 0, sizeof(gFileSysOpts));
    memcpy(&gFileSysOpts, pfso, size_t(pfso->size));
    TARN_ASSERT(gFileSysOpts.size == sizeof(FILESYSOPTS));
    TARN_ASSERT(gFileSysOpts.malloc != NULL);
    TARN_ASSERT(gFileSysOpts.free != NULL);
    if (gFileSysOpts.cachepath[0] != '\0') {
        int pathlen = normalise(gFileSysOpts.cachepath);
        TARN_ASSERT('A' <= gFileSysOpts.cachepath[0] && gFileSysOpts.cachepath[0] <= 'Z');
        TARN_ASSERT(gFileSysOpts.cachepath[pathlen - 1] == '\\');
        TARN_ASSERT(gFileSysOpts.cachesize != 0);
        const char* drive = gFileSysOpts.cachesourcepath;
        TARN_ASSERT(*drive != '\0');
        if (*drive != '\0') {
            pathlen = normalise(gFileSysOpts.cachesourcepath);
            TARN_ASSERT(gFileSysOpts.cachesourcepath[pathlen - 1] == '\\');
        }
    }
    return true;
}

void FILESYS_getopts(FILESYSOPTS* pfso) {
    TARN_ASSERT(pfso->size > 0);
    if (pfso->size <= 0) return;
    // Kept in a local because both the memset and the memcpy below overwrite the caller's size
    // field.
    int32_t size = pfso->size;
    if (size > int(sizeof(FILESYSOPTS))) memset(pfso, 0, size_t(size));
    memcpy(pfso, &gFileSysOpts, size_t(size < int(sizeof(FILESYSOPTS)) ? size : int(sizeof(FILESYSOPTS))));
}
