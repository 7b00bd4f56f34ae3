#include "tools/fuzz/env.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "pc/tarn/filesys.h"
#include "port/fs/path.h"
#include "port/win/file.h"

namespace fuzz {
namespace {
void Quiet(const char*, const char*) {}
void* Alloc(const char*, int32_t size, uint32_t) { return std::malloc(size_t(size > 0 ? size : 1)); }
bool Release(void* p) {
    std::free(p);
    return true;
}

// Readers report bad input through the print hook, whose default stops the program.
struct QuietReports {
    QuietReports() {
        SYS_printhook = Quiet;
        SYS_reporterrors = 0;
    }
} gQuietReports;
}  // namespace

void StartFileSystem() {
    static bool started;
    if (started) return;
    started = true;
    Fs_MakeDirs(Fs_Root() + "/c/fuzz");
    SetCurrentDirectoryA("c:\\fuzz");
    FILESYS_setmemcallbacks(Alloc, Release);
    if (!FILESYS_init(0, 0, 0)) {
        std::fprintf(stderr, "tz2_fuzz: the file system did not start\n");
        std::exit(2);
    }
}

std::string PutFile(const char* name, const uint8_t* data, size_t size) {
    StartFileSystem();
    std::string host = Fs_Root() + "/c/fuzz/" + name;
    size_t slash = host.rfind('/');
    Fs_MakeDirs(host.substr(0, slash));
    if (FILE* f = std::fopen(host.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string game = name;
    for (char& c : game)
        if (c == '/') c = '\\';
    return game;
}

void RemoveFile(const char* name) { std::remove((Fs_Root() + "/c/fuzz/" + name).c_str()); }

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace fuzz
