/*
 * Gives fuzz targets a platform that runs with nobody at the screen, and turns their inputs into
 * files the game can open. The file system starts once per process and the rest leans on it:
 * PutFile asks for it before each write, StartSystems before the heap and the managers. Message
 * boxes go another way, through a hook that tallies each one by place and answers it at once;
 * BoxCounts turns the tally into text.
 */
#include "tools/fuzz/env.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "pc/tarn/filesys.h"
#include "port/fs/path.h"
#include "port/win/file.h"
#include "port/win/win.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tests/support/installtestkit.h"

namespace fuzz {
namespace {
void Quiet(const char*, const char*) {}
// A size of zero or less becomes one byte, so a negative size never turns into a huge size_t and
// null means only that malloc failed.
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
// Boxes counted by where they stand: an assert's box names its file and line.
std::map<std::string, int> gBoxes;

// Text holding "File:\ta.cpp\n" and "Line:\t12\n" gives "a.cpp:12". If either mark is absent the
// title is the key, so all such boxes with one title share a count.
std::string Where(const MsgBoxInfo& box) {
    const char* file = std::strstr(box.text.c_str(), "File:\t");
    const char* line = std::strstr(box.text.c_str(), "Line:\t");
    if (!file || !line) return box.title;
    file += 6;
    return std::string(file, std::strcspn(file, "\n")) + ":" + std::string(line + 6, std::strcspn(line + 6, "\n"));
}

// As a headless run answers: OK, Ignore or No.
int Answer(UINT type) {
    // The mask drops the icon and default-button bits, so MB_YESNO with an icon still matches its
    // case.
    switch (type & MB_TYPEMASK) {
        case MB_ABORTRETRYIGNORE: return IDIGNORE;
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDNO;
        case MB_RETRYCANCEL: return IDCANCEL;
        default: return IDOK;
    }
}
}  // namespace

void CountBoxes() {
    Win_SetMessageBoxHook([](const MsgBoxInfo& box) {
        ++gBoxes[Where(box)];
        return Answer(box.type);
    });
}

std::string BoxCounts() {
    std::vector<std::pair<std::string, int>> all(gBoxes.begin(), gBoxes.end());
    // The map hands the places over in name order and the stable sort keeps it among equal counts,
    // so the same tally gives the same text.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    for (size_t i = 0; i < all.size(); ++i) {
        // With nine places, six are listed and the text ends ", and 3 places more".
        if (i == 6) {
            text += ", and " + std::to_string(all.size() - i) + " places more";
            break;
        }
        text += (i ? ", " : "") + all[i].first + " (" + std::to_string(all[i].second) + ")";
    }
    return text;
}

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

bool StartSystems() {
    // The initialiser runs once, so a failed start is remembered too: later calls return false
    // without trying again.
    static bool started = [] {
        StartFileSystem();
        MemClass_InitHeap();
        InstallTestKit_WriteRecord();
        Newton_InitPool();
        SystemManager_Create();
        if (!systemManager()) return false;
        trackManager()->SetCurrentTrack(0);
        return true;
    }();
    return started;
}

std::string PutFile(const char* name, const uint8_t* data, size_t size) {
    StartFileSystem();
    std::string host = Fs_Root() + "/c/fuzz/" + name;
    size_t slash = host.rfind('/');
    // A name may carry folders: "AI/x.ini" needs c/fuzz/AI made before fopen can succeed. The
    // prefix holds a slash, so rfind finds one.
    Fs_MakeDirs(host.substr(0, slash));
    if (FILE* f = std::fopen(host.c_str(), "wb")) {
        // An empty input still truncates the file, so no bytes of an earlier run remain.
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
