#include "source/utilities/file/fcache.h"

#include <sys/stat.h>

#include <string>

#include "port/fs/path.h"
#include "source/utilities/debug/calltrace.h"

bool FCache_FileExists(const char* path) {
    if (!path || !*path) return false;
    std::string mapped = Fs_MapPath(path);
    struct stat info;
    return !mapped.empty() && stat(mapped.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// There is no prefetch cache yet.
void FCache_Pause() { CallTrace_Note("FCache_Pause"); }
void FCache_Resume() { CallTrace_Note("FCache_Resume"); }
